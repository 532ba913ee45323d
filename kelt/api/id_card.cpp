// The reader's 125 kHz side: it powers the card in its 125 kHz field, takes
// one frame of what the card sends, checks it and gives the number in the
// text form asked for. The 125 kHz antenna is the reader's own, so the
// contactless protocol set with rk_config_card does not matter here.
#include <algorithm>
#include <array>
#include <cstdio>

#include "../lab/cards/em4100.hpp"
#include "call.hpp"

namespace {

namespace em = kelt::em4100;
using kelt::api::ReaderCall;

// Text forms of the number (see kelt.h).
constexpr unsigned char kFormatHex = 10;
constexpr unsigned char kFormatDecimal = 11;
constexpr unsigned char kFormatByteWord = 12;
constexpr size_t kNumberSize = 12;  // the caller's buffer, terminator included

int read_number(ReaderCall& call, unsigned char format, char* number) {
  if (number == nullptr || (format != kFormatHex && format != kFormatDecimal && format != kFormatByteWord))
    return KELT_E_BAD_ARGUMENT;
  std::array<uint8_t, em::kFrameSize + 1> answer{};
  size_t length = 0;
  if (int status = call.reader.read_125k(answer, length)) return status;
  if (length != em::kFrameSize) return KELT_E_TRANSMISSION;
  em::FrameBits frame{};
  std::copy_n(answer.begin(), em::kFrameSize, frame.begin());
  const auto data = em::decode(frame);
  if (!data) return KELT_E_TRANSMISSION;

  const uint32_t low = uint32_t{(*data)[1]} << 24 | uint32_t{(*data)[2]} << 16 | uint32_t{(*data)[3]} << 8 | (*data)[4];
  std::array<char, kNumberSize> text{};
  switch (format) {
    case kFormatHex:
      std::snprintf(text.data(), text.size(), "%02X%08X", unsigned{(*data)[0]}, unsigned{low});
      break;
    case kFormatDecimal:
      std::snprintf(text.data(), text.size(), "%010u", unsigned{low});
      break;
    default:
      std::snprintf(text.data(), text.size(), "%03u,%05u", unsigned{(low >> 16) & 0xFFu}, unsigned{low & 0xFFFFu});
      break;
  }
  std::copy(text.begin(), text.end(), number);
  return KELT_OK;
}

}  // namespace

using namespace kelt::api;

extern "C" {

KELT_API int rk_read_SerialNumberID(int handle, unsigned char format, char* number) {
  return reader_call(
      "rk_read_SerialNumberID", handle, [&](ReaderCall& call) { return read_number(call, format, number); }, format,
      trace::Out{"number"});
}

}  // extern "C"
