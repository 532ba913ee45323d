// Opens the lab, finds its card, then enciphers one DES block, and says after
// each step whether OpenSSL's crypto library is mapped into the process:
// "card: no", "des: yes 85E813540F0AB405" as the library loads it lazily.
#include <cstdio>
#include <cstring>

#include "kelt.h"

namespace {

bool crypto_mapped() {
  std::FILE* maps = std::fopen("/proc/self/maps", "r");
  if (maps == nullptr) return false;
  char line[4096];
  bool found = false;
  while (!found && std::fgets(line, sizeof line, maps) != nullptr) found = std::strstr(line, "/libcrypto.so") != nullptr;
  std::fclose(maps);
  return found;
}

}  // namespace

int main() {
  const int handle = rk_init(KELT_PORT_USB, 0);
  if (handle <= 0) return 1;
  uint32_t tag = 0;
  if (rk_request(handle, 1, &tag) != KELT_OK) return 1;
  std::printf("card: %s\n", crypto_mapped() ? "yes" : "no");
  char result[17] = {};
  if (rk_des("133457799BBCDFF1", "0123456789ABCDEF", result, 1) != KELT_OK) return 1;
  std::printf("des: %s %s\n", crypto_mapped() ? "yes" : "no", result);
  return rk_exit(handle) == KELT_OK ? 0 : 1;
}
