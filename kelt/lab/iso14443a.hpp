// ISO 14443-3 Type A framing shared by the card models and by the reader
// that the API layer plays.
#pragma once

#include <cstdint>
#include <random>
#include <span>
#include <vector>

namespace kelt::iso14443a {

// Short frames (7 bits).
inline constexpr uint8_t kReqa = 0x26;
inline constexpr uint8_t kWupa = 0x52;
inline constexpr uint8_t kShortFrameBits = 7;
// Anticollision / select: SEL code, then NVB.
inline constexpr uint8_t kSelCascade1 = 0x93;
inline constexpr uint8_t kSelCascade2 = 0x95;
inline constexpr uint8_t kSelCascade3 = 0x97;
inline constexpr uint8_t kNvbAnticollision = 0x20;  // 2 bytes sent, no UID bits
inline constexpr uint8_t kNvbSelect = 0x70;         // 7 bytes sent: whole UID part + BCC
inline constexpr uint8_t kCascadeTag = 0x88;        // first byte of CL1 for a 7-byte UID
inline constexpr uint8_t kSakCascadeBit = 0x04;     // SAK: UID not complete
inline constexpr uint8_t kHltaFirst = 0x50;
inline constexpr uint8_t kHltaSecond = 0x00;

inline constexpr size_t kUidPartSize = 4;
inline constexpr size_t kSingleUidSize = 4;
inline constexpr size_t kDoubleUidSize = 7;
inline constexpr size_t kTripleUidSize = 10;
inline constexpr size_t kMaxCascadeLevels = 3;
inline constexpr size_t kCrcSize = 2;

// CRC_A: polynomial 0x1021 reflected (0x8408), register starts at 0x6363, no
// final XOR. The low byte goes first on air.
uint16_t crc_a(std::span<const uint8_t> data);
// Writes the CRC_A of all bytes but the last two into the last two.
void put_crc_a(std::span<uint8_t> frame_with_room);
// True when the last two bytes are the CRC_A of the others.
bool crc_a_ok(std::span<const uint8_t> frame_with_crc);

// The SEL code of cascade level 1, 2 or 3.
constexpr uint8_t select_code(size_t level) {
  return level == 1 ? kSelCascade1 : level == 2 ? kSelCascade2 : kSelCascade3;
}
// Cascade levels of a UID: 1 for 4 bytes, 2 for 7, 3 for 10.
constexpr size_t cascade_levels(size_t uid_size) {
  return uid_size <= kSingleUidSize ? 1 : uid_size <= kDoubleUidSize ? 2 : 3;
}

// Block check character of a UID part: XOR of its bytes.
uint8_t bcc(std::span<const uint8_t> part);

// UIDs a Type A card may carry: 4 or 7 bytes, never starting with the cascade tag.
bool uid_acceptable(std::span<const uint8_t> uid);
// A random UID of that size; a 7-byte UID starts with the manufacturer byte 04.
std::vector<uint8_t> random_uid(std::mt19937_64& random, size_t size);

}  // namespace kelt::iso14443a
