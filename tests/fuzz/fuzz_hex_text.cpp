// Typed hex text into the library's conversions and the controls' grouping.
// The first byte of the input picks the byte count the caller asks for; the
// rest is the text. Each conversion must either succeed or leave its output
// untouched, and never write past what the caller gave it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <QString>

#include "ui/controls/GroupHexPairs.h"
#include "kelt.h"

namespace {

constexpr unsigned char kUntouched = 0xA5;

void check_into_bytes(int (*convert)(const char*, unsigned char*, int), const std::string& text, int n) {
  // Exactly n bytes on the heap, so a write past them is a sanitizer report.
  std::vector<unsigned char> bytes(static_cast<size_t>(n), kUntouched);
  unsigned char* out = bytes.empty() ? reinterpret_cast<unsigned char*>(&bytes) : bytes.data();
  const int status = convert(text.c_str(), out, n);
  if (status != KELT_OK) {
    for (unsigned char b : bytes)
      if (b != kUntouched) std::abort();  // a failed conversion wrote
  }
}

int a_hex_text_first(const char* text, unsigned char* bytes, int n) { return a_hex(bytes, text, n); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int n = data[0] % 40;
  const std::string text(reinterpret_cast<const char*>(data + 1),
                         size - 1);  // stops at an embedded NUL for the C calls

  check_into_bytes(a_hex_text_first, text, n);
  check_into_bytes(asc_hex, text, n);

  // Back to text and again to bytes: what hex_asc writes, a_hex reads back.
  std::vector<unsigned char> bytes(text.begin(), text.end());
  std::vector<char> hex(2 * bytes.size() + 1, 'x');
  if (hex_asc(bytes.data(), hex.data(), static_cast<int>(bytes.size())) == KELT_OK) {
    std::vector<unsigned char> again(bytes.size() + 1);
    if (a_hex(again.data(), hex.data(), static_cast<int>(bytes.size())) != KELT_OK) std::abort();
    if (std::memcmp(again.data(), bytes.data(), bytes.size()) != 0) std::abort();
  }

  // DES takes two 16-digit texts; anything else fails with an empty result.
  if (text.size() >= 32) {
    const std::string key = text.substr(0, 16), block = text.substr(16, 16);
    char result[17];
    std::memset(result, 'x', sizeof result);
    const int status = rk_des(key.c_str(), block.c_str(), result, static_cast<unsigned char>(data[0] & 1));
    if (status == KELT_OK && ::strnlen(result, sizeof result) != 16) std::abort();
  }

  const QString grouped = GroupHexPairs(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
  if (!grouped.isEmpty() && grouped.size() > 3 * static_cast<qsizetype>(text.size())) std::abort();
  return 0;
}
