// Moving a card between places of the lab: it keeps its memory, arrives as a
// card newly put there, and a refused move changes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelt.h"
#include "lab_fixture.h"

namespace {

class LabMove : public kelt_test::LabFixture {
 protected:
  static std::string dump(int reader, const char* slot) { return kelt_test::card_dump(reader, slot); }
  static std::string described() { return kelt_test::lab_description(); }
};

TEST_F(LabMove, TheCardKeepsItsMemoryAndArrivesUnselected) {
  // The S50 alone in the field, so that the dumps are its own.
  for (const char* other : {"icode-sli", "em4100", "at88rf020"})
    ASSERT_EQ(kelt_lab_remove_card(1, "field", other), KELT_OK);
  int second = 0;
  ASSERT_EQ(kelt_lab_add_usb_reader(nullptr, &second), KELT_OK);
  const int handle = rk_init(KELT_PORT_USB, 0);
  ASSERT_GT(handle, 0);
  const unsigned char key[6] = {0x3C, 0x8E, 0x51, 0xA9, 0xD2, 0x74};
  ASSERT_EQ(rk_load_key(handle, 0, 0, key), KELT_OK);
  uint32_t serial = 0;
  ASSERT_EQ(rk_card(handle, 1, &serial), KELT_OK);
  ASSERT_EQ(rk_authentication(handle, 0, 0), KELT_OK);
  const unsigned char block[16] = {0x12, 0x34};
  ASSERT_EQ(rk_write(handle, 2, block), KELT_OK);
  const std::string before = dump(1, "field");

  ASSERT_EQ(kelt_lab_move_card(1, "field", "mifare-s50", second, "field"), KELT_OK) << kelt_lab_last_error();
  EXPECT_EQ(dump(second, "field"), before);
  EXPECT_EQ(dump(1, "field"), "");
  // And back: the card was taken out of the field, so its authentication is gone.
  ASSERT_EQ(kelt_lab_move_card(second, "field", "mifare-s50", 1, "field"), KELT_OK);
  unsigned char read_back[16] = {};
  EXPECT_NE(rk_read(handle, 2, read_back), KELT_OK);
  ASSERT_EQ(rk_card(handle, 1, &serial), KELT_OK);
  ASSERT_EQ(rk_authentication(handle, 0, 0), KELT_OK);
  ASSERT_EQ(rk_read(handle, 2, read_back), KELT_OK);
  EXPECT_EQ(read_back[1], 0x34);
  rk_exit(handle);
}

TEST_F(LabMove, ARefusedMoveChangesNothing) {
  const std::string before = described();
  struct Case {
    int reader;
    const char* slot;
    const char* family;
    int to_reader;
    const char* to_slot;
    int status;
  };
  const Case cases[] = {
      {1, "contact", "sle4442", 1, "sam1", KELT_E_LAB_WRONG_SLOT},  // a memory card is no SAM
      {1, "contact", "sle4442", 1, "field", KELT_E_LAB_WRONG_SLOT},
      {1, "contact", "sle4442", 9, "contact", KELT_E_LAB_NO_SUCH_READER},
      {1, "sam1", "sle4442", 1, "contact", KELT_E_LAB_SLOT_EMPTY},
      {1, "field", "mifare-s70", 1, "field", KELT_E_LAB_SLOT_EMPTY},
      {1, "field", "no-such-family", 1, "field", KELT_E_LAB_UNKNOWN_FAMILY},
      {1, "pocket", "mifare-s50", 1, "field", KELT_E_BAD_ARGUMENT},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kelt_lab_move_card(c.reader, c.slot, c.family, c.to_reader, c.to_slot), c.status)
        << c.slot << " " << c.family << " -> " << c.to_slot;
  }
  ASSERT_EQ(kelt_lab_insert_card(1, "sam1", "mifare-s50", nullptr), KELT_E_LAB_WRONG_SLOT);
  EXPECT_EQ(described(), before);
  // Onto its own place: nothing to do, and no clash with itself.
  EXPECT_EQ(kelt_lab_move_card(1, "field", "mifare-s50", 1, "field"), KELT_OK);
  EXPECT_EQ(described(), before);
}

}  // namespace

namespace {

TEST_F(LabMove, OneCardOfAStackMovesOrLeavesByItsUid) {
  ASSERT_EQ(kelt_lab_insert_card(1, "field", "mifare-s50", "11223344"), KELT_OK);
  int second = 0;
  ASSERT_EQ(kelt_lab_add_usb_reader(nullptr, &second), KELT_OK);
  ASSERT_EQ(kelt_lab_move_card_uid(1, "field", "11223344", second, "field"), KELT_OK) << kelt_lab_last_error();
  const std::string after = described();
  EXPECT_NE(after.find("field mifare-s50 uid 5AC37E91"), std::string::npos) << "the default S50 stays: " << after;
  EXPECT_NE(dump(second, "field").find("mifare-s50 uid 11223344"), std::string::npos);

  EXPECT_EQ(kelt_lab_move_card_uid(1, "field", "11223344", second, "field"), KELT_E_LAB_SLOT_EMPTY);
  EXPECT_EQ(kelt_lab_remove_card_uid(1, "field", "ZZ"), KELT_E_BAD_ARGUMENT);
  EXPECT_EQ(kelt_lab_remove_card_uid(1, "field", nullptr), KELT_E_BAD_ARGUMENT);
  EXPECT_EQ(described(), after) << "refused calls change nothing";
  ASSERT_EQ(kelt_lab_remove_card_uid(second, "field", "11223344"), KELT_OK);
  EXPECT_EQ(dump(second, "field"), "");
}

}  // namespace
