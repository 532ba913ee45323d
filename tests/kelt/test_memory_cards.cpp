// The contact memory cards through the library: the reader's verification,
// writes that change nothing when the card refuses a byte, protection, the
// AT24C64 write split at page boundaries, ranges past the end, and the
// status for a card of another family.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "kelt.h"
#include "lab_fixture.h"

namespace kelt_test {
namespace {

using Bytes = std::vector<unsigned char>;

constexpr std::array<unsigned char, 3> k4442Code = {0x2E, 0x7B, 0x94};
constexpr std::array<unsigned char, 2> k4428Code = {0x9C, 0x3D};

class MemoryCards : public LabFixture {
 protected:
  void SetUp() override {
    LabFixture::SetUp();
    handle = rk_init(KELT_PORT_USB, 0);
    ASSERT_GT(handle, 0) << kelt_lab_last_error();
  }

  // Puts a card of family in the contact slot in place of the SLE4442.
  void use_contact_card(const char* family, bool factory = false) {
    ASSERT_EQ(kelt_lab_remove_card(1, "contact", nullptr), KELT_OK);
    const int status = factory ? kelt_lab_insert_factory_card(1, "contact", family, nullptr)
                               : kelt_lab_insert_card(1, "contact", family, nullptr);
    ASSERT_EQ(status, KELT_OK) << kelt_lab_last_error();
  }

  Bytes read_4442(unsigned char start, unsigned short len) {
    Bytes data(len, 0xEE);
    EXPECT_EQ(rk_read_4442(handle, start, data.data(), len), KELT_OK);
    return data;
  }
  Bytes read_4428(unsigned short address, unsigned short count) {
    Bytes data(count, 0xEE);
    EXPECT_EQ(rk_read_4428(handle, address, data.data(), count), KELT_OK);
    return data;
  }
  unsigned char counter_4442() {
    unsigned char counter = 0xEE;
    EXPECT_EQ(rk_cntReadError_4442(handle, &counter), KELT_OK);
    return counter;
  }

  int handle = 0;
};

TEST_F(MemoryCards, Sle4442IsReadOnlyUntilVerified) {
  EXPECT_EQ(read_4442(0, 4), Bytes({0xA2, 0x13, 0x10, 0x91})) << "answer to reset";
  const Bytes line(16, 0x5A);
  EXPECT_EQ(rk_write_4442(handle, 0x40, line.data(), 16), KELT_E_CODE_NOT_VERIFIED);
  EXPECT_EQ(read_4442(0x40, 16), Bytes(16, 0xFF));
  ASSERT_EQ(rk_authentikey_4442(handle, 0, 3, k4442Code.data()), KELT_OK);
  EXPECT_EQ(rk_write_4442(handle, 0x40, line.data(), 16), KELT_OK);
  EXPECT_EQ(read_4442(0x40, 16), line);
  // Powering the contact slot down ends the verification, as the chip forgets it.
  constexpr unsigned char kContactSlot = 12;
  ASSERT_EQ(rk_cpudown(handle, kContactSlot), KELT_OK);
  const Bytes other(16, 0xA5);
  EXPECT_EQ(rk_write_4442(handle, 0x40, other.data(), 16), KELT_E_CODE_NOT_VERIFIED);
  EXPECT_EQ(read_4442(0x40, 16), line);
}

TEST_F(MemoryCards, Sle4442ErrorCounterDownToLockOut) {
  const std::array<unsigned char, 3> wrong = {0x2E, 0x7B, 0x95};
  struct Step {
    const unsigned char* code;
    int status;
    unsigned char counter_after;
  };
  const std::vector<Step> steps = {
      {wrong.data(), KELT_E_AUTH_REFUSED, 0x03}, {k4442Code.data(), KELT_OK, 0x07},
      {wrong.data(), KELT_E_AUTH_REFUSED, 0x03}, {wrong.data(), KELT_E_AUTH_REFUSED, 0x01},
      {wrong.data(), KELT_E_AUTH_REFUSED, 0x00}, {k4442Code.data(), KELT_E_CARD_LOCKED, 0x00},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    // A fresh power-up for each try: a success must not carry over.
    if (i == 2) {
      ASSERT_EQ(kelt_lab_set_plugged(1, 0), KELT_OK);
      ASSERT_EQ(kelt_lab_set_plugged(1, 1), KELT_OK);
      handle = rk_init(KELT_PORT_USB, 0);
      ASSERT_GT(handle, 0);
    }
    EXPECT_EQ(rk_authentikey_4442(handle, 0, 3, steps[i].code), steps[i].status);
    EXPECT_EQ(counter_4442(), steps[i].counter_after);
  }
  const Bytes line(16, 0x11);
  EXPECT_EQ(rk_write_4442(handle, 0x40, line.data(), 16), KELT_E_CARD_LOCKED);
  EXPECT_EQ(read_4442(0x40, 16), Bytes(16, 0xFF));
}

// A wrong code costs a try of the card, for every process: another process
// shows the error counter one try lower.
TEST_F(MemoryCards, ASpentTryIsSeenByAnotherProcess) {
  const auto dumped = [] { return kelt_test::run_program(KELTLAB_PATH, {"dump", "1", "contact"}).out; };
  const std::array<unsigned char, 3> wrong_4442 = {0x2E, 0x7B, 0x95};
  EXPECT_EQ(rk_authentikey_4442(handle, 0, 3, wrong_4442.data()), KELT_E_AUTH_REFUSED);
  EXPECT_NE(dumped().find("security (4 bytes)\n0000: 03 "), std::string::npos) << dumped();
  EXPECT_EQ(rk_authentikey_4442(handle, 0, 3, wrong_4442.data()), KELT_E_AUTH_REFUSED);
  EXPECT_NE(dumped().find("security (4 bytes)\n0000: 01 "), std::string::npos) << dumped();

  use_contact_card("sle4428");
  const std::array<unsigned char, 2> wrong_4428 = {0x9C, 0x3E};
  EXPECT_EQ(rk_authentikey_4428(handle, wrong_4428.data()), KELT_E_AUTH_REFUSED);
  unsigned char counter = 0;
  ASSERT_EQ(rk_cntReadError_4428(handle, &counter), KELT_OK);
  EXPECT_NE(counter, 0xFF) << "a try was spent";
  // The counter byte sits at 0x3FD, the 14th byte of the dump's line 03F0.
  const std::string text = dumped();
  const size_t line = text.find("\n03F0:");
  ASSERT_NE(line, std::string::npos) << text;
  EXPECT_EQ(std::stoi(text.substr(line + 7 + 13 * 3, 2), nullptr, 16), counter) << text.substr(line, 56);
}

TEST_F(MemoryCards, Sle4442ProtectedByteKeepsItsValueAndAWriteOverItChangesNothing) {
  ASSERT_EQ(rk_authentikey_4442(handle, 0, 3, k4442Code.data()), KELT_OK);
  const Bytes value = {0x42};
  ASSERT_EQ(rk_write_4442(handle, 0x10, value.data(), 1), KELT_OK);
  const Bytes wrong_content = {0x43};
  EXPECT_EQ(rk_setProtectData_4442(handle, 0x10, wrong_content.data(), 1), KELT_E_COMPARE_FAILED);
  ASSERT_EQ(rk_setProtectData_4442(handle, 0x10, value.data(), 1), KELT_OK);
  std::array<unsigned char, 4> protection{};
  ASSERT_EQ(rk_getProtectData_4442(handle, 0, protection.data(), 4), KELT_OK);
  EXPECT_EQ(protection, (std::array<unsigned char, 4>{0xF0, 0xFF, 0xFE, 0xFF})) << "bit 0 of byte 2 is byte 0x10";

  Bytes over(32, 0x77);  // 0x08-0x27, crossing the protected byte
  EXPECT_EQ(rk_write_4442(handle, 0x08, over.data(), 32), KELT_E_ACCESS_DENIED);
  EXPECT_EQ(read_4442(0x08, 8), Bytes(8, 0xFF)) << "nothing written before the protected byte";
  over[0x10 - 0x08] = 0x42;  // the protected byte sent with its own value is no change
  EXPECT_EQ(rk_write_4442(handle, 0x08, over.data(), 32), KELT_OK);
  EXPECT_EQ(read_4442(0x10, 1), value);
}

TEST_F(MemoryCards, Sle4442CodeChangeNeedsVerificationAndShowsMaskedInTheTrace) {
  kelt_lab_trace_enable(1);
  const std::array<unsigned char, 3> zeros = {0, 0, 0};
  EXPECT_EQ(rk_changkey_4442(handle, 0, 3, zeros.data()), KELT_E_CODE_NOT_VERIFIED)
      << "a locked card reads its code as zeros: that is no proof of a change";
  ASSERT_EQ(rk_authentikey_4442(handle, 0, 3, k4442Code.data()), KELT_OK);
  ASSERT_EQ(rk_changkey_4442(handle, 0, 3, zeros.data()), KELT_OK);
  ASSERT_EQ(kelt_lab_set_plugged(1, 0), KELT_OK);
  ASSERT_EQ(kelt_lab_set_plugged(1, 1), KELT_OK);
  handle = rk_init(KELT_PORT_USB, 0);
  EXPECT_EQ(rk_authentikey_4442(handle, 0, 3, k4442Code.data()), KELT_E_AUTH_REFUSED);
  EXPECT_EQ(rk_authentikey_4442(handle, 0, 3, zeros.data()), KELT_OK);
  for (int i = 0; i < kelt_lab_trace_count(); ++i) {
    std::array<char, 256> line{};
    ASSERT_EQ(kelt_lab_trace_line(i, line.data(), static_cast<int>(line.size())), KELT_OK);
    const std::string text = line.data();
    if (text.find("key_4442") != std::string::npos) {
      EXPECT_NE(text.find("******"), std::string::npos) << text;
      EXPECT_EQ(text.find("2E7B94"), std::string::npos) << text;
    }
  }
}

TEST_F(MemoryCards, Sle4428ReadsWritesAndProtectsAfterVerification) {
  use_contact_card("sle4428");
  const Bytes line(16, 0xA5);
  EXPECT_EQ(rk_write_4428(handle, 0x200, line.data(), 16), KELT_E_CODE_NOT_VERIFIED);
  EXPECT_EQ(read_4428(0x3FE, 2), Bytes({0x00, 0x00})) << "code hidden before verification";
  ASSERT_EQ(rk_authentikey_4428(handle, k4428Code.data()), KELT_OK);
  EXPECT_EQ(read_4428(0x3FD, 3), Bytes({0xFF, 0x9C, 0x3D}));
  ASSERT_EQ(rk_write_4428(handle, 0x200, line.data(), 16), KELT_OK);
  EXPECT_EQ(read_4428(0x200, 16), line);

  ASSERT_EQ(rk_setProtectData_4428(handle, 0x204, line.data(), 2), KELT_OK);
  Bytes bits(4, 0xEE);
  ASSERT_EQ(rk_getProtectData_4428(handle, 0x203, bits.data(), 4), KELT_OK);
  EXPECT_EQ(bits, Bytes({0x01, 0x00, 0x00, 0x01}));
  const Bytes other(16, 0x00);
  EXPECT_EQ(rk_write_4428(handle, 0x200, other.data(), 16), KELT_E_ACCESS_DENIED);
  EXPECT_EQ(read_4428(0x200, 16), line);

  const Bytes whole = read_4428(0, 1024);
  EXPECT_EQ(Bytes(whole.begin(), whole.begin() + 16),
            Bytes({'K', 'E', 'L', 'T', ' ', 'V', 'I', 'R', 'T', 'U', 'A', 'L', ' ', 'L', 'A', 'B'}));
}

TEST_F(MemoryCards, FactoryCardsAnswerToTheirTransportCodes) {
  use_contact_card("sle4442", true);
  const std::array<unsigned char, 3> transport_4442 = {0xFF, 0xFF, 0xFF};
  EXPECT_EQ(rk_authentikey_4442(handle, 0, 3, transport_4442.data()), KELT_OK);
  use_contact_card("sle4428", true);
  const std::array<unsigned char, 2> transport_4428 = {0xFF, 0xFF};
  EXPECT_EQ(rk_authentikey_4428(handle, transport_4428.data()), KELT_OK);
}

TEST_F(MemoryCards, CardsPutInAnswerToTheCodesOfThePresetsFile) {
  kelt_test::put_lab_row(folder(), "presets.txt", "kelt-presets 1\nsle4442-code 010203\nsle4428-code A1B2\n");
  use_contact_card("sle4442");
  const std::array<unsigned char, 3> code_4442 = {0x01, 0x02, 0x03};
  EXPECT_EQ(rk_authentikey_4442(handle, 0, 3, k4442Code.data()), KELT_E_AUTH_REFUSED);
  EXPECT_EQ(rk_authentikey_4442(handle, 0, 3, code_4442.data()), KELT_OK);
  use_contact_card("sle4428");
  const std::array<unsigned char, 2> code_4428 = {0xA1, 0xB2};
  EXPECT_EQ(rk_authentikey_4428(handle, code_4428.data()), KELT_OK);
}

TEST_F(MemoryCards, At24c64WriteAcrossPageBoundariesLandsWhereAsked) {
  use_contact_card("at24c64");
  EXPECT_EQ(rk_check_24c64(handle), KELT_OK);
  Bytes data(100);
  std::iota(data.begin(), data.end(), 1);
  ASSERT_EQ(rk_write_24c64(handle, 0x1F0, 100, data.data()), KELT_OK);  // pages 0x1E0, 0x200, 0x220, 0x240
  Bytes back(104, 0xEE);
  ASSERT_EQ(rk_read_24c64(handle, 0x1EE, 104, back.data()), KELT_OK);
  Bytes expected(104, 0xFF);
  std::copy(data.begin(), data.end(), expected.begin() + 2);
  EXPECT_EQ(back, expected);

  Bytes whole(8192, 0xEE);
  ASSERT_EQ(rk_read_24c64(handle, 0, 8192, whole.data()), KELT_OK);
  EXPECT_EQ(whole[0x1F0 + 99], 100);
}

TEST_F(MemoryCards, RangesPastTheEndFailAndTouchNothing) {
  struct Case {
    const char* what;
    const char* family;
    std::function<int(int, unsigned char*)> call;
  };
  const std::vector<Case> cases = {
      {"read 4442", "sle4442", [](int h, unsigned char* d) { return rk_read_4442(h, 0xF8, d, 9); }},
      {"write 4442", "sle4442", [](int h, unsigned char* d) { return rk_write_4442(h, 0xF8, d, 9); }},
      {"protection 4442", "sle4442", [](int h, unsigned char* d) { return rk_getProtectData_4442(h, 2, d, 3); }},
      {"protect 4442 past byte 31", "sle4442",
       [](int h, unsigned char* d) { return rk_setProtectData_4442(h, 30, d, 3); }},
      {"code 4442", "sle4442", [](int h, unsigned char* d) { return rk_changkey_4442(h, 1, 3, d); }},
      {"read 4428", "sle4428", [](int h, unsigned char* d) { return rk_read_4428(h, 0x3F8, d, 9); }},
      {"write 4428", "sle4428", [](int h, unsigned char* d) { return rk_write_4428(h, 1024, d, 1); }},
      {"protection 4428", "sle4428", [](int h, unsigned char* d) { return rk_getProtectData_4428(h, 1000, d, 25); }},
      {"read 24c64", "at24c64", [](int h, unsigned char* d) { return rk_read_24c64(h, 8190, 3, d); }},
      {"write 24c64", "at24c64", [](int h, unsigned char* d) { return rk_write_24c64(h, 8180, 16, d); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    use_contact_card(c.family);
    std::array<char, 32768> before{};
    ASSERT_EQ(kelt_lab_dump_card(1, "contact", before.data(), static_cast<int>(before.size())), KELT_OK);
    Bytes buffer(16, 0xEE);
    EXPECT_EQ(c.call(handle, buffer.data()), KELT_E_OUT_OF_RANGE);
    EXPECT_EQ(buffer, Bytes(16, 0xEE));
    std::array<char, 32768> after{};
    ASSERT_EQ(kelt_lab_dump_card(1, "contact", after.data(), static_cast<int>(after.size())), KELT_OK);
    EXPECT_STREQ(after.data(), before.data());
  }
}

TEST_F(MemoryCards, ACallForAnotherFamilySaysSo) {
  unsigned char counter = 0xEE;
  Bytes data(16, 0xEE);
  EXPECT_EQ(rk_cntReadError_4428(handle, &counter), KELT_E_WRONG_CARD_FAMILY);
  EXPECT_EQ(rk_read_24c64(handle, 0, 16, data.data()), KELT_E_WRONG_CARD_FAMILY);
  EXPECT_EQ(rk_check_24c64(handle), KELT_E_WRONG_CARD_FAMILY);
  EXPECT_EQ(counter, 0xEE);
  use_contact_card("at24c64");
  EXPECT_EQ(rk_read_4442(handle, 0, data.data(), 16), KELT_E_WRONG_CARD_FAMILY);
  EXPECT_EQ(data, Bytes(16, 0xEE));
  ASSERT_EQ(kelt_lab_remove_card(1, "contact", nullptr), KELT_OK);
  EXPECT_EQ(rk_check_24c64(handle), KELT_E_NO_CARD);
}

}  // namespace
}  // namespace kelt_test
