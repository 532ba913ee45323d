// Mifare Plus (2K and 4K, X variant) as both sides of the air interface see
// it at security levels 0, 2 and 3, where commands travel in ISO 14443-4
// I-blocks: command codes, status codes, the address map and the AES-128
// work of the authentication. The card model (mifare_plus.cpp) and the
// reader that the API layer plays share it.
//
// Every command is one I-block's information field; every answer starts with
// a status byte (kOk, or one of the error codes), then its data.
//
// The lab speaks the plain forms only: reads without MACs (36), writes,
// value operations and restore without a MAC on the answer (A3, B1, B3, B5,
// C3), and neither checks nor sends MACs on commands. Encrypted and MACed
// forms are answered kNotAllowed; session keys are not derived.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kelt::mifare_plus {

inline constexpr size_t kAesKeySize = 16;
inline constexpr size_t kRandomSize = 16;  // RndA, RndB
inline constexpr size_t kBlockSize = 16;
inline constexpr size_t kTransactionIdSize = 4;
inline constexpr size_t kCapabilitySize = 6;  // PDcap2, PCDcap2
inline constexpr size_t kMaxBlocksPerCommand = 16;
inline constexpr size_t kValueSize = 4;

using AesKey = std::array<uint8_t, kAesKeySize>;
using Random = std::array<uint8_t, kRandomSize>;

// Level 0.
inline constexpr uint8_t kWritePerso = 0xA8;   // A8 addr(LSB, MSB) 16 bytes
inline constexpr uint8_t kCommitPerso = 0xAA;  // AA
// Authentication (levels 1 to 3).
inline constexpr uint8_t kFirstAuthenticate = 0x70;      // 70 keyNo(LSB, MSB) LenCap PCDcap...
inline constexpr uint8_t kAuthenticateContinue = 0x72;   // 72 E(K, RndA | RndB rotated)
inline constexpr uint8_t kFollowingAuthenticate = 0x76;  // 76 keyNo(LSB, MSB)
inline constexpr uint8_t kResetAuthentication = 0x78;
// Data (levels 2 and 3), block numbers LSB first.
inline constexpr uint8_t kReadPlain = 0x36;   // 36 BNr(2) count
inline constexpr uint8_t kWritePlain = 0xA3;  // A3 BNr(2) 16 bytes a block
inline constexpr uint8_t kIncrement = 0xB1;   // B1 BNr(2) value(4, LSB first)
inline constexpr uint8_t kDecrement = 0xB3;
inline constexpr uint8_t kTransfer = 0xB5;  // B5 BNr(2)
inline constexpr uint8_t kRestore = 0xC3;   // C3 BNr(2)

// Status codes.
inline constexpr uint8_t kOk = 0x90;
inline constexpr uint8_t kAccessDenied = 0x06;  // access conditions, authentication failed, not a value block
inline constexpr uint8_t kInvalidMac = 0x08;
inline constexpr uint8_t kInvalidBlock = 0x09;  // no such block or key address
inline constexpr uint8_t kMissingBlock = 0x0A;
inline constexpr uint8_t kNotAllowed = 0x0B;  // not allowed now (state, level, unknown command)
inline constexpr uint8_t kLengthError = 0x0C;

// Addresses.
inline constexpr uint16_t kFirstSectorKey = 0x4000;  // key A of sector s: 0x4000 + 2s, key B + 1
inline constexpr uint16_t kCardMasterKey = 0x9000;
inline constexpr uint16_t kCardConfigurationKey = 0x9001;
inline constexpr uint16_t kLevel2SwitchKey = 0x9002;
inline constexpr uint16_t kLevel3SwitchKey = 0x9003;
inline constexpr uint16_t kLevel1AuthenticationKey = 0x9004;
inline constexpr uint16_t kFirstConfigurationBlock = 0xB000;
inline constexpr size_t kCardKeys = 5;             // 0x9000-0x9004
inline constexpr size_t kConfigurationBlocks = 4;  // 0xB000-0xB003

constexpr uint16_t sector_key(size_t sector, bool key_b) {
  return static_cast<uint16_t>(kFirstSectorKey + 2 * sector + (key_b ? 1 : 0));
}

// AES-128 CBC with a zero IV over 16 or 32 bytes in place, as each message
// of the authentication is enciphered. False when the cipher failed.
bool aes_cbc(std::span<const uint8_t, kAesKeySize> key, std::span<uint8_t> data, bool encrypt);
// Random numbers from the system's cryptographic source.
bool random_bytes(std::span<uint8_t> bytes);

constexpr Random rotate_left(std::span<const uint8_t, kRandomSize> random) {
  Random rotated{};
  for (size_t i = 0; i < kRandomSize; ++i) rotated[i] = random[(i + 1) % kRandomSize];
  return rotated;
}

}  // namespace kelt::mifare_plus
