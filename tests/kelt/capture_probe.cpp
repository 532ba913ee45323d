// One default S50 pass and one CPU card SELECT, so that a test can read what
// $KELT_CAPTURE received: request, anticollision, select, the preset key
// loaded and a sector authenticated, a block read, a halt; then on the
// serial reader the CPU card activated and sent SELECT of the MF.
#include <unistd.h>

#include <cstring>

#include "kelt.h"

// With "--killed" the process ends after the S50 pass as a killed one does,
// without its exit handlers.
int main(int argc, char** argv) {
  const bool killed = argc > 1 && std::strcmp(argv[1], "--killed") == 0;
  const unsigned char key[6] = {0x3C, 0x8E, 0x51, 0xA9, 0xD2, 0x74};
  const int usb = rk_init(KELT_PORT_USB, 0);
  if (usb <= 0) return 1;
  uint32_t serial = 0;
  unsigned char block[16] = {};
  if (rk_card(usb, 0, &serial) != KELT_OK) return 2;
  if (rk_load_key(usb, 0, 1, key) != KELT_OK) return 3;
  if (rk_authentication(usb, 0, 1) != KELT_OK) return 4;
  if (rk_read(usb, 4, block) != KELT_OK) return 5;
  rk_halt(usb);
  if (killed) ::_exit(0);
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
