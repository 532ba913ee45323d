// The block ciphers of the cards' mutual authentications (AES-128 for Mifare
// Plus, 2-key triple DES for the Ultralight C) in CBC mode without padding,
// the reader's single-DES engine, and the random numbers they need: one
// OpenSSL wrapper for the card models and for the reader side of the library.
//
// OpenSSL is loaded when a cipher or a random number is first asked for, not
// with the library: most processes that use the library (a program showing
// its first window, keltlab's lab commands, a plain card read) never
// encipher anything, and loading OpenSSL costs a process more time and
// memory at start than the rest of the library together.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace kelt::block_cipher {

enum class Cipher { Aes128, TripleDes2Key };

// Enciphers or deciphers data in place, chained from iv (one block of the
// cipher); afterwards iv holds the last ciphertext block, the chaining value
// of the next message. data is one or two blocks, as an authentication's
// messages are; key is 16 bytes. False, data unchanged, on a bad
// length or a failed cipher.
bool cbc(Cipher cipher, std::span<const uint8_t> key, std::span<uint8_t> iv, std::span<uint8_t> data, bool encrypt);

// One block of single DES in ECB mode; false, out unchanged, when the cipher
// failed.
bool des_ecb(std::span<const uint8_t, 8> key, std::span<const uint8_t, 8> in, bool encrypt, std::span<uint8_t, 8> out);

// Fills bytes from the operating system's cryptographic generator; false when
// it could not (then bytes hold nothing usable).
bool random_bytes(std::span<uint8_t> bytes);

// Overwrites key material so that the compiler cannot drop the stores.
void wipe(std::span<uint8_t> bytes);

// Why OpenSSL could not be loaded (empty when it could); loads it if no
// cipher has yet.
std::string crypto_load_failure();

}  // namespace kelt::block_cipher
