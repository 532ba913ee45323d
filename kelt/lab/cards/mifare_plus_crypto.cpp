#include <array>

#include "../block_cipher.hpp"
#include "mifare_plus.hpp"

namespace kelt::mifare_plus {

// Every message of the authentication starts from a zero IV.
bool aes_cbc(std::span<const uint8_t, kAesKeySize> key, std::span<uint8_t> data, bool encrypt) {
  std::array<uint8_t, kBlockSize> iv{};
  return block_cipher::cbc(block_cipher::Cipher::Aes128, key, iv, data, encrypt);
}

bool random_bytes(std::span<uint8_t> bytes) { return block_cipher::random_bytes(bytes); }

}  // namespace kelt::mifare_plus
