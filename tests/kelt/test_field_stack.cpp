// Several cards in one field: walked by the library's calls as a program
// walks a wallet (request of idle cards, anticollision, select, read, halt,
// until no card answers), each card found once, in the order the reader's
// choice at a collision (the 0 bit) gives.
#include <cstdio>
#include <string>
#include <vector>

#include "kelt.h"
#include "lab_fixture.h"

namespace {

using kelt_test::LabFixture;

struct Placed {
  const char* family;
  const char* uid;
};

struct FieldCase {
  const char* what;
  std::vector<Placed> cards;
  std::vector<std::string> walk;  // UIDs in the order the walk finds them
};

std::string hex(uint32_t word) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", word);
  return text;
}

class FieldStack : public LabFixture {
 protected:
  int open_with(const std::vector<Placed>& cards) {
    EXPECT_EQ(kelt_lab_remove_card(1, "field", nullptr), KELT_OK);
    for (const auto& card : cards) {
      EXPECT_EQ(kelt_lab_insert_card(1, "field", card.family, card.uid), KELT_OK) << kelt_lab_last_error();
    }
    const int handle = rk_init(KELT_PORT_USB, 0);
    EXPECT_GT(handle, 0) << kelt_lab_last_error();
    return handle;
  }

  // One card of the walk: selected (both cascade levels of a 7-byte UID),
  // read, halted. "" when no idle card answers.
  static std::string next_card(int handle) {
    uint32_t serial = 0;
    const int found = rk_card(handle, 0, &serial);
    if (found == KELT_E_NO_CARD) return "";
    EXPECT_EQ(found, KELT_OK);
    std::string uid;
    if ((serial >> 24) == 0x88) {
      uint32_t rest = 0;
      EXPECT_EQ(rk_anticoll2(handle, 0, &rest), KELT_OK);
      EXPECT_EQ(rk_select2(handle, rest), KELT_OK);
      uid = hex(serial).substr(2) + hex(rest);
      unsigned char pages[16] = {};
      EXPECT_EQ(rk_read(handle, 0, pages), KELT_OK) << uid;  // READ of pages 0-3 of an Ultralight
      EXPECT_EQ(pages[0], 0x04) << uid;
    } else {
      uid = hex(serial);
      unsigned char block[16] = {};
      EXPECT_EQ(rk_authentication(handle, 0, 0), KELT_OK) << uid;
      EXPECT_EQ(rk_read(handle, 0, block), KELT_OK) << uid;
      EXPECT_EQ(hex(uint32_t{block[0]} << 24 | uint32_t{block[1]} << 16 | uint32_t{block[2]} << 8 | block[3]), uid)
          << "block 0 is the selected card's";
    }
    EXPECT_EQ(rk_halt(handle), KELT_OK);
    return uid;
  }
};

TEST_F(FieldStack, EveryCardOfAFieldIsWalkedOnceInTheOrderOfTheZeroBit) {
  const FieldCase cases[] = {
      {"two S50s differing first at bit 0",
       {{"mifare-s50", "11223344"}, {"mifare-s50", "10223344"}},
       {"10223344", "11223344"}},
      {"two S50s differing first at bit 31",
       {{"mifare-s50", "112233C4"}, {"mifare-s50", "11223344"}},
       {"11223344", "112233C4"}},
      {"an S50 and an Ultralight: 4- and 7-byte UIDs",
       {{"mifare-s50", "8A000001"}, {"mifare-ultralight", "04A1B2C3D4E5F6"}},
       // 88 (CT) and 8A differ first at bit 1, where the cascade tag has the 0.
       {"04A1B2C3D4E5F6", "8A000001"}},
      {"three cards",
       {{"mifare-s50", "5AC37E91"}, {"mifare-s50", "5AC37E90"}, {"mifare-ultralight", "04112233445566"}},
       // 88 (the Ultralight's cascade tag) and 5A differ first at bit 1; 90 and 91 at bit 24.
       {"04112233445566", "5AC37E90", "5AC37E91"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int handle = open_with(c.cards);
    for (unsigned char slot = 0; slot < 16; ++slot) {
      const unsigned char key[6] = {0x3C, 0x8E, 0x51, 0xA9, 0xD2, 0x74};
      ASSERT_EQ(rk_load_key(handle, 0, slot, key), KELT_OK);
    }
    std::vector<std::string> walked;
    for (size_t i = 0; i <= c.cards.size(); ++i) {
      const std::string uid = next_card(handle);
      if (uid.empty()) break;
      walked.push_back(uid);
    }
    EXPECT_EQ(walked, c.walk);

    // Every card is halted now: REQA passes them by, WUPA wakes them.
    uint32_t serial = 0;
    EXPECT_EQ(rk_card(handle, 0, &serial), KELT_E_NO_CARD);
    uint32_t atqa = 0;
    EXPECT_EQ(rk_request(handle, 1, &atqa), KELT_OK);
    EXPECT_EQ(rk_exit(handle), KELT_OK);
  }
}

TEST_F(FieldStack, TheAtqasOfSeveralCardsArriveOred) {
  const int handle = open_with({{"mifare-s50", "11223344"}, {"mifare-s70", "55667788"}});
  uint32_t atqa = 0;
  ASSERT_EQ(rk_request(handle, 0, &atqa), KELT_OK);
  EXPECT_EQ(atqa, 0x0004u | 0x0002u) << "S50 0004, S70 0002";
  rk_exit(handle);
}

}  // namespace
