// 125 kHz ID cards through the library: the number in each text form, the
// frame the card sends, and a card missing.
#include <array>
#include <cstring>
#include <string>

#include "kelt.h"
#include "lab_fixture.h"

namespace {

using kelt_test::LabFixture;

class IdCard : public LabFixture {
 protected:
  void SetUp() override {
    LabFixture::SetUp();
    handle_ = rk_init(KELT_PORT_USB, 0);
    ASSERT_GT(handle_, 0);
  }
  int handle_ = 0;
};

TEST_F(IdCard, GivesTheNumberInEachTextForm) {
  struct Row {
    unsigned char format;
    int expected;
    const char* text;  // nullptr: the buffer stays as it was
  };
  const Row rows[] = {
      {10, KELT_OK, "06001259E3"},       {11, KELT_OK, "0001202659"},       {12, KELT_OK, "018,23011"},
      {0, KELT_E_BAD_ARGUMENT, nullptr}, {9, KELT_E_BAD_ARGUMENT, nullptr}, {13, KELT_E_BAD_ARGUMENT, nullptr},
  };
  // The 125 kHz antenna answers whatever protocol the 13.56 MHz side is set to.
  for (unsigned char protocol : {'A', '1'}) {
    ASSERT_EQ(rk_config_card(handle_, protocol), KELT_OK);
    for (const Row& row : rows) {
      SCOPED_TRACE("format " + std::to_string(row.format));
      std::array<char, 12> number;
      number.fill('#');
      EXPECT_EQ(rk_read_SerialNumberID(handle_, row.format, number.data()), row.expected);
      if (row.text != nullptr) {
        EXPECT_STREQ(number.data(), row.text);
      } else {
        for (char c : number) EXPECT_EQ(c, '#');
      }
    }
  }
  EXPECT_EQ(rk_read_SerialNumberID(handle_, 10, nullptr), KELT_E_BAD_ARGUMENT);
}

TEST_F(IdCard, TheCardsRomIsItsFrameWithHeaderParitiesAndStopBit) {
  std::string dump(64 * 1024, '\0');
  ASSERT_EQ(kelt_lab_dump_card(1, "field", dump.data(), static_cast<int>(dump.size())), KELT_OK);
  // 9 ones, rows 0000 0 0110 0 ... with their parities, columns 1001, stop 0.
  dump.resize(std::strlen(dump.c_str()));
  EXPECT_NE(dump.find("em4100 uid 06001259E3\nrom (8 bytes)\n0000: FF 81 80 00 CA A9 74 C8\n"), std::string::npos)
      << dump;
}

TEST_F(IdCard, ACardFileWhoseRomDoesNotCarryItsNumberIsRefused) {
  const std::string good = lab_file("card-4.txt");
  ASSERT_NE(good.find("0000 FF818000CAA974C8"), std::string::npos) << good;
  std::string bad = good;
  bad.replace(bad.find("CAA9"), 4, "CAA8");  // one parity bit off
  kelt_test::put_lab_row(folder(), "card-4.txt", bad);
  const auto shown = kelt_test::run_program(KELTLAB_PATH, {"show"});
  EXPECT_EQ(shown.exit_status, 1);
  EXPECT_NE(shown.err.find("the ROM must be the EM4100 frame of the UID"), std::string::npos) << shown.err;
}

TEST_F(IdCard, NoCardNoNumber) {
  ASSERT_EQ(kelt_lab_remove_card(1, "field", "em4100"), KELT_OK);
  std::array<char, 12> number;
  number.fill('#');
  EXPECT_EQ(rk_read_SerialNumberID(handle_, 10, number.data()), KELT_E_NO_CARD);
  for (char c : number) EXPECT_EQ(c, '#');
}

}  // namespace
