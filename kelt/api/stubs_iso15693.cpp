// ISO 15693 labels: declared, not built yet.
#include "call.hpp"

using namespace kelt::api;
using trace::Bytes;
using trace::Out;

namespace {
constexpr size_t kUidSize = 8;  // bytes
Bytes uid_of(const unsigned char* uid) { return Bytes{uid, kUidSize}; }
}  // namespace

extern "C" {

KELT_API int rk_inventory(int handle, unsigned char flags, unsigned char afi, unsigned char mask_len, unsigned char*,
                          unsigned char*) {
  return not_supported("rk_inventory", handle, flags, afi, mask_len, Out{"answer"}, Out{"uid"});
}
KELT_API int rk_get_systeminfo(int handle, unsigned char flags, const unsigned char* uid, unsigned char*,
                               unsigned char*) {
  return not_supported("rk_get_systeminfo", handle, flags, uid_of(uid), Out{"len"}, Out{"info"});
}
KELT_API int rk_readblock(int handle, unsigned char flags, unsigned char block, unsigned char count,
                          const unsigned char* uid, unsigned char*, unsigned char*) {
  return not_supported("rk_readblock", handle, flags, block, count, uid_of(uid), Out{"len"}, Out{"data"});
}
KELT_API int rk_writeblock(int handle, unsigned char flags, unsigned char block, unsigned char count,
                           const unsigned char* uid, unsigned char data_len, const unsigned char* data) {
  return not_supported("rk_writeblock", handle, flags, block, count, uid_of(uid), data_len, Bytes{data, data_len});
}
KELT_API int rk_lock_block(int handle, unsigned char flags, unsigned char block, const unsigned char* uid) {
  return not_supported("rk_lock_block", handle, flags, block, uid_of(uid));
}
KELT_API int rk_write_afi(int handle, unsigned char flags, unsigned char afi, const unsigned char* uid) {
  return not_supported("rk_write_afi", handle, flags, afi, uid_of(uid));
}
KELT_API int rk_lock_afi(int handle, unsigned char flags, unsigned char afi, const unsigned char* uid) {
  return not_supported("rk_lock_afi", handle, flags, afi, uid_of(uid));
}
KELT_API int rk_write_dsfid(int handle, unsigned char flags, unsigned char dsfid, const unsigned char* uid) {
  return not_supported("rk_write_dsfid", handle, flags, dsfid, uid_of(uid));
}
KELT_API int rk_lock_dsfid(int handle, unsigned char flags, unsigned char dsfid, const unsigned char* uid) {
  return not_supported("rk_lock_dsfid", handle, flags, dsfid, uid_of(uid));
}
KELT_API int rk_get_securityinfo(int handle, unsigned char flags, unsigned char first_block, unsigned char count,
                                 const unsigned char* uid, unsigned char*, unsigned char*) {
  return not_supported("rk_get_securityinfo", handle, flags, first_block, count, uid_of(uid), Out{"len"},
                       Out{"data"});
}
KELT_API int rk_reset_to_ready(int handle, unsigned char flags, const unsigned char* uid) {
  return not_supported("rk_reset_to_ready", handle, flags, uid_of(uid));
}
KELT_API int rk_select_uid(int handle, unsigned char flags, const unsigned char* uid) {
  return not_supported("rk_select_uid", handle, flags, uid_of(uid));
}
KELT_API int rk_stay_quiet(int handle, unsigned char flags, const unsigned char* uid) {
  return not_supported("rk_stay_quiet", handle, flags, uid_of(uid));
}

}  // extern "C"
