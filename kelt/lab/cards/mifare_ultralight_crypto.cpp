/*
 * Forwards the Ultralight C's ciphering and random numbers to block_cipher, keeping no state
 * between calls.
 */
#include "mifare_ultralight_crypto.hpp"

#include "../block_cipher.hpp"

namespace kelt::mifare_ultralight {

bool des3_cbc(std::span<const uint8_t, kKeySize> key, DesBlock& iv, std::span<uint8_t> data, bool encrypt) {
  // Passes the caller's own iv, not a copy, because the next authentication message chains from
  // its updated value.
  return block_cipher::cbc(block_cipher::Cipher::TripleDes2Key, key, iv, data, encrypt);
}

bool random_bytes(std::span<uint8_t> bytes) { return block_cipher::random_bytes(bytes); }

}  // namespace kelt::mifare_ultralight
