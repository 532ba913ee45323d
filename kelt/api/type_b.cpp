// ISO 14443-3 Type B for the program: REQB/WUPB and ATTRIB. The reader does
// the frames.
#include <algorithm>
#include <array>

#include "../lab/iso14443b.hpp"
#include "call.hpp"

namespace kelt::api {
namespace {

namespace b = kelt::iso14443b;

constexpr unsigned char kMostSlotsCode = 4;  // PARAM N: 1, 2, 4, 8 or 16 slots
constexpr unsigned char kLastCid = 14;       // CID 15 is reserved

// The ATQB as on air, CRC_B included, as programs expect it.
int request(ReaderCall& call, unsigned char mode, unsigned char afi, unsigned char slots,
            std::array<uint8_t, b::kAtqbSize>& on_air) {
  if (mode > 1 || slots > kMostSlotsCode) return KELT_E_BAD_ARGUMENT;
  backend::Atqb atqb{};
  if (int status = call.reader.request_b(mode == 1, afi, slots, atqb)) return status;
  static_assert(backend::Atqb{}.size() + b::kCrcSize == b::kAtqbSize);
  std::copy(atqb.begin(), atqb.end(), on_air.begin());
  b::put_crc_b(on_air);
  return KELT_OK;
}

}  // namespace
}  // namespace kelt::api

using namespace kelt::api;
namespace b = kelt::iso14443b;

extern "C" {

KELT_API int rk_request_b(int handle, unsigned char mode, unsigned char afi, unsigned char slots,
                          unsigned char* answer) {
  return reader_call(
      "rk_request_b", handle,
      [&](ReaderCall& call) {
        if (answer == nullptr) return int{KELT_E_BAD_ARGUMENT};
        std::array<uint8_t, b::kAtqbSize> atqb{};
        const int status = request(call, mode, afi, slots, atqb);
        if (status == KELT_OK) std::copy(atqb.begin(), atqb.end(), answer);
        return status;
      },
      mode, afi, slots, trace::Out{"answer"});
}

KELT_API int rk_attrib(int handle, const unsigned char* pupi, unsigned char cid) {
  return reader_call(
      "rk_attrib", handle,
      [&](ReaderCall& call) {
        if (pupi == nullptr || cid > kLastCid) return int{KELT_E_BAD_ARGUMENT};
        kelt::backend::Pupi id{};
        std::copy_n(pupi, id.size(), id.begin());
        return call.reader.attrib_b(id, cid);
      },
      trace::Bytes{pupi, b::kPupiSize}, cid);
}

}  // extern "C"
