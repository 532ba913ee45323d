#include "reader_panel.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "hex.hpp"

namespace kelt::lab {
namespace {

constexpr size_t kNoteLineBytes = 16;
// Host times (seconds since the epoch) the file may name: some 30000 years,
// so that the clock's arithmetic never leaves its range.
constexpr int64_t kHostTimeLimit = 1'000'000'000'000;

std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> w;
  size_t start = 0;
  while (start <= line.size()) {
    const size_t blank = line.find(' ', start);
    const size_t end = blank == std::string_view::npos ? line.size() : blank;
    w.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return w;
}

template <class Number>
bool parse_number(std::string_view text, Number& value, int base = 10) {
  if (text.empty() || (text.size() > 1 && text[0] == '0' && base == 10)) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc{} && end == text.data() + text.size();
}

// "-" stands for no bytes, so that every line has all its words.
std::string hex_or_dash(std::span<const uint8_t> bytes) { return bytes.empty() ? "-" : to_hex(bytes); }

bool parse_hex_or_dash(std::string_view text, std::vector<uint8_t>& bytes, size_t most) {
  if (text == "-") return bytes.clear(), true;
  auto parsed = parse_hex(text);
  if (!parsed || parsed->empty() || parsed->size() > most) return false;
  bytes = std::move(*parsed);
  return true;
}

bool lcd_character(uint8_t c) { return c >= 0x20 && c <= 0x7E; }

std::string two_digits(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", value % 100);
  return text;
}

std::string format_time(const CivilTime& t) {
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return text;
}

bool parse_time(std::string_view date, std::string_view clock, CivilTime& t) {
  if (date.size() != 10 || date[4] != '-' || date[7] != '-' || clock.size() != 8 || clock[2] != ':' || clock[5] != ':')
    return false;
  auto field = [](std::string_view text, int& value) {
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    return std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc{};
  };
  return field(date.substr(0, 4), t.year) && field(date.substr(5, 2), t.month) && field(date.substr(8, 2), t.day) &&
         field(clock.substr(0, 2), t.hour) && field(clock.substr(3, 2), t.minute) &&
         field(clock.substr(6, 2), t.second) && civil_time_valid(t);
}

std::string at_line(size_t index, std::string_view what) {
  return "line " + std::to_string(index + 1) + ": " + std::string(what);
}

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of the proleptic Gregorian calendar, and back
// (the civil-from-days algorithm on eras of 400 years).
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civil_from_days(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

}  // namespace

bool civil_time_valid(const CivilTime& t) {
  return t.year >= 0 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
         t.day <= days_in_month(t.year, t.month) && t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 &&
         t.second >= 0 && t.second < 60;
}

int64_t civil_seconds(const CivilTime& t) {
  return days_from_civil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

CivilTime civil_time(int64_t seconds) {
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  if (rest < 0) rest += 86400, --days;
  CivilTime t;
  civil_from_days(days, t.year, t.month, t.day);
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

// Lines in this order, each once; beep and clock only once they happened:
//   beep AT MILLISECONDS
//   clock YYYY-MM-DD HH:MM:SS SET_AT
//   led reader time|date   or   led host HEX|-
//   lcd LEVEL cleared      or   lcd LEVEL text HEX|-
//   key-register HEX
//   key-eeprom ENTRY HEX       entries that hold other than zeros
//   note OFFSET HEX            16-byte lines that hold other than zeros
//   end
std::string format_panel(const ReaderPanel& p) {
  std::string text = std::string(kPanelFileHeader) + "\n";
  if (p.last_beep)
    text += "beep " + std::to_string(p.last_beep->at) + " " + std::to_string(p.last_beep->milliseconds) + "\n";
  if (p.clock)
    text += "clock " + format_time(civil_time(p.clock->reader_time)) + " " + std::to_string(p.clock->set_at) + "\n";
  if (p.led_by_reader) {
    text += p.led_time ? "led reader time\n" : "led reader date\n";
  } else {
    text += "led host " + hex_or_dash(p.led_digits) + "\n";
  }
  text += "lcd " + std::to_string(p.lcd_backlight);
  if (p.lcd_cleared) {
    text += " cleared\n";
  } else {
    const std::span bytes(reinterpret_cast<const uint8_t*>(p.lcd_text.data()), p.lcd_text.size());
    text += " text " + hex_or_dash(bytes) + "\n";
  }
  text += "key-register " + to_hex(p.key_register) + "\n";
  constexpr KeyRegister kZero{};
  for (size_t entry = 0; entry < p.key_eeprom.size(); ++entry) {
    if (p.key_eeprom[entry] != kZero)
      text += "key-eeprom " + std::to_string(entry) + " " + to_hex(p.key_eeprom[entry]) + "\n";
  }
  for (size_t offset = 0; offset < p.note.size(); offset += kNoteLineBytes) {
    const std::span line(p.note.data() + offset, kNoteLineBytes);
    if (std::all_of(line.begin(), line.end(), [](uint8_t b) { return b == 0; })) continue;
    char label[24];
    std::snprintf(label, sizeof label, "%04zX", offset);
    text += "note " + std::string(label) + " " + to_hex(line) + "\n";
  }
  text += "end\n";
  return text;
}

bool parse_panel(std::string_view text, ReaderPanel& panel, std::string& why) {
  if (!text.ends_with('\n')) return why = "the last line has no line end", false;
  std::vector<std::string_view> lines;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (lines.empty() || lines[0] != kPanelFileHeader) return why = at_line(0, "expected \"kelt-panel 1\""), false;
  ReaderPanel p;
  size_t i = 1;
  auto next = [&] { return i < lines.size() ? words(lines[i]) : std::vector<std::string_view>{}; };
  auto w = next();
  if (w.size() == 3 && w[0] == "beep") {
    ReaderPanel::Beep beep;
    if (!parse_number(w[1], beep.at) || beep.at >= kHostTimeLimit || !parse_number(w[2], beep.milliseconds))
      return why = at_line(i, "expected \"beep AT MILLISECONDS\""), false;
    p.last_beep = beep;
    w = (++i, next());
  }
  if (!w.empty() && w[0] == "clock") {
    CivilTime time;
    ReaderPanel::Clock clock;
    if (w.size() != 4 || !parse_time(w[1], w[2], time) || !parse_number(w[3], clock.set_at) ||
        clock.set_at >= kHostTimeLimit)
      return why = at_line(i, "expected \"clock YYYY-MM-DD HH:MM:SS SET_AT\""), false;
    clock.reader_time = civil_seconds(time);
    p.clock = clock;
    w = (++i, next());
  }
  if (w.size() == 3 && w[0] == "led" && w[1] == "reader" && (w[2] == "time" || w[2] == "date")) {
    p.led_time = w[2] == "time";
  } else if (w.size() == 3 && w[0] == "led" && w[1] == "host" &&
             parse_hex_or_dash(w[2], p.led_digits, kLedDigitBytes)) {
    p.led_by_reader = false;
  } else {
    return why = at_line(i, "expected \"led reader time|date\" or \"led host HEX\""), false;
  }
  w = (++i, next());
  size_t level = 0;
  const bool lcd = w.size() >= 3 && w[0] == "lcd" && parse_number(w[1], level) && level <= kLcdMaxBacklight;
  std::vector<uint8_t> lcd_bytes;
  if (lcd && w.size() == 3 && w[2] == "cleared") {
    p.lcd_cleared = true;
  } else if (lcd && w.size() == 4 && w[2] == "text" && parse_hex_or_dash(w[3], lcd_bytes, kLcdCharacters) &&
             std::all_of(lcd_bytes.begin(), lcd_bytes.end(), lcd_character)) {
    p.lcd_cleared = false;
    p.lcd_text.assign(lcd_bytes.begin(), lcd_bytes.end());
  } else {
    return why = at_line(i, "expected \"lcd LEVEL cleared\" or \"lcd LEVEL text HEX\" (level 0-15, 32 characters)"),
           false;
  }
  p.lcd_backlight = static_cast<uint8_t>(level);
  w = (++i, next());
  if (w.size() != 2 || w[0] != "key-register" || !parse_hex_into(w[1], p.key_register))
    return why = at_line(i, "expected \"key-register HEX\" (6 bytes)"), false;
  w = (++i, next());
  size_t entries_from = 0;
  for (; !w.empty() && w[0] == "key-eeprom"; w = (++i, next())) {
    size_t entry = 0;
    if (w.size() != 3 || !parse_number(w[1], entry) || entry < entries_from || entry >= kKeyEepromEntries ||
        !parse_hex_into(w[2], p.key_eeprom[entry]))
      return why = at_line(i, "expected \"key-eeprom ENTRY HEX\", entries 0-63 in increasing order"), false;
    entries_from = entry + 1;
  }
  size_t note_from = 0;
  for (; !w.empty() && w[0] == "note"; w = (++i, next())) {
    size_t offset = 0;
    const bool ok = w.size() == 3 && w[1].size() == 4 && parse_number(w[1], offset, 16) && offset >= note_from &&
                    offset % kNoteLineBytes == 0 && offset < kNoteMemorySize &&
                    parse_hex_into(w[2], std::span(p.note.data() + offset, kNoteLineBytes));
    if (!ok) return why = at_line(i, "expected \"note OFFSET HEX\", 16 bytes a line in increasing order"), false;
    note_from = offset + kNoteLineBytes;
  }
  if (i + 1 != lines.size() || lines[i] != "end") return why = at_line(i, "expected \"end\" as the last line"), false;
  panel = std::move(p);
  return true;
}

std::optional<CivilTime> clock_now(const ReaderPanel& panel, int64_t now) {
  if (!panel.clock) return std::nullopt;
  return civil_time(panel.clock->reader_time + (now - panel.clock->set_at));
}

std::string led_shows(const ReaderPanel& panel, int64_t now) {
  if (!panel.led_by_reader) return panel.led_digits.empty() ? "--------" : to_hex(panel.led_digits);
  const auto t = clock_now(panel, now);
  if (!t) return "--------";  // a clock never set has nothing to show
  if (panel.led_time) return two_digits(t->hour) + "-" + two_digits(t->minute) + "-" + two_digits(t->second);
  return two_digits(t->year) + "-" + two_digits(t->month) + "-" + two_digits(t->day);
}

std::string describe_panel(const ReaderPanel& p, int64_t now) {
  std::string text;
  if (p.last_beep) {
    text += "  buzzer last sounded " + std::to_string(p.last_beep->milliseconds) + " ms, " +
            std::to_string(std::max<int64_t>(0, now - p.last_beep->at)) + " s ago\n";
  } else {
    text += "  buzzer never sounded\n";
  }
  const auto t = clock_now(p, now);
  text += t ? "  clock " + format_time(*t) + "\n" : "  clock not set\n";
  text += "  led ";
  text += p.led_by_reader ? (p.led_time ? "reader time" : "reader date") : "host digits";
  text += " shows " + led_shows(p, now) + "\n";
  text += "  lcd backlight " + std::to_string(p.lcd_backlight);
  text += p.lcd_cleared ? " cleared\n" : " text \"" + p.lcd_text + "\"\n";
  text += "  key register " + to_hex(p.key_register) + "\n";
  constexpr KeyRegister kZero{};
  for (size_t entry = 0; entry < p.key_eeprom.size(); ++entry) {
    if (p.key_eeprom[entry] != kZero)
      text += "  key eeprom " + std::to_string(entry) + " " + to_hex(p.key_eeprom[entry]) + "\n";
  }
  size_t used = 0;
  for (size_t offset = 0; offset < p.note.size(); offset += kNoteLineBytes) {
    const std::span line(p.note.data() + offset, kNoteLineBytes);
    if (std::all_of(line.begin(), line.end(), [](uint8_t b) { return b == 0; })) continue;
    ++used;
    char label[32];
    std::snprintf(label, sizeof label, "  note %04zX:", offset);
    text += label;
    for (uint8_t b : line) text += " " + to_hex(std::span(&b, 1));
    text += "\n";
  }
  if (used == 0) text += "  note memory " + std::to_string(kNoteMemorySize) + " bytes, all zero\n";
  return text;
}

}  // namespace kelt::lab
