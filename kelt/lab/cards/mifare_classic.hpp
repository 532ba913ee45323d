// Mifare Classic as both sides of the air interface see it: command codes,
// the 4-bit answers, the memory layout of the 1K and the 4K and the value
// block format. The card model and the reader the API layer plays share it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace kelt::mifare {

inline constexpr size_t kBlockSize = 16;  // bytes
inline constexpr size_t kKeySize = 6;     // bytes
inline constexpr size_t kAccessSize = 4;  // trailer bytes 6-9: access bytes and the user byte
inline constexpr size_t kAccessAt = kKeySize;
inline constexpr size_t kKeyBAt = kKeySize + kAccessSize;
inline constexpr size_t kValueOperandSize = 4;  // bytes, LSB first
inline constexpr size_t kNonceSize = 4;         // bytes of the card's challenge

using Block = std::array<uint8_t, kBlockSize>;
using Key = std::array<uint8_t, kKeySize>;

// Commands (MF1S50/MF1S70 datasheets); every frame ends with CRC_A.
inline constexpr uint8_t kAuthKeyA = 0x60;
inline constexpr uint8_t kAuthKeyB = 0x61;
inline constexpr uint8_t kRead = 0x30;
inline constexpr uint8_t kWrite = 0xA0;
inline constexpr uint8_t kDecrement = 0xC0;
inline constexpr uint8_t kIncrement = 0xC1;
inline constexpr uint8_t kRestore = 0xC2;
inline constexpr uint8_t kTransfer = 0xB0;

// 4-bit answers. The NAK code says whether the transfer buffer is valid.
inline constexpr uint8_t kAnswerBits = 4;
inline constexpr uint8_t kAck = 0x0A;
inline constexpr uint8_t kNakBufferValid = 0x00;
inline constexpr uint8_t kNakCrcBufferValid = 0x01;
inline constexpr uint8_t kNakBufferInvalid = 0x04;
inline constexpr uint8_t kNakCrcBufferInvalid = 0x05;

// Layout: 32 sectors of 4 blocks (blocks 0-127), then on the 4K 8 sectors of
// 16 blocks (128-255). The 1K has the first 16 small sectors only.
inline constexpr size_t kS50Blocks = 64;
inline constexpr size_t kS70Blocks = 256;
inline constexpr size_t kSmallSectorBlocks = 4;
inline constexpr size_t kLargeSectorBlocks = 16;
inline constexpr size_t kSmallSectorCount = 32;
inline constexpr size_t kFirstLargeSectorBlock = kSmallSectorCount * kSmallSectorBlocks;  // 128
inline constexpr size_t kMaxSectors = 40;

constexpr size_t sector_count(size_t blocks) {
  return blocks <= kFirstLargeSectorBlock ? blocks / kSmallSectorBlocks
                                          : kSmallSectorCount + (blocks - kFirstLargeSectorBlock) / kLargeSectorBlocks;
}
constexpr size_t sector_of(size_t block) {
  return block < kFirstLargeSectorBlock ? block / kSmallSectorBlocks
                                        : kSmallSectorCount + (block - kFirstLargeSectorBlock) / kLargeSectorBlocks;
}
constexpr size_t first_block(size_t sector) {
  return sector < kSmallSectorCount ? sector * kSmallSectorBlocks
                                    : kFirstLargeSectorBlock + (sector - kSmallSectorCount) * kLargeSectorBlocks;
}
constexpr size_t blocks_in(size_t sector) {
  return sector < kSmallSectorCount ? kSmallSectorBlocks : kLargeSectorBlocks;
}
constexpr size_t trailer_of(size_t sector) { return first_block(sector) + blocks_in(sector) - 1; }
constexpr bool is_trailer(size_t block) { return block == trailer_of(sector_of(block)); }

// Value blocks: value, ~value, value (4 bytes each, two's complement LSB
// first), then address, ~address, address, ~address.
constexpr Block value_block(int32_t value, uint8_t address) {
  const auto bits = static_cast<uint32_t>(value);
  Block block{};
  for (size_t i = 0; i < kValueOperandSize; ++i) {
    const auto byte = static_cast<uint8_t>(bits >> (8 * i));
    block[i] = byte;
    block[4 + i] = static_cast<uint8_t>(~byte);
    block[8 + i] = byte;
  }
  block[12] = address;
  block[13] = static_cast<uint8_t>(~address);
  block[14] = address;
  block[15] = static_cast<uint8_t>(~address);
  return block;
}

struct Value {
  int32_t value;
  uint8_t address;
};

// The value of a block in the value format; nullopt when any copy disagrees.
constexpr std::optional<Value> parse_value_block(std::span<const uint8_t, kBlockSize> block) {
  uint32_t bits = 0;
  for (size_t i = 0; i < kValueOperandSize; ++i) {
    if (block[i] != block[8 + i] || block[i] != static_cast<uint8_t>(~block[4 + i])) return std::nullopt;
    bits |= uint32_t{block[i]} << (8 * i);
  }
  if (block[12] != block[14] || block[13] != block[15] || block[12] != static_cast<uint8_t>(~block[13]))
    return std::nullopt;
  return Value{static_cast<int32_t>(bits), block[12]};
}

}  // namespace kelt::mifare
