// What the capture writes of a frame that may carry a key: a table of
// frames, each with the masking the trace would apply to its call.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "../../kelt/lab/capture.hpp"
#include "../../kelt/lab/iso14443a.hpp"

namespace {

namespace cap = kelt::lab::capture;
namespace a = kelt::iso14443a;

std::vector<uint8_t> with_crc(std::vector<uint8_t> bytes) {
  bytes.resize(bytes.size() + 2);
  a::put_crc_a(bytes);
  return bytes;
}

TEST(CaptureMasking, KeysBecomeStarsAndTheCrcStillHolds) {
  struct Case {
    const char* what;
    bool masked_call;
    bool to_card;
    size_t visible;
    bool secret;
    std::vector<uint8_t> sent;
    std::vector<uint8_t> written;  // without CRC: the CRC is checked to fit
  };
  const std::vector<uint8_t> key = {0x3C, 0x8E, 0x51, 0xA9, 0xD2, 0x74};
  const Case cases[] = {
      {"the key pass of an authentication, in any call", false, true, 0, true, key,
       {0x2A, 0x2A, 0x2A, 0x2A, 0x2A, 0x2A}},
      {"a command frame in a masked call", true, true, cap::kAllVisible, false, {0xA0, 0x07},
       {0xA0, 0x07}},
      {"a trailer's data in a masked call", true, true, 0, false, {0x11, 0x22, 0x33}, {0x2A, 0x2A, 0x2A}},
      {"an APDU in an I-block: its header shows", true, true, 1 + 5, false,
       {0x02, 0x00, 0xD4, 0x00, 0x01, 0x02, 0xAB, 0xCD}, {0x02, 0x00, 0xD4, 0x00, 0x01, 0x02, 0x2A, 0x2A}},
      {"the same data outside a masked call", false, true, 0, false, {0x11, 0x22}, {0x11, 0x22}},
      {"an answer from the card", true, false, 0, false, {0x11, 0x22}, {0x11, 0x22}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto sent = with_crc(c.sent);
    cap::Frame frame;
    frame.to_card = c.to_card;
    frame.bytes = sent;
    frame.visible = c.visible;
    frame.secret = c.secret;
    frame.crc = cap::Crc::A;
    std::array<uint8_t, 64> out{};
    const size_t size = cap::masked_bytes(frame, c.masked_call, out);
    ASSERT_EQ(size, sent.size());
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + static_cast<long>(size - 2)), c.written);
    EXPECT_TRUE(a::crc_a_ok(std::span(out).first(size)));
  }
}

}  // namespace
