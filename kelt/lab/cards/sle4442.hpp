// SLE4442 as both sides of the contact see it: the chip's commands and its
// three memories. The card model and the reader the API layer plays share it.
//
// Every command is the chip's own three bytes: CONTROL ADDRESS DATA (DATA is
// ignored by the reads). The reads answer in outgoing data mode:
//   30 ADDR --  main memory from ADDR to its end (256 - ADDR bytes)
//   31 -- --    security memory: error counter, then the 3 code bytes
//               (00 00 00 while the card is locked)
//   34 -- --    protection memory, 4 bytes
// The others are processed without data (an empty answer):
//   38 ADDR D   update main memory
//   39 ADDR D   update security memory (0 the error counter, 1-3 the code)
//   3C ADDR D   write a protection bit: burnt when D equals the byte at ADDR
//   33 ADDR D   compare code byte ADDR (1-3) with D
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelt::sle4442 {

inline constexpr size_t kCommandSize = 3;
inline constexpr uint8_t kReadMain = 0x30;
inline constexpr uint8_t kReadSecurity = 0x31;
inline constexpr uint8_t kReadProtection = 0x34;
inline constexpr uint8_t kUpdateMain = 0x38;
inline constexpr uint8_t kUpdateSecurity = 0x39;
inline constexpr uint8_t kWriteProtection = 0x3C;
inline constexpr uint8_t kCompare = 0x33;

inline constexpr size_t kMainSize = 256;       // bytes
inline constexpr size_t kProtectedBytes = 32;  // bytes 0-31 have a protection bit
inline constexpr size_t kProtectionSize = 4;   // bytes: bit b of byte k guards main byte 8k+b, 0 = protected
inline constexpr size_t kSecuritySize = 4;     // error counter and the code
inline constexpr size_t kCodeSize = 3;
inline constexpr uint8_t kFullCounter = 0x07;  // three tries, one bit each

constexpr bool is_protected(const uint8_t* protection, size_t address) {
  return address < kProtectedBytes && (protection[address / 8] & (1u << (address % 8))) == 0;
}

}  // namespace kelt::sle4442
