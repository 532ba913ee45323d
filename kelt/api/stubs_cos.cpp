// The contactless CPU card operating system's commands: declared, not built yet.
#include "call.hpp"

using namespace kelt::api;
using trace::Bytes;
using trace::Out;
using trace::Secret;

namespace {
constexpr size_t kTransactionSize = 7;  // bytes
}

extern "C" {

KELT_API int RKCosReset(int handle, unsigned char*, int*) {
  return not_supported("RKCosReset", handle, Out{"atr"}, Out{"atr_len"});
}
KELT_API int RKCosSelecteApp(int handle) { return not_supported("RKCosSelecteApp", handle); }
KELT_API int RKCosSelectDirectory(int handle, unsigned short fid) {
  return not_supported("RKCosSelectDirectory", handle, fid);
}
KELT_API int RKCosVerifyKey(int handle, const unsigned char*, unsigned char key_len, unsigned char key_type) {
  return not_supported("RKCosVerifyKey", handle, Secret{}, key_len, key_type);
}
KELT_API int RKCosDeleteFileSys(int handle) { return not_supported("RKCosDeleteFileSys", handle); }
KELT_API int RKCosCreateDirectory(int handle, unsigned short fid, unsigned short space, unsigned char create_right,
                                  unsigned char reserved) {
  return not_supported("RKCosCreateDirectory", handle, fid, space, create_right, reserved);
}
KELT_API int RKCosCreateADF(int handle, unsigned short fid, unsigned char create_right, unsigned char reserved,
                            const char* name, unsigned char name_len) {
  return not_supported("RKCosCreateADF", handle, fid, create_right, reserved, Bytes{name, name_len}, name_len);
}
KELT_API int RKCosCreateMainApp(int handle) { return not_supported("RKCosCreateMainApp", handle); }
KELT_API int RKCosCreateKeyFile(int handle, unsigned char reserved, unsigned short fid, unsigned short size,
                                unsigned char reserved2) {
  return not_supported("RKCosCreateKeyFile", handle, reserved, fid, size, reserved2);
}
KELT_API int RKCosAddKey(int handle, unsigned char key_type, const unsigned char*, unsigned char key_len) {
  return not_supported("RKCosAddKey", handle, key_type, Secret{}, key_len);
}
KELT_API int RKCosUpdateKey(int handle, const unsigned char*, unsigned char external_len, const unsigned char*,
                            unsigned char new_len, unsigned char key_type) {
  return not_supported("RKCosUpdateKey", handle, Secret{}, external_len, Secret{}, new_len, key_type);
}
KELT_API int RKCosUpdatePin(int handle, const unsigned char*, unsigned char old_len, const unsigned char*,
                            unsigned char new_len) {
  return not_supported("RKCosUpdatePin", handle, Secret{}, old_len, Secret{}, new_len);
}
KELT_API int RKCosCreateBinaryFile(int handle, unsigned char reserved, unsigned short fid, unsigned short length,
                                   unsigned char enc_type, unsigned char read_right, unsigned char write_right,
                                   unsigned char reserved2) {
  return not_supported("RKCosCreateBinaryFile", handle, reserved, fid, length, enc_type, read_right, write_right,
                       reserved2);
}
KELT_API int RKCosCreateRecordFile(int handle, unsigned char reserved, unsigned char file_type, unsigned short fid,
                                   unsigned char record_count, unsigned char record_len, unsigned char enc_type,
                                   unsigned char read_right, unsigned char write_right, unsigned char reserved2) {
  return not_supported("RKCosCreateRecordFile", handle, reserved, file_type, fid, record_count, record_len, enc_type,
                       read_right, write_right, reserved2);
}
KELT_API int RKCosReadBinaryFile(int handle, unsigned short fid, unsigned short offset, unsigned char*,
                                 unsigned short length, unsigned char enc_type, const unsigned char*,
                                 unsigned char key_len) {
  return not_supported("RKCosReadBinaryFile", handle, fid, offset, Out{"data"}, length, enc_type, Secret{}, key_len);
}
KELT_API int RKCosReadRecord(int handle, unsigned char file_type, unsigned short fid, unsigned char record,
                             unsigned char*, unsigned short length) {
  return not_supported("RKCosReadRecord", handle, file_type, fid, record, Out{"data"}, length);
}
KELT_API int RKCosUpdateBinaryFile(int handle, unsigned short fid, unsigned short offset, const unsigned char* data,
                                   unsigned short length, unsigned char enc_type, const unsigned char*,
                                   unsigned char key_len) {
  return not_supported("RKCosUpdateBinaryFile", handle, fid, offset, Bytes{data, length}, length, enc_type, Secret{},
                       key_len);
}
KELT_API int RKCosUpdateRecord(int handle, unsigned char record_type, unsigned short fid, unsigned char record,
                               const unsigned char* data, unsigned short length, unsigned char enc_type,
                               const unsigned char*, unsigned char key_len) {
  return not_supported("RKCosUpdateRecord", handle, record_type, fid, record, Bytes{data, length}, length, enc_type,
                       Secret{}, key_len);
}
KELT_API int RKCosAppendRecord(int handle, unsigned short fid, const unsigned char* data, unsigned short length,
                               unsigned char enc_type, const unsigned char*, unsigned char key_len) {
  return not_supported("RKCosAppendRecord", handle, fid, Bytes{data, length}, length, enc_type, Secret{}, key_len);
}
KELT_API int RKCosCredit(int handle, unsigned char reserved, int32_t amount, const unsigned char* transaction,
                         const unsigned char*, unsigned char key_len) {
  return not_supported("RKCosCredit", handle, reserved, amount, Bytes{transaction, kTransactionSize}, Secret{},
                       key_len);
}
KELT_API int RKCosPurchase(int handle, unsigned char reserved, int32_t amount, const unsigned char* transaction,
                           const unsigned char*, unsigned char key_len) {
  return not_supported("RKCosPurchase", handle, reserved, amount, Bytes{transaction, kTransactionSize}, Secret{},
                       key_len);
}
KELT_API int RKCosGetBalance(int handle, int32_t*) {
  return not_supported("RKCosGetBalance", handle, Out{"balance"});
}

}  // extern "C"
