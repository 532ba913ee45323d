// The library's hex conversions. They take no reader, so they are neither
// traced nor subject to fault injection: key texts pass through them.
#include <cstring>

#include "../include/kelt.h"
#include "../lab/hex.hpp"

namespace {

int text_to_bytes(unsigned char* bytes, const char* text, int n) {
  if (bytes == nullptr || text == nullptr || n < 0) return KELT_E_BAD_ARGUMENT;
  const size_t digits = 2 * static_cast<size_t>(n);
  if (::strnlen(text, digits) < digits) return KELT_E_BAD_ARGUMENT;
  return kelt::parse_hex_into({text, digits}, {bytes, static_cast<size_t>(n)}) ? KELT_OK : KELT_E_BAD_ARGUMENT;
}

// Writes the hex text of count bytes and its terminator.
int bytes_to_text(char* text, const unsigned char* bytes, size_t count) {
  kelt::write_hex({bytes, count}, text);
  text[2 * count] = '\0';
  return KELT_OK;
}

}  // namespace

extern "C" {

KELT_API int hex_a(char* text, const unsigned char* bytes, int n) {
  if (text == nullptr || bytes == nullptr || n < 0) return KELT_E_BAD_ARGUMENT;
  return bytes_to_text(text, bytes, static_cast<size_t>(n) / 2);
}

KELT_API int a_hex(unsigned char* bytes, const char* text, int n) { return text_to_bytes(bytes, text, n); }

KELT_API int asc_hex(const char* text, unsigned char* bytes, int n) { return text_to_bytes(bytes, text, n); }

KELT_API int hex_asc(const unsigned char* bytes, char* text, int n) {
  if (text == nullptr || bytes == nullptr || n < 0) return KELT_E_BAD_ARGUMENT;
  return bytes_to_text(text, bytes, static_cast<size_t>(n));
}

}  // extern "C"
