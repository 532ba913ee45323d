// Contact memory cards SLE4442, SLE4428 and AT24C64: declared, not built yet.
#include "call.hpp"

using namespace kelt::api;
using trace::Bytes;
using trace::Out;
using trace::Secret;

extern "C" {

KELT_API int rk_cntReadError_4442(int handle, unsigned char*) {
  return not_supported("rk_cntReadError_4442", handle, Out{"counter"});
}
KELT_API int rk_authentikey_4442(int handle, unsigned char start, unsigned char len, const unsigned char*) {
  return not_supported("rk_authentikey_4442", handle, start, len, Secret{});
}
KELT_API int rk_changkey_4442(int handle, unsigned char start, unsigned char len, const unsigned char*) {
  return not_supported("rk_changkey_4442", handle, start, len, Secret{});
}
KELT_API int rk_read_4442(int handle, unsigned char start, unsigned char*, unsigned short len) {
  return not_supported("rk_read_4442", handle, start, Out{"data"}, len);
}
KELT_API int rk_write_4442(int handle, unsigned char start, const unsigned char* data, unsigned short len) {
  return not_supported("rk_write_4442", handle, start, Bytes{data, len}, len);
}
KELT_API int rk_getProtectData_4442(int handle, unsigned char start, unsigned char*, unsigned char len) {
  return not_supported("rk_getProtectData_4442", handle, start, Out{"data"}, len);
}
KELT_API int rk_setProtectData_4442(int handle, unsigned char start, const unsigned char* data, unsigned char len) {
  return not_supported("rk_setProtectData_4442", handle, start, Bytes{data, len}, len);
}
KELT_API int rk_cntReadError_4428(int handle, unsigned char*) {
  return not_supported("rk_cntReadError_4428", handle, Out{"counter"});
}
KELT_API int rk_authentikey_4428(int handle, const unsigned char*) {
  return not_supported("rk_authentikey_4428", handle, Secret{});
}
KELT_API int rk_changkey_4428(int handle, const unsigned char*) {
  return not_supported("rk_changkey_4428", handle, Secret{});
}
KELT_API int rk_read_4428(int handle, unsigned short address, unsigned char*, unsigned short count) {
  return not_supported("rk_read_4428", handle, address, Out{"data"}, count);
}
KELT_API int rk_write_4428(int handle, unsigned short address, const unsigned char* data, unsigned short count) {
  return not_supported("rk_write_4428", handle, address, Bytes{data, count}, count);
}
KELT_API int rk_getProtectData_4428(int handle, unsigned short address, unsigned char*, unsigned short count) {
  return not_supported("rk_getProtectData_4428", handle, address, Out{"data"}, count);
}
KELT_API int rk_setProtectData_4428(int handle, unsigned short address, const unsigned char* data,
                                    unsigned short count) {
  return not_supported("rk_setProtectData_4428", handle, address, Bytes{data, count}, count);
}
KELT_API int rk_check_24c64(int handle) { return not_supported("rk_check_24c64", handle); }
KELT_API int rk_read_24c64(int handle, unsigned short address, unsigned short count, unsigned char*) {
  return not_supported("rk_read_24c64", handle, address, count, Out{"data"});
}
KELT_API int rk_write_24c64(int handle, unsigned short address, unsigned short count, const unsigned char* data) {
  return not_supported("rk_write_24c64", handle, address, count, Bytes{data, count});
}

}  // extern "C"
