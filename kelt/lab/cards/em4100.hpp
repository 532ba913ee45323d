// The 64-bit frame of a 125 kHz EM4100 read-only card, as both the card model
// and the reader the API layer plays see it. The card sends it over and over
// while it is powered (Manchester at RF/64, about 33 ms a frame):
//   9 header bits 1,
//   10 rows of 4 data bits, most significant first, each row followed by its
//      even parity bit,
//   4 column parity bits (even parity of each bit position of the rows),
//   a stop bit 0.
// The 40 data bits are the 8-bit version (customer) byte, then the 32-bit
// number, most significant bit first. The frame is packed most significant
// bit first into 8 bytes: bit 0 of the frame is bit 7 of byte 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace kelt::em4100 {

inline constexpr size_t kDataSize = 5;  // version byte and 32-bit number
inline constexpr size_t kFrameSize = 8;

using Data = std::array<uint8_t, kDataSize>;
using FrameBits = std::array<uint8_t, kFrameSize>;

FrameBits encode(const Data& data);
// The data of a frame; nullopt when the header, a parity or the stop bit is wrong.
std::optional<Data> decode(const FrameBits& frame);

}  // namespace kelt::em4100
