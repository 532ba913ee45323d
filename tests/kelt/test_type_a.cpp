// ISO 14443 Type A activation as the programs use it.
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "kelt.h"
#include "lab_fixture.h"

namespace {

using kelt_test::LabFixture;

// Pavo's card-serial lookup, call for call.
std::string read_card_serial(int handle, uint32_t& serial) {
  uint32_t a = 0;
  if (rk_card(handle, 1, &a) != KELT_OK) return "";
  char text[17];
  std::snprintf(text, sizeof text, "%08X", a);
  serial = a;
  uint32_t b = 0;
  if (rk_anticoll2(handle, 0, &b) == KELT_OK) {
    rk_select2(handle, b);
    std::snprintf(text + 8, sizeof text - 8, "%08X", b);
    return text;
  }
  if (rk_card(handle, 1, &a) == KELT_OK) {
    std::snprintf(text, sizeof text, "%08X", a);
    serial = a;
  }
  return text;
}

class TypeA : public LabFixture {
 protected:
  // The default reader with only this card in its field.
  int open_with(const char* family, const char* uid) {
    EXPECT_EQ(kelt_lab_remove_card(1, "field", nullptr), KELT_OK);
    EXPECT_EQ(kelt_lab_insert_card(1, "field", family, uid), KELT_OK) << kelt_lab_last_error();
    return open_default();
  }
  int open_default() {
    const int handle = rk_init(KELT_PORT_USB, 0);
    EXPECT_GT(handle, 0);
    return handle;
  }
};

TEST_F(TypeA, SerialAndTagTypeForEveryUidSize) {
  struct Case {
    const char* family;
    const char* uid;
    uint32_t tag_type;
    const char* serial_text;
    uint32_t serial;
  };
  const Case cases[] = {
      {"mifare-s50", "5AC37E91", 0x0004, "5AC37E91", 0x5AC37E91},
      {"mifare-s70", "1A2B3C4D", 0x0002, "1A2B3C4D", 0x1A2B3C4D},
      {"mifare-s50", "04112233445566", 0x0044, "8804112233445566", 0x88041122},
      {"mifare-s70", "04A1B2C3D4E5F6", 0x0042, "8804A1B2C3D4E5F6", 0x8804A1B2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.family) + " " + c.uid);
    ASSERT_EQ(kelt_lab_reset(), KELT_OK);
    const int handle = open_with(c.family, c.uid);
    uint32_t tag_type = 0;
    ASSERT_EQ(rk_request(handle, 0, &tag_type), KELT_OK);
    EXPECT_EQ(tag_type, c.tag_type);
    // Pavo asks twice in a row: the second lookup meets a selected card.
    for (int round = 0; round < 2; ++round) {
      uint32_t serial = 0;
      EXPECT_EQ(read_card_serial(handle, serial), c.serial_text) << "round " << round;
      EXPECT_EQ(serial, c.serial);
    }
  }
}

TEST_F(TypeA, NoCardLeavesTheOutputsAlone) {
  ASSERT_EQ(kelt_lab_remove_card(1, "field", nullptr), KELT_OK);
  const int handle = open_default();
  uint32_t word = 0xDEADBEEF;
  EXPECT_EQ(rk_request(handle, 1, &word), KELT_E_NO_CARD);
  EXPECT_EQ(rk_card(handle, 1, &word), KELT_E_NO_CARD);
  EXPECT_EQ(read_card_serial(handle, word), "");
  EXPECT_EQ(word, 0xDEADBEEFu);
}

TEST_F(TypeA, AHaltedCardAnswersOnlyWupa) {
  const int handle = open_default();
  uint32_t word = 0;
  ASSERT_EQ(rk_card(handle, 0, &word), KELT_OK);
  ASSERT_EQ(rk_halt(handle), KELT_OK);
  EXPECT_EQ(rk_request(handle, 0, &word), KELT_E_NO_CARD);
  EXPECT_EQ(rk_card(handle, 0, &word), KELT_E_NO_CARD);
  EXPECT_EQ(rk_request(handle, 1, &word), KELT_OK);
  EXPECT_EQ(word, 0x0004u);
  // Woken from halt, a card that meets a REQA falls back to halt, not to idle.
  EXPECT_EQ(rk_card(handle, 0, &word), KELT_E_NO_CARD);
  EXPECT_EQ(rk_card(handle, 1, &word), KELT_OK);
  EXPECT_EQ(rk_request(handle, 7, &word), KELT_E_BAD_ARGUMENT);
}

TEST_F(TypeA, SecondCascadeLevelOnlyForDoubleSizeUids) {
  const int handle = open_default();
  uint32_t serial2 = 0xDEADBEEF;
  EXPECT_EQ(rk_anticoll2(handle, 0, &serial2), KELT_E_NO_CARD) << "nothing selected at level 1 yet";
  uint32_t serial = 0;
  ASSERT_EQ(rk_card(handle, 1, &serial), KELT_OK);
  EXPECT_EQ(rk_anticoll2(handle, 1, &serial2), KELT_E_BAD_ARGUMENT);
  EXPECT_EQ(rk_anticoll2(handle, 0, &serial2), KELT_E_SINGLE_SIZE_UID);
  EXPECT_EQ(serial2, 0xDEADBEEFu);
  EXPECT_EQ(rk_select2(handle, 0x11223344), KELT_E_NO_CARD);
}

TEST_F(TypeA, SelectTwoMustNameTheCard) {
  const int handle = open_with("mifare-s50", "04112233445566");
  uint32_t serial = 0;
  uint32_t serial2 = 0;
  ASSERT_EQ(rk_card(handle, 1, &serial), KELT_OK);
  ASSERT_EQ(rk_anticoll2(handle, 0, &serial2), KELT_OK);
  EXPECT_EQ(serial2, 0x33445566u);
  EXPECT_EQ(rk_select2(handle, 0x33445567), KELT_E_NO_CARD);
  EXPECT_EQ(rk_select2(handle, serial2), KELT_OK);
}

TEST_F(TypeA, ProtocolChoosesWhichCardAnswers) {
  const int handle = open_default();
  uint32_t tag = 0;
  ASSERT_EQ(rk_request(handle, 0, &tag), KELT_OK) << "a new reader works in TYPE A";
  for (unsigned char other : {'B', '1'}) {
    ASSERT_EQ(rk_config_card(handle, other), KELT_OK);
    EXPECT_EQ(rk_request(handle, 1, &tag), KELT_E_NO_CARD) << other;
  }
  EXPECT_EQ(rk_config_card(handle, 'C'), KELT_E_BAD_ARGUMENT);
  EXPECT_EQ(rk_config_card(handle, 'a'), KELT_E_BAD_ARGUMENT);
  ASSERT_EQ(rk_config_card(handle, 'A'), KELT_OK);
  EXPECT_EQ(rk_request(handle, 1, &tag), KELT_OK);
  // The field was switched off and on: a halted card is idle again.
  ASSERT_EQ(rk_halt(handle), KELT_OK);
  ASSERT_EQ(rk_config_card(handle, 'A'), KELT_OK);
  EXPECT_EQ(rk_request(handle, 0, &tag), KELT_OK);
}

TEST_F(TypeA, VolatileStateOutlivesOtherChangesButNotANewCard) {
  const int handle = open_default();
  uint32_t tag = 0;
  ASSERT_EQ(rk_card(handle, 1, &tag), KELT_OK);
  ASSERT_EQ(rk_halt(handle), KELT_OK);

  // Another process changes something else in the lab.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(kelt_lab_add_usb_reader(nullptr, nullptr) == KELT_OK ? 0 : 1);
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(rk_request(handle, 0, &tag), KELT_E_NO_CARD) << "the card is still halted";

  // The same UID, but another card: it comes in idle.
  ASSERT_EQ(kelt_lab_remove_card(1, "field", "mifare-s50"), KELT_OK);
  ASSERT_EQ(kelt_lab_insert_card(1, "field", "mifare-s50", KELT_LAB_DEFAULT_UID), KELT_OK);
  EXPECT_EQ(rk_request(handle, 0, &tag), KELT_OK);

  // Losing power wakes it too.
  ASSERT_EQ(rk_halt(handle), KELT_OK);
  ASSERT_EQ(kelt_lab_set_plugged(1, 0), KELT_OK);
  ASSERT_EQ(kelt_lab_set_plugged(1, 1), KELT_OK);
  const int again = open_default();
  EXPECT_EQ(rk_request(again, 0, &tag), KELT_OK);
}

TEST_F(TypeA, CallsOnOneReaderNeverInterleave) {
  // Pavo's auto test reads on a worker thread while its pages stay usable.
  const int handle = open_default();
  std::atomic<int> failures{0};
  auto activate_often = [&] {
    for (int i = 0; i < 2000; ++i) {
      uint32_t serial = 0;
      if (rk_card(handle, 1, &serial) != KELT_OK || serial != 0x5AC37E91) ++failures;
    }
  };
  std::thread worker(activate_often);
  activate_often();
  worker.join();
  EXPECT_EQ(failures, 0);
}

TEST_F(TypeA, NullOutputsAreRefused) {
  const int handle = open_default();
  EXPECT_EQ(rk_request(handle, 0, nullptr), KELT_E_BAD_ARGUMENT);
  EXPECT_EQ(rk_card(handle, 0, nullptr), KELT_E_BAD_ARGUMENT);
  EXPECT_EQ(rk_anticoll2(handle, 0, nullptr), KELT_E_BAD_ARGUMENT);
}

}  // namespace
