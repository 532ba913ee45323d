// What the lab's contact memory cards (SLE4442, SLE4428, AT24C64) share: the
// lab's serial that names a card in the lab (the chips send none), the answer
// of a command that was taken in processing mode, and the code check of the
// two SLE chips.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <vector>

#include "../card.hpp"

namespace kelt::lab::contact_memory {

// The lab tells its cards apart by a 4-byte serial kept in the card file; the
// chips themselves have no UID to send.
inline constexpr size_t kSerialSize = 4;
inline constexpr std::array<size_t, 1> kSerialSizes = {kSerialSize};
bool serial_acceptable(std::span<const uint8_t> serial);
std::vector<uint8_t> random_serial(std::mt19937_64& random, size_t size);

// A command that the card took: the reader clocked it through processing
// mode and the chip sent no data.
inline Answer taken() { return {true, 0, 8}; }

// The SLE chips' code check (SLE4442 and SLE4428 datasheets): the error
// counter holds one set bit per try left. Verification is a sequence:
//   1. write the counter with one more bit cleared (a try is spent),
//   2. compare every code byte,
//   3. erase the counter (write it with bits set).
// Step 3 succeeds only when every byte was compared and matched since step
// 1: the counter is then full again and the card unlocked until it loses
// power. Otherwise the erase is ignored and the try stays spent. At zero the
// card is locked for good. A comparison outside a sequence counts for nothing.
// Unsure: what the chips do with a second sequence while unlocked; the lab
// runs it like the first (a wrong code still costs a try) and keeps the card
// unlocked.
class CodeCheck {
 public:
  CodeCheck(size_t code_size, uint8_t full_counter) : code_size_(code_size), full_counter_(full_counter) {}

  bool unlocked() const { return unlocked_; }
  void power_off() {
    unlocked_ = false;
    armed_ = false;
  }

  // The value the counter takes on a write of data, or nullopt when the card
  // ignores the write.
  std::optional<uint8_t> write_counter(uint8_t current, uint8_t data) {
    data &= full_counter_;
    if (current == 0) return std::nullopt;  // locked for good
    const auto setting = static_cast<uint8_t>(data & ~current);
    const auto clearing = static_cast<uint8_t>(current & ~data);
    if (setting != 0) {
      if (armed_) {
        armed_ = false;
        const bool all_compared = compared_ == (1u << code_size_) - 1;
        if (!all_compared || mismatch_) return std::nullopt;
        unlocked_ = true;
        return data;
      }
      if (unlocked_) return data;
      return std::nullopt;
    }
    if (clearing == 0) return std::nullopt;
    armed_ = true;
    compared_ = 0;
    mismatch_ = false;
    if (data == 0) unlocked_ = false;  // the last try is gone
    return data;
  }

  void compare(size_t index, uint8_t code_byte, uint8_t data) {
    if (!armed_ || index >= code_size_) return;
    compared_ |= 1u << index;
    if (code_byte != data) mismatch_ = true;
  }

 private:
  size_t code_size_;
  uint8_t full_counter_;
  bool unlocked_ = false;
  bool armed_ = false;  // a try was spent and the comparisons may follow
  unsigned compared_ = 0;
  bool mismatch_ = false;
};

}  // namespace kelt::lab::contact_memory
