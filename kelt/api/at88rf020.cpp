// The AT88RF020: declared, not built yet.
#include "call.hpp"

using namespace kelt::api;
using trace::Bytes;
using trace::Out;
using trace::Secret;

namespace {
constexpr size_t kAtPageSize = 8;  // bytes
}

extern "C" {

KELT_API int rk_check_at(int handle, unsigned char reserved, const unsigned char*) {
  return not_supported("rk_check_at", handle, reserved, Secret{});
}
KELT_API int rk_changekey_at(int handle, const unsigned char*) {
  return not_supported("rk_changekey_at", handle, Secret{});
}
KELT_API int rk_CommandLink_at(int handle, const unsigned char* command, unsigned char n, unsigned char*, uint32_t*) {
  return not_supported("rk_CommandLink_at", handle, Bytes{command, n}, n, Out{"resp"}, Out{"resp_len"});
}
KELT_API int rk_read_at(int handle, unsigned char page, const unsigned char*, unsigned char*) {
  return not_supported("rk_read_at", handle, page, Secret{}, Out{"data"});
}
KELT_API int rk_write_at(int handle, unsigned char page, const unsigned char* data) {
  // Page 3 holds the password.
  if (page == 3) return not_supported("rk_write_at", handle, page, Secret{});
  return not_supported("rk_write_at", handle, page, Bytes{data, kAtPageSize});
}
KELT_API int rk_count_at(int handle, unsigned char reserved, const unsigned char*) {
  return not_supported("rk_count_at", handle, reserved, Secret{});
}
KELT_API int rk_halt_at(int handle, unsigned char reserved, const unsigned char*) {
  return not_supported("rk_halt_at", handle, reserved, Secret{});
}

}  // extern "C"
