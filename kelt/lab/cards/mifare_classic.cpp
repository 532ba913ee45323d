// Mifare Classic 1K (S50) and 4K (S70): ISO 14443-3 Type A activation with
// 4- and 7-byte UIDs, and the card's memory of 16-byte blocks.
//
// State machine (ISO 14443-3):
//   IDLE  --REQA/WUPA-->  READY  --SELECT (last level)-->  ACTIVE  --HLTA-->  HALT
//   HALT  --WUPA-->  READY* ... ACTIVE* (as above, but errors fall back to HALT)
// Any unexpected frame in READY or ACTIVE (a REQA or WUPA included) sends the
// card back to IDLE (HALT for READY*/ACTIVE*) without an answer.
#include <algorithm>
#include <array>
#include <cstring>

#include "../iso14443a.hpp"
#include "families.hpp"
#include "../presets.hpp"

namespace kelt::lab {
namespace {

namespace a = kelt::iso14443a;

constexpr size_t kBlockSize = 16;           // bytes
constexpr size_t kSmallSectorBlocks = 4;    // sectors 0-31
constexpr size_t kLargeSectorBlocks = 16;   // sectors 32-39 of the 4K
constexpr size_t kFirstLargeSectorBlock = 128;
constexpr size_t kKeySize = 6;              // bytes
// Transport configuration: factory key, access bytes FF 07 80 and byte 9 = 69.
constexpr std::array<uint8_t, kKeySize> kFactoryKey = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr std::array<uint8_t, 4> kTransportAccess = {0xFF, 0x07, 0x80, 0x69};
// Manufacturer data after UID, SAK and ATQA in block 0 (unsure: the lab's choice).
constexpr std::array<uint8_t, 8> kManufacturerData = {0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69};
constexpr uint16_t kAtqaDoubleUidBit = 0x0040;
constexpr std::string_view kMainArea = "main";

struct ClassicModel {
  std::string_view family;
  size_t blocks;
  uint8_t sak;          // final SAK
  uint16_t atqa_single; // ATQA with a 4-byte UID
};

constexpr ClassicModel kS50Model = {"mifare-s50", 64, 0x08, 0x0004};
constexpr ClassicModel kS70Model = {"mifare-s70", 256, 0x18, 0x0002};

constexpr std::array<size_t, 2> kUidSizes = {a::kSingleUidSize, a::kDoubleUidSize};

bool is_trailer(size_t block) {
  if (block < kFirstLargeSectorBlock) return block % kSmallSectorBlocks == kSmallSectorBlocks - 1;
  return (block - kFirstLargeSectorBlock) % kLargeSectorBlocks == kLargeSectorBlocks - 1;
}

uint16_t atqa_for(const ClassicModel& model, size_t uid_size) {
  return uid_size == a::kDoubleUidSize ? static_cast<uint16_t>(model.atqa_single | kAtqaDoubleUidBit)
                                       : model.atqa_single;
}

// Block 0: UID, BCC (4-byte UIDs only), SAK, ATQA least significant byte
// first, then manufacturer data.
std::array<uint8_t, kBlockSize> manufacturer_block(const ClassicModel& model,
                                                   std::span<const uint8_t> uid) {
  std::array<uint8_t, kBlockSize> block{};
  size_t at = 0;
  for (uint8_t b : uid) block[at++] = b;
  if (uid.size() == a::kSingleUidSize) block[at++] = a::bcc(uid);
  const uint16_t atqa = atqa_for(model, uid.size());
  block[at++] = model.sak;
  block[at++] = static_cast<uint8_t>(atqa & 0xFF);
  block[at++] = static_cast<uint8_t>(atqa >> 8);
  for (size_t i = 0; at < kBlockSize; ++i) block[at++] = kManufacturerData[i];
  return block;
}

CardImage image_with_key(const ClassicModel& model, std::span<const uint8_t> uid,
                         std::span<const uint8_t, kKeySize> key) {
  CardImage image;
  image.family = std::string(model.family);
  image.uid.assign(uid.begin(), uid.end());
  std::vector<uint8_t> main(model.blocks * kBlockSize, 0x00);
  const auto block0 = manufacturer_block(model, uid);
  std::copy(block0.begin(), block0.end(), main.begin());
  for (size_t block = 0; block < model.blocks; ++block) {
    if (!is_trailer(block)) continue;
    uint8_t* trailer = main.data() + block * kBlockSize;
    std::copy(key.begin(), key.end(), trailer);
    std::copy(kTransportAccess.begin(), kTransportAccess.end(), trailer + kKeySize);
    std::copy(key.begin(), key.end(), trailer + kKeySize + kTransportAccess.size());
  }
  image.areas.push_back({std::string(kMainArea), std::move(main)});
  return image;
}

class MifareClassic final : public Card {
 public:
  MifareClassic(CardImage image, const ClassicModel& model) : Card(std::move(image)), model_(model) {}

  Answer transceive(Frame frame, std::span<uint8_t, kMaxAnswer> answer) override {
    if (is_short_frame(frame, a::kReqa)) return on_request(false, answer);
    if (is_short_frame(frame, a::kWupa)) return on_request(true, answer);
    switch (state_) {
      case State::Idle:
      case State::Halt:
        // An idle card waits for REQA or WUPA; a halted card answers only WUPA.
        return silence();
      case State::Ready:
        return on_ready(frame.bytes, answer);
      case State::Active:
        return on_active(frame.bytes);
    }
    return silence();
  }

  void field_reset() override {
    state_ = State::Idle;
    level_ = 1;
    woken_from_halt_ = false;
  }

 private:
  enum class State { Idle, Ready, Active, Halt };

  static bool is_short_frame(Frame frame, uint8_t command) {
    return frame.last_bits == a::kShortFrameBits && frame.bytes.size() == 1 && frame.bytes[0] == command;
  }

  size_t cascade_levels() const { return image().uid.size() == a::kDoubleUidSize ? 2 : 1; }
  uint8_t select_code() const { return level_ == 1 ? a::kSelCascade1 : a::kSelCascade2; }

  // The 4 UID bytes of the current cascade level: CT UID0-2, then UID3-6.
  std::array<uint8_t, a::kUidPartSize> uid_part() const {
    const auto& uid = image().uid;
    std::array<uint8_t, a::kUidPartSize> part{};
    if (cascade_levels() == 1) {
      std::copy_n(uid.begin(), a::kUidPartSize, part.begin());
    } else if (level_ == 1) {
      part[0] = a::kCascadeTag;
      std::copy_n(uid.begin(), 3, part.begin() + 1);
    } else {
      std::copy_n(uid.begin() + 3, a::kUidPartSize, part.begin());
    }
    return part;
  }

  // Out of sequence: back to IDLE, or to HALT when woken from there.
  Answer fall_back() {
    state_ = woken_from_halt_ ? State::Halt : State::Idle;
    level_ = 1;
    return silence();
  }

  Answer on_request(bool wakeup, std::span<uint8_t, kMaxAnswer> answer) {
    switch (state_) {
      case State::Idle:
        woken_from_halt_ = false;
        break;
      case State::Halt:
        if (!wakeup) return silence();  // a halted card answers only WUPA
        woken_from_halt_ = true;
        break;
      case State::Ready:
      case State::Active:
        return fall_back();
    }
    state_ = State::Ready;
    level_ = 1;
    // ATQA goes least significant byte first.
    const uint16_t atqa = atqa_for(model_, image().uid.size());
    answer[0] = static_cast<uint8_t>(atqa & 0xFF);
    answer[1] = static_cast<uint8_t>(atqa >> 8);
    return {true, 2, 8};
  }

  Answer on_ready(std::span<const uint8_t> frame, std::span<uint8_t, kMaxAnswer> answer) {
    constexpr size_t kAnticollisionFrame = 2;                                     // SEL NVB
    constexpr size_t kSelectFrame = 2 + a::kUidPartSize + 1 + a::kCrcSize;        // SEL NVB UID BCC CRC
    if (frame.size() < kAnticollisionFrame || frame[0] != select_code()) return fall_back();
    const auto part = uid_part();
    if (frame.size() == kAnticollisionFrame && frame[1] == a::kNvbAnticollision) {
      std::copy(part.begin(), part.end(), answer.begin());
      answer[a::kUidPartSize] = a::bcc(part);
      return {true, a::kUidPartSize + 1, 8};
    }
    if (frame.size() == kSelectFrame && frame[1] == a::kNvbSelect && a::crc_a_ok(frame)) {
      const bool ours = std::equal(part.begin(), part.end(), frame.begin() + 2) &&
                        frame[2 + a::kUidPartSize] == a::bcc(part);
      if (!ours) return silence();  // another card's select: this one stays READY
      uint8_t sak = a::kSakCascadeBit;
      if (level_ == cascade_levels()) {
        sak = model_.sak;
        state_ = State::Active;
      } else {
        ++level_;
      }
      answer[0] = sak;
      a::put_crc_a(answer.first(1 + a::kCrcSize));
      return {true, 1 + a::kCrcSize, 8};
    }
    return fall_back();
  }

  Answer on_active(std::span<const uint8_t> frame) {
    constexpr size_t kHltaFrame = 2 + a::kCrcSize;
    if (frame.size() == kHltaFrame && frame[0] == a::kHltaFirst && frame[1] == a::kHltaSecond &&
        a::crc_a_ok(frame)) {
      state_ = State::Halt;  // HLTA is never answered
      return silence();
    }
    // Authentication, reads, writes and value operations of the selected
    // card are handled here once they are built.
    return fall_back();
  }

  const ClassicModel& model_;
  State state_ = State::Idle;
  size_t level_ = 1;  // cascade level the card waits for while READY
  bool woken_from_halt_ = false;
};

std::unique_ptr<Card> make_classic(CardImage image, const ClassicModel& model, std::string& why) {
  const MemoryArea* main = image.area(kMainArea);
  if (!a::uid_acceptable(image.uid)) {
    why = "the UID must be 4 or 7 bytes and not start with 88";
  } else if (image.areas.size() != 1 || main == nullptr || main->bytes.size() != model.blocks * kBlockSize) {
    why = "memory must be one area \"main\" of " + std::to_string(model.blocks * kBlockSize) + " bytes";
  } else if (!image.values.empty()) {
    why = "unexpected value lines";
  } else {
    const auto block0 = manufacturer_block(model, image.uid);
    // UID, BCC, SAK and ATQA are fixed at the factory; the rest of block 0 may differ.
    const size_t fixed = image.uid.size() + (image.uid.size() == a::kSingleUidSize ? 1 : 0) + 3;
    if (!std::equal(block0.begin(), block0.begin() + static_cast<long>(fixed), main->bytes.begin())) {
      why = "block 0 does not match the UID";
    } else {
      return std::make_unique<MifareClassic>(std::move(image), model);
    }
  }
  return nullptr;
}

}  // namespace

const CardFamily kMifareS50 = {
    kS50Model.family,
    "Mifare Classic 1K (S50), 64 blocks",
    true,
    FieldProtocol::Iso14443A,
    kUidSizes,
    a::uid_acceptable,
    a::random_uid,
    [](std::span<const uint8_t> uid) { return image_with_key(kS50Model, uid, kFactoryKey); },
    [](std::span<const uint8_t> uid) { return image_with_key(kS50Model, uid, kPresetClassicKey); },
    [](CardImage image, std::string& why) { return make_classic(std::move(image), kS50Model, why); },
};

const CardFamily kMifareS70 = {
    kS70Model.family,
    "Mifare Classic 4K (S70), 256 blocks",
    true,
    FieldProtocol::Iso14443A,
    kUidSizes,
    a::uid_acceptable,
    a::random_uid,
    [](std::span<const uint8_t> uid) { return image_with_key(kS70Model, uid, kFactoryKey); },
    [](std::span<const uint8_t> uid) { return image_with_key(kS70Model, uid, kPresetClassicKey); },
    [](CardImage image, std::string& why) { return make_classic(std::move(image), kS70Model, why); },
};

}  // namespace kelt::lab
