// 125 kHz ID cards: declared, not built yet.
#include "call.hpp"

using namespace kelt::api;

extern "C" {

KELT_API int rk_read_SerialNumberID(int handle, unsigned char format, char*) {
  return not_supported("rk_read_SerialNumberID", handle, format, trace::Out{"number"});
}

}  // extern "C"
