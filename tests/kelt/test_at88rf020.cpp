// The AT88RF020 through the library: the ATQB of the default card, the page
// rules before and after the password check, the password change, COUNT,
// HALT, the raw command frames and what the trace shows of passwords.
#include <array>
#include <string>
#include <vector>

#include "kelt.h"
#include "lab_fixture.h"

namespace {

using kelt_test::LabFixture;

using Page = std::array<unsigned char, 8>;
constexpr Page kPreset = {0x3F, 0x6A, 0x1C, 0x9E, 0x0B, 0x7D, 0x24, 0x58};
constexpr Page kOther = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
constexpr std::array<unsigned char, 4> kPupi = {0x3C, 0x5A, 0x7E, 0x91};

class At88 : public LabFixture {
 protected:
  void SetUp() override {
    LabFixture::SetUp();
    handle_ = rk_init(KELT_PORT_USB, 0);
    ASSERT_GT(handle_, 0);
    ASSERT_EQ(rk_config_card(handle_, 'B'), KELT_OK);
  }
  int handle() const { return handle_; }

  // REQB (or WUPB) and ATTRIB, as the dialogs select the card.
  int select(unsigned char mode = 0) {
    std::array<unsigned char, 14> atqb{};
    if (int status = rk_request_b(handle_, mode, 0, 0, atqb.data())) return status;
    return rk_attrib(handle_, atqb.data() + 1, 0);
  }
  int read(unsigned char page, Page& data) { return rk_read_at(handle_, page, kPreset.data(), data.data()); }
  int write(unsigned char page, const Page& data) { return rk_write_at(handle_, page, data.data()); }

  std::vector<std::string> trace() const {
    std::vector<std::string> lines;
    char line[512];
    for (int i = 0; i < kelt_lab_trace_count(); ++i)
      if (kelt_lab_trace_line(i, line, sizeof line) == KELT_OK) lines.emplace_back(line);
    return lines;
  }

 private:
  int handle_ = 0;
};

TEST_F(At88, AnswersRequestWithItsPupiAndACorrectCrc) {
  std::array<unsigned char, 14> atqb{};
  ASSERT_EQ(rk_request_b(handle(), 0, 0, 0, atqb.data()), KELT_OK);
  EXPECT_EQ(atqb[0], 0x50);
  EXPECT_TRUE(std::equal(kPupi.begin(), kPupi.end(), atqb.begin() + 1));
  ASSERT_EQ(rk_attrib(handle(), atqb.data() + 1, 0), KELT_OK);
  Page page0{};
  ASSERT_EQ(read(0, page0), KELT_OK);
  EXPECT_TRUE(std::equal(kPupi.begin(), kPupi.end(), page0.begin())) << "page 0 holds the PUPI";
}

TEST_F(At88, PagesFollowTheirRulesBeforeAndAfterThePasswordCheck) {
  struct Row {
    unsigned char page;
    int read_before, read_after, write_before, write_after;
  };
  constexpr int ok = KELT_OK, no = KELT_E_ACCESS_DENIED, out = KELT_E_OUT_OF_RANGE;
  const Row rows[] = {
      {0, ok, ok, no, no},  // PUPI and lock bits: never change
      {1, ok, ok, no, ok},  //
      {2, ok, ok, no, no},  // only COUNT writes it
      {3, no, no, no, ok},  // the password: never readable
      {4, no, ok, no, ok}, {17, no, ok, no, ok}, {31, no, ok, no, ok}, {32, out, out, out, out},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("page " + std::to_string(row.page));
    const Page data = {row.page, 1, 2, 3, 4, 5, 6, 7};
    ASSERT_EQ(select(), KELT_OK);
    Page got{};
    EXPECT_EQ(read(row.page, got), row.read_before);
    // The password page written with the password it has, so later rows still check.
    const Page& written = row.page == 3 ? kPreset : data;
    EXPECT_EQ(write(row.page, written), row.write_before);
    ASSERT_EQ(rk_check_at(handle(), 0, kPreset.data()), KELT_OK);
    got.fill(0xEE);
    EXPECT_EQ(read(row.page, got), row.read_after);
    if (row.read_after != KELT_OK) {
      for (unsigned char b : got) EXPECT_EQ(b, 0xEE) << "nothing written on failure";
    }
    EXPECT_EQ(write(row.page, written), row.write_after);
    if (row.write_after == KELT_OK && row.read_after == KELT_OK) {
      ASSERT_EQ(read(row.page, got), KELT_OK);
      EXPECT_EQ(got, written);
    }
  }
}

TEST_F(At88, AWrongPasswordKeepsThePagesClosedAndANewActivationEndsTheCheck) {
  ASSERT_EQ(select(), KELT_OK);
  Page got{};
  EXPECT_EQ(rk_check_at(handle(), 0, kOther.data()), KELT_E_AUTH_REFUSED);
  EXPECT_EQ(read(4, got), KELT_E_ACCESS_DENIED);
  ASSERT_EQ(rk_check_at(handle(), 0, kPreset.data()), KELT_OK);
  ASSERT_EQ(read(4, got), KELT_OK);
  EXPECT_EQ(std::string(got.begin(), got.end()), "KELT LAB");
  ASSERT_EQ(select(), KELT_OK);
  EXPECT_EQ(read(4, got), KELT_E_ACCESS_DENIED);
  EXPECT_EQ(rk_check_at(handle(), 1, kPreset.data()), KELT_E_BAD_ARGUMENT);
}

TEST_F(At88, AChangedPasswordIsTheOneTheCardAnswersToAndItLasts) {
  ASSERT_EQ(select(), KELT_OK);
  EXPECT_EQ(rk_changekey_at(handle(), kOther.data()), KELT_E_ACCESS_DENIED) << "no check yet";
  ASSERT_EQ(rk_check_at(handle(), 0, kPreset.data()), KELT_OK);
  ASSERT_EQ(rk_changekey_at(handle(), kOther.data()), KELT_OK);
  ASSERT_EQ(rk_exit(handle()), KELT_OK);

  const int again = rk_init(KELT_PORT_USB, 0);
  ASSERT_GT(again, 0);
  ASSERT_EQ(rk_config_card(again, 'B'), KELT_OK);
  std::array<unsigned char, 14> atqb{};
  ASSERT_EQ(rk_request_b(again, 0, 0, 0, atqb.data()), KELT_OK);
  ASSERT_EQ(rk_attrib(again, atqb.data() + 1, 0), KELT_OK);
  EXPECT_EQ(rk_check_at(again, 0, kPreset.data()), KELT_E_AUTH_REFUSED);
  EXPECT_EQ(rk_check_at(again, 0, kOther.data()), KELT_OK);
  EXPECT_EQ(lab_file("card-5.txt").find("3F6A1C9E0B7D2458"), std::string::npos) << "the old password is gone";
}

TEST_F(At88, CountStepsTheCounterOfPageTwoWithTheRightPasswordOnly) {
  ASSERT_EQ(select(), KELT_OK);
  Page before{};
  ASSERT_EQ(read(2, before), KELT_OK);
  EXPECT_EQ(before, Page{}) << "a new card has counted nothing";
  EXPECT_EQ(rk_count_at(handle(), 0, kOther.data()), KELT_E_ACCESS_DENIED);
  ASSERT_EQ(rk_count_at(handle(), 0, kPreset.data()), KELT_OK) << "no check needed";
  Page first{};
  ASSERT_EQ(read(2, first), KELT_OK);
  EXPECT_EQ(first[0], 1);
  EXPECT_EQ(first[1], 0);
  ASSERT_EQ(rk_count_at(handle(), 0, kPreset.data()), KELT_OK);
  Page second{};
  ASSERT_EQ(read(2, second), KELT_OK);
  EXPECT_EQ(second[0], 2);
  EXPECT_FALSE(std::equal(first.begin() + 2, first.end(), second.begin() + 2)) << "a new signature each count";
}

TEST_F(At88, HaltSilencesTheCardUntilWakeUp) {
  ASSERT_EQ(select(), KELT_OK);
  ASSERT_EQ(rk_check_at(handle(), 0, kPreset.data()), KELT_OK);
  ASSERT_EQ(rk_halt_at(handle(), 0, nullptr), KELT_OK);
  Page got{};
  EXPECT_EQ(read(1, got), KELT_E_NO_CARD);
  EXPECT_EQ(select(0), KELT_E_NO_CARD) << "REQB wakes no halted card";
  ASSERT_EQ(select(1), KELT_OK) << "WUPB does";
  EXPECT_EQ(read(4, got), KELT_E_ACCESS_DENIED) << "and the check is over";
}

TEST_F(At88, RawFramesAreTheCardsCommandsAndPasswordsStayOutOfTheTrace) {
  ASSERT_EQ(select(), KELT_OK);
  const unsigned char read9[10] = {0x03, 0x09};
  const unsigned char write9[10] = {0x04, 0x09, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  std::array<unsigned char, 256> resp;
  resp.fill(0xEE);
  uint32_t len = 0xEEEE;
  EXPECT_EQ(rk_CommandLink_at(handle(), read9, 10, resp.data(), &len), KELT_E_CARD_REFUSED) << "before the check";
  EXPECT_EQ(len, 0xEEEEu);
  EXPECT_EQ(resp[0], 0xEE);

  unsigned char check[10] = {0x01, 0x00};
  std::copy(kPreset.begin(), kPreset.end(), check + 2);
  kelt_lab_trace_enable(1);
  ASSERT_EQ(rk_CommandLink_at(handle(), check, 10, resp.data(), &len), KELT_OK);
  EXPECT_EQ(len, 1u);
  EXPECT_EQ(resp[0], 0x00);
  ASSERT_EQ(rk_CommandLink_at(handle(), write9, 10, resp.data(), &len), KELT_OK);
  ASSERT_EQ(rk_CommandLink_at(handle(), read9, 10, resp.data(), &len), KELT_OK);
  ASSERT_EQ(len, 9u);
  EXPECT_TRUE(std::equal(write9 + 2, write9 + 10, resp.begin() + 1));
  const unsigned char unknown[10] = {0x02};
  EXPECT_EQ(rk_CommandLink_at(handle(), unknown, 10, resp.data(), &len), KELT_E_CARD_REFUSED);
  EXPECT_EQ(rk_CommandLink_at(handle(), read9, 0, resp.data(), &len), KELT_E_BAD_ARGUMENT);

  ASSERT_EQ(rk_changekey_at(handle(), kOther.data()), KELT_OK);
  ASSERT_EQ(rk_count_at(handle(), 0, kOther.data()), KELT_OK);
  ASSERT_EQ(rk_write_at(handle(), 3, kPreset.data()), KELT_OK);
  for (const std::string& line : trace()) {
    SCOPED_TRACE(line);
    EXPECT_EQ(line.find("3F6A1C9E0B7D2458"), std::string::npos);
    EXPECT_EQ(line.find("3F 6A 1C 9E"), std::string::npos);
    EXPECT_EQ(line.find("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(line.find("01 23 45 67"), std::string::npos);
  }
  EXPECT_NE(trace().front().find("******"), std::string::npos) << trace().front();
}

TEST_F(At88, ANewCardAnswersToThePresetPasswordOfTheLab) {
  kelt_test::put_lab_row(folder(), "presets.txt", "kelt-presets 1\nat88rf020-password 0123456789ABCDEF\n");
  ASSERT_EQ(kelt_lab_remove_card(1, "field", "at88rf020"), KELT_OK);
  ASSERT_EQ(kelt_lab_insert_card(1, "field", "at88rf020", "11223344"), KELT_OK);
  ASSERT_EQ(select(), KELT_OK);
  EXPECT_EQ(rk_check_at(handle(), 0, kPreset.data()), KELT_E_AUTH_REFUSED);
  EXPECT_EQ(rk_check_at(handle(), 0, kOther.data()), KELT_OK);
  ASSERT_EQ(kelt_lab_remove_card(1, "field", "at88rf020"), KELT_OK);
  ASSERT_EQ(kelt_lab_insert_factory_card(1, "field", "at88rf020", "11223344"), KELT_OK);
  ASSERT_EQ(select(), KELT_OK);
  EXPECT_EQ(rk_check_at(handle(), 0, Page{}.data()), KELT_OK) << "a factory card has the zero password";
}

TEST_F(At88, OnlyTypeBReachesTheCard) {
  ASSERT_EQ(rk_config_card(handle(), 'A'), KELT_OK);
  EXPECT_EQ(select(), KELT_E_NO_CARD);
  EXPECT_EQ(rk_check_at(handle(), 0, kPreset.data()), KELT_E_NO_CARD);
  Page got{};
  EXPECT_EQ(read(1, got), KELT_E_NO_CARD);
}

}  // namespace
