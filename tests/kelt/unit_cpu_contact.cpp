// A contact CPU card through the library, with the preset external key
// computed here, so the card can be given files: T=0's 61xx and GET RESPONSE
// and 6Cxx, T=1's whole answers, and answers too long for the caller.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

#include "../../kelt/lab/cards/cos/des.hpp"
#include "../../kelt/lab/hex.hpp"
#include "kelt.h"
#include "lab_fixture.h"

namespace {

constexpr unsigned char kContactSlot = 12;
constexpr char kPresetKey[] = "8D3A6E1C9B47F025";

std::vector<uint8_t> bytes(std::string text) {
  std::erase(text, ' ');
  return kelt::parse_hex(text).value_or(std::vector<uint8_t>{});
}

class ContactCpuCard : public kelt_test::LabFixture {
 protected:
  void SetUp() override {
    LabFixture::SetUp();
    handle_ = rk_init(0, 115200);
    ASSERT_GT(handle_, 0);
    ASSERT_EQ(rk_setcpu(handle_, kContactSlot), KELT_OK);
  }
  void TearDown() override {
    rk_exit(handle_);
    LabFixture::TearDown();
  }

  void power_on(unsigned char protocol) {
    ASSERT_EQ(rk_setcpupara(handle_, kContactSlot, protocol, 92), KELT_OK);
    std::array<unsigned char, 255> atr{};
    unsigned char length = 0;
    ASSERT_EQ(rk_cpureset(handle_, &length, atr.data()), KELT_OK);
  }

  // The answer as hex, or "error N" with the buffer checked untouched.
  std::string send(const std::string& command) {
    const auto c = bytes(command);
    std::array<unsigned char, 255> answer{};
    answer.fill(0xEE);
    unsigned char length = 0xEE;
    const int status = rk_cpuapdu(handle_, static_cast<unsigned short>(c.size()), c.data(), &length, answer.data());
    if (status != KELT_OK) {
      EXPECT_EQ(length, 0xEE);
      EXPECT_EQ(answer[0], 0xEE);
      return "error " + std::to_string(status);
    }
    return kelt::to_hex(std::span(answer).first(length));
  }

  // External authentication of the MF with the preset key, then a binary
  // file 0015 of 256 bytes and a purse with a load key.
  void give_files() {
    const std::string challenge = send("0084000004");
    ASSERT_EQ(challenge.size(), 12u) << challenge;
    kelt::des::Block block{};
    const auto random = bytes(challenge.substr(0, 8));
    std::copy(random.begin(), random.end(), block.begin());
    ASSERT_EQ(send("0082000008" + kelt::to_hex(kelt::des::encrypt(bytes(kPresetKey), block))), "9000");
    ASSERT_EQ(send("80E0001507 28 0100 F0F0 FFFF"), "9000");
    ASSERT_EQ(send("80D4010115 3F F0F0 0100 11223344556677888877665544332211"), "9000");
    ASSERT_EQ(send("80E0000207 2F FFFF F0F0 FFFF"), "9000");
  }

  int handle_ = 0;
};

TEST_F(ContactCpuCard, TZeroFetchesDataWithGetResponseAndAsksForTheRightLe) {
  power_on(0);
  give_files();
  // A command with data that answers data: 61 10, then GET RESPONSE.
  EXPECT_EQ(send("805000020B 01 00000010 001122334455 10"), "6110");
  EXPECT_EQ(send("00C0000020"), "6C10");
  const std::string held = send("00C0000010");
  EXPECT_EQ(held.size(), 2u * 18) << held;
  EXPECT_EQ(held.substr(32), "9000");
  // A read with the wrong Le: 6Cxx names the count to ask for.
  EXPECT_EQ(send("00B0950080"), std::string(256, '0') + "9000");
  EXPECT_EQ(send("00B0958000"), "6C80");
}

TEST_F(ContactCpuCard, TOneAnswersWholeAndTooLongAnswersFail) {
  power_on(1);
  give_files();
  const std::string initialised = send("805000020B 01 00000010 001122334455 10");
  EXPECT_EQ(initialised.size(), 2u * 18) << initialised;
  // 256 bytes and the status word do not fit the caller's 255.
  EXPECT_EQ(send("00B0950000"), "error " + std::to_string(KELT_E_BUFFER_TOO_SMALL));
  EXPECT_EQ(send("00B09500FD"), std::string(2 * 253, '0') + "9000");
}

TEST_F(ContactCpuCard, ParametersTakeEffectAtTheNextReset) {
  power_on(0);
  give_files();
  ASSERT_EQ(rk_setcpupara(handle_, kContactSlot, 1, 92), KELT_OK);
  EXPECT_EQ(send("805000020B 01 00000010 001122334455 10"), "6110");
  power_on(1);
  EXPECT_EQ(send("805C000204"), "000000009000");
}

TEST_F(ContactCpuCard, AFileAnotherProcessCreatedIsThereAtTheNextCommand) {
  power_on(0);
  EXPECT_EQ(send("00A40000020015"), "6A82");
  const pid_t child = ::fork();
  if (child == 0) {
    // The other process: its own view of the lab, the same card.
    give_files();
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_EQ(status, 0);
  // The card took the new file system, and with it a fresh session.
  EXPECT_EQ(send("00A40000020015"), "9000");
  EXPECT_EQ(send("80E0001607280010F0F0FFFF"), "6982") << "the other process's authentication is not this one's";
}

}  // namespace
