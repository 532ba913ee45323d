// Mifare Classic keys, blocks and values: declared, not built yet.
#include "call.hpp"

using namespace kelt::api;
using trace::Bytes;
using trace::Out;
using trace::Secret;

namespace {
constexpr size_t kBlockSize = 16;  // bytes
}

extern "C" {

KELT_API int rk_load_key(int handle, unsigned char mode, unsigned char slot, const unsigned char*) {
  return not_supported("rk_load_key", handle, mode, slot, Secret{});
}
KELT_API int rk_authentication(int handle, unsigned char mode, unsigned char sector) {
  return not_supported("rk_authentication", handle, mode, sector);
}
KELT_API int rk_read(int handle, unsigned char block, unsigned char*) {
  return not_supported("rk_read", handle, block, Out{"data"});
}
KELT_API int rk_read_S70(int handle, unsigned char block, unsigned char*) {
  return not_supported("rk_read_S70", handle, block, Out{"data"});
}
KELT_API int rk_write(int handle, unsigned char block, const unsigned char* data) {
  return not_supported("rk_write", handle, block, Bytes{data, kBlockSize});
}
KELT_API int rk_write_S70(int handle, unsigned char block, const unsigned char* data) {
  return not_supported("rk_write_S70", handle, block, Bytes{data, kBlockSize});
}
KELT_API int rk_initval(int handle, unsigned char block, int32_t value) {
  return not_supported("rk_initval", handle, block, value);
}
KELT_API int rk_readval(int handle, unsigned char block, int32_t*) {
  return not_supported("rk_readval", handle, block, Out{"value"});
}
KELT_API int rk_increment(int handle, unsigned char block, int32_t amount) {
  return not_supported("rk_increment", handle, block, amount);
}
KELT_API int rk_decrement(int handle, unsigned char block, int32_t amount) {
  return not_supported("rk_decrement", handle, block, amount);
}
KELT_API int rk_transfer(int handle, unsigned char block) { return not_supported("rk_transfer", handle, block); }
KELT_API int rk_changeb3(int handle, unsigned char sector, const unsigned char*, const unsigned char* access,
                         unsigned char reserved, const unsigned char*) {
  return not_supported("rk_changeb3", handle, sector, Secret{}, Bytes{access, 4}, reserved, Secret{});
}

}  // extern "C"
