// The reader's own functions: its clock, LED display, LCD, note memory and
// key register, and the DES engine of the library itself. (rk_beep and
// rk_reset are in readers.cpp; the key register's part of rk_transfer and
// rk_restore is in mifare_classic.cpp, which shares those functions.)
#include <array>
#include <cstring>
#include <string>

#include "../lab/block_cipher.hpp"
#include "../lab/hex.hpp"
#include "../lab/last_error.hpp"
#include "call.hpp"

using namespace kelt::api;
using trace::Bytes;
using trace::Out;
using trace::Secret;
using trace::Text;

namespace {

constexpr size_t kClockBytes = 7;
constexpr size_t kDesBlock = 8;
constexpr size_t kDesHexDigits = 2 * kDesBlock;

bool is_bcd(unsigned char byte) { return (byte >> 4) <= 9 && (byte & 0x0F) <= 9; }
int from_bcd(unsigned char byte) { return (byte >> 4) * 10 + (byte & 0x0F); }

// The 7 clock bytes: year in the century, century, month, day, hour,
// minute, second, each in BCD.
bool clock_from_bcd(const unsigned char* bcd, kelt::backend::ClockTime& time) {
  for (size_t i = 0; i < kClockBytes; ++i) {
    if (!is_bcd(bcd[i])) return false;
  }
  time.year = from_bcd(bcd[1]) * 100 + from_bcd(bcd[0]);
  time.month = from_bcd(bcd[2]);
  time.day = from_bcd(bcd[3]);
  time.hour = from_bcd(bcd[4]);
  time.minute = from_bcd(bcd[5]);
  time.second = from_bcd(bcd[6]);
  return true;
}

// Exactly 16 hex digits, then the terminator.
bool des_block_from_text(const char* text, std::array<uint8_t, kDesBlock>& block) {
  if (text == nullptr || ::strnlen(text, kDesHexDigits + 1) != kDesHexDigits) return false;
  return kelt::parse_hex_into({text, kDesHexDigits}, block);
}

int des(const char* key_hex, const char* data_hex, char* result, unsigned char mode) {
  if (result == nullptr) return KELT_E_BAD_ARGUMENT;
  // A caller that shows the result after a failure shows nothing.
  result[0] = '\0';
  std::array<uint8_t, kDesBlock> key{}, data{}, out{};
  if (mode > 1 || !des_block_from_text(key_hex, key) || !des_block_from_text(data_hex, data))
    return KELT_E_BAD_ARGUMENT;
  const bool done = kelt::block_cipher::des_ecb(key, data, mode == 1, out);
  kelt::block_cipher::wipe(key);
  if (!done) {
    const std::string why = kelt::block_cipher::crypto_load_failure();
    return kelt::fail(KELT_E_INTERNAL, why.empty() ? "the DES engine failed" : why);
  }
  kelt::write_hex(out, result);
  result[kDesHexDigits] = '\0';
  return KELT_OK;
}

// The trace reads the digits only for a length the display takes: a longer
// one says nothing of how large the caller's buffer is.
trace::Bytes led_digits_shown(const unsigned char* digits, unsigned char length) {
  return {digits, length <= kelt::backend::kLedDigitBytes ? length : size_t{0}};
}

bool lcd_text_acceptable(const char* text) {
  // Longer than two lines and their break can never fit; strnlen keeps the
  // read within that.
  constexpr size_t kLongestFitting = kelt::backend::kLcdCharacters + 2;
  const size_t length = ::strnlen(text, kLongestFitting + 1);
  return length <= kLongestFitting && kelt::backend::lcd_cells(std::string_view(text, length)).has_value();
}

}  // namespace

extern "C" {

KELT_API int rk_settime(int handle, const unsigned char* bcd_time) {
  return reader_call(
      "rk_settime", handle,
      [&](ReaderCall& call) {
        kelt::backend::ClockTime time;
        if (bcd_time == nullptr || !clock_from_bcd(bcd_time, time)) return int{KELT_E_BAD_ARGUMENT};
        return call.reader.set_clock(time);
      },
      Bytes{bcd_time, kClockBytes});
}

KELT_API int rk_ctl_mode(int handle, unsigned char mode) {
  return reader_call(
      "rk_ctl_mode", handle,
      [&](ReaderCall& call) {
        if (mode > 1) return int{KELT_E_BAD_ARGUMENT};
        return call.reader.set_led_driven_by_reader(mode == 1);
      },
      mode);
}

KELT_API int rk_disp_mode(int handle, unsigned char mode) {
  return reader_call(
      "rk_disp_mode", handle,
      [&](ReaderCall& call) {
        if (mode > 1) return int{KELT_E_BAD_ARGUMENT};
        return call.reader.set_led_shows_time(mode == 1);
      },
      mode);
}

KELT_API int rk_LED_disp8(int handle, unsigned char length, const unsigned char* digits) {
  return reader_call(
      "rk_LED_disp8", handle,
      [&](ReaderCall& call) {
        if (digits == nullptr || length == 0 || length > kelt::backend::kLedDigitBytes) return int{KELT_E_BAD_ARGUMENT};
        for (size_t i = 0; i < length; ++i) {
          if (!is_bcd(digits[i])) return int{KELT_E_BAD_ARGUMENT};
        }
        return call.reader.show_led_digits({digits, length});
      },
      length, led_digits_shown(digits, length));
}

KELT_API int rk_lcd_setbright(int handle, unsigned char level) {
  return reader_call(
      "rk_lcd_setbright", handle,
      [&](ReaderCall& call) {
        if (level > 15) return int{KELT_E_BAD_ARGUMENT};
        return call.reader.set_lcd_backlight(level);
      },
      level);
}

KELT_API int rk_lcd_dispstr(int handle, const char* text) {
  return reader_call(
      "rk_lcd_dispstr", handle,
      [&](ReaderCall& call) {
        if (text == nullptr || !lcd_text_acceptable(text)) return int{KELT_E_BAD_ARGUMENT};
        return call.reader.show_text(text);
      },
      Text{text});
}

KELT_API int rk_lcd_dispclear(int handle) {
  return reader_call("rk_lcd_dispclear", handle, [&](ReaderCall& call) { return call.reader.clear_lcd(); });
}

KELT_API int rk_srd_eeprom(int handle, unsigned short offset, unsigned short length, unsigned char* data) {
  return reader_call(
      "rk_srd_eeprom", handle,
      [&](ReaderCall& call) {
        if (data == nullptr) return int{KELT_E_BAD_ARGUMENT};
        return call.reader.read_memory(offset, {data, length});
      },
      offset, length, Out{"data"});
}

KELT_API int rk_swr_eeprom(int handle, unsigned short offset, unsigned short length, const unsigned char* data) {
  return reader_call(
      "rk_swr_eeprom", handle,
      [&](ReaderCall& call) {
        if (data == nullptr) return int{KELT_E_BAD_ARGUMENT};
        return call.reader.write_memory(offset, {data, length});
      },
      offset, length, Bytes{data, length});
}

KELT_API int rk_des(const char* key_hex, const char* data_hex, char* result, unsigned char mode) {
  int status = KELT_OK;
  if (!(faults::armed() && faults::take_injected("rk_des", status))) {
    try {
      status = des(key_hex, data_hex, result, mode);
    } catch (...) {
      status = KELT_E_INTERNAL;
    }
  }
  trace::call("rk_des", status, Secret{}, Text{data_hex}, Out{"result"}, mode);
  return status;
}

}  // extern "C"
