// Hex text helpers shared by the conversions, the lab files and the dumps.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelt {

// Value of one hex digit of either case, or -1.
int hex_digit_value(char c);

// Writes 2 x bytes.size() upper-case hex characters to out (no terminator).
void write_hex(std::span<const uint8_t> bytes, char* out);

std::string to_hex(std::span<const uint8_t> bytes);

// All-or-nothing: out is written only when text holds exactly 2 x out.size()
// hex digits.
bool parse_hex_into(std::string_view text, std::span<uint8_t> out);

// An even number of hex digits as bytes.
std::optional<std::vector<uint8_t>> parse_hex(std::string_view text);

}  // namespace kelt
