// The contact memory card models on their own, spoken to in their chips'
// commands: the SLE chips' error counter down to lock-out and back, the code
// hidden before verification, protection bits that are never undone, power
// loss ending the verification, and the AT24C64's wrap inside a page.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../kelt/lab/cards/at24c64.hpp"
#include "../../kelt/lab/cards/families.hpp"
#include "../../kelt/lab/cards/sle4428.hpp"
#include "../../kelt/lab/cards/sle4442.hpp"

namespace {

using kelt::lab::Card;
using kelt::lab::CardFamily;
using kelt::lab::kMaxAnswer;
using Bytes = std::vector<uint8_t>;

constexpr std::array<uint8_t, 4> kSerial = {1, 2, 3, 4};

std::unique_ptr<Card> make(const CardFamily& family, bool factory) {
  std::string why;
  auto card = family.make(factory ? family.blank(kSerial) : family.preset(kSerial, kelt::lab::Presets{}), why);
  EXPECT_TRUE(card) << why;
  return card;
}

Bytes send(Card& card, Bytes command) {
  std::array<uint8_t, kMaxAnswer> answer{};
  const auto got = card.exchange(command, answer);
  EXPECT_TRUE(got.answered) << "command " << int(command[0]);
  return Bytes(answer.begin(), answer.begin() + static_cast<long>(got.length));
}

// The two SLE chips behind one face: what a reader does with each.
struct SleChip {
  const char* name;
  const CardFamily& family;
  Bytes preset_code;
  uint8_t full_counter;
  std::function<uint8_t(Card&)> counter;
  std::function<void(Card&, uint8_t)> write_counter;
  std::function<void(Card&, size_t, uint8_t)> compare;
  std::function<Bytes(Card&)> code;  // as the card shows it
  std::function<void(Card&, size_t, uint8_t)> write;
  std::function<void(Card&, size_t, uint8_t)> protect;
  std::function<uint8_t(Card&, size_t)> read;
  std::function<bool(Card&, size_t)> is_protected;
  size_t data_address;  // a byte a program may use, with a protection bit
};

namespace s42 = kelt::sle4442;
namespace s28 = kelt::sle4428;

Bytes cmd4428(uint8_t control, size_t address, uint8_t data) {
  return {control, static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address), data};
}

const SleChip kSle4442Chip = {
    "SLE4442",
    kelt::lab::kSle4442,
    {0x2E, 0x7B, 0x94},
    s42::kFullCounter,
    [](Card& c) {
      return send(c, {s42::kReadSecurity, 0, 0})[0];
    },
    [](Card& c, uint8_t v) {
      send(c, {s42::kUpdateSecurity, 0, v});
    },
    [](Card& c, size_t i, uint8_t v) {
      send(c, {s42::kCompare, static_cast<uint8_t>(1 + i), v});
    },
    [](Card& c) {
      const Bytes security = send(c, {s42::kReadSecurity, 0, 0});
      return Bytes(security.begin() + 1, security.end());
    },
    [](Card& c, size_t a, uint8_t v) {
      send(c, {s42::kUpdateMain, static_cast<uint8_t>(a), v});
    },
    [](Card& c, size_t a, uint8_t v) {
      send(c, {s42::kWriteProtection, static_cast<uint8_t>(a), v});
    },
    [](Card& c, size_t a) {
      return send(c, {s42::kReadMain, static_cast<uint8_t>(a), 0})[0];
    },
    [](Card& c, size_t a) {
      return s42::is_protected(send(c, {s42::kReadProtection, 0, 0}).data(), a);
    },
    0x10,
};

const SleChip kSle4428Chip = {
    "SLE4428",
    kelt::lab::kSle4428,
    {0x9C, 0x3D},
    s28::kFullCounter,
    [](Card& c) { return send(c, cmd4428(s28::kRead, s28::kCounterAt, 1))[0]; },
    [](Card& c, uint8_t v) { send(c, cmd4428(s28::kWriteCounter, s28::kCounterAt, v)); },
    [](Card& c, size_t i, uint8_t v) { send(c, cmd4428(s28::kCompare, s28::kCodeAt + i, v)); },
    [](Card& c) { return send(c, cmd4428(s28::kRead, s28::kCodeAt, 2)); },
    [](Card& c, size_t a, uint8_t v) { send(c, cmd4428(s28::kWrite, a, v)); },
    [](Card& c, size_t a, uint8_t v) { send(c, cmd4428(s28::kWriteProtection, a, v)); },
    [](Card& c, size_t a) { return send(c, cmd4428(s28::kRead, a, 1))[0]; },
    [](Card& c, size_t a) { return send(c, cmd4428(s28::kReadWithProtection, a, 1))[1] == s28::kProtectedBit; },
    0x200,
};

// The reader's verification: spend a try, compare, erase the counter.
bool verify(const SleChip& chip, Card& card, const Bytes& code) {
  const uint8_t counter = chip.counter(card);
  uint8_t spent = counter;
  for (uint8_t bit = 0x80; bit != 0; bit >>= 1) {
    if ((counter & bit) != 0) {
      spent = static_cast<uint8_t>(counter & ~bit);
      break;
    }
  }
  chip.write_counter(card, spent);
  for (size_t i = 0; i < code.size(); ++i) chip.compare(card, i, code[i]);
  chip.write_counter(card, chip.full_counter);
  return chip.counter(card) == chip.full_counter;
}

Bytes wrong_code(const SleChip& chip) {
  Bytes code = chip.preset_code;
  code.back() ^= 0x01;
  return code;
}

bool takes_writes(const SleChip& chip, Card& card) {
  const uint8_t before = chip.read(card, chip.data_address);
  chip.write(card, chip.data_address, static_cast<uint8_t>(before ^ 0x5A));
  const bool took = chip.read(card, chip.data_address) != before;
  chip.write(card, chip.data_address, before);
  return took;
}

class SleModel : public ::testing::TestWithParam<const SleChip*> {
 protected:
  const SleChip& chip = *GetParam();
  std::unique_ptr<Card> card = make(chip.family, false);
};

TEST_P(SleModel, ErrorCounterCountsDownToLockOutAndBackOnSuccess) {
  struct Step {
    bool right_code;
    bool passes;
  };
  // Every wrong code costs one try, a right one gives them all back; with
  // none left even the right code is refused.
  std::vector<Step> steps = {{false, false}, {true, true}};
  int tries = std::popcount(chip.full_counter);
  for (int i = 0; i < tries; ++i) steps.push_back({false, false});
  steps.push_back({true, false});
  int left = tries;
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(std::string(chip.name) + " step " + std::to_string(i));
    const bool passed = verify(chip, *card, steps[i].right_code ? chip.preset_code : wrong_code(chip));
    EXPECT_EQ(passed, steps[i].passes);
    left = passed ? tries : std::max(0, left - 1);
    EXPECT_EQ(std::popcount(chip.counter(*card)), left);
    card->power_off();  // each attempt on a fresh power-up
  }
  EXPECT_EQ(chip.counter(*card), 0);
  EXPECT_FALSE(takes_writes(chip, *card));
}

TEST_P(SleModel, CodeReadsAsZerosUntilVerified) {
  EXPECT_EQ(chip.code(*card), Bytes(chip.preset_code.size(), 0x00));
  ASSERT_TRUE(verify(chip, *card, chip.preset_code));
  EXPECT_EQ(chip.code(*card), chip.preset_code);
}

TEST_P(SleModel, OnlyReadsWorkBeforeVerificationAndAfterPowerLoss) {
  EXPECT_FALSE(takes_writes(chip, *card));
  ASSERT_TRUE(verify(chip, *card, chip.preset_code));
  EXPECT_TRUE(takes_writes(chip, *card));
  // A wrong code afterwards costs a try but leaves the card unlocked.
  EXPECT_FALSE(verify(chip, *card, wrong_code(chip)));
  EXPECT_TRUE(takes_writes(chip, *card));
  card->power_off();
  EXPECT_FALSE(takes_writes(chip, *card));
  EXPECT_EQ(chip.code(*card), Bytes(chip.preset_code.size(), 0x00));
}

TEST_P(SleModel, ProtectionBitBurnsOnlyOnEqualDataAndIsNeverUndone) {
  const size_t at = chip.data_address;
  ASSERT_TRUE(verify(chip, *card, chip.preset_code));
  chip.write(*card, at, 0x42);
  chip.protect(*card, at, 0x43);  // not the stored byte: nothing burnt
  EXPECT_FALSE(chip.is_protected(*card, at));
  chip.protect(*card, at, 0x42);
  EXPECT_TRUE(chip.is_protected(*card, at));
  chip.write(*card, at, 0x00);
  EXPECT_EQ(chip.read(*card, at), 0x42);
  EXPECT_FALSE(chip.is_protected(*card, at + 1));
  card->power_off();
  ASSERT_TRUE(verify(chip, *card, chip.preset_code));
  chip.write(*card, at, 0x00);
  EXPECT_TRUE(chip.is_protected(*card, at));
  EXPECT_EQ(chip.read(*card, at), 0x42);
}

TEST_P(SleModel, FactoryCardAnswersToTheTransportCode) {
  auto factory = make(chip.family, true);
  EXPECT_TRUE(verify(chip, *factory, Bytes(chip.preset_code.size(), 0xFF)));
}

INSTANTIATE_TEST_SUITE_P(Chips, SleModel, ::testing::Values(&kSle4442Chip, &kSle4428Chip),
                         [](const auto& chip) { return std::string(chip.param->name); });

TEST(Sle4442Model, ProtectionCoversOnlyTheFirst32Bytes) {
  auto card = make(kelt::lab::kSle4442, false);
  ASSERT_TRUE(verify(kSle4442Chip, *card, kSle4442Chip.preset_code));
  send(*card, {s42::kWriteProtection, 0x20, send(*card, {s42::kReadMain, 0x20, 0})[0]});
  EXPECT_EQ(send(*card, {s42::kReadProtection, 0, 0}), Bytes({0xF0, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(send(*card, {s42::kReadMain, 0, 0}).size(), s42::kMainSize);
  EXPECT_EQ(send(*card, {s42::kReadMain, 0xFC, 0}).size(), 4u);
}

namespace e64 = kelt::at24c64;

TEST(At24c64Model, SinglePageWriteWrapsInsideItsPage) {
  auto card = make(kelt::lab::kAt24c64, false);
  send(*card, {e64::kDeviceWrite, 0x01, 0x1E, 0x11, 0x22, 0x33, 0x44});  // from 0x11E, page 0x100-0x11F
  send(*card, {e64::kDeviceWrite, 0x01, 0x00});
  EXPECT_EQ(send(*card, {e64::kDeviceRead, 2}), Bytes({0x33, 0x44}));
  send(*card, {e64::kDeviceWrite, 0x01, 0x1C});
  EXPECT_EQ(send(*card, {e64::kDeviceRead, 6}), Bytes({0xFF, 0xFF, 0x11, 0x22, 0xFF, 0xFF}));  // 0x120 untouched
}

TEST(At24c64Model, SequentialReadWrapsAtTheEndAndHighAddressBitsAreIgnored) {
  auto card = make(kelt::lab::kAt24c64, false);
  send(*card, {e64::kDeviceWrite, 0x00, 0x00, 0xAB});
  send(*card, {e64::kDeviceWrite, 0xFF, 0xFF});  // 0x1FFF
  EXPECT_EQ(send(*card, {e64::kDeviceRead, 2}), Bytes({0xFF, 0xAB}));
  std::array<uint8_t, kMaxAnswer> answer{};
  const std::vector<uint8_t> other_device = {0xA2, 0x00, 0x00};
  EXPECT_FALSE(card->exchange(other_device, answer).answered);
}

}  // namespace
