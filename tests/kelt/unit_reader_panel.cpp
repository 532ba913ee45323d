// A reader's panel file: every part survives the round trip, files that
// break the format are refused with their line, and the clock runs on from
// the time it was set, across days and years.
#include <gtest/gtest.h>

#include <string>

#include "../../kelt/lab/reader_panel.hpp"

namespace {

namespace lab = kelt::lab;

// A panel whose parts differ from those of a fresh one, so that a part dropped while formatting or
// parsing shows up. The other tests reuse it as a panel that must stay unchanged and as a clock
// that was set.
lab::ReaderPanel used_panel() {
  lab::ReaderPanel p;
  p.last_beep = lab::ReaderPanel::Beep{1767175000, 100};
  // The first value is the time the panel was told, the second the moment it was told. The two
  // need not agree: later readings add the time elapsed since the second to the first.
  p.clock = lab::ReaderPanel::Clock{lab::civil_seconds({2025, 12, 31, 23, 59, 58}), 1767175200};
  p.led_by_reader = false;
  p.led_digits = {0x12, 0x34};
  p.lcd_backlight = 15;
  p.lcd_text = "HELLO LAB";
  p.lcd_cleared = false;
  // The first and the last byte of the note memory; offset 2047 is 07FF, and 0800 is refused
  // further down.
  p.note[0] = 0x41;
  p.note[2047] = 0x5A;
  p.key_register = {1, 2, 3, 4, 5, 6};
  // The last slot, since 64 is refused below.
  p.key_eeprom[63] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  return p;
}

TEST(ReaderPanel, EveryPartSurvivesTheRoundTrip) {
  const std::string text = lab::format_panel(used_panel());
  lab::ReaderPanel parsed;
  std::string why;
  ASSERT_TRUE(lab::parse_panel(text, parsed, why)) << why << "\n" << text;
  // Comparing the text of the parsed panel covers every part the format writes, without comparing
  // the structs field by field.
  EXPECT_EQ(lab::format_panel(parsed), text);
  EXPECT_EQ(parsed.note[2047], 0x5A);
  EXPECT_EQ(parsed.lcd_text, "HELLO LAB");
  EXPECT_EQ(parsed.key_eeprom[63][0], 0xFF);

  const std::string fresh = lab::format_panel(lab::ReaderPanel{});
  // Beep, clock, note and EEPROM keys have no line while they are unset.
  EXPECT_EQ(fresh, "kelt-panel 1\nled reader time\nlcd 0 cleared\nkey-register FFFFFFFFFFFF\nend\n");
}

TEST(ReaderPanel, FilesThatBreakTheFormatAreRefusedWithTheirLine) {
  const std::string tail = "key-register FFFFFFFFFFFF\nend\n";
  struct Case {
    std::string text;
    const char* line;
  };
  // Each text has one defect, and the expected line is where parsing must stop. Less obvious ones:
  // note offsets have to ascend, so 0000 after 0010 fails; the beep starts at the largest signed
  // 64-bit number, so its 10 cannot be added; the last text lacks the newline after "end".
  const Case cases[] = {
      {"kelt-panel 2\nled reader time\nlcd 0 cleared\n" + tail, "line 1"},
      {"kelt-panel 1\nclock 2025-02-30 10:00:00 5\nled reader time\nlcd 0 cleared\n" + tail, "line 2"},
      {"kelt-panel 1\nled host 123\nlcd 0 cleared\n" + tail, "line 2"},
      {"kelt-panel 1\nled reader time\nlcd 16 cleared\n" + tail, "line 3"},
      {"kelt-panel 1\nled reader time\nlcd 1 text 0A\n" + tail, "line 3"},  // a line feed is no LCD character
      {"kelt-panel 1\nled reader time\nlcd 0 cleared\nkey-register FFFF\nend\n", "line 4"},
      {"kelt-panel 1\nled reader time\nlcd 0 cleared\n" + std::string("key-register FFFFFFFFFFFF\n") +
           "key-eeprom 64 000000000001\nend\n",
       "line 5"},
      {"kelt-panel 1\nled reader time\nlcd 0 cleared\nkey-register FFFFFFFFFFFF\nnote 0010 " + std::string(32, '1') +
           "\nnote 0000 " + std::string(32, '1') + "\nend\n",
       "line 6"},
      {"kelt-panel 1\nled reader time\nlcd 0 cleared\nkey-register FFFFFFFFFFFF\nnote 0800 " + std::string(32, '1') +
           "\nend\n",
       "line 5"},
      {"kelt-panel 1\nled reader time\nlcd 0 cleared\n" + tail + "extra\n", "line 5"},
      {"kelt-panel 1\nbeep 9223372036854775807 10\nled reader time\nlcd 0 cleared\n" + tail, "line 2"},
      {"kelt-panel 1\nled reader time\nlcd 0 cleared\nkey-register FFFFFFFFFFFF\nend", "line end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts from a filled panel, so a parser that stored parts before finding the error would be
    // noticed.
    lab::ReaderPanel panel = used_panel();
    std::string why;
    EXPECT_FALSE(lab::parse_panel(c.text, panel, why));
    EXPECT_NE(why.find(c.line), std::string::npos) << why;
    EXPECT_EQ(panel.lcd_text, "HELLO LAB") << "a refused file changes nothing";
  }
}

TEST(ReaderPanel, TheClockRunsOnFromTheTimeSet) {
  const lab::ReaderPanel p = used_panel();
  const int64_t set_at = p.clock->set_at;
  // 23:59:58 on 31 December plus three seconds is 00:00:01 on 1 January, which carries through
  // every field up to the year.
  const auto later = lab::clock_now(p, set_at + 3);
  ASSERT_TRUE(later);
  EXPECT_EQ(later->year, 2026);
  EXPECT_EQ(later->month, 1);
  EXPECT_EQ(later->day, 1);
  EXPECT_EQ(later->second, 1);

  lab::ReaderPanel shown = p;
  // used_panel() hands the LED to the host, and the clock shows only while the reader controls it.
  shown.led_by_reader = true;
  EXPECT_EQ(lab::led_shows(shown, set_at), "23-59-58");
  // The LED now shows the date with a two-digit year in place of the time.
  shown.led_time = false;
  EXPECT_EQ(lab::led_shows(shown, set_at + 3), "26-01-01");
  EXPECT_EQ(lab::led_shows(lab::ReaderPanel{}, set_at), "--------") << "a clock never set";

  // A leap day, the last second of a century's 1999, and the day after a February that has only 28
  // days: dates where a conversion by day counts goes wrong first.
  for (const lab::CivilTime t : {lab::CivilTime{2024, 2, 29, 12, 0, 0}, lab::CivilTime{1999, 12, 31, 23, 59, 59},
                                 lab::CivilTime{2100, 3, 1, 0, 0, 0}}) {
    const lab::CivilTime back = lab::civil_time(lab::civil_seconds(t));
    EXPECT_EQ(std::tie(back.year, back.month, back.day, back.hour, back.minute, back.second),
              std::tie(t.year, t.month, t.day, t.hour, t.minute, t.second));
  }
  EXPECT_FALSE(lab::civil_time_valid({2100, 2, 29, 0, 0, 0})) << "2100 is no leap year";
}

}  // namespace
