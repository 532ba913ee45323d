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
// The 3DES key of a default Ultralight C (the Ultralight C dialog's preset).
inline constexpr std::array<uint8_t, 16> kDefaultUltralightCKey = {0x7A, 0x3C, 0x19, 0xE2, 0xB5, 0xD8, 0x4F, 0x06,
                                                                   0xC1, 0xA9, 0x7E, 0x2D, 0x3B, 0x5F, 0x80, 0x64};
// Password of a default AT88RF020 (the password fields' preset, as the key
// file first offers it).
inline constexpr std::array<uint8_t, 8> kDefaultAt88rf020Password = {0x3F, 0x6A, 0x1C, 0x9E, 0x0B, 0x7D, 0x24, 0x58};

// The AES key of every sector key and card key of a default Mifare Plus
// (the MF-PLUS dialog's preset).
inline constexpr std::array<uint8_t, 16> kDefaultMifarePlusKey = {0x5E, 0x91, 0x2C, 0xA7, 0x38, 0xD4, 0x6B, 0x0F,
                                                                  0xE2, 0x47, 0x9A, 0x13, 0xC8, 0x75, 0x2D, 0xB6};

struct Presets {
  std::array<uint8_t, 6> classic_key = kDefaultClassicKey;
  std::array<uint8_t, 8> cos_external_key = kDefaultCosExternalKey;
  std::array<uint8_t, 3> sle4442_code = kDefaultSle4442Code;
  std::array<uint8_t, 2> sle4428_code = kDefaultSle4428Code;
  std::array<uint8_t, 16> ultralight_c_key = kDefaultUltralightCKey;
  std::array<uint8_t, 8> at88rf020_password = kDefaultAt88rf020Password;
  std::array<uint8_t, 16> mifare_plus_key = kDefaultMifarePlusKey;
};

}  // namespace kelt::lab
