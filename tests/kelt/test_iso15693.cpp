// ISO 15693 labels through the library: the request flags against the
// label's three states, the AFI rule of inventory, system information, and
// the locks with the error codes the label answers.
#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <utility>

#include "kelt.h"
#include "lab_fixture.h"

namespace {

using kelt_test::LabFixture;

constexpr unsigned char kInventory = 0x26;     // inventory, high rate, 16 slots
constexpr unsigned char kInventoryAfi = 0x36;  // ... with an AFI, one slot
constexpr unsigned char kNonAddressed = 0x02;  // any label not quiet
constexpr unsigned char kSelected = 0x12;      // the selected label
constexpr unsigned char kAddressed = 0x22;     // the label of the UID
// The default label E0 04 01 00 12 34 56 78, least significant byte first.
constexpr std::array<unsigned char, 8> kUid = {0x78, 0x56, 0x34, 0x12, 0x00, 0x01, 0x04, 0xE0};

class Label : public LabFixture {
 protected:
  void SetUp() override {
    LabFixture::SetUp();
    handle_ = rk_init(KELT_PORT_USB, 0);
    ASSERT_GT(handle_, 0);
    ASSERT_EQ(rk_config_card(handle_, '1'), KELT_OK);
  }
  int handle() const { return handle_; }
  const unsigned char* uid() const { return kUid.data(); }

  int inventory(unsigned char flags, unsigned char afi, std::array<unsigned char, 8>& found) {
    std::array<unsigned char, 10> answer{};
    return rk_inventory(handle_, flags, afi, 0, answer.data(), found.data());
  }
  int inventory(unsigned char flags = kInventoryAfi, unsigned char afi = 0) {
    std::array<unsigned char, 8> found{};
    return inventory(flags, afi, found);
  }
  int read(unsigned char flags, unsigned char block, std::array<unsigned char, 4>& data) {
    unsigned char len = 0;
    return rk_readblock(handle_, flags, block, 1, uid(), &len, data.data());
  }
  int write(unsigned char flags, unsigned char block, std::array<unsigned char, 4> data) {
    return rk_writeblock(handle_, flags, block, 1, uid(), 4, data.data());
  }

 private:
  int handle_ = 0;
};

TEST_F(Label, InventoryAndSystemInformationGiveTheUidLeastSignificantByteFirst) {
  std::array<unsigned char, 10> answer{};
  std::array<unsigned char, 8> found{};
  ASSERT_EQ(rk_inventory(handle(), kInventoryAfi, 0, 0, answer.data(), found.data()), KELT_OK);
  EXPECT_EQ(found, kUid);
  EXPECT_EQ(answer[0], 0x00);  // response flags
  EXPECT_EQ(answer[1], 0x00);  // DSFID
  EXPECT_TRUE(std::equal(kUid.begin(), kUid.end(), answer.begin() + 2));

  std::array<unsigned char, 32> info{};
  unsigned char len = 0;
  ASSERT_EQ(rk_write_dsfid(handle(), kAddressed, 0x5D, uid()), KELT_OK);
  ASSERT_EQ(rk_write_afi(handle(), kAddressed, 0xA7, uid()), KELT_OK);
  ASSERT_EQ(rk_get_systeminfo(handle(), kAddressed, uid(), &len, info.data()), KELT_OK);
  ASSERT_EQ(len, 15);
  EXPECT_EQ(info[1], 0x0F);  // DSFID, AFI, memory size and IC reference follow
  EXPECT_TRUE(std::equal(kUid.begin(), kUid.end(), info.begin() + 2));
  EXPECT_EQ(info[10], 0x5D);
  EXPECT_EQ(info[11], 0xA7);
  EXPECT_EQ(info[12], 27);  // 28 blocks
  EXPECT_EQ(info[13], 3);   // of 4 bytes
}

TEST_F(Label, OnlyTheIso15693ProtocolReachesTheLabel) {
  ASSERT_EQ(rk_config_card(handle(), 'A'), KELT_OK);
  std::array<unsigned char, 8> found;
  found.fill(0xEE);
  EXPECT_EQ(inventory(kInventoryAfi, 0, found), KELT_E_NO_CARD);
  for (unsigned char b : found) EXPECT_EQ(b, 0xEE);
  std::array<unsigned char, 4> data{};
  EXPECT_EQ(read(kAddressed, 0, data), KELT_E_NO_CARD);

  ASSERT_EQ(rk_config_card(handle(), '1'), KELT_OK);
  ASSERT_EQ(kelt_lab_remove_card(1, "field", "icode-sli"), KELT_OK);
  EXPECT_EQ(inventory(), KELT_E_NO_CARD);
}

TEST_F(Label, InventoryComparesTheAfiOnlyWhenTheFlagSaysSo) {
  ASSERT_EQ(rk_write_afi(handle(), kAddressed, 0x07, uid()), KELT_OK);
  struct Row {
    unsigned char flags, afi;
    int expected;
  };
  const Row rows[] = {
      {kInventoryAfi, 0x07, KELT_OK},         // the label's family
      {kInventoryAfi, 0x00, KELT_OK},         // every family
      {kInventoryAfi, 0x08, KELT_E_NO_CARD},  // another family
      {kInventory, 0x08, KELT_OK},            // no AFI in the request
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("flags " + std::to_string(row.flags) + " afi " + std::to_string(row.afi));
    EXPECT_EQ(inventory(row.flags, row.afi), row.expected);
  }
}

TEST_F(Label, RequestFlagsDecideWhichStateAnswers) {
  enum class State { Ready, Quiet, Selected };
  auto enter = [&](State state) {
    ASSERT_EQ(rk_reset_to_ready(handle(), kAddressed, uid()), KELT_OK);
    if (state == State::Quiet) {
      ASSERT_EQ(rk_stay_quiet(handle(), kAddressed, uid()), KELT_OK);
    } else if (state == State::Selected) {
      ASSERT_EQ(rk_select_uid(handle(), kAddressed, uid()), KELT_OK);
    }
  };
  struct Row {
    State state;
    int inventory, non_addressed, selected, addressed;
  };
  const Row rows[] = {
      {State::Ready, KELT_OK, KELT_OK, KELT_E_NO_CARD, KELT_OK},
      {State::Quiet, KELT_E_NO_CARD, KELT_E_NO_CARD, KELT_E_NO_CARD, KELT_OK},
      {State::Selected, KELT_OK, KELT_OK, KELT_OK, KELT_OK},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("state " + std::to_string(static_cast<int>(row.state)));
    const std::pair<unsigned char, int> modes[] = {
        {kNonAddressed, row.non_addressed}, {kSelected, row.selected}, {kAddressed, row.addressed}};
    for (auto [flags, expected] : modes) {
      SCOPED_TRACE("flags " + std::to_string(flags));
      // The not-addressed requests carry no UID.
      const unsigned char* to = (flags & 0x20) != 0 ? uid() : nullptr;
      std::array<unsigned char, 32> out{};
      unsigned char len = 0;
      enter(row.state);
      EXPECT_EQ(rk_readblock(handle(), flags, 0, 1, to, &len, out.data()), expected);
      enter(row.state);
      const unsigned char data[4] = {1, 2, 3, 4};
      EXPECT_EQ(rk_writeblock(handle(), flags, 5, 1, to, 4, data), expected);
      enter(row.state);
      EXPECT_EQ(rk_get_systeminfo(handle(), flags, to, &len, out.data()), expected);
      enter(row.state);
      EXPECT_EQ(rk_get_securityinfo(handle(), flags, 0, 4, to, &len, out.data()), expected);
      enter(row.state);
      EXPECT_EQ(rk_write_afi(handle(), flags, 0x00, to), expected);
    }
    enter(row.state);
    EXPECT_EQ(inventory(), row.inventory);
  }
  // A field reset wakes a quiet label.
  enter(State::Quiet);
  ASSERT_EQ(rk_config_card(handle(), '1'), KELT_OK);
  EXPECT_EQ(inventory(), KELT_OK);
}

TEST_F(Label, LocksAreForGoodAndTheLabelsErrorCodesReachTheCaller) {
  std::array<unsigned char, 4> data{};
  struct Step {
    const char* what;
    std::function<int()> call;
    int expected;
  };
  const Step steps[] = {
      {"write block 9",
       [&] {
         return write(kAddressed, 9, {0x12, 0x34, 0x56, 0x78});
       },
       KELT_OK},
      {"lock block 9", [&] { return rk_lock_block(handle(), kAddressed, 9, uid()); }, KELT_OK},
      {"write locked block 9",
       [&] {
         return write(kAddressed, 9, {0, 0, 0, 0});
       },
       KELT_E_LOCKED},
      {"lock block 9 again", [&] { return rk_lock_block(handle(), kAddressed, 9, uid()); }, KELT_E_ALREADY_LOCKED},
      {"write block 10",
       [&] {
         return write(kAddressed, 10, {1, 1, 1, 1});
       },
       KELT_OK},
      {"read block 28", [&] { return read(kAddressed, 28, data); }, KELT_E_OUT_OF_RANGE},
      {"write block 28",
       [&] {
         return write(kAddressed, 28, {0, 0, 0, 0});
       },
       KELT_E_OUT_OF_RANGE},
      {"lock block 28", [&] { return rk_lock_block(handle(), kAddressed, 28, uid()); }, KELT_E_OUT_OF_RANGE},
      {"lock AFI", [&] { return rk_lock_afi(handle(), kAddressed, 0, uid()); }, KELT_OK},
      {"write locked AFI", [&] { return rk_write_afi(handle(), kAddressed, 1, uid()); }, KELT_E_LOCKED},
      {"lock AFI again", [&] { return rk_lock_afi(handle(), kAddressed, 0, uid()); }, KELT_E_ALREADY_LOCKED},
      {"write DSFID", [&] { return rk_write_dsfid(handle(), kAddressed, 1, uid()); }, KELT_OK},
      {"lock DSFID", [&] { return rk_lock_dsfid(handle(), kAddressed, 1, uid()); }, KELT_OK},
      {"write locked DSFID", [&] { return rk_write_dsfid(handle(), kAddressed, 2, uid()); }, KELT_E_LOCKED},
      {"lock DSFID again", [&] { return rk_lock_dsfid(handle(), kAddressed, 1, uid()); }, KELT_E_ALREADY_LOCKED},
      {"write two blocks at once",
       [&] {
         const unsigned char two[8] = {};
         return rk_writeblock(handle(), kAddressed, 0, 2, uid(), 8, two);
       },
       KELT_E_LABEL_ERROR},
  };
  for (const Step& step : steps) EXPECT_EQ(step.call(), step.expected) << step.what;

  ASSERT_EQ(read(kAddressed, 9, data), KELT_OK);
  EXPECT_EQ(data, (std::array<unsigned char, 4>{0x12, 0x34, 0x56, 0x78}));
  std::array<unsigned char, 32> status{};
  unsigned char len = 0;
  ASSERT_EQ(rk_get_securityinfo(handle(), kAddressed, 8, 3, uid(), &len, status.data()), KELT_OK);
  ASSERT_EQ(len, 3);
  EXPECT_EQ(status[0], 0x00);
  EXPECT_EQ(status[1], 0x01);
  EXPECT_EQ(status[2], 0x00);
  // With the option flag every block comes with its security status first.
  std::array<unsigned char, 32> blocks{};
  ASSERT_EQ(rk_readblock(handle(), kAddressed | 0x40, 9, 2, uid(), &len, blocks.data()), KELT_OK);
  ASSERT_EQ(len, 10);
  EXPECT_EQ(blocks[0], 0x01);
  EXPECT_EQ(blocks[5], 0x00);
  EXPECT_EQ(blocks[6], 0x01);

  // What the label refused changed nothing, and what it acknowledged is on disk.
  EXPECT_NE(lab_file("card-3.txt").find("locks"), std::string::npos);
  ASSERT_EQ(rk_exit(handle()), KELT_OK);
  const int again = rk_init(KELT_PORT_USB, 0);
  ASSERT_GT(again, 0);
  ASSERT_EQ(rk_config_card(again, '1'), KELT_OK);
  const unsigned char zeros[4] = {};
  EXPECT_EQ(rk_writeblock(again, kAddressed, 9, 1, uid(), 4, zeros), KELT_E_LOCKED);
}

TEST_F(Label, ContradictoryFlagsAndMissingArgumentsAreRefusedBeforeTheAir) {
  std::array<unsigned char, 32> out;
  out.fill(0xEE);
  unsigned char len = 0xEE;
  EXPECT_EQ(rk_readblock(handle(), 0x32, 0, 1, uid(), &len, out.data()), KELT_E_BAD_ARGUMENT);  // select and address
  EXPECT_EQ(rk_readblock(handle(), 0x26, 0, 1, uid(), &len, out.data()), KELT_E_BAD_ARGUMENT);  // inventory flag
  EXPECT_EQ(rk_readblock(handle(), kAddressed, 0, 1, nullptr, &len, out.data()), KELT_E_BAD_ARGUMENT);
  EXPECT_EQ(rk_readblock(handle(), kAddressed, 0, 0, uid(), &len, out.data()), KELT_E_BAD_ARGUMENT);
  EXPECT_EQ(rk_readblock(handle(), kAddressed, 0, 33, uid(), &len, out.data()), KELT_E_BAD_ARGUMENT);
  EXPECT_EQ(rk_get_systeminfo(handle(), kAddressed, uid(), &len, nullptr), KELT_E_BAD_ARGUMENT);
  EXPECT_EQ(rk_select_uid(handle(), kNonAddressed, uid()), KELT_E_BAD_ARGUMENT);
  EXPECT_EQ(rk_stay_quiet(handle(), kNonAddressed, uid()), KELT_E_BAD_ARGUMENT);
  EXPECT_EQ(rk_inventory(handle(), kAddressed, 0, 0, out.data(), out.data()), KELT_E_BAD_ARGUMENT);
  EXPECT_EQ(rk_inventory(handle(), kInventoryAfi, 0, 8, out.data(), out.data()), KELT_E_BAD_ARGUMENT);
  const unsigned char three[3] = {};
  EXPECT_EQ(rk_writeblock(handle(), kAddressed, 0, 1, uid(), 3, three), KELT_E_LABEL_ERROR);
  EXPECT_EQ(len, 0xEE);
  for (unsigned char b : out) EXPECT_EQ(b, 0xEE);
}

}  // namespace
