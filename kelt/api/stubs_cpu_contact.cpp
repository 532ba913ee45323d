// CPU cards in the contact slot and the SAM slots: declared, not built yet.
#include "call.hpp"

using namespace kelt::api;
using trace::Bytes;
using trace::Out;

extern "C" {

KELT_API int rk_setcpu(int handle, unsigned char slot) { return not_supported("rk_setcpu", handle, slot); }
KELT_API int rk_cpureset(int handle, unsigned char*, unsigned char*) {
  return not_supported("rk_cpureset", handle, Out{"len"}, Out{"info"});
}
KELT_API int rk_setcpupara(int handle, unsigned char slot, unsigned char protocol, unsigned char time_parameter) {
  return not_supported("rk_setcpupara", handle, slot, protocol, time_parameter);
}
KELT_API int rk_cpuapdu(int handle, unsigned short n, const unsigned char* command, unsigned char*, unsigned char*) {
  return not_supported("rk_cpuapdu", handle, n, Bytes{command, n}, Out{"resp_len"}, Out{"resp"});
}
KELT_API int rk_cpudown(int handle, unsigned char slot) { return not_supported("rk_cpudown", handle, slot); }

}  // extern "C"
