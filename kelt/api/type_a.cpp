// ISO 14443-3 Type A for the program: request, anticollision and select of
// cascade levels 1 and 2, halt. The reader does the frames; this keeps what
// was selected, which the Mifare functions check against.
#include <array>

#include "../lab/iso14443a.hpp"
#include "call.hpp"

namespace kelt::api {
namespace {

namespace a = kelt::iso14443a;

// The first UID byte is the most significant, so "%08X" shows them in order.
uint32_t word_of(const backend::UidPart& part) {
  return uint32_t{part[0]} << 24 | uint32_t{part[1]} << 16 | uint32_t{part[2]} << 8 | part[3];
}

backend::UidPart part_of(uint32_t word) {
  return {static_cast<uint8_t>(word >> 24), static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 8),
          static_cast<uint8_t>(word)};
}

int request(ReaderCall& call, unsigned char mode, uint16_t& atqa) {
  if (mode > 1) return KELT_E_BAD_ARGUMENT;
  call.session.type_a = {};
  return call.reader.request_a(mode == 1, atqa);
}

}  // namespace
}  // namespace kelt::api

using namespace kelt::api;

extern "C" {

KELT_API int rk_request(int handle, unsigned char mode, uint32_t* tagtype) {
  return reader_call(
      "rk_request", handle,
      [&](ReaderCall& call) {
        if (tagtype == nullptr) return int{KELT_E_BAD_ARGUMENT};
        uint16_t atqa = 0;
        const int status = request(call, mode, atqa);
        if (status == KELT_OK) *tagtype = atqa;
        return status;
      },
      mode, trace::Out{"tagtype"});
}

KELT_API int rk_card(int handle, unsigned char mode, uint32_t* serial) {
  return reader_call(
      "rk_card", handle,
      [&](ReaderCall& call) {
        if (serial == nullptr) return int{KELT_E_BAD_ARGUMENT};
        uint16_t atqa = 0;
        kelt::backend::UidPart part{};
        uint8_t sak = 0;
        int status = request(call, mode, atqa);
        if (status == KELT_OK) status = call.reader.anticollision_a(1, part);
        if (status == KELT_OK) status = call.reader.select_a(1, part, sak);
        if (status != KELT_OK) return status;
        call.session.type_a.cl1_sak = sak;
        if ((sak & a::kSakCascadeBit) == 0) call.session.type_a.sak = sak;
        *serial = word_of(part);
        return int{KELT_OK};
      },
      mode, trace::Out{"serial"});
}

KELT_API int rk_anticoll2(int handle, unsigned char reserved, uint32_t* serial2) {
  return reader_call(
      "rk_anticoll2", handle,
      [&](ReaderCall& call) {
        if (reserved != 0 || serial2 == nullptr) return int{KELT_E_BAD_ARGUMENT};
        const auto& sak = call.session.type_a.cl1_sak;
        if (!sak) return int{KELT_E_NO_CARD};
        // The cascade bit of the level-1 SAK says whether a second level follows.
        if ((*sak & a::kSakCascadeBit) == 0) return int{KELT_E_SINGLE_SIZE_UID};
        kelt::backend::UidPart part{};
        const int status = call.reader.anticollision_a(2, part);
        if (status == KELT_OK) *serial2 = word_of(part);
        return status;
      },
      reserved, trace::Out{"serial2"});
}

KELT_API int rk_select2(int handle, uint32_t serial2) {
  return reader_call(
      "rk_select2", handle,
      [&](ReaderCall& call) {
        uint8_t sak = 0;
        const int status = call.reader.select_a(2, part_of(serial2), sak);
        if (status == KELT_OK) call.session.type_a.sak = sak;
        return status;
      },
      serial2);
}

KELT_API int rk_halt(int handle) {
  return reader_call("rk_halt", handle, [](ReaderCall& call) {
    const int status = call.reader.halt_a();
    call.session.type_a = {};
    return status;
  });
}

}  // extern "C"
