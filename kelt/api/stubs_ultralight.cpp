// Mifare Ultralight and Ultralight C: declared, not built yet.
#include "call.hpp"

using namespace kelt::api;
using trace::Bytes;
using trace::Out;
using trace::Secret;

namespace {
constexpr size_t kPageSize = 4;  // bytes
}

extern "C" {

KELT_API int rk_request_ultralt(int handle, unsigned char mode) {
  return not_supported("rk_request_ultralt", handle, mode);
}
KELT_API int rk_anticall_ultralt(int handle, uint32_t*) {
  return not_supported("rk_anticall_ultralt", handle, Out{"card_number"});
}
KELT_API int rk_select_ultralt(int handle, uint32_t card_number) {
  return not_supported("rk_select_ultralt", handle, card_number);
}
KELT_API int rk_read_ultralt(int handle, unsigned char page, unsigned char*) {
  return not_supported("rk_read_ultralt", handle, page, Out{"data"});
}
KELT_API int rk_write_ultralt(int handle, unsigned char page, const unsigned char* data) {
  return not_supported("rk_write_ultralt", handle, page, Bytes{data, kPageSize});
}
KELT_API int rk_halt_ultralt(int handle) { return not_supported("rk_halt_ultralt", handle); }
KELT_API int rk_ultralt_C_authen(int handle, const unsigned char*) {
  return not_supported("rk_ultralt_C_authen", handle, Secret{});
}
KELT_API int rk_ultralt_C_lockPage(int handle, unsigned char page) {
  return not_supported("rk_ultralt_C_lockPage", handle, page);
}
KELT_API int rk_ultralt_C_setSafePage(int handle, unsigned char page, unsigned char read_protect) {
  return not_supported("rk_ultralt_C_setSafePage", handle, page, read_protect);
}
KELT_API int rk_ultralt_C_changePwd(int handle, const unsigned char*, const unsigned char*) {
  return not_supported("rk_ultralt_C_changePwd", handle, Secret{}, Secret{});
}

}  // extern "C"
