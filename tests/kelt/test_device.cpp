// The reader's own functions over the C API: the DES engine, the note
// memory at its end, the clock's BCD bytes, the LED and LCD, the key
// register, and what the lab keeps of them across handles and shows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelt.h"
#include "lab_fixture.h"

namespace {

using kelt_test::LabFixture;

std::string panels() {
  std::vector<char> text(64 * 1024);
  EXPECT_EQ(kelt_lab_describe_panels(text.data(), static_cast<int>(text.size())), KELT_OK);
  return text.data();
}

bool shows(const std::string& line) { return panels().find(line + "\n") != std::string::npos; }

class Device : public LabFixture {
 protected:
  void SetUp() override {
    LabFixture::SetUp();
    handle_ = rk_init(KELT_PORT_USB, 0);
    ASSERT_GT(handle_, 0);
  }
  void TearDown() override {
    rk_exit(handle_);
    LabFixture::TearDown();
  }
  int handle_ = 0;
};

using Des = LabFixture;

// The library loads OpenSSL at its first cipher: a process that only opens
// the lab and finds a card (a program's first window, keltlab's commands)
// does not pay for it, and the first DES still gives the right answer.
TEST_F(Des, OpenSslIsLoadedAtTheFirstCipherNotWithTheLibrary) {
  const auto probe = kelt_test::run_program(CRYPTO_PROBE_PATH, {});
  EXPECT_EQ(probe.exit_status, 0) << probe.err;
  EXPECT_EQ(probe.out, "card: no\ndes: yes 85E813540F0AB405\n");
}

TEST_F(Des, KnownVectorsEncryptAndDecryptBack) {
  struct Case {
    const char* key;
    const char* plain;
    const char* cipher;
  };
  const Case cases[] = {
      {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
      {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
      {"133457799bbcdff1", "0123456789abcdef", "85E813540F0AB405"},  // either case in, upper case out
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    char result[17] = {};
    ASSERT_EQ(rk_des(c.key, c.plain, result, 1), KELT_OK);
    EXPECT_STREQ(result, c.cipher);
    char back[17] = {};
    ASSERT_EQ(rk_des(c.key, result, back, 0), KELT_OK);
    EXPECT_EQ(strcasecmp(back, c.plain), 0) << back;
  }
}

TEST_F(Des, TextThatIsNotSixteenHexDigitsGivesAnEmptyResult) {
  struct Case {
    const char* key;
    const char* data;
    unsigned char mode;
  };
  const Case cases[] = {
      {"010101010101010", "8000000000000000", 1},    // 15 characters
      {"01010101010101010", "8000000000000000", 1},  // 17
      {"0101010101010101", "80000000000000G0", 1},
      {"0101010101010101", "", 0},
      {nullptr, "8000000000000000", 1},
      {"0101010101010101", nullptr, 1},
      {"0101010101010101", "8000000000000000", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key ? c.key : "null");
    char result[40];
    std::memset(result, 'X', sizeof result);
    EXPECT_EQ(rk_des(c.key, c.data, result, c.mode), KELT_E_BAD_ARGUMENT);
    EXPECT_EQ(result[0], '\0');
    EXPECT_EQ(result[1], 'X') << "nothing beyond the empty text is written";
  }
  EXPECT_EQ(rk_des("0101010101010101", "8000000000000000", nullptr, 1), KELT_E_BAD_ARGUMENT);
}

TEST_F(Device, NoteMemoryTakesRangesUpToItsEndAndRefusesOnesPastIt) {
  std::vector<unsigned char> bytes(512);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i + 1);
  // The largest offset and length the device page accepts.
  ASSERT_EQ(rk_swr_eeprom(handle_, 1278, 512, bytes.data()), KELT_OK);
  ASSERT_EQ(rk_swr_eeprom(handle_, 2044, 4, bytes.data()), KELT_OK);
  const std::string before = lab_file("panel-1.txt");

  EXPECT_EQ(rk_swr_eeprom(handle_, 2045, 4, bytes.data()), KELT_E_OUT_OF_RANGE);
  EXPECT_EQ(rk_swr_eeprom(handle_, 65535, 2, bytes.data()), KELT_E_OUT_OF_RANGE);
  EXPECT_EQ(rk_swr_eeprom(handle_, 0, 8, nullptr), KELT_E_BAD_ARGUMENT);
  EXPECT_EQ(lab_file("panel-1.txt"), before) << "a refused write changes nothing";

  std::vector<unsigned char> read(512, 0xEE);
  EXPECT_EQ(rk_srd_eeprom(handle_, 2045, 4, read.data()), KELT_E_OUT_OF_RANGE);
  EXPECT_EQ(read[0], 0xEE);
  EXPECT_EQ(rk_srd_eeprom(handle_, 2048, 0, read.data()), KELT_OK);

  // Another handle, as another program, reads what was written.
  rk_exit(handle_);
  handle_ = rk_init(KELT_PORT_USB, 0);
  ASSERT_EQ(rk_srd_eeprom(handle_, 1278, 512, read.data()), KELT_OK);
  EXPECT_EQ(read, bytes);
  ASSERT_EQ(rk_srd_eeprom(handle_, 2044, 4, read.data()), KELT_OK);
  EXPECT_EQ(read[3], 4);
  ASSERT_EQ(rk_srd_eeprom(handle_, 0, 4, read.data()), KELT_OK);
  EXPECT_EQ(read[0], 0) << "a new note memory holds zeros";
}

TEST_F(Device, TheClockTakesSevenBcdBytesAndRefusesOthers) {
  const unsigned char refused[][7] = {
      {0x25, 0x20, 0x1A, 0x01, 0x00, 0x00, 0x00},  // not BCD
      {0x25, 0x20, 0x02, 0x30, 0x00, 0x00, 0x00},  // 30 February
      {0x25, 0x20, 0x13, 0x01, 0x00, 0x00, 0x00}, {0x25, 0x20, 0x12, 0x31, 0x24, 0x00, 0x00},
      {0x25, 0x20, 0x12, 0x31, 0x23, 0x60, 0x00},
  };
  for (const auto& bytes : refused) EXPECT_EQ(rk_settime(handle_, bytes), KELT_E_BAD_ARGUMENT);
  EXPECT_EQ(rk_settime(handle_, nullptr), KELT_E_BAD_ARGUMENT);
  EXPECT_EQ(lab_file("panel-1.txt"), "") << "nothing was set";

  const unsigned char leap_day[7] = {0x24, 0x20, 0x02, 0x29, 0x23, 0x59, 0x50};
  ASSERT_EQ(rk_settime(handle_, leap_day), KELT_OK);
  const std::string shown = panels();
  EXPECT_NE(shown.find("  clock 2024-02-29 23:59:5"), std::string::npos) << shown;
}

TEST_F(Device, LedAndLcdShowWhatWasSentAndRefuseBadArguments) {
  const unsigned char time[7] = {0x25, 0x20, 0x12, 0x31, 0x10, 0x00, 0x00};
  ASSERT_EQ(rk_settime(handle_, time), KELT_OK);
  ASSERT_EQ(rk_ctl_mode(handle_, 1), KELT_OK);
  ASSERT_EQ(rk_disp_mode(handle_, 0), KELT_OK);
  EXPECT_TRUE(shows("  led reader date shows 25-12-31")) << panels();

  const unsigned char digits[8] = {0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34, 0x56};
  ASSERT_EQ(rk_ctl_mode(handle_, 0), KELT_OK);
  ASSERT_EQ(rk_LED_disp8(handle_, 8, digits), KELT_OK);
  EXPECT_TRUE(shows("  led host digits shows 1234567890123456")) << panels();
  const unsigned char not_bcd[8] = {0x1A};
  EXPECT_EQ(rk_LED_disp8(handle_, 8, not_bcd), KELT_E_BAD_ARGUMENT);
  EXPECT_EQ(rk_LED_disp8(handle_, 9, digits), KELT_E_BAD_ARGUMENT);
  kelt_lab_trace_enable(1);
  const unsigned char one_digit = 0x08;  // a length of 200 for one byte: the trace reads none of it
  EXPECT_EQ(rk_LED_disp8(handle_, 200, &one_digit), KELT_E_BAD_ARGUMENT);
  kelt_lab_trace_enable(0);
  char line[256];
  ASSERT_EQ(kelt_lab_trace_line(kelt_lab_trace_count() - 1, line, sizeof line), KELT_OK);
  EXPECT_EQ(std::string(line), "rk_LED_disp8(" + std::to_string(handle_) + ", 200, ) = 7");
  EXPECT_EQ(rk_ctl_mode(handle_, 2), KELT_E_BAD_ARGUMENT);
  EXPECT_TRUE(shows("  led host digits shows 1234567890123456"));

  ASSERT_EQ(rk_lcd_setbright(handle_, 15), KELT_OK);
  ASSERT_EQ(rk_lcd_dispstr(handle_, "HELLO LAB"), KELT_OK);
  EXPECT_TRUE(shows("  lcd backlight 15 text \"HELLO LAB\"")) << panels();
  EXPECT_EQ(rk_lcd_setbright(handle_, 16), KELT_E_BAD_ARGUMENT);
  EXPECT_EQ(rk_lcd_dispstr(handle_, std::string(33, 'A').c_str()), KELT_E_BAD_ARGUMENT);
  const std::string seventeen(17, 'C');
  for (const std::string& too_much : {"line\nbreak\nthird" + std::string(), seventeen + "\nsecond",
                                      "first\n" + seventeen, std::string("tab\there"), std::string("\r\r\n")}) {
    EXPECT_EQ(rk_lcd_dispstr(handle_, too_much.c_str()), KELT_E_BAD_ARGUMENT) << too_much;
  }
  EXPECT_EQ(rk_lcd_dispstr(handle_, nullptr), KELT_E_BAD_ARGUMENT);
  EXPECT_TRUE(shows("  lcd backlight 15 text \"HELLO LAB\"")) << "the LCD keeps its text";
  // A line break starts the second line; without one the text runs on into it.
  const std::pair<std::string, std::string> shown[] = {
      {"Hello LCD\nsecond line", "Hello LCD       second line"},
      {"Hello LCD\r\nsecond line", "Hello LCD       second line"},
      {"sixteen chars ok\nsixteen chars ok", "sixteen chars oksixteen chars ok"},
      {"ends here\n", "ends here       "},
      {std::string(32, 'B'), std::string(32, 'B')},
  };
  for (const auto& [text, cells] : shown) {
    ASSERT_EQ(rk_lcd_dispstr(handle_, text.c_str()), KELT_OK) << text;
    EXPECT_TRUE(shows("  lcd backlight 15 text \"" + cells + "\"")) << panels();
  }
  ASSERT_EQ(rk_lcd_dispstr(handle_, ""), KELT_OK);
  EXPECT_TRUE(shows("  lcd backlight 15 text \"\""));
  ASSERT_EQ(rk_lcd_dispclear(handle_), KELT_OK);
  ASSERT_EQ(rk_lcd_setbright(handle_, 0), KELT_OK);
  EXPECT_TRUE(shows("  lcd backlight 0 cleared"));
}

TEST_F(Device, TheKeyRegisterGoesToTheEepromAndBackWhileNoSectorIsAuthenticated) {
  ASSERT_EQ(rk_transfer(handle_, 5), KELT_OK);
  EXPECT_TRUE(shows("  key eeprom 5 FFFFFFFFFFFF")) << panels();
  ASSERT_EQ(rk_restore(handle_, 6), KELT_OK);
  EXPECT_TRUE(shows("  key register 000000000000"));
  ASSERT_EQ(rk_restore(handle_, 5), KELT_OK);
  EXPECT_TRUE(shows("  key register FFFFFFFFFFFF"));
  EXPECT_EQ(rk_transfer(handle_, 64), KELT_E_OUT_OF_RANGE);
  EXPECT_EQ(rk_restore(handle_, 64), KELT_E_OUT_OF_RANGE);

  // With a sector authenticated the same functions are the card's transfer and restore.
  const unsigned char key[6] = {0x3C, 0x8E, 0x51, 0xA9, 0xD2, 0x74};
  uint32_t serial = 0;
  ASSERT_EQ(rk_load_key(handle_, 0, 1, key), KELT_OK);
  ASSERT_EQ(rk_card(handle_, 1, &serial), KELT_OK);
  ASSERT_EQ(rk_authentication(handle_, 0, 1), KELT_OK);
  const std::string before = lab_file("panel-1.txt");
  EXPECT_EQ(rk_transfer(handle_, 5), KELT_E_CARD_REFUSED) << "the card's transfer buffer is empty";
  EXPECT_EQ(lab_file("panel-1.txt"), before);
}

TEST_F(Device, ThePanelLastsWithTheReaderAndGoesWithIt) {
  EXPECT_EQ(panels(), "") << "no reader used its panel yet";
  ASSERT_EQ(rk_beep(handle_, 10), KELT_OK);
  EXPECT_TRUE(shows("  buzzer last sounded 100 ms, 0 s ago") || shows("  buzzer last sounded 100 ms, 1 s ago"))
      << panels();
  const auto keltlab = kelt_test::run_program(KELTLAB_PATH, {"show"});
  EXPECT_NE(keltlab.out.find("panel of reader 1\n  buzzer last sounded 100 ms"), std::string::npos) << keltlab.out;

  ASSERT_EQ(kelt_lab_reset(), KELT_OK);
  EXPECT_EQ(lab_file("panel-1.txt"), "");
  int second = 0;
  ASSERT_EQ(kelt_lab_add_usb_reader(nullptr, &second), KELT_OK);
  const int handle = rk_init(KELT_PORT_USB, 0);
  ASSERT_EQ(rk_lcd_dispclear(handle), KELT_OK);
  EXPECT_NE(lab_file("panel-1.txt"), "");
  ASSERT_EQ(kelt_lab_remove_reader(1), KELT_OK);
  EXPECT_EQ(lab_file("panel-1.txt"), "") << "a reader's panel goes with it";
}

TEST_F(Device, ADamagedPanelIsRefusedAndNeverWrittenOver) {
  kelt_test::put_lab_row(folder(), "panel-1.txt", "kelt-panel 1\nled sideways\nend\n");
  unsigned char byte = 0;
  EXPECT_EQ(rk_srd_eeprom(handle_, 0, 1, &byte), KELT_E_LAB_DAMAGED);
  EXPECT_NE(std::string(kelt_lab_last_error()).find("the panel of reader 1 in"), std::string::npos) << kelt_lab_last_error();
  EXPECT_EQ(rk_lcd_dispclear(handle_), KELT_E_LAB_DAMAGED);
  EXPECT_EQ(lab_file("panel-1.txt"), "kelt-panel 1\nled sideways\nend\n");
  EXPECT_NE(panels().find("  damaged: "), std::string::npos);
}

}  // namespace
