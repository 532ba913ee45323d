// Mifare Plus: declared, not built yet (rk_pro_reset is in cpu_contactless.cpp).
#include "call.hpp"

using namespace kelt::api;
using trace::Out;
using trace::Secret;

extern "C" {

// Personalisation data are keys and configuration: masked like keys.
KELT_API int rk_MFPlusL0_WritePerso(int handle, const unsigned char*, unsigned short key_number) {
  return not_supported("rk_MFPlusL0_WritePerso", handle, Secret{}, key_number);
}
KELT_API int rk_MFPlusL0_CommitPerso(int handle) { return not_supported("rk_MFPlusL0_CommitPerso", handle); }
KELT_API int rk_MFPlusL1_AuthenKeyL1(int handle, const unsigned char*) {
  return not_supported("rk_MFPlusL1_AuthenKeyL1", handle, Secret{});
}
KELT_API int rk_MFPlusL1_SwitchToL2(int handle, const unsigned char*) {
  return not_supported("rk_MFPlusL1_SwitchToL2", handle, Secret{});
}
KELT_API int rk_MFPlusL1_SwitchToL3(int handle, const unsigned char*) {
  return not_supported("rk_MFPlusL1_SwitchToL3", handle, Secret{});
}
KELT_API int rk_MFPlusL2_SwitchToL3(int handle, const unsigned char*) {
  return not_supported("rk_MFPlusL2_SwitchToL3", handle, Secret{});
}
KELT_API int rk_MFPlusL3_AuthenL3Key(int handle, const unsigned char*, unsigned short key_number) {
  return not_supported("rk_MFPlusL3_AuthenL3Key", handle, Secret{}, key_number);
}
KELT_API int rk_MFPlusL3_AuthenSectorKey(int handle, unsigned char key_kind, int sector, const unsigned char*) {
  return not_supported("rk_MFPlusL3_AuthenSectorKey", handle, key_kind, sector, Secret{});
}
KELT_API int rk_MFPlusL3_ReadWithPlain(int handle, int first_block, unsigned char count, unsigned char*) {
  return not_supported("rk_MFPlusL3_ReadWithPlain", handle, first_block, count, Out{"data"});
}
KELT_API int rk_MFPlusL3_WriteWithPlain(int handle, int block, unsigned char count, const unsigned char* data) {
  return not_supported("rk_MFPlusL3_WriteWithPlain", handle, block, count, trace::Bytes{data, 16u * count});
}
KELT_API int rk_MFPlusL3_UpdateKey(int handle, unsigned short key_number, const unsigned char*) {
  return not_supported("rk_MFPlusL3_UpdateKey", handle, key_number, Secret{});
}
KELT_API int rk_MFPlusL3_InitVal(int handle, unsigned char block, int32_t value) {
  return not_supported("rk_MFPlusL3_InitVal", handle, block, value);
}
KELT_API int rk_MFPlusL3_ReadVal(int handle, unsigned char block, int32_t*) {
  return not_supported("rk_MFPlusL3_ReadVal", handle, block, Out{"value"});
}
KELT_API int rk_MFPlusL3_Increment(int handle, unsigned char block, int32_t amount) {
  return not_supported("rk_MFPlusL3_Increment", handle, block, amount);
}
KELT_API int rk_MFPlusL3_Decrement(int handle, unsigned char block, int32_t amount) {
  return not_supported("rk_MFPlusL3_Decrement", handle, block, amount);
}

}  // extern "C"
