// Reader peripherals, note memory and the DES engine: declared, not built
// yet. (rk_reset is in readers.cpp, rk_restore in mifare_classic.cpp.)
#include "call.hpp"

using namespace kelt::api;
using trace::Bytes;
using trace::Out;
using trace::Secret;
using trace::Text;

extern "C" {

KELT_API int rk_settime(int handle, const unsigned char* bcd_time) {
  return not_supported("rk_settime", handle, Bytes{bcd_time, 7});
}
KELT_API int rk_ctl_mode(int handle, unsigned char mode) { return not_supported("rk_ctl_mode", handle, mode); }
KELT_API int rk_disp_mode(int handle, unsigned char mode) { return not_supported("rk_disp_mode", handle, mode); }
KELT_API int rk_LED_disp8(int handle, unsigned char length, const unsigned char* digits) {
  return not_supported("rk_LED_disp8", handle, length, Bytes{digits, length});
}
KELT_API int rk_lcd_setbright(int handle, unsigned char level) {
  return not_supported("rk_lcd_setbright", handle, level);
}
KELT_API int rk_lcd_dispstr(int handle, const char* text) {
  return not_supported("rk_lcd_dispstr", handle, Text{text});
}
KELT_API int rk_lcd_dispclear(int handle) { return not_supported("rk_lcd_dispclear", handle); }
KELT_API int rk_srd_eeprom(int handle, unsigned short offset, unsigned short length, unsigned char*) {
  return not_supported("rk_srd_eeprom", handle, offset, length, Out{"data"});
}
KELT_API int rk_swr_eeprom(int handle, unsigned short offset, unsigned short length, const unsigned char* data) {
  return not_supported("rk_swr_eeprom", handle, offset, length, Bytes{data, length});
}
KELT_API int rk_des(const char*, const char* data_hex, char*, unsigned char mode) {
  return not_supported_without_reader("rk_des", Secret{}, Text{data_hex}, Out{"result"}, mode);
}

}  // extern "C"
