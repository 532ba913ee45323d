// Several Type B cards and several ISO 15693 labels in one field, walked by
// the library's calls: Type B by its slots, ATTRIB by PUPI and a halt; the
// labels by inventory and stay quiet.
#include <set>
#include <string>

#include "kelt.h"
#include "lab_fixture.h"

namespace {

using kelt_test::LabFixture;

std::string hex(const unsigned char* bytes, size_t size) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

class FieldStackBV : public LabFixture {
 protected:
  int open_with(const char* family, std::initializer_list<const char*> uids, unsigned char protocol) {
    EXPECT_EQ(kelt_lab_remove_card(1, "field", nullptr), KELT_OK);
    for (const char* uid : uids) EXPECT_EQ(kelt_lab_insert_card(1, "field", family, uid), KELT_OK) << uid;
    const int handle = rk_init(KELT_PORT_USB, 0);
    EXPECT_GT(handle, 0);
    EXPECT_EQ(rk_config_card(handle, protocol), KELT_OK);
    return handle;
  }
};

TEST_F(FieldStackBV, TypeBCardsPartInTheirSlotsAndAreSelectedByPupi) {
  const int handle = open_with("cpu-b", {"11111111", "22222222", "33333333"}, 'B');
  unsigned char atqb[14] = {};
  EXPECT_EQ(rk_request_b(handle, 0, 0, 0, atqb), KELT_E_TRANSMISSION) << "one slot: the three ATQBs collide";

  std::set<std::string> found;
  for (int request = 0; request < 32 && found.size() < 3; ++request) {
    const int status = rk_request_b(handle, 0, 0, 4, atqb);  // 16 slots
    if (status == KELT_E_TRANSMISSION) continue;  // two cards drew one slot: ask again
    ASSERT_EQ(status, KELT_OK);
    const std::string pupi = hex(atqb + 1, 4);
    EXPECT_TRUE(found.insert(pupi).second) << pupi << " answered again after its halt";
    ASSERT_EQ(rk_attrib(handle, atqb + 1, 0), KELT_OK) << pupi;
    const unsigned char select_mf[] = {0x00, 0xA4, 0x00, 0x00, 0x02, 0x3F, 0x00};
    unsigned char length = 0, answer[256] = {};
    EXPECT_EQ(rk_apdu_mifarepro(handle, sizeof select_mf, select_mf, &length, answer), KELT_OK) << pupi;
    EXPECT_EQ(rk_halt_mifarepro(handle), KELT_OK);
  }
  EXPECT_EQ(found, (std::set<std::string>{"11111111", "22222222", "33333333"}));
  EXPECT_EQ(rk_request_b(handle, 0, 0, 4, atqb), KELT_E_NO_CARD) << "REQB passes halted cards by";
  EXPECT_NE(rk_request_b(handle, 1, 0, 4, atqb), KELT_E_NO_CARD) << "WUPB wakes them";
  rk_exit(handle);
}

TEST_F(FieldStackBV, AnInventoryFindsEveryLabelOnceWithOneSlotOrSixteen) {
  for (const unsigned char flags : {0x26, 0x06}) {
    // 01 and 11 share slot 1 of 16 and differ first at bit 4.
    SCOPED_TRACE(flags == 0x26 ? "one slot" : "16 slots");
    const int handle =
        open_with("icode-sli", {"E004010000000001", "E004010000000002", "E004010000000011"}, '1');
    std::set<std::string> found;
    unsigned char uid[8] = {};
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(rk_inventory(handle, static_cast<unsigned char>(flags), 0, 0, nullptr, uid), KELT_OK);
      // The UID as the lab writes it: most significant byte first.
      unsigned char shown[8];
      for (int b = 0; b < 8; ++b) shown[b] = uid[7 - b];
      EXPECT_TRUE(found.insert(hex(shown, 8)).second);
      ASSERT_EQ(rk_stay_quiet(handle, 0x22, uid), KELT_OK);
    }
    EXPECT_EQ(found, (std::set<std::string>{"E004010000000001", "E004010000000002", "E004010000000011"}));
    EXPECT_EQ(rk_inventory(handle, static_cast<unsigned char>(flags), 0, 0, nullptr, uid), KELT_E_NO_CARD)
        << "every label is quiet";

    // A quiet label answers when addressed; selected, it alone takes the select flag.
    const unsigned char second[8] = {0x02, 0, 0, 0, 0, 0x01, 0x04, 0xE0};
    ASSERT_EQ(rk_select_uid(handle, 0x22, second), KELT_OK);
    unsigned char length = 0, data[4] = {};
    EXPECT_EQ(rk_readblock(handle, 0x12, 0, 1, nullptr, &length, data), KELT_OK);
    rk_exit(handle);
  }
}

}  // namespace
