// 2-key triple DES in CBC mode, as the Ultralight C and a reader use it for
// their mutual authentication, and a source of random numbers fit for it.
// Both sides of the air interface share these (OpenSSL underneath).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kelt::mifare_ultralight {

inline constexpr size_t kDesBlock = 8;  // bytes
inline constexpr size_t kKeySize = 16;  // K1 | K2
using DesBlock = std::array<uint8_t, kDesBlock>;
using Key = std::array<uint8_t, kKeySize>;

// Encrypts or decrypts data (a whole number of 8-byte blocks, at most 16
// bytes) in place with IV iv; afterwards iv holds the chaining value for the
// next message: the last ciphertext block. False when the cipher failed.
bool des3_cbc(std::span<const uint8_t, kKeySize> key, DesBlock& iv, std::span<uint8_t> data, bool encrypt);

// Fills bytes from the operating system's cryptographic generator; false when
// it could not (then bytes hold nothing usable).
bool random_bytes(std::span<uint8_t> bytes);

// RndA' and RndB': a block rotated left by one byte.
constexpr DesBlock rotate_left(const DesBlock& block) {
  DesBlock rotated{};
  for (size_t i = 0; i < kDesBlock; ++i) rotated[i] = block[(i + 1) % kDesBlock];
  return rotated;
}

}  // namespace kelt::mifare_ultralight
