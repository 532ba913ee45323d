// SLE4442: 256 bytes of main memory, 32 protection bits for bytes 0-31, and
// the security memory with the 3-try error counter and the 3-byte code
// (sle4442.hpp gives the commands).
//
// State machine (volatile; the memories last in the card file):
//   LOCKED  --code check passed (contact_memory::CodeCheck)-->  UNLOCKED
//   UNLOCKED  --power off (taken out, reader unplugged, slot powered down)-->  LOCKED
// LOCKED: only the reads work, the code reads as 00 00 00. UNLOCKED: the main
// memory outside protected bytes, the protection bits and the whole security
// memory are writable. An update writes the byte as sent (the chip erases it
// to FF, then ANDs the data in); a protected byte ignores updates. With the
// error counter at zero no check can pass: the card stays read-only for good.
#include <algorithm>
#include <array>

#include "contact_memory.hpp"
#include "families.hpp"
#include "sle4442.hpp"

namespace kelt::lab {
namespace {

namespace s = kelt::sle4442;
namespace cm = contact_memory;

constexpr std::string_view kMainArea = "main";
constexpr std::string_view kProtectionArea = "protection";
constexpr std::string_view kSecurityArea = "security";

// Bytes 0-3 are the answer to reset (a synchronous ATR of the 2-wire protocol).
constexpr std::array<uint8_t, 4> kAnswerToReset = {0xA2, 0x13, 0x10, 0x91};
// Factory cards: the answer to reset protected (unsure: which manufacturer
// bytes a card leaves protected), the rest FF, transport code FF FF FF.
constexpr std::array<uint8_t, s::kProtectionSize> kFactoryProtection = {0xF0, 0xFF, 0xFF, 0xFF};
constexpr std::array<uint8_t, s::kCodeSize> kTransportCode = {0xFF, 0xFF, 0xFF};
// Readable data of the lab's default card, at the first line a program edits.
constexpr std::string_view kPresetText = "KELT VIRTUAL LAB";
constexpr size_t kPresetTextAt = 0x20;

CardImage image_with_code(std::span<const uint8_t> serial, std::span<const uint8_t, s::kCodeSize> code,
                          bool with_text) {
  CardImage image;
  image.family = "sle4442";
  image.uid.assign(serial.begin(), serial.end());
  std::vector<uint8_t> main(s::kMainSize, 0xFF);
  std::copy(kAnswerToReset.begin(), kAnswerToReset.end(), main.begin());
  if (with_text) std::copy(kPresetText.begin(), kPresetText.end(), main.begin() + kPresetTextAt);
  std::vector<uint8_t> security(s::kSecuritySize, s::kFullCounter);
  std::copy(code.begin(), code.end(), security.begin() + 1);
  image.areas.push_back({std::string(kMainArea), std::move(main)});
  image.areas.push_back({std::string(kProtectionArea), {kFactoryProtection.begin(), kFactoryProtection.end()}});
  image.areas.push_back({std::string(kSecurityArea), std::move(security)});
  return image;
}

class Sle4442 final : public Card {
 public:
  explicit Sle4442(CardImage image) : Card(std::move(image)) {}

  size_t power_on(std::span<uint8_t, kMaxAnswer> atr) override {
    check_.power_off();
    std::copy(main().begin(), main().begin() + kAnswerToReset.size(), atr.begin());
    return kAnswerToReset.size();
  }

  void power_off() override { check_.power_off(); }

  Answer exchange(std::span<const uint8_t> command, std::span<uint8_t, kMaxAnswer> answer) override {
    if (command.size() != s::kCommandSize) return silence();
    const uint8_t address = command[1];
    const uint8_t data = command[2];
    switch (command[0]) {
      case s::kReadMain:
        std::copy(main().begin() + address, main().end(), answer.begin());
        return {true, s::kMainSize - address, 8};
      case s::kReadSecurity: {
        const auto security = area(kSecurityArea);
        answer[0] = security[0];
        for (size_t i = 0; i < s::kCodeSize; ++i) answer[1 + i] = check_.unlocked() ? security[1 + i] : 0x00;
        return {true, s::kSecuritySize, 8};
      }
      case s::kReadProtection:
        std::copy_n(area(kProtectionArea).begin(), s::kProtectionSize, answer.begin());
        return {true, s::kProtectionSize, 8};
      case s::kUpdateMain:
        if (check_.unlocked()) {
          const auto bytes = area_to_change(kMainArea);
          if (!s::is_protected(area(kProtectionArea).data(), address)) store(bytes[address], data);
        }
        return cm::taken();
      case s::kUpdateSecurity:
        update_security(address, data);
        return cm::taken();
      case s::kWriteProtection:
        if (check_.unlocked() && address < s::kProtectedBytes) {
          const auto protection = area_to_change(kProtectionArea);
          auto& bits = protection[address / 8];
          if (main()[address] == data)
            store(bits, static_cast<uint8_t>(bits & ~(1u << (address % 8))));  // never undone
        }
        return cm::taken();
      case s::kCompare:
        if (address >= 1 && address <= s::kCodeSize) check_.compare(address - 1u, area(kSecurityArea)[address], data);
        return cm::taken();
      default:
        return silence();
    }
  }

 private:
  // Reads take no lock; a change goes through memory(), which takes the
  // lab's lock and brings the image up to date first.
  std::span<const uint8_t> area(std::string_view name) const { return image().area(name)->bytes; }
  std::span<uint8_t> area_to_change(std::string_view name) { return memory().area(name)->bytes; }
  std::span<const uint8_t> main() const { return area(kMainArea); }

  void store(uint8_t& byte, uint8_t value) {
    if (byte == value) return;
    byte = value;
    mark_dirty();
  }

  void update_security(uint8_t address, uint8_t data) {
    const auto security = area_to_change(kSecurityArea);
    if (address == 0) {
      if (const auto counter = check_.write_counter(security[0], data)) store(security[0], *counter);
    } else if (address < s::kSecuritySize && check_.unlocked()) {
      store(security[address], data);
    }
  }

  cm::CodeCheck check_{s::kCodeSize, s::kFullCounter};
};

std::unique_ptr<Card> make_sle4442(CardImage image, std::string& why) {
  const auto sized = [&](std::string_view name, size_t size) {
    const MemoryArea* a = image.area(name);
    return a != nullptr && a->bytes.size() == size;
  };
  if (!cm::serial_acceptable(image.uid)) {
    why = "the serial must be 4 bytes";
  } else if (image.areas.size() != 3 || !sized(kMainArea, s::kMainSize) ||
             !sized(kProtectionArea, s::kProtectionSize) || !sized(kSecurityArea, s::kSecuritySize)) {
    why = "memory must be the areas \"main\" of 256 bytes, \"protection\" of 4 and \"security\" of 4";
  } else if (!image.values.empty()) {
    why = "unexpected value lines";
  } else if ((image.area(kSecurityArea)->bytes[0] & ~s::kFullCounter) != 0) {
    why = "the error counter has 3 bits";
  } else {
    return std::make_unique<Sle4442>(std::move(image));
  }
  return nullptr;
}

}  // namespace

const CardFamily kSle4442 = {
    "sle4442",
    "SLE4442 contact memory card, 256 bytes, 3-byte code",
    false,
    FieldProtocol::Iso14443A,  // not in the field
    contact_memory::kSerialSizes,
    contact_memory::serial_acceptable,
    contact_memory::random_serial,
    [](std::span<const uint8_t> serial) { return image_with_code(serial, kTransportCode, false); },
    [](std::span<const uint8_t> serial, const Presets& presets) {
      return image_with_code(serial, presets.sle4442_code, true);
    },
    make_sle4442,
    false,  // a memory card has no place in a SAM slot
};

}  // namespace kelt::lab
