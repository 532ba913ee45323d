// What a PC/SC contact reader and its host agree on for synchronous memory
// cards (SLE4442, SLE4428, AT24C64), which speak no APDUs: the ATR the
// reader gives such a card, and the class-FF commands with which the host
// has the reader's firmware clock the chip. The PC/SC backend sends these;
// kelt-vpcd, which plays a reader's firmware in front of the lab's cards,
// answers them. Kept in one place so the two cannot drift.
//
// The command set is the one the common PC/SC contact readers document for
// memory cards (their reference manuals' "memory card" chapters):
//   FF A4 00 00 01 TYPE      select card type: the reader powers the card
//                            down and up as that type (05 SLE4418/4428,
//                            06 SLE4432/4442, 02 I2C cards of 32 to 1024 kbit)
//   FF B0 AH AL LEN          read LEN bytes (00: 256) from address AH AL
//   FF B1 00 00 LEN          read the presentation error counter: the counter
//                            and the reference data bytes the chip clocks
//                            out after it (SLE4442: 3, SLE4428: 2)
//   FF B2 AH AL LEN          read protection bits: SLE4442 the 4 bytes of its
//                            protection memory; SLE4428 the bits of LEN bytes
//                            from AH AL, 8 to a byte, least significant first
//                            (1 writable, 0 protected)
//   FF D0 AH AL LEN DATA     write memory
//   FF D1 AH AL LEN DATA     write protection memory: each byte that equals
//                            the card's byte there gets its protection bit
//   FF 20 00 00 LEN CODE     present code (3 bytes SLE4442, 2 bytes SLE4428):
//                            the reader spends a try, compares the code and
//                            erases the counter; answered 90 COUNTER, the
//                            counter afterwards (full: verified)
//   FF D2 00 01 03 CODE      change code (SLE4442; the SLE4428's code is
//                            written as memory at 3FE)
// Unsure: the readers' manuals give no error status words for these
// commands; the lab answers with ISO 7816-4's (6700 wrong length, 6B00 an
// address outside the chip, 6981 a command the card type does not take,
// 6A81 an unknown card type).
//
// The ATR: such a chip answers a reset (if at all) with four bytes that are
// no ISO 7816-3 ATR, as they lack TS. The reader presents the card with an
// ISO 7816-3 ATR whose four historical bytes are the chip's answer to reset:
// 3B 04 H1 H2 H3 H4 (direct convention, no interface bytes, no TCK). Chips
// without an answer to reset get the bytes below (unsure: the lab's choice,
// as readers differ).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace kelt::pcsc::memory {

inline constexpr uint8_t kSelectCardType = 0xA4;
inline constexpr uint8_t kReadMemory = 0xB0;
inline constexpr uint8_t kReadErrorCounter = 0xB1;
inline constexpr uint8_t kReadProtection = 0xB2;
inline constexpr uint8_t kWriteMemory = 0xD0;
inline constexpr uint8_t kWriteProtection = 0xD1;
inline constexpr uint8_t kPresentCode = 0x20;
inline constexpr uint8_t kChangeCode = 0xD2;

inline constexpr size_t kHeaderSize = 5;  // CLA INS P1 P2 LEN
inline constexpr size_t kMaxRead = 256;   // LEN 00

enum class Chip : uint8_t { Sle4442, Sle4428, At24c64 };

struct ChipInfo {
  Chip chip;
  std::string_view family;            // as the lab's family table names it
  uint8_t card_type;                  // SELECT CARD TYPE
  std::array<uint8_t, 4> historical;  // of the ATR
  size_t counter_answer;              // bytes READ ERROR COUNTER answers
};

inline constexpr std::array<ChipInfo, 3> kChips = {{
    {Chip::Sle4442, "sle4442", 0x06, {0xA2, 0x13, 0x10, 0x91}, 4},
    {Chip::Sle4428, "sle4428", 0x05, {0x92, 0x23, 0x10, 0x91}, 3},
    {Chip::At24c64, "at24c64", 0x02, {0x49, 0x32, 0x43, 0x2E}, 0},
}};

inline std::optional<ChipInfo> chip_named(std::string_view family) {
  for (const auto& info : kChips)
    if (info.family == family) return info;
  return std::nullopt;
}

inline constexpr size_t kAtrSize = 6;
inline constexpr uint8_t kTsDirect = 0x3B;
inline constexpr uint8_t kT0FourHistorical = 0x04;

inline std::array<uint8_t, kAtrSize> memory_card_atr(std::span<const uint8_t, 4> historical) {
  return {kTsDirect, kT0FourHistorical, historical[0], historical[1], historical[2], historical[3]};
}

// The chip an ATR of a memory card names, by the first historical byte (the
// protocol type: A2 the SLE4442's 2-wire protocol, 92 the SLE4428's 3-wire
// one) or, for I2C cards, all four.
inline std::optional<ChipInfo> chip_of_atr(std::span<const uint8_t> atr) {
  if (atr.size() != kAtrSize || atr[0] != kTsDirect || atr[1] != kT0FourHistorical) return std::nullopt;
  for (const auto& info : kChips) {
    const bool named = info.chip == Chip::At24c64
                           ? std::equal(info.historical.begin(), info.historical.end(), atr.begin() + 2)
                           : atr[2] == info.historical[0];
    if (named) return info;
  }
  return std::nullopt;
}

}  // namespace kelt::pcsc::memory
