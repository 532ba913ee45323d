// The AT88RF020's own command frames, as the card model and the reader the
// API layer plays both see them. They are the lab's design (the chip's
// opcodes are not public): once ATTRIB has selected the card, every command
// is 10 bytes and its CRC_B,
//   OPCODE  PARAM  DATA(8)  CRC_B
// and every answer is a status byte, the data of a READ or COUNT, and CRC_B:
//   00 (ACK) [DATA(8)] CRC_B      or      0F (NACK) CRC_B
//
//   01 CHECK   00   password     the password check: ACK when it matches
//   03 READ    page 00 x 8       ACK and the page
//   04 WRITE   page data         ACK when the page may be written
//   05 COUNT   00   password     one step of the one-way counter of page 2, a
//                                new signature; ACK and page 2
//   06 HALT    00   00 x 8       ACK, then the card waits for WUPB
// So "03 09 00 .. 00" reads page 9 and "04 09 11 .. 88" writes 11 .. 88 to it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelt::at88rf020 {

inline constexpr size_t kPages = 32;
inline constexpr size_t kPageSize = 8;
inline constexpr size_t kCommandSize = 2 + kPageSize;  // CRC_B not counted
inline constexpr size_t kPasswordSize = kPageSize;

inline constexpr uint8_t kCheck = 0x01;
inline constexpr uint8_t kRead = 0x03;
inline constexpr uint8_t kWrite = 0x04;
inline constexpr uint8_t kCount = 0x05;
inline constexpr uint8_t kHalt = 0x06;

inline constexpr uint8_t kAck = 0x00;
inline constexpr uint8_t kNack = 0x0F;

// Page 0: the PUPI (bytes 0-3) and the lock bits (bytes 4-7, bit p%8 of byte
// 4 + p/8 set: page p is never written), fixed when the card is made.
inline constexpr size_t kIdentityPage = 0;
inline constexpr size_t kLockBitsAt = 4;
// Page 1: free, readable without the password.
// Page 2: the one-way counter (bytes 0-1, least significant first) and the
// signature of its last step (bytes 2-7); only COUNT writes it.
inline constexpr size_t kCounterPage = 2;
inline constexpr size_t kSignatureAt = 2;
// Page 3: the password, never readable.
inline constexpr size_t kPasswordPage = 3;
// Pages 0-2 are readable without the password.
inline constexpr size_t kFirstProtectedPage = 3;

}  // namespace kelt::at88rf020
