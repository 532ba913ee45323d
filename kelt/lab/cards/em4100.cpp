// EM4100 125 kHz read-only card: a laser-programmed 64-bit ROM (em4100.hpp
// gives its frame) that the card sends for as long as it is in the field.
// It takes no commands: whatever the reader sends while it listens (the lab's
// reader sends an empty frame), the card answers with its ROM, 8 bytes.
// The lab keeps the ROM as the card's memory and its 40 data bits as its UID,
// so a card file whose ROM does not carry its UID is refused.
#include "em4100.hpp"

#include <algorithm>
#include <random>

#include "families.hpp"

namespace kelt::em4100 {
namespace {

constexpr size_t kHeaderBits = 9;
constexpr size_t kRows = 10;
constexpr size_t kRowBits = 4;
constexpr size_t kFrameBits = 64;

bool bit_of(const FrameBits& frame, size_t at) { return (frame[at / 8] >> (7 - at % 8)) & 1u; }
void set_bit(FrameBits& frame, size_t at, bool value) {
  if (value) frame[at / 8] = static_cast<uint8_t>(frame[at / 8] | (0x80u >> (at % 8)));
}
// Data bit i, most significant bit of the version byte first.
bool data_bit(const Data& data, size_t i) { return (data[i / 8] >> (7 - i % 8)) & 1u; }

}  // namespace

FrameBits encode(const Data& data) {
  FrameBits frame{};
  size_t at = 0;
  for (; at < kHeaderBits; ++at) set_bit(frame, at, true);
  std::array<bool, kRowBits> columns{};
  for (size_t row = 0; row < kRows; ++row) {
    bool parity = false;
    for (size_t column = 0; column < kRowBits; ++column) {
      const bool bit = data_bit(data, row * kRowBits + column);
      set_bit(frame, at++, bit);
      parity ^= bit;
      columns[column] ^= bit;
    }
    set_bit(frame, at++, parity);
  }
  for (bool parity : columns) set_bit(frame, at++, parity);
  set_bit(frame, at, false);  // stop bit
  return frame;
}

std::optional<Data> decode(const FrameBits& frame) {
  size_t at = 0;
  for (; at < kHeaderBits; ++at) {
    if (!bit_of(frame, at)) return std::nullopt;
  }
  Data data{};
  std::array<bool, kRowBits> columns{};
  for (size_t row = 0; row < kRows; ++row) {
    bool parity = false;
    for (size_t column = 0; column < kRowBits; ++column) {
      const bool bit = bit_of(frame, at++);
      const size_t i = row * kRowBits + column;
      if (bit) data[i / 8] = static_cast<uint8_t>(data[i / 8] | (0x80u >> (i % 8)));
      parity ^= bit;
      columns[column] ^= bit;
    }
    if (bit_of(frame, at++) != parity) return std::nullopt;
  }
  for (bool parity : columns) {
    if (bit_of(frame, at++) != parity) return std::nullopt;
  }
  if (at != kFrameBits - 1 || bit_of(frame, at)) return std::nullopt;
  return data;
}

}  // namespace kelt::em4100

namespace kelt::lab {
namespace {

namespace em = kelt::em4100;

constexpr std::string_view kFamily = "em4100";
constexpr std::string_view kRomArea = "rom";
constexpr std::array<size_t, 1> kUidSizes = {em::kDataSize};

bool uid_acceptable(std::span<const uint8_t> uid) { return uid.size() == em::kDataSize; }

std::vector<uint8_t> random_uid(std::mt19937_64& random, size_t) {
  std::vector<uint8_t> uid;
  while (uid.size() < em::kDataSize) uid.push_back(static_cast<uint8_t>(random()));
  return uid;
}

// A read-only card leaves the factory as it will always be.
CardImage image_for(std::span<const uint8_t> uid) {
  em::Data data{};
  std::copy_n(uid.begin(), em::kDataSize, data.begin());
  const em::FrameBits rom = em::encode(data);
  CardImage image;
  image.family = std::string(kFamily);
  image.uid.assign(uid.begin(), uid.end());
  image.areas.push_back({std::string(kRomArea), std::vector<uint8_t>(rom.begin(), rom.end())});
  return image;
}

class Em4100 final : public Card {
 public:
  explicit Em4100(CardImage image) : Card(std::move(image)) {}

  Answer transceive(Frame, std::span<uint8_t, kMaxAnswer> answer) override {
    const auto& rom = image().area(kRomArea)->bytes;
    std::copy(rom.begin(), rom.end(), answer.begin());
    return {true, rom.size(), 8};
  }
};

// True when rom is the frame of the 40 data bits in uid.
bool rom_carries(std::span<const uint8_t> rom, std::span<const uint8_t> uid) {
  em::FrameBits frame{};
  std::copy(rom.begin(), rom.end(), frame.begin());
  const auto data = em::decode(frame);
  return data && std::equal(data->begin(), data->end(), uid.begin(), uid.end());
}

std::unique_ptr<Card> make(CardImage image, std::string& why) {
  const MemoryArea* rom = image.area(kRomArea);
  if (!uid_acceptable(image.uid)) {
    why = "the UID must be 5 bytes: the version byte and the 32-bit number";
  } else if (image.areas.size() != 1 || rom == nullptr || rom->bytes.size() != em::kFrameSize) {
    why = "memory must be the area \"rom\" (8 bytes)";
  } else if (!rom_carries(rom->bytes, image.uid)) {
    why = "the ROM must be the EM4100 frame of the UID";
  } else if (!image.values.empty()) {
    why = "unexpected value lines";
  } else {
    return std::make_unique<Em4100>(std::move(image));
  }
  return nullptr;
}

}  // namespace

const CardFamily kEm4100 = {
    kFamily,
    "EM4100 125 kHz ID card, a 40-bit number (version byte and 32 bits)",
    true,
    FieldProtocol::Lf125k,
    kUidSizes,
    uid_acceptable,
    random_uid,
    image_for,
    [](std::span<const uint8_t> uid, const Presets&) { return image_for(uid); },
    make,
};

}  // namespace kelt::lab
