// The block ciphers of the cards' mutual authentications (AES-128 for Mifare
// Plus, 2-key triple DES for the Ultralight C) in CBC mode without padding,
// and the random numbers they need: one OpenSSL wrapper for the card models
// and for the reader side of the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kelt::block_cipher {

enum class Cipher { Aes128, TripleDes2Key };

// Enciphers or deciphers data in place, chained from iv (one block of the
// cipher); afterwards iv holds the last ciphertext block, the chaining value
// of the next message. data is one or two blocks, as an authentication's
// messages are; key is 16 bytes. False, data unchanged, on a bad
// length or a failed cipher.
bool cbc(Cipher cipher, std::span<const uint8_t> key, std::span<uint8_t> iv, std::span<uint8_t> data, bool encrypt);

// Fills bytes from the operating system's cryptographic generator; false when
// it could not (then bytes hold nothing usable).
bool random_bytes(std::span<uint8_t> bytes);

}  // namespace kelt::block_cipher
