// Values the lab's default cards answer to: the same as the programs' preset
// settings, so that every dialog works at first start without typing keys.
// They come from the lab folder's presets file (lab_format.hpp); the
// constants here are only the values that file starts with.
#pragma once

#include <array>
#include <cstdint>

namespace kelt::lab {

// Key A and key B of every sector of a default Mifare Classic card (the Load
// key page's preset).
inline constexpr std::array<uint8_t, 6> kDefaultClassicKey = {0x3C, 0x8E, 0x51, 0xA9, 0xD2, 0x74};
// Security codes of a default SLE4442 and SLE4428 (the code fields' presets).
inline constexpr std::array<uint8_t, 3> kDefaultSle4442Code = {0x2E, 0x7B, 0x94};
inline constexpr std::array<uint8_t, 2> kDefaultSle4428Code = {0x9C, 0x3D};

// The external authentication key of a CPU card's MF (Corvid's preset).
inline constexpr std::array<uint8_t, 8> kDefaultCosExternalKey = {0x8D, 0x3A, 0x6E, 0x1C, 0x9B, 0x47, 0xF0, 0x25};

struct Presets {
  std::array<uint8_t, 6> classic_key = kDefaultClassicKey;
  std::array<uint8_t, 8> cos_external_key = kDefaultCosExternalKey;
  std::array<uint8_t, 3> sle4442_code = kDefaultSle4442Code;
  std::array<uint8_t, 2> sle4428_code = kDefaultSle4428Code;
};

}  // namespace kelt::lab
