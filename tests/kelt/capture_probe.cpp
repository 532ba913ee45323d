// One default S50 pass and one CPU card SELECT, so that a test can read what
// $KELT_CAPTURE received: request, anticollision, select, the preset key
// loaded and a sector authenticated, a block read, a halt; then on the
// serial reader the CPU card activated and sent SELECT of the MF.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "kelt.h"

namespace {

// With "--closed-at-exit" the USB reader is opened by a static object and
// closed by its destructor, as a program that keeps its reader in a static
// does: the library's own statics, built during rk_init, outlive it; the
// capture's, built at the first frame, must take that close too.
struct StaticReader {
  int handle = rk_init(KELT_PORT_USB, 0);
  ~StaticReader() {
    if (handle > 0) rk_exit(handle);
  }
};

StaticReader& static_reader() {
  static StaticReader reader;
  return reader;
}

}  // namespace

// With "--killed" the process ends after the S50 pass as a killed one does,
// without its exit handlers. "--reads N" reads the sector's block N more
// times before the halt (a capture of several megabytes). "--fork" has a
// child of fork read block 6 of the sector, which the capture must not show,
// and the process then ends as a killed one. "--file-limit BYTES" keeps the
// process's files below BYTES, as a full disk would.
int main(int argc, char** argv) {
  bool killed = false;
  bool at_exit = false;
  bool child_reads = false;
  long reads = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--killed") == 0) killed = true;
    if (std::strcmp(argv[i], "--closed-at-exit") == 0) at_exit = true;
    if (std::strcmp(argv[i], "--fork") == 0) child_reads = true;
    if (std::strcmp(argv[i], "--reads") == 0 && i + 1 < argc) reads = std::strtol(argv[++i], nullptr, 10);
    if (std::strcmp(argv[i], "--file-limit") == 0 && i + 1 < argc) {
      const rlimit limit{static_cast<rlim_t>(std::strtoll(argv[++i], nullptr, 10)), RLIM_INFINITY};
      std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    }
  }
  const unsigned char key[6] = {0x3C, 0x8E, 0x51, 0xA9, 0xD2, 0x74};
  const int usb = at_exit ? static_reader().handle : rk_init(KELT_PORT_USB, 0);
  if (usb <= 0) return 1;
  uint32_t serial = 0;
  unsigned char block[16] = {};
  if (rk_card(usb, 0, &serial) != KELT_OK) return 2;
  if (rk_load_key(usb, 0, 1, key) != KELT_OK) return 3;
  if (rk_authentication(usb, 0, 1) != KELT_OK) return 4;
  if (rk_read(usb, 4, block) != KELT_OK) return 5;
  for (long i = 0; i < reads; ++i) {
    if (rk_read(usb, 4, block) != KELT_OK) return 5;
  }
  if (child_reads) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(rk_read(usb, 6, block) == KELT_OK ? 0 : 1);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      return 9;
    // Ended without a record more, or a cut, where the child's frames would show.
    ::_exit(0);
  }
  rk_halt(usb);
  if (killed) ::_exit(0);
  if (at_exit) return 0;
  rk_exit(usb);

  const int com1 = rk_init(0, 115200);
  if (com1 <= 0) return 6;
  unsigned char ats[256] = {};
  unsigned char length = 0;
  if (rk_reset_mifarepro(com1, &length, ats) != KELT_OK) return 7;
  const unsigned char select_mf[] = {0x00, 0xA4, 0x00, 0x00, 0x02, 0x3F, 0x00};
  unsigned char answer[256] = {};
  if (rk_apdu_mifarepro(com1, sizeof select_mf, select_mf, &length, answer) != KELT_OK) return 8;
  rk_exit(com1);
  return 0;
}
