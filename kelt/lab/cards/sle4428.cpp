// SLE4428: 1024 bytes, one protection bit per byte, the error counter of 8
// tries at 0x3FD and the 2-byte code at 0x3FE-0x3FF (sle4428.hpp gives the
// commands).
//
// State machine (volatile; memory and protection bits last in the card file):
//   LOCKED  --code check passed (contact_memory::CodeCheck)-->  UNLOCKED
//   UNLOCKED  --power off (taken out, reader unplugged, slot powered down)-->  LOCKED
// LOCKED: only the reads work; the code reads as 00 00. UNLOCKED: every byte
// whose protection bit is not burnt is writable, the protection bits can be
// burnt (never undone). With the error counter at zero no check can pass: the
// card stays read-only for good.
#include <algorithm>
#include <array>

#include "contact_memory.hpp"
#include "families.hpp"
#include "sle4428.hpp"

namespace kelt::lab {
namespace {

namespace s = kelt::sle4428;
namespace cm = contact_memory;

constexpr std::string_view kMainArea = "main";
constexpr std::string_view kProtectionArea = "protection";  // bit b of byte k guards byte 8k+b, 0 = protected
constexpr size_t kProtectionSize = s::kMemorySize / 8;
// Factory cards: everything FF and unprotected, transport code FF FF
// (unsure: manufacturer data of real cards).
constexpr uint8_t kErased = 0xFF;
constexpr std::string_view kPresetText = "KELT VIRTUAL LAB";

CardImage image_with_code(std::span<const uint8_t> serial, std::span<const uint8_t, s::kCodeSize> code,
                          bool with_text) {
  CardImage image;
  image.family = "sle4428";
  image.uid.assign(serial.begin(), serial.end());
  std::vector<uint8_t> main(s::kMemorySize, kErased);
  if (with_text) std::copy(kPresetText.begin(), kPresetText.end(), main.begin());
  main[s::kCounterAt] = s::kFullCounter;
  std::copy(code.begin(), code.end(), main.begin() + s::kCodeAt);
  image.areas.push_back({std::string(kMainArea), std::move(main)});
  image.areas.push_back({std::string(kProtectionArea), std::vector<uint8_t>(kProtectionSize, 0xFF)});
  return image;
}

constexpr std::array<uint8_t, s::kCodeSize> kTransportCode = {0xFF, 0xFF};

class Sle4428 final : public Card {
 public:
  explicit Sle4428(CardImage image) : Card(std::move(image)) {}

  void power_off() override { check_.power_off(); }
  size_t power_on(std::span<uint8_t, kMaxAnswer>) override {
    check_.power_off();
    return 0;  // no answer to reset (unsure)
  }

  Answer exchange(std::span<const uint8_t> command, std::span<uint8_t, kMaxAnswer> answer) override {
    if (command.size() != s::kCommandSize) return silence();
    const size_t address = (size_t{command[1]} << 8 | command[2]) & (s::kMemorySize - 1);
    const uint8_t data = command[3];
    switch (command[0]) {
      case s::kRead:
      case s::kReadWithProtection:
        return read(address, data, command[0] == s::kReadWithProtection, answer);
      case s::kWrite:
        write(address, data, false);
        return cm::taken();
      case s::kWriteAndProtect:
        write(address, data, true);
        return cm::taken();
      case s::kWriteProtection:
        if (check_.unlocked() && main()[address] == data) protect(address);
        return cm::taken();
      case s::kWriteCounter:
        if (address == s::kCounterAt) write_counter(data);
        return cm::taken();
      case s::kCompare:
        if (address >= s::kCodeAt) check_.compare(address - s::kCodeAt, main()[address], data);
        return cm::taken();
      default:
        return silence();
    }
  }

 private:
  // Reads take no lock; a change goes through memory(), which takes the
  // lab's lock and brings the image up to date first.
  std::span<const uint8_t> main() const { return image().area(kMainArea)->bytes; }
  std::span<const uint8_t> protection() const { return image().area(kProtectionArea)->bytes; }
  std::span<uint8_t> main_to_change() { return memory().area(kMainArea)->bytes; }
  std::span<uint8_t> protection_to_change() { return memory().area(kProtectionArea)->bytes; }
  bool is_protected(size_t address) const { return (protection()[address / 8] & (1u << (address % 8))) == 0; }

  void store(uint8_t& byte, uint8_t value) {
    if (byte == value) return;
    byte = value;
    mark_dirty();
  }
  void protect(size_t address) {
    auto& bits = protection_to_change()[address / 8];
    store(bits, static_cast<uint8_t>(bits & ~(1u << (address % 8))));
  }

  Answer read(size_t address, size_t count, bool with_bits, std::span<uint8_t, kMaxAnswer> answer) {
    count = std::min({count, s::kMaxReadCount, s::kMemorySize - address});
    size_t at = 0;
    for (size_t i = address; i < address + count; ++i) {
      const bool hidden = i >= s::kCodeAt && !check_.unlocked();
      answer[at++] = hidden ? 0x00 : main()[i];
      if (with_bits) answer[at++] = is_protected(i) ? s::kProtectedBit : s::kUnprotectedBit;
    }
    return {true, at, 8};
  }

  void write(size_t address, uint8_t data, bool then_protect) {
    if (address == s::kCounterAt) {
      write_counter(data);
      return;
    }
    if (!check_.unlocked()) return;
    const auto bytes = main_to_change();  // first, so that the protection read is the current one
    if (is_protected(address)) return;
    store(bytes[address], data);
    if (then_protect) protect(address);
  }

  void write_counter(uint8_t data) {
    const auto bytes = main_to_change();
    if (is_protected(s::kCounterAt)) return;
    if (const auto counter = check_.write_counter(bytes[s::kCounterAt], data)) store(bytes[s::kCounterAt], *counter);
  }

  cm::CodeCheck check_{s::kCodeSize, s::kFullCounter};
};

std::unique_ptr<Card> make_sle4428(CardImage image, std::string& why) {
  const auto sized = [&](std::string_view name, size_t size) {
    const MemoryArea* a = image.area(name);
    return a != nullptr && a->bytes.size() == size;
  };
  if (!cm::serial_acceptable(image.uid)) {
    why = "the serial must be 4 bytes";
  } else if (image.areas.size() != 2 || !sized(kMainArea, s::kMemorySize) || !sized(kProtectionArea, kProtectionSize)) {
    why = "memory must be the areas \"main\" of 1024 bytes and \"protection\" of 128";
  } else if (!image.values.empty()) {
    why = "unexpected value lines";
  } else {
    return std::make_unique<Sle4428>(std::move(image));
  }
  return nullptr;
}

}  // namespace

const CardFamily kSle4428 = {
    "sle4428",
    "SLE4428 contact memory card, 1024 bytes, 2-byte code",
    false,
    FieldProtocol::Iso14443A,  // not in the field
    contact_memory::kSerialSizes,
    contact_memory::serial_acceptable,
    contact_memory::random_serial,
    [](std::span<const uint8_t> serial) { return image_with_code(serial, kTransportCode, false); },
    [](std::span<const uint8_t> serial, const Presets& presets) {
      return image_with_code(serial, presets.sle4428_code, true);
    },
    make_sle4428,
    false,  // a memory card has no place in a SAM slot
};

}  // namespace kelt::lab
