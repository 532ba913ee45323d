// What a lab reader keeps of its own, beside its key store: the buzzer's
// last sound, the clock, the LED display, the LCD, the note memory (the
// reader's user EEPROM) and the key register with its EEPROM. One text per
// reader, a row of the lab's database written whole; docs/lab.md describes it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelt::lab {

inline constexpr size_t kNoteMemorySize = 2048;
inline constexpr size_t kLcdCharacters = 32;  // two lines of 16
inline constexpr size_t kLcdMaxBacklight = 15;
inline constexpr size_t kLedDigitBytes = 8;
inline constexpr size_t kKeyEepromEntries = 64;
inline constexpr size_t kKeyRegisterSize = 6;  // one Mifare key

// A wall-clock time without a zone, as the reader's clock keeps it.
struct CivilTime {
  int year = 2000;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

bool civil_time_valid(const CivilTime& time);
// Seconds since 1970-01-01 00:00:00 of the same calendar, and back.
int64_t civil_seconds(const CivilTime& time);
CivilTime civil_time(int64_t seconds);

using KeyRegister = std::array<uint8_t, kKeyRegisterSize>;

struct ReaderPanel {
  struct Beep {
    int64_t at = 0;  // host time (seconds since the epoch) of the last sound
    unsigned milliseconds = 0;
  };
  // The clock was set to reader_time at host time set_at and runs on from there.
  struct Clock {
    int64_t reader_time = 0;  // civil_seconds of the time set
    int64_t set_at = 0;
  };
  std::optional<Beep> last_beep;
  std::optional<Clock> clock;
  // The LED display: driven by the reader (its clock's time or date), or
  // showing the digit bytes the host sent last.
  bool led_by_reader = true;
  bool led_time = true;
  std::vector<uint8_t> led_digits;
  uint8_t lcd_backlight = 0;
  std::string lcd_text;
  bool lcd_cleared = true;  // no text since the last clear (a new LCD is blank)
  std::array<uint8_t, kNoteMemorySize> note{};
  // A new reader's register holds the factory Mifare key, its EEPROM zeros.
  KeyRegister key_register = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  std::array<KeyRegister, kKeyEepromEntries> key_eeprom{};
};

inline constexpr std::string_view kPanelFileHeader = "kelt-panel 1";

std::string format_panel(const ReaderPanel& panel);
// Strict: a text that does not follow the format exactly is refused, why
// naming the line.
bool parse_panel(std::string_view text, ReaderPanel& panel, std::string& why);

// The clock's time at host time now.
std::optional<CivilTime> clock_now(const ReaderPanel& panel, int64_t now);
// What the LED display shows at host time now, as its eight places read.
std::string led_shows(const ReaderPanel& panel, int64_t now);
// The panel for keltlab show: lines indented by two blanks.
std::string describe_panel(const ReaderPanel& panel, int64_t now);

}  // namespace kelt::lab
