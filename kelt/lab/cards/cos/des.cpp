// DES as FIPS 46-3 gives it: the tables are the standard's, bit 1 being the
// most significant bit of the 64-bit block.
#include "des.hpp"

#include <algorithm>

namespace kelt::des {
namespace {

constexpr uint8_t kInitialPermutation[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                                             62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                                             57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                                             61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
constexpr uint8_t kFinalPermutation[64] = {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
                                           38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
                                           36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
                                           34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};
constexpr uint8_t kExpansion[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                                    12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                                    22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
constexpr uint8_t kPermutation[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                      2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
constexpr uint8_t kPermutedChoice1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
                                          35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
                                          46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
constexpr uint8_t kPermutedChoice2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                                          26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                                          51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
constexpr uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
constexpr uint8_t kSBoxes[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8, 3, 10, 6, 12, 5,  9,  0,  7,  0,  15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5, 3, 8,  4, 1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2, 4, 9,  1, 7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8, 14, 6,  11, 3,  4, 9, 7, 2,  13, 12, 0, 5, 10, 3,  13, 4,  7, 15, 2,  8, 14, 12, 0, 1, 10, 6, 9, 11, 5,
     0,  14, 7, 11, 10, 4,  13, 1, 5, 8, 12, 6,  9,  3, 2, 15, 13, 8,  10, 1, 3,  15, 4, 2,  11, 6, 7, 12, 0, 5, 14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7, 11, 4,  2,  8,  13, 7, 0,  9, 3, 4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6, 4,  9,  8,  15, 3,  0, 11, 1, 2, 12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7, 4,  15, 14, 3,  11, 5, 2,  12},
    {7, 13, 14, 3, 0, 6,  9, 10, 1,  2, 8,  5, 11, 12, 4,  15, 13, 8,  11, 5, 6, 15,
     0, 3,  4,  7, 2, 12, 1, 10, 14, 9, 10, 6, 9,  0,  12, 11, 7,  13, 15, 1, 3, 14,
     5, 2,  8,  4, 3, 15, 0, 6,  10, 1, 13, 8, 9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4, 1,  7,  10, 11, 6, 8, 5,  3, 15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5, 0,  15, 10, 3,  9, 8, 6,  4, 2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0, 14, 11, 8,  12, 7, 1, 14, 2, 13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6, 8,  0, 13, 3,  4,  14, 7,  5, 11, 10, 15, 4, 2, 7, 12,
     9,  5,  6,  1,  13, 14, 0, 11, 3, 8,  9,  14, 15, 5,  2, 8,  12, 3,  7, 0, 4, 10,
     1,  13, 11, 6,  4,  3,  2, 12, 9, 5,  15, 10, 11, 14, 1, 7,  6,  0,  8, 13},
    {4, 11, 2,  14, 15, 0, 8, 13, 3,  12, 9, 7, 5, 10, 6, 1, 13, 0,  11, 7, 4, 9, 1,  10, 14, 3, 5, 12, 2,  15, 8, 6,
     1, 4,  11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5,  9, 2, 6,  11, 13, 8, 1, 4, 10, 7,  9,  5, 0, 15, 14, 2,  3, 12},
    {13, 2, 8, 4, 6,  15, 11, 1, 10, 9,  3,  14, 5, 0, 12, 7, 1, 15, 13, 8, 10, 3, 7,  4,  12, 5, 6, 11, 0, 14, 9, 2, 7,
     11, 4, 1, 9, 12, 14, 2,  0, 6,  10, 13, 15, 3, 5, 8,  2, 1, 14, 7,  4, 10, 8, 13, 15, 12, 9, 0, 3,  5, 6,  11}};

// Picks input bits (1-based from the most significant of an in_bits-wide
// value) into a value of table.size() bits.
template <size_t N>
uint64_t permute(uint64_t in, int in_bits, const uint8_t (&table)[N]) {
  uint64_t out = 0;
  for (size_t i = 0; i < N; ++i) out = (out << 1) | ((in >> (in_bits - table[i])) & 1u);
  return out;
}

using Subkeys = std::array<uint64_t, 16>;

Subkeys subkeys(std::span<const uint8_t> key8) {
  uint64_t key = 0;
  for (uint8_t b : key8) key = (key << 8) | b;
  const uint64_t cd = permute(key, 64, kPermutedChoice1);
  uint32_t c = static_cast<uint32_t>(cd >> 28) & 0x0FFFFFFF;
  uint32_t d = static_cast<uint32_t>(cd) & 0x0FFFFFFF;
  Subkeys keys{};
  for (int round = 0; round < 16; ++round) {
    for (int s = 0; s < kShifts[round]; ++s) {
      c = ((c << 1) | (c >> 27)) & 0x0FFFFFFF;
      d = ((d << 1) | (d >> 27)) & 0x0FFFFFFF;
    }
    keys[static_cast<size_t>(round)] = permute((uint64_t{c} << 28) | d, 56, kPermutedChoice2);
  }
  return keys;
}

uint32_t feistel(uint32_t half, uint64_t subkey) {
  const uint64_t mixed = permute(uint64_t{half}, 32, kExpansion) ^ subkey;
  uint32_t substituted = 0;
  for (int box = 0; box < 8; ++box) {
    const auto six = static_cast<unsigned>((mixed >> (42 - 6 * box)) & 0x3F);
    const unsigned row = ((six & 0x20) >> 4) | (six & 1);
    const unsigned column = (six >> 1) & 0x0F;
    substituted = (substituted << 4) | kSBoxes[box][row * 16 + column];
  }
  return static_cast<uint32_t>(permute(uint64_t{substituted}, 32, kPermutation));
}

Block single(std::span<const uint8_t> key8, const Block& data, bool decrypting) {
  const Subkeys keys = subkeys(key8);
  uint64_t block = 0;
  for (uint8_t b : data) block = (block << 8) | b;
  block = permute(block, 64, kInitialPermutation);
  auto left = static_cast<uint32_t>(block >> 32);
  auto right = static_cast<uint32_t>(block);
  for (size_t round = 0; round < 16; ++round) {
    const uint32_t next = left ^ feistel(right, keys[decrypting ? 15 - round : round]);
    left = right;
    right = next;
  }
  block = permute((uint64_t{right} << 32) | left, 64, kFinalPermutation);
  Block out{};
  for (size_t i = 0; i < kBlockSize; ++i) out[i] = static_cast<uint8_t>(block >> (56 - 8 * i));
  return out;
}

Block crypt(std::span<const uint8_t> key, const Block& data, bool decrypting) {
  if (key.size() == kBlockSize) return single(key, data, decrypting);
  if (key.size() != 2 * kBlockSize) return data;
  const auto k1 = key.first(kBlockSize);
  const auto k2 = key.subspan(kBlockSize, kBlockSize);
  if (!decrypting) return single(k1, single(k2, single(k1, data, false), true), false);
  return single(k1, single(k2, single(k1, data, true), false), true);
}

Block block_at(std::span<const uint8_t> data, size_t offset) {
  Block block{};
  for (size_t i = 0; i < kBlockSize; ++i) block[i] = data[offset + i];
  return block;
}

std::vector<uint8_t> ecb(std::span<const uint8_t> key, std::span<const uint8_t> data, bool decrypting) {
  std::vector<uint8_t> out;
  out.reserve(data.size());
  for (size_t offset = 0; offset + kBlockSize <= data.size(); offset += kBlockSize) {
    const Block result = crypt(key, block_at(data, offset), decrypting);
    out.insert(out.end(), result.begin(), result.end());
  }
  return out;
}

}  // namespace

Block encrypt(std::span<const uint8_t> key, const Block& data) { return crypt(key, data, false); }
Block decrypt(std::span<const uint8_t> key, const Block& data) { return crypt(key, data, true); }

std::vector<uint8_t> encrypt_ecb(std::span<const uint8_t> key, std::span<const uint8_t> data) {
  return ecb(key, data, false);
}
std::vector<uint8_t> decrypt_ecb(std::span<const uint8_t> key, std::span<const uint8_t> data) {
  return ecb(key, data, true);
}

std::vector<uint8_t> pad(std::span<const uint8_t> data) {
  std::vector<uint8_t> out(data.begin(), data.end());
  out.push_back(0x80);
  while (out.size() % kBlockSize != 0) out.push_back(0x00);
  return out;
}

Block mac(std::span<const uint8_t> key, const Block& iv, std::span<const uint8_t> data) {
  const std::vector<uint8_t> padded = pad(data);
  const bool retail = key.size() == 2 * kBlockSize;
  const auto k1 = key.first(std::min(key.size(), kBlockSize));
  Block chain = iv;
  for (size_t offset = 0; offset < padded.size(); offset += kBlockSize) {
    for (size_t i = 0; i < kBlockSize; ++i) chain[i] ^= padded[offset + i];
    chain = crypt(k1, chain, false);
  }
  if (retail) chain = single(k1, single(key.subspan(kBlockSize, kBlockSize), chain, true), false);
  return chain;
}

}  // namespace kelt::des
