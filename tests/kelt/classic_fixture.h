// The default lab's S50 with the preset key loaded as key A and key B of key
// set 1 in every slot, and the helpers the Mifare Classic tests share.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "kelt.h"
#include "lab_fixture.h"

namespace kelt_test {

using Block = std::array<unsigned char, 16>;
using Key = std::array<unsigned char, 6>;

inline constexpr Key kPresetKey = {0x3C, 0x8E, 0x51, 0xA9, 0xD2, 0x74};
inline constexpr unsigned char kKeyA = 0;  // key A of key set 1
inline constexpr unsigned char kKeyB = 4;  // key B of key set 1

// Access bytes 6-9 for the C1C2C3 of data groups 0-2 and the trailer, each
// written as a binary number 0bC1C2C3; the datasheet's bit layout.
inline std::array<unsigned char, 4> access_bytes(std::array<unsigned, 4> groups, unsigned char user = 0x69) {
  unsigned c1 = 0, c2 = 0, c3 = 0;
  for (unsigned g = 0; g < 4; ++g) {
    c1 |= ((groups[g] >> 2) & 1u) << g;
    c2 |= ((groups[g] >> 1) & 1u) << g;
    c3 |= (groups[g] & 1u) << g;
  }
  return {static_cast<unsigned char>((~c2 & 0xFu) << 4 | (~c1 & 0xFu)),
          static_cast<unsigned char>(c1 << 4 | (~c3 & 0xFu)), static_cast<unsigned char>(c3 << 4 | c2), user};
}

inline std::string hex(const unsigned char* bytes, size_t n) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < n; ++i) {
    if (i != 0) text += ' ';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0xF];
  }
  return text;
}

class ClassicFixture : public LabFixture {
 protected:
  void SetUp() override {
    LabFixture::SetUp();
    open_reader();
  }

  void open_reader() {
    handle_ = rk_init(KELT_PORT_USB, 0);
    ASSERT_GT(handle_, 0) << kelt_lab_last_error();
    for (unsigned char slot = 0; slot < 16; ++slot) {
      ASSERT_EQ(rk_load_key(handle_, kKeyA, slot, kPresetKey.data()), KELT_OK);
      ASSERT_EQ(rk_load_key(handle_, kKeyB, slot, kPresetKey.data()), KELT_OK);
    }
  }

  // Replaces the default S50 with a card of that family (preset keys).
  void use_card(const char* family, const char* uid = nullptr) {
    ASSERT_EQ(kelt_lab_remove_card(1, "field", nullptr), KELT_OK);
    ASSERT_EQ(kelt_lab_insert_card(1, "field", family, uid), KELT_OK) << kelt_lab_last_error();
  }

  int handle() const { return handle_; }

  // Selects the card afresh (as Pavo does before each authentication) and
  // authenticates the sector.
  int authenticate(unsigned char mode, unsigned char sector) {
    last_mode_ = mode;
    last_sector_ = sector;
    uint32_t serial = 0;
    if (int status = rk_card(handle_, 1, &serial)) return status;
    return rk_authentication(handle_, mode, sector);
  }
  // A refused operation sends the card back to IDLE: the next one needs the
  // card selected and the sector authenticated again, with the same key.
  void again() { ASSERT_EQ(authenticate(last_mode_, last_sector_), KELT_OK); }

  // The status of a read; block receives the bytes.
  int read(unsigned char number, Block& block) { return rk_read_S70(handle_, number, block.data()); }
  Block read_ok(unsigned char number) {
    Block block{};
    EXPECT_EQ(read(number, block), KELT_OK) << "block " << int{number};
    return block;
  }

  int32_t value_of(unsigned char block) {
    int32_t value = -12345;
    EXPECT_EQ(rk_readval(handle_, block, &value), KELT_OK) << "block " << int{block};
    return value;
  }

  // Writes the sector's trailer under the transport conditions (key A of set 1).
  void set_trailer(unsigned char sector, std::array<unsigned, 4> groups, const Key& key_a = kPresetKey,
                   const Key& key_b = kPresetKey) {
    ASSERT_EQ(authenticate(kKeyA, sector), KELT_OK);
    const auto access = access_bytes(groups);
    ASSERT_EQ(rk_changeb3(handle_, sector, key_a.data(), access.data(), 0, key_b.data()), KELT_OK);
  }

 private:
  int handle_ = 0;
  unsigned char last_mode_ = kKeyA;
  unsigned char last_sector_ = 0;
};

}  // namespace kelt_test
