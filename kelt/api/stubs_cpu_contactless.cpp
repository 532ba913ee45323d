// Contactless CPU cards (ISO 14443-4): declared, not built yet.
#include "call.hpp"

using namespace kelt::api;
using trace::Bytes;
using trace::Out;

extern "C" {

KELT_API int rk_reset_mifarepro(int handle, unsigned char*, unsigned char*) {
  return not_supported("rk_reset_mifarepro", handle, Out{"len"}, Out{"info"});
}
KELT_API int rk_apdu_mifarepro(int handle, unsigned char n, const unsigned char* command, unsigned char*,
                               unsigned char*) {
  return not_supported("rk_apdu_mifarepro", handle, n, Bytes{command, n}, Out{"resp_len"}, Out{"resp"});
}
KELT_API int rk_halt_mifarepro(int handle) { return not_supported("rk_halt_mifarepro", handle); }
KELT_API int rk_pro_commandlink(int handle, unsigned char n, const unsigned char* command, unsigned char*,
                                unsigned char*, unsigned char wait_time, unsigned char frame_size) {
  return not_supported("rk_pro_commandlink", handle, n, Bytes{command, n}, Out{"resp_len"}, Out{"resp"}, wait_time,
                       frame_size);
}

}  // extern "C"
