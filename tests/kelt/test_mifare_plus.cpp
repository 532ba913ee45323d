// Mifare Plus through the library against the lab: a factory card
// personalised, committed, switched to level 3 and used there, the statuses
// the card's refusals become, the session's end, and keys kept out of the trace.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kelt.h"
#include "lab_fixture.h"

namespace {

using kelt_test::LabFixture;

using Key = std::array<unsigned char, 16>;
constexpr Key kFactoryKey = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                             0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr Key kPresetKey = {0x5E, 0x91, 0x2C, 0xA7, 0x38, 0xD4, 0x6B, 0x0F,
                            0xE2, 0x47, 0x9A, 0x13, 0xC8, 0x75, 0x2D, 0xB6};
constexpr Key kSwitchKey = {0x31, 0x41, 0x59, 0x26, 0x53, 0x58, 0x97, 0x93,
                            0x23, 0x84, 0x62, 0x64, 0x33, 0x83, 0x27, 0x95};

class MifarePlus : public LabFixture {
 protected:
  void SetUp() override {
    LabFixture::SetUp();
    ASSERT_EQ(kelt_lab_remove_card(1, "field", "mifare-s50"), KELT_OK);
  }
  void TearDown() override {
    if (handle_ > 0) rk_exit(handle_);
    LabFixture::TearDown();
  }
  void open() {
    handle_ = rk_init(KELT_PORT_USB, 0);
    ASSERT_GT(handle_, 0);
  }
  // As the dialog's protocol object activates: field reset, select, RATS.
  int activate() {
    if (int status = rk_reset(handle_, 10)) return status;
    uint32_t serial = 0;
    if (int status = rk_card(handle_, 1, &serial)) return status;
    unsigned char length = 0;
    std::array<unsigned char, 256> reply{};
    return rk_pro_reset(handle_, &length, reply.data());
  }

  int handle_ = 0;
};

TEST_F(MifarePlus, AFactoryCardIsPersonalisedSwitchedToLevel3AndUsed) {
  ASSERT_EQ(kelt_lab_insert_factory_card(1, "field", "mifare-plus-4k", "5A1B2C3D"), KELT_OK);
  open();
  ASSERT_EQ(activate(), KELT_OK);
  EXPECT_EQ(rk_MFPlusL0_CommitPerso(handle_), KELT_E_CARD_REFUSED) << "keys missing";
  for (unsigned short key_number : {0x9000, 0x9001, 0x9002, 0x9003})
    ASSERT_EQ(rk_MFPlusL0_WritePerso(handle_, kSwitchKey.data(), key_number), KELT_OK) << key_number;
  EXPECT_EQ(rk_MFPlusL0_WritePerso(handle_, kSwitchKey.data(), 0x7000), KELT_E_OUT_OF_RANGE);
  ASSERT_EQ(rk_MFPlusL0_CommitPerso(handle_), KELT_OK);

  // Level 1: rk_pro_reset reaches the card although its SAK is a Classic's.
  ASSERT_EQ(activate(), KELT_OK);
  EXPECT_EQ(rk_MFPlusL1_SwitchToL3(handle_, kFactoryKey.data()), KELT_E_AUTH_REFUSED);
  ASSERT_EQ(activate(), KELT_OK);
  ASSERT_EQ(rk_MFPlusL1_SwitchToL3(handle_, kSwitchKey.data()), KELT_OK);

  ASSERT_EQ(activate(), KELT_OK);
  std::array<unsigned char, 16 * 16> data{};
  EXPECT_EQ(rk_MFPlusL3_ReadWithPlain(handle_, 4, 1, data.data()), KELT_E_ACCESS_DENIED) << "no authentication";
  ASSERT_EQ(rk_MFPlusL3_AuthenSectorKey(handle_, 1, 1, kFactoryKey.data()), KELT_OK);
  std::array<unsigned char, 16> block{};
  block.fill(0x5C);
  ASSERT_EQ(rk_MFPlusL3_WriteWithPlain(handle_, 5, 1, block.data()), KELT_OK);
  ASSERT_EQ(rk_MFPlusL3_ReadWithPlain(handle_, 4, 3, data.data()), KELT_OK);
  EXPECT_EQ(std::vector<unsigned char>(data.begin() + 16, data.begin() + 32),
            std::vector<unsigned char>(block.begin(), block.end()));

  ASSERT_EQ(rk_MFPlusL3_InitVal(handle_, 6, 1000), KELT_OK);
  EXPECT_EQ(rk_MFPlusL3_Increment(handle_, 6, 250), KELT_OK);
  EXPECT_EQ(rk_MFPlusL3_Decrement(handle_, 6, 50), KELT_OK);
  int32_t value = 0;
  ASSERT_EQ(rk_MFPlusL3_ReadVal(handle_, 6, &value), KELT_OK);
  EXPECT_EQ(value, 1200) << "each operation transferred to its block";
  EXPECT_EQ(rk_MFPlusL3_ReadVal(handle_, 5, &value), KELT_E_NOT_VALUE_BLOCK);
  EXPECT_EQ(value, 1200);

  // Key update with key B, then the old key is refused.
  ASSERT_EQ(rk_MFPlusL3_AuthenSectorKey(handle_, 2, 1, kFactoryKey.data()), KELT_OK);
  ASSERT_EQ(rk_MFPlusL3_UpdateKey(handle_, 0x4002, kSwitchKey.data()), KELT_OK);
  ASSERT_EQ(activate(), KELT_OK);
  EXPECT_EQ(rk_MFPlusL3_AuthenSectorKey(handle_, 1, 1, kFactoryKey.data()), KELT_E_AUTH_REFUSED);
  ASSERT_EQ(activate(), KELT_OK);
  EXPECT_EQ(rk_MFPlusL3_AuthenSectorKey(handle_, 1, 1, kSwitchKey.data()), KELT_OK);
}

TEST_F(MifarePlus, TheSessionEndsWithAResetAndBadArgumentsReachNoCard) {
  ASSERT_EQ(kelt_lab_insert_card(1, "field", "mifare-plus-2k", "5A1B2C3D"), KELT_OK);
  open();
  std::array<unsigned char, 16 * 16> data{};
  EXPECT_EQ(rk_MFPlusL3_ReadWithPlain(handle_, 4, 1, data.data()), KELT_E_CARD_NOT_RESET);
  ASSERT_EQ(activate(), KELT_OK);
  ASSERT_EQ(rk_MFPlusL3_AuthenSectorKey(handle_, 1, 0, kPresetKey.data()), KELT_OK);
  ASSERT_EQ(rk_MFPlusL3_ReadWithPlain(handle_, 1, 1, data.data()), KELT_OK);
  EXPECT_EQ(std::string(data.begin(), data.begin() + 16), "KELT VIRTUAL LAB");

  struct Case {
    const char* what;
    int status;
    int expected;
  };
  const Case cases[] = {
      {"key kind 3", rk_MFPlusL3_AuthenSectorKey(handle_, 3, 0, kPresetKey.data()), KELT_E_BAD_ARGUMENT},
      {"sector 40", rk_MFPlusL3_AuthenSectorKey(handle_, 1, 40, kPresetKey.data()), KELT_E_BAD_ARGUMENT},
      {"no key", rk_MFPlusL3_AuthenSectorKey(handle_, 1, 0, nullptr), KELT_E_BAD_ARGUMENT},
      {"17 blocks", rk_MFPlusL3_ReadWithPlain(handle_, 0, 17, data.data()), KELT_E_BAD_ARGUMENT},
      {"beyond 256", rk_MFPlusL3_ReadWithPlain(handle_, 255, 2, data.data()), KELT_E_BAD_ARGUMENT},
      {"no buffer", rk_MFPlusL3_ReadWithPlain(handle_, 0, 1, nullptr), KELT_E_BAD_ARGUMENT},
      {"other sector", rk_MFPlusL3_ReadWithPlain(handle_, 4, 1, data.data()), KELT_E_ACCESS_DENIED},
      {"2K has 32 sectors", rk_MFPlusL3_AuthenSectorKey(handle_, 1, 35, kPresetKey.data()), KELT_E_OUT_OF_RANGE},
  };
  for (const Case& c : cases) EXPECT_EQ(c.status, c.expected) << c.what;
  // The refused authentication ended the session; rk_reset ends the block layer too.
  ASSERT_EQ(rk_MFPlusL3_AuthenSectorKey(handle_, 1, 0, kPresetKey.data()), KELT_OK);
  ASSERT_EQ(rk_reset(handle_, 10), KELT_OK);
  EXPECT_EQ(rk_MFPlusL3_ReadWithPlain(handle_, 1, 1, data.data()), KELT_E_CARD_NOT_RESET);
}

TEST_F(MifarePlus, KeysNeverShowInTheTrace) {
  ASSERT_EQ(kelt_lab_insert_card(1, "field", "mifare-plus-4k", "5A1B2C3D"), KELT_OK);
  open();
  kelt_lab_trace_enable(1);
  ASSERT_EQ(activate(), KELT_OK);
  ASSERT_EQ(rk_MFPlusL3_AuthenSectorKey(handle_, 2, 3, kPresetKey.data()), KELT_OK);
  ASSERT_EQ(rk_MFPlusL3_UpdateKey(handle_, 0x4007, kSwitchKey.data()), KELT_OK);
  std::string trace;
  std::array<char, 1024> line{};
  for (int i = 0; i < kelt_lab_trace_count(); ++i)
    if (kelt_lab_trace_line(i, line.data(), static_cast<int>(line.size())) == KELT_OK)
      trace += std::string(line.data()) + "\n";
  EXPECT_NE(trace.find("rk_MFPlusL3_AuthenSectorKey"), std::string::npos) << trace;
  for (const char* secret : {"5E912CA7", "5e912ca7", "31415926"})
    EXPECT_EQ(trace.find(secret), std::string::npos) << trace;
}

TEST_F(MifarePlus, ProResetStillRefusesAClassicCard) {
  ASSERT_EQ(kelt_lab_insert_card(1, "field", "mifare-s70", "5A1B2C3D"), KELT_OK);
  open();
  EXPECT_EQ(activate(), KELT_E_NOT_ISO14443_4);
}

}  // namespace
