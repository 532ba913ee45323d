#include "iso14443a.hpp"

#include <array>

namespace kelt::iso14443a {
namespace {
constexpr uint16_t kCrcAInitial = 0x6363;
constexpr uint16_t kCrcPolynomialReflected = 0x8408;
constexpr uint8_t kManufacturerNxp = 0x04;
}  // namespace

// The register after shifting each byte value through it, a byte at a time
// instead of a bit: every frame of the lab's air is checked and made with it.
constexpr std::array<uint16_t, 256> kCrcTable = [] {
  std::array<uint16_t, 256> table{};
  for (size_t value = 0; value < table.size(); ++value) {
    auto crc = static_cast<uint16_t>(value);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ kCrcPolynomialReflected) : static_cast<uint16_t>(crc >> 1);
    }
    table[value] = crc;
  }
  return table;
}();

uint16_t crc_a(std::span<const uint8_t> data) {
  uint16_t crc = kCrcAInitial;
  for (uint8_t byte : data) crc = static_cast<uint16_t>((crc >> 8) ^ kCrcTable[(crc ^ byte) & 0xFF]);
  return crc;
}

void put_crc_a(std::span<uint8_t> frame) {
  if (frame.size() < kCrcSize) return;
  const uint16_t crc = crc_a(frame.first(frame.size() - kCrcSize));
  frame[frame.size() - 2] = static_cast<uint8_t>(crc & 0xFF);
  frame[frame.size() - 1] = static_cast<uint8_t>(crc >> 8);
}

bool crc_a_ok(std::span<const uint8_t> frame) {
  if (frame.size() < kCrcSize) return false;
  const uint16_t crc = crc_a(frame.first(frame.size() - kCrcSize));
  return frame[frame.size() - 2] == (crc & 0xFF) && frame[frame.size() - 1] == (crc >> 8);
}

uint8_t bcc(std::span<const uint8_t> part) {
  uint8_t value = 0;
  for (uint8_t b : part) value ^= b;
  return value;
}

bool uid_acceptable(std::span<const uint8_t> uid) {
  return (uid.size() == kSingleUidSize || uid.size() == kDoubleUidSize) && uid[0] != kCascadeTag;
}

std::vector<uint8_t> random_uid(std::mt19937_64& random, size_t size) {
  std::vector<uint8_t> uid(size);
  do {
    for (auto& b : uid) b = static_cast<uint8_t>(random());
    if (size == kDoubleUidSize) uid[0] = kManufacturerNxp;
  } while (!uid_acceptable(uid));
  return uid;
}

}  // namespace kelt::iso14443a
