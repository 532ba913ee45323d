// DES and 2-key triple DES (FIPS 46-3) and the MACs the card operating
// system computes with them. Both sides of the card's secure channel use it:
// the card model and the terminal functions of the library.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kelt::des {

inline constexpr size_t kBlockSize = 8;
using Block = std::array<uint8_t, kBlockSize>;

// One block with an 8-byte key (single DES) or a 16-byte key (2-key triple
// DES: encrypt K1, decrypt K2, encrypt K1). Any other key length is a
// programming error: the block comes back unchanged.
Block encrypt(std::span<const uint8_t> key, const Block& data);
Block decrypt(std::span<const uint8_t> key, const Block& data);

// ECB over whole blocks; data.size() must be a multiple of 8.
std::vector<uint8_t> encrypt_ecb(std::span<const uint8_t> key, std::span<const uint8_t> data);
std::vector<uint8_t> decrypt_ecb(std::span<const uint8_t> key, std::span<const uint8_t> data);

// ISO 9797-1 padding method 2: 80, then 00 up to a multiple of 8 (always at
// least the 80).
std::vector<uint8_t> pad(std::span<const uint8_t> data);

// CBC MAC of the padded data under an 8-byte key, or ISO 9797-1 algorithm 3
// (the "retail MAC": single-DES CBC with K1, the last block decrypted with K2
// and encrypted with K1) under a 16-byte key. Returns the whole last block.
Block mac(std::span<const uint8_t> key, const Block& iv, std::span<const uint8_t> data);

}  // namespace kelt::des
