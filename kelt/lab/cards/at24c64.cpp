// AT24C64: an 8192-byte I2C EEPROM without any security (at24c64.hpp gives
// the transactions). Its only volatile state is the address counter, which
// starts at 0 at power-on. A write cycle takes the chip 5-10 ms; the lab's
// chip is ready at once.
#include <algorithm>

#include "at24c64.hpp"
#include "contact_memory.hpp"
#include "families.hpp"

namespace kelt::lab {
namespace {

namespace e = kelt::at24c64;
namespace cm = contact_memory;

constexpr std::string_view kMainArea = "main";
constexpr uint8_t kErased = 0xFF;

CardImage erased_image(std::span<const uint8_t> serial) {
  CardImage image;
  image.family = "at24c64";
  image.uid.assign(serial.begin(), serial.end());
  image.areas.push_back({std::string(kMainArea), std::vector<uint8_t>(e::kMemorySize, kErased)});
  return image;
}

class At24c64 final : public Card {
 public:
  explicit At24c64(CardImage image) : Card(std::move(image)) {}

  size_t power_on(std::span<uint8_t, kMaxAnswer>) override {
    counter_ = 0;
    return 0;  // an I2C memory has no answer to reset
  }
  void power_off() override { counter_ = 0; }

  Answer exchange(std::span<const uint8_t> command, std::span<uint8_t, kMaxAnswer> answer) override {
    if (command.empty()) return silence();
    if (command[0] == e::kDeviceRead && command.size() == 2) return read(command[1], answer);
    if (command[0] != e::kDeviceWrite) return silence();
    if (command.size() == 1) return cm::taken();
    if (command.size() == 2) return silence();  // half an address: the lab's reader never sends it
    counter_ = (size_t{command[1]} << 8 | command[2]) & (e::kMemorySize - 1);
    write(command.subspan(1 + e::kAddressSize));
    return cm::taken();
  }

 private:
  // Reads take no lock; a change goes through memory(), which takes the
  // lab's lock and brings the image up to date first.
  std::span<const uint8_t> main() const { return image().area(kMainArea)->bytes; }
  std::span<uint8_t> main_to_change() { return memory().area(kMainArea)->bytes; }

  Answer read(size_t count, std::span<uint8_t, kMaxAnswer> answer) {
    for (size_t i = 0; i < count; ++i) {
      answer[i] = main()[counter_];
      counter_ = (counter_ + 1) % e::kMemorySize;
    }
    return {true, count, 8};
  }

  // Only the low five bits of the counter advance during a page write.
  void write(std::span<const uint8_t> data) {
    const size_t page = counter_ - counter_ % e::kPageSize;
    size_t offset = counter_ % e::kPageSize;
    const auto bytes = main_to_change();
    for (uint8_t byte : data) {
      uint8_t& stored = bytes[page + offset];
      if (stored != byte) {
        stored = byte;
        mark_dirty();
      }
      offset = (offset + 1) % e::kPageSize;
    }
    counter_ = page + offset;
  }

  size_t counter_ = 0;
};

std::unique_ptr<Card> make_at24c64(CardImage image, std::string& why) {
  const MemoryArea* main = image.area(kMainArea);
  if (!cm::serial_acceptable(image.uid)) {
    why = "the serial must be 4 bytes";
  } else if (image.areas.size() != 1 || main == nullptr || main->bytes.size() != e::kMemorySize) {
    why = "memory must be one area \"main\" of 8192 bytes";
  } else if (!image.values.empty()) {
    why = "unexpected value lines";
  } else {
    return std::make_unique<At24c64>(std::move(image));
  }
  return nullptr;
}

}  // namespace

// Without a code, a card from the lab and one from the factory are alike.
const CardFamily kAt24c64 = {
    "at24c64",
    "AT24C64 contact memory card, 8192 bytes EEPROM",
    false,
    FieldProtocol::Iso14443A,  // not in the field
    contact_memory::kSerialSizes,
    contact_memory::serial_acceptable,
    contact_memory::random_serial,
    erased_image,
    [](std::span<const uint8_t> serial, const Presets&) { return erased_image(serial); },
    make_at24c64,
    false,  // a memory card has no place in a SAM slot
};

}  // namespace kelt::lab
