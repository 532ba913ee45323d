// Mifare Ultralight (MF0ICU1) and Ultralight C (MF0ICU2) as both sides of the
// air interface see them: commands, 4-bit answers, the page layout and the
// Ultralight C's configuration pages. The card model and the reader the API
// layer plays share it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "mifare_ultralight_crypto.hpp"

namespace kelt::mifare_ultralight {

inline constexpr size_t kPageSize = 4;   // bytes
inline constexpr size_t kReadPages = 4;  // READ answers four pages
inline constexpr size_t kReadAnswer = kReadPages * kPageSize;
using Page = std::array<uint8_t, kPageSize>;

// Commands; every frame ends with CRC_A.
inline constexpr uint8_t kRead = 0x30;          // 30 PAGE -> 16 bytes
inline constexpr uint8_t kWrite = 0xA2;         // A2 PAGE D0 D1 D2 D3 -> ACK
inline constexpr uint8_t kAuthenticate = 0x1A;  // 1A 00 -> AF ek(RndB)
inline constexpr uint8_t kAuthenticateKeyNumber = 0x00;
inline constexpr uint8_t kAuthContinue = 0xAF;  // first byte of the two middle passes
inline constexpr uint8_t kAuthDone = 0x00;      // first byte of the card's last pass

// 4-bit answers.
inline constexpr uint8_t kAnswerBits = 4;
inline constexpr uint8_t kAck = 0x0A;
inline constexpr uint8_t kNak = 0x00;     // invalid argument or address, refused
inline constexpr uint8_t kNakCrc = 0x01;  // parity or CRC error

// Both answer with the ATQA of a 7-byte UID card and the final SAK 00.
inline constexpr uint16_t kAtqa = 0x0044;
inline constexpr uint8_t kSak = 0x00;
inline constexpr uint8_t kManufacturer = 0x04;  // first UID byte
inline constexpr size_t kUidSize = 7;

// Layout shared by both.
inline constexpr size_t kUltralightPages = 16;
inline constexpr size_t kUltralightCPages = 48;
inline constexpr uint8_t kLockPage = 0x02;  // BCC1, internal, lock 0, lock 1
inline constexpr uint8_t kOtpPage = 0x03;
inline constexpr uint8_t kFirstUserPage = 0x04;

// Ultralight C configuration.
inline constexpr uint8_t kLock23Page = 0x28;  // lock 2, lock 3
inline constexpr uint8_t kCounterPage = 0x29;
inline constexpr uint8_t kAuth0Page = 0x2A;  // first protected page
inline constexpr uint8_t kAuth1Page = 0x2B;  // bit 0 set: writes protected only
inline constexpr uint8_t kFirstKeyPage = 0x2C;
inline constexpr size_t kKeyPages = 4;
inline constexpr uint8_t kFirstAuth0 = 0x03;
inline constexpr uint8_t kNoProtection = 0x30;  // AUTH0 past the last page
inline constexpr uint8_t kAuth1WritesOnly = 0x01;

// Lock bits as one word: lock 0 in bits 0-7 (page 2, byte 2), lock 1 in bits
// 8-15 (page 2, byte 3), lock 2 and lock 3 of the Ultralight C in bits 16-31
// (page 0x28, bytes 0 and 1).
struct PageLock {
  uint8_t bit;
  uint8_t first_page, last_page;
};
inline constexpr std::array<PageLock, 23> kPageLocks = {{
    {3, 0x03, 0x03},
    {4, 0x04, 0x04},
    {5, 0x05, 0x05},
    {6, 0x06, 0x06},
    {7, 0x07, 0x07},
    {8, 0x08, 0x08},
    {9, 0x09, 0x09},
    {10, 0x0A, 0x0A},
    {11, 0x0B, 0x0B},
    {12, 0x0C, 0x0C},
    {13, 0x0D, 0x0D},
    {14, 0x0E, 0x0E},
    {15, 0x0F, 0x0F},
    // Ultralight C: per group of four pages (unsure: the datasheet's table is
    // not confirmed by a second source).
    {17, 0x10, 0x13},
    {18, 0x14, 0x17},
    {19, 0x18, 0x1B},
    {21, 0x1C, 0x1F},
    {22, 0x20, 0x23},
    {23, 0x24, 0x27},
    {28, 0x29, 0x29},
    {29, 0x2A, 0x2A},
    {30, 0x2B, 0x2B},
    {31, 0x2C, 0x2F},
}};

// Block-locking bits: once set (and in force), the lock bits of the mask can
// no longer be set.
struct Freeze {
  uint8_t bit;
  uint32_t frozen;
};
inline constexpr std::array<Freeze, 9> kFreezes = {{
    {0, 1u << 3},          // the OTP page's lock bit
    {1, 0xF0u | 0x0300u},  // lock bits of pages 4-9
    {2, 0xFC00u},          // lock bits of pages 10-15
    {16, 0x000E0000u},     // Ultralight C: lock bits of pages 16-27
    {20, 0x00E00000u},     // lock bits of pages 28-39
    {24, 1u << 28},        // counter page
    {25, 1u << 29},        // AUTH0
    {26, 1u << 30},        // AUTH1
    {27, 1u << 31},        // key pages
}};

// The lock bit of a page, or nullptr for a page that has none (0-2, 0x28).
constexpr const PageLock* page_lock(size_t page) {
  for (const PageLock& lock : kPageLocks)
    if (page >= lock.first_page && page <= lock.last_page) return &lock;
  return nullptr;
}

// The key pages hold each 8-byte half of the key reversed: key 00 01 .. 07 |
// 08 .. 0F is stored as 07 06 05 04 | 03 02 01 00 | 0F 0E 0D 0C | 0B 0A 09 08.
constexpr std::array<uint8_t, kKeyPages * kPageSize> key_pages(std::span<const uint8_t, kKeySize> key) {
  std::array<uint8_t, kKeyPages * kPageSize> pages{};
  for (size_t i = 0; i < kDesBlock; ++i) {
    pages[kDesBlock - 1 - i] = key[i];
    pages[2 * kDesBlock - 1 - i] = key[kDesBlock + i];
  }
  return pages;
}
// The inverse of key_pages (the reversal is its own inverse).
constexpr Key key_of_pages(std::span<const uint8_t, kKeyPages * kPageSize> pages) { return key_pages(pages); }

}  // namespace kelt::mifare_ultralight
