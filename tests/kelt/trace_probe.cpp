// Makes a few calls so that a test can read what $KELT_TRACE received.
#include "kelt.h"

int main() {
  const unsigned char key[6] = {0x3C, 0x8E, 0x51, 0xA9, 0xD2, 0x74};
  const int handle = rk_init(KELT_PORT_USB, 0);
  if (handle <= 0) return 1;
  rk_load_key(handle, 0, 1, key);
  rk_beep(handle, 10);
  return rk_exit(handle) == KELT_OK ? 0 : 1;
}
