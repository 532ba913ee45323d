/* A user's own program against the installed library: reads block 1 of the
   default lab's S50 with the lab's preset key, as kelt(3) shows. Prints the
   card's serial and the block as text. */
#include <kelt.h>
#include <stdio.h>

int main(void) {
  static const unsigned char key[6] = {0x3C, 0x8E, 0x51, 0xA9, 0xD2, 0x74};
  unsigned char block[16];
  uint32_t serial = 0;
  int handle = rk_init(KELT_PORT_USB, 0);
  if (handle <= 0) {
    fprintf(stderr, "read_s50: no reader (%d)\n", handle);
    return 1;
  }
  int status = rk_load_key(handle, 0, 0, key); /* key A of set 1, slot 0 */
  if (status == KELT_OK) status = rk_card(handle, 0, &serial);
  if (status == KELT_OK) status = rk_authentication(handle, 0, 0); /* sector 0 */
  if (status == KELT_OK) status = rk_read(handle, 1, block);
  if (status == KELT_OK)
    printf("%08X: %.16s\n", (unsigned)serial, (const char*)block);
  else
    fprintf(stderr, "read_s50: %s\n", kelt_strerror(status));
  rk_exit(handle);
  return status == KELT_OK ? 0 : 1;
}
