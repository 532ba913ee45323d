// The hex conversions: outputs preset to a sentinel must stay unchanged on
// failure, and nothing is ever written past the bytes asked for.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "kelt.h"

namespace {

constexpr unsigned char kSentinel = 0xEE;

struct TextToBytesCase {
  const char* text;
  int n;
  int status;
  std::vector<unsigned char> bytes;  // on success
};

const TextToBytesCase kTextToBytes[] = {
    {"0A1b", 2, KELT_OK, {0x0A, 0x1B}},
    {"00ff7E", 3, KELT_OK, {0x00, 0xFF, 0x7E}},
    {"0A1B", 1, KELT_OK, {0x0A}},  // only the first 2n characters count
    {"", 0, KELT_OK, {}},
    {"0G", 1, KELT_E_BAD_ARGUMENT, {}},
    {"G0", 1, KELT_E_BAD_ARGUMENT, {}},
    {"0A1G", 2, KELT_E_BAD_ARGUMENT, {}},  // a late bad pair writes nothing either
    {" 0A", 1, KELT_E_BAD_ARGUMENT, {}},
    {"-1", 1, KELT_E_BAD_ARGUMENT, {}},
    {"0", 1, KELT_E_BAD_ARGUMENT, {}},   // shorter than 2n
    {"0A", 2, KELT_E_BAD_ARGUMENT, {}},  // shorter than 2n
    {"0A", -1, KELT_E_BAD_ARGUMENT, {}},
};

using TextToBytes = int (*)(unsigned char* bytes, const char* text, int n);

int call_asc_hex(unsigned char* bytes, const char* text, int n) { return asc_hex(text, bytes, n); }

void check_text_to_bytes(TextToBytes convert, const char* name) {
  for (const auto& c : kTextToBytes) {
    SCOPED_TRACE(std::string(name) + "(\"" + c.text + "\", " + std::to_string(c.n) + ")");
    std::array<unsigned char, 8> out;
    out.fill(kSentinel);
    EXPECT_EQ(convert(out.data(), c.text, c.n), c.status);
    const size_t written = c.status == KELT_OK ? c.bytes.size() : 0;
    for (size_t i = 0; i < written; ++i) EXPECT_EQ(out[i], c.bytes[i]) << "byte " << i;
    for (size_t i = written; i < out.size(); ++i) EXPECT_EQ(out[i], kSentinel) << "byte " << i << " was touched";
  }
}

TEST(Conversions, AHexConvertsTheFirst2nCharactersOrNothing) { check_text_to_bytes(a_hex, "a_hex"); }

TEST(Conversions, AscHexIsAHexWithTheTextFirst) { check_text_to_bytes(call_asc_hex, "asc_hex"); }

TEST(Conversions, TextToBytesRefusesNullPointers) {
  unsigned char out = kSentinel;
  EXPECT_EQ(a_hex(nullptr, "00", 1), KELT_E_BAD_ARGUMENT);
  EXPECT_EQ(a_hex(&out, nullptr, 1), KELT_E_BAD_ARGUMENT);
  EXPECT_EQ(asc_hex(nullptr, &out, 1), KELT_E_BAD_ARGUMENT);
  EXPECT_EQ(out, kSentinel);
}

TEST(Conversions, HexAWritesNCharactersAndATerminator) {
  const unsigned char bytes[] = {0x00, 0x1F, 0xA0, 0xFF};
  struct Case {
    int n;
    const char* text;
    size_t terminator;
  };
  // An odd n gets its terminator one place earlier, inside the n + 1 bytes given.
  for (const Case& c : {Case{8, "001FA0FF", 8}, Case{4, "001F", 4}, Case{3, "00", 2}, Case{0, "", 0}}) {
    SCOPED_TRACE(c.n);
    std::array<char, 12> out;
    out.fill('#');
    ASSERT_EQ(hex_a(out.data(), bytes, c.n), KELT_OK);
    EXPECT_EQ(std::string(out.data()), c.text);
    EXPECT_EQ(out[c.terminator], '\0');
    for (size_t i = static_cast<size_t>(c.n) + 1; i < out.size(); ++i) EXPECT_EQ(out[i], '#') << i;
  }
}

TEST(Conversions, HexAscWrites2nCharactersAndATerminator) {
  const unsigned char bytes[] = {0xDE, 0xAD, 0x01};
  std::array<char, 10> out;
  out.fill('#');
  ASSERT_EQ(hex_asc(bytes, out.data(), 3), KELT_OK);
  EXPECT_EQ(std::string(out.data()), "DEAD01");
  EXPECT_EQ(out[7], '#');
}

TEST(Conversions, BytesToTextRefusesBadArguments) {
  const unsigned char bytes[] = {0x12};
  char out[4] = "##";
  EXPECT_EQ(hex_a(out, bytes, -2), KELT_E_BAD_ARGUMENT);
  EXPECT_EQ(hex_a(nullptr, bytes, 2), KELT_E_BAD_ARGUMENT);
  EXPECT_EQ(hex_a(out, nullptr, 2), KELT_E_BAD_ARGUMENT);
  EXPECT_EQ(hex_asc(bytes, out, -1), KELT_E_BAD_ARGUMENT);
  EXPECT_EQ(hex_asc(bytes, nullptr, 1), KELT_E_BAD_ARGUMENT);
  EXPECT_STREQ(out, "##");
}

TEST(Conversions, RoundTrip) {
  unsigned char bytes[6];
  char text[13];
  ASSERT_EQ(a_hex(bytes, "3c8e51a9d274", 6), KELT_OK);
  ASSERT_EQ(hex_a(text, bytes, 12), KELT_OK);
  EXPECT_STREQ(text, "3C8E51A9D274");
}

}  // namespace
