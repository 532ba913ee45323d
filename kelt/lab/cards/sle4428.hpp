// SLE4428 as both sides of the contact see it: the chip's commands and its
// memory. The card model and the reader the API layer plays share it.
//
// The chip's commands carry a 6-bit control code, a 10-bit address and a data
// byte; the lab sends them as four bytes CONTROL ADDR_HIGH ADDR_LOW DATA
// (unsure: the control codes below; the chip packs the two high address bits
// into its first byte). The reads answer in outgoing data mode, where the
// reader decides how long it clocks: the lab's reads take DATA as that count
// (up to kMaxReadCount bytes, and never past the end of memory):
//   0E ADDR COUNT   COUNT bytes from ADDR
//   0C ADDR COUNT   COUNT bytes from ADDR, each followed by its protection
//                   bit as a byte (01 unprotected, 00 protected)
// The others are processed without data (an empty answer):
//   33 ADDR D   write and erase without protection bit
//   31 ADDR D   write and erase, then burn the protection bit
//   30 ADDR D   burn the protection bit when D equals the byte at ADDR
//   32 3FD D    write the error counter
//   0D ADDR D   compare code byte ADDR (3FE or 3FF) with D
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelt::sle4428 {

inline constexpr size_t kCommandSize = 4;
inline constexpr uint8_t kRead = 0x0E;
inline constexpr uint8_t kReadWithProtection = 0x0C;
inline constexpr uint8_t kWrite = 0x33;
inline constexpr uint8_t kWriteAndProtect = 0x31;
inline constexpr uint8_t kWriteProtection = 0x30;
inline constexpr uint8_t kWriteCounter = 0x32;
inline constexpr uint8_t kCompare = 0x0D;

inline constexpr size_t kMemorySize = 1024;  // bytes, with the counter and the code at its end
inline constexpr size_t kCounterAt = 0x3FD;
inline constexpr size_t kCodeAt = 0x3FE;
inline constexpr size_t kCodeSize = 2;
inline constexpr uint8_t kFullCounter = 0xFF;  // eight tries, one bit each
inline constexpr size_t kMaxReadCount = 128;   // bytes a read clocks out (with bits: twice as many)
inline constexpr uint8_t kUnprotectedBit = 0x01;
inline constexpr uint8_t kProtectedBit = 0x00;

}  // namespace kelt::sle4428
