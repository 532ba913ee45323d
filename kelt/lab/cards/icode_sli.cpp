// ICODE SLI vicinity label (ISO 15693-3): 28 blocks of 4 bytes, AFI and DSFID
// with their locks, block locks, and the three states of a powered label.
//
// States (the label powers up READY):
//   READY, SELECTED  --Inventory (AFI and mask fit)-->  unchanged, answers
//   any              --Stay quiet (addressed)-->        QUIET (never answers it)
//   any              --Select (addressed, its UID)-->   SELECTED
//   SELECTED         --Select for another UID-->        READY (silent)
//   any              --Reset to ready (it processes)--> READY
// Which requests a label processes follows the request flags:
//   address flag:   only the label whose UID follows, in every state;
//   select flag:    only a SELECTED label;
//   neither:        a READY or SELECTED label, never a QUIET one;
//   both:           none (the flags contradict each other).
// Inventory (inventory flag set) is answered by READY and SELECTED labels
// whose AFI matches (an AFI is compared only when the AFI flag is set: 00
// asks every label, otherwise the label's AFI must equal it) and whose UID
// starts, least significant bit first, with the mask. With one slot the label
// answers at once; with 16 it answers in the slot that the 4 UID bits after
// the mask name, slot 0 at once and slot n after the reader's n-th EOF
// (which the lab's air carries as a frame of no bytes); any other request
// ends the inventory. Several labels in one slot collide; the reader then
// asks again with a longer mask.
//
// A request with a wrong CRC gets no answer. An answer is flags 00 and the
// data, or flags 01 and an error code:
//   01 command not supported    02 format not recognised (wrong length)
//   10 block does not exist     11 already locked       12 locked, cannot change
// The option flag asks the read commands for each block's security status
// byte before its data; the write and lock commands answer at once whatever
// the option flag (unsure: ICODE SLI answers option-flag writes after the
// next EOF; the lab has no EOF to wait for).
#include <algorithm>
#include <array>
#include <optional>
#include <random>

#include "../iso14443b.hpp"
#include "families.hpp"
#include "icode_sli.hpp"

namespace kelt::iso15693 {

uint16_t crc(std::span<const uint8_t> data) { return iso14443b::crc_b(data); }
void put_crc(std::span<uint8_t> frame) { iso14443b::put_crc_b(frame); }
bool crc_ok(std::span<const uint8_t> frame) { return iso14443b::crc_b_ok(frame); }

}  // namespace kelt::iso15693

namespace kelt::lab {
namespace {

namespace v = kelt::iso15693;

constexpr std::string_view kFamily = "icode-sli";
constexpr std::string_view kMainArea = "main";    // 28 blocks of 4 bytes
constexpr std::string_view kLocksArea = "locks";  // one byte a block: 01 locked
// AFI, DSFID, AFI lock, DSFID lock (01 locked).
constexpr std::string_view kSystemArea = "system";
constexpr size_t kAfiAt = 0;
constexpr size_t kDsfidAt = 1;
constexpr size_t kAfiLockAt = 2;
constexpr size_t kDsfidLockAt = 3;
constexpr size_t kSystemSize = 4;

// UID, most significant byte first as the lab writes it: E0, manufacturer 04,
// IC type 01 (SLI), then the serial number.
constexpr uint8_t kUidAllocationClass = 0xE0;
constexpr uint8_t kManufacturerNxp = 0x04;
constexpr uint8_t kIcTypeSli = 0x01;
constexpr uint8_t kIcReference = 0x01;  // unsure: the lab's choice
constexpr std::array<size_t, 1> kUidSizes = {v::kUidSize};

// Readable data of the lab's default label, something to see at the first read.
constexpr std::string_view kPresetText = "KELT VIRTUAL LAB";

constexpr size_t kHeader = 2;  // flags, command
constexpr size_t kMaskBitsMax = 64;
constexpr size_t kSlotBits = 4;  // 16 slots

bool uid_acceptable(std::span<const uint8_t> uid) {
  return uid.size() == v::kUidSize && uid[0] == kUidAllocationClass && uid[1] == kManufacturerNxp &&
         uid[2] == kIcTypeSli;
}

std::vector<uint8_t> random_uid(std::mt19937_64& random, size_t) {
  std::vector<uint8_t> uid = {kUidAllocationClass, kManufacturerNxp, kIcTypeSli};
  while (uid.size() < v::kUidSize) uid.push_back(static_cast<uint8_t>(random()));
  return uid;
}

CardImage image_for(std::span<const uint8_t> uid, bool with_text) {
  CardImage image;
  image.family = std::string(kFamily);
  image.uid.assign(uid.begin(), uid.end());
  std::vector<uint8_t> main(v::kSliBlocks * v::kSliBlockSize, 0x00);
  if (with_text) std::copy(kPresetText.begin(), kPresetText.end(), main.begin());
  image.areas.push_back({std::string(kMainArea), std::move(main)});
  image.areas.push_back({std::string(kLocksArea), std::vector<uint8_t>(v::kSliBlocks, 0x00)});
  image.areas.push_back({std::string(kSystemArea), std::vector<uint8_t>(kSystemSize, 0x00)});
  return image;
}

class IcodeSli final : public Card {
 public:
  explicit IcodeSli(CardImage image) : Card(std::move(image)) {
    // On air the UID goes least significant byte first.
    std::reverse_copy(this->image().uid.begin(), this->image().uid.end(), air_uid_.begin());
  }

  Answer transceive(Frame frame, std::span<uint8_t, kMaxAnswer> answer) override {
    const auto bytes = frame.bytes;
    if (bytes.empty() && frame.last_bits == 8) return on_eof(answer);
    waiting_slot_.reset();
    if (frame.last_bits != 8 || bytes.size() < kHeader + v::kCrcSize || !v::crc_ok(bytes)) return silence();
    const auto request = bytes.first(bytes.size() - v::kCrcSize);
    const uint8_t flags = request[0];
    if ((flags & v::kFlagInventory) != 0) return on_inventory(request, answer);
    const bool addressed = (flags & v::kFlagAddress) != 0;
    const bool select = (flags & v::kFlagSelect) != 0;
    if (addressed && select) return silence();
    auto params = request.subspan(kHeader);
    const uint8_t command = request[1];
    if (addressed) {
      if (params.size() < v::kUidSize) return silence();
      const bool mine = std::equal(air_uid_.begin(), air_uid_.end(), params.begin());
      if (!mine) {
        // Selecting another label deselects this one.
        if (command == v::kSelect && state_ == State::Selected) state_ = State::Ready;
        return silence();
      }
      params = params.subspan(v::kUidSize);
    } else if (select ? state_ != State::Selected : state_ == State::Quiet) {
      return silence();
    }
    return on_command(command, addressed, (flags & v::kFlagOption) != 0, params, answer);
  }

  void field_reset() override {
    state_ = State::Ready;
    waiting_slot_.reset();
  }

 private:
  enum class State { Ready, Quiet, Selected };

  // Reads take no lock; a change goes through memory(), which takes the
  // lab's lock and brings the image up to date first.
  std::span<const uint8_t> area(std::string_view name) const { return image().area(name)->bytes; }
  std::span<uint8_t> area_to_change(std::string_view name) { return memory().area(name)->bytes; }
  std::span<const uint8_t> system() const { return area(kSystemArea); }

  static Answer finish(std::span<uint8_t, kMaxAnswer> answer, size_t payload) {
    v::put_crc(answer.first(payload + v::kCrcSize));
    return {true, payload + v::kCrcSize, 8};
  }
  static Answer ok(std::span<uint8_t, kMaxAnswer> answer) {
    answer[0] = v::kResponseOk;
    return finish(answer, 1);
  }
  static Answer error(uint8_t code, std::span<uint8_t, kMaxAnswer> answer) {
    answer[0] = v::kResponseError;
    answer[1] = code;
    return finish(answer, 2);
  }

  Answer on_inventory(std::span<const uint8_t> request, std::span<uint8_t, kMaxAnswer> answer) {
    if (request[1] != v::kInventory || state_ == State::Quiet) return silence();
    size_t at = kHeader;
    if ((request[0] & v::kFlagAfi) != 0) {
      if (request.size() <= at) return silence();
      const uint8_t afi = request[at++];
      if (afi != 0 && afi != system()[kAfiAt]) return silence();
    }
    if (request.size() <= at) return silence();
    const size_t mask_bits = request[at++];
    const size_t mask_bytes = (mask_bits + 7) / 8;
    const bool sixteen_slots = (request[0] & v::kFlagOneSlot) == 0;
    // With 16 slots the 4 bits naming the slot follow the mask inside the UID.
    const size_t most = sixteen_slots ? kMaskBitsMax - kSlotBits : kMaskBitsMax;
    if (mask_bits > most || request.size() != at + mask_bytes) return silence();
    for (size_t bit = 0; bit < mask_bits; ++bit) {
      const bool wanted = (request[at + bit / 8] >> (bit % 8)) & 1u;
      if (wanted != uid_bit(bit)) return silence();
    }
    if (sixteen_slots) {
      size_t slot = 0;
      for (size_t bit = 0; bit < kSlotBits; ++bit) slot |= size_t{uid_bit(mask_bits + bit)} << bit;
      if (slot != 0) {
        waiting_slot_ = slot;
        slots_passed_ = 0;
        return silence();
      }
    }
    return inventory_answer(answer);
  }

  bool uid_bit(size_t bit) const { return (air_uid_[bit / 8] >> (bit % 8)) & 1u; }

  Answer on_eof(std::span<uint8_t, kMaxAnswer> answer) {
    if (!waiting_slot_) return silence();
    if (++slots_passed_ != *waiting_slot_) return silence();
    waiting_slot_.reset();
    return inventory_answer(answer);
  }

  Answer inventory_answer(std::span<uint8_t, kMaxAnswer> answer) {
    answer[0] = v::kResponseOk;
    answer[1] = system()[kDsfidAt];
    std::copy(air_uid_.begin(), air_uid_.end(), answer.begin() + 2);
    return finish(answer, v::kInventoryAnswerSize);
  }

  Answer on_command(uint8_t command, bool addressed, bool option, std::span<const uint8_t> params,
                    std::span<uint8_t, kMaxAnswer> answer) {
    auto expect = [&](size_t size) { return params.size() == size; };
    switch (command) {
      case v::kStayQuiet:
        // Only addressed; never answered.
        if (addressed && expect(0)) state_ = State::Quiet;
        return silence();
      case v::kSelect:
        if (!addressed) return silence();
        if (!expect(0)) return error(v::kErrorNotRecognised, answer);
        state_ = State::Selected;
        return ok(answer);
      case v::kResetToReady:
        if (!expect(0)) return error(v::kErrorNotRecognised, answer);
        state_ = State::Ready;
        return ok(answer);
      case v::kReadSingleBlock:
        if (!expect(1)) return error(v::kErrorNotRecognised, answer);
        return on_read(params[0], 1, option, answer);
      case v::kReadMultipleBlocks:
        if (!expect(2)) return error(v::kErrorNotRecognised, answer);
        return on_read(params[0], size_t{params[1]} + 1, option, answer);
      case v::kWriteSingleBlock:
        if (!expect(1 + v::kSliBlockSize)) return error(v::kErrorNotRecognised, answer);
        return on_write(params[0], params.subspan(1), answer);
      case v::kLockBlock:
        if (!expect(1)) return error(v::kErrorNotRecognised, answer);
        return on_lock_block(params[0], answer);
      case v::kWriteAfi:
      case v::kWriteDsfid:
        if (!expect(1)) return error(v::kErrorNotRecognised, answer);
        return on_write_setting(command == v::kWriteAfi ? kAfiAt : kDsfidAt, params[0], answer);
      case v::kLockAfi:
      case v::kLockDsfid:
        if (!expect(0)) return error(v::kErrorNotRecognised, answer);
        return on_lock_setting(command == v::kLockAfi ? kAfiLockAt : kDsfidLockAt, answer);
      case v::kGetSystemInformation:
        if (!expect(0)) return error(v::kErrorNotRecognised, answer);
        return on_system_information(answer);
      case v::kGetBlockSecurityStatus:
        if (!expect(2)) return error(v::kErrorNotRecognised, answer);
        return on_security_status(params[0], size_t{params[1]} + 1, answer);
      default:
        return error(v::kErrorNotSupported, answer);
    }
  }

  static bool blocks_exist(size_t first, size_t count) { return first + count <= v::kSliBlocks; }

  Answer on_read(size_t first, size_t count, bool with_status, std::span<uint8_t, kMaxAnswer> answer) {
    if (!blocks_exist(first, count)) return error(v::kErrorNoSuchBlock, answer);
    size_t at = 0;
    answer[at++] = v::kResponseOk;
    const auto main = area(kMainArea);
    const auto locks = area(kLocksArea);
    for (size_t block = first; block < first + count; ++block) {
      if (with_status) answer[at++] = locks[block];
      const auto bytes = main.subspan(block * v::kSliBlockSize, v::kSliBlockSize);
      at = static_cast<size_t>(std::copy(bytes.begin(), bytes.end(), answer.begin() + static_cast<long>(at)) -
                               answer.begin());
    }
    return finish(answer, at);
  }

  Answer on_write(size_t block, std::span<const uint8_t> data, std::span<uint8_t, kMaxAnswer> answer) {
    if (!blocks_exist(block, 1)) return error(v::kErrorNoSuchBlock, answer);
    const auto main = area_to_change(kMainArea);  // first, so that the lock read is the current one
    if (area(kLocksArea)[block] != 0) return error(v::kErrorLocked, answer);
    std::copy(data.begin(), data.end(), main.begin() + static_cast<long>(block * v::kSliBlockSize));
    mark_dirty();
    return ok(answer);
  }

  Answer on_lock_block(size_t block, std::span<uint8_t, kMaxAnswer> answer) {
    if (!blocks_exist(block, 1)) return error(v::kErrorNoSuchBlock, answer);
    uint8_t& lock = area_to_change(kLocksArea)[block];
    if (lock != 0) return error(v::kErrorAlreadyLocked, answer);
    lock = v::kBlockLocked;
    mark_dirty();
    return ok(answer);
  }

  Answer on_write_setting(size_t at, uint8_t value, std::span<uint8_t, kMaxAnswer> answer) {
    const size_t lock_at = at == kAfiAt ? kAfiLockAt : kDsfidLockAt;
    const auto settings = area_to_change(kSystemArea);
    if (settings[lock_at] != 0) return error(v::kErrorLocked, answer);
    settings[at] = value;
    mark_dirty();
    return ok(answer);
  }

  Answer on_lock_setting(size_t lock_at, std::span<uint8_t, kMaxAnswer> answer) {
    const auto settings = area_to_change(kSystemArea);
    if (settings[lock_at] != 0) return error(v::kErrorAlreadyLocked, answer);
    settings[lock_at] = 1;
    mark_dirty();
    return ok(answer);
  }

  Answer on_system_information(std::span<uint8_t, kMaxAnswer> answer) {
    size_t at = 0;
    answer[at++] = v::kResponseOk;
    answer[at++] = v::kInfoDsfid | v::kInfoAfi | v::kInfoMemorySize | v::kInfoIcReference;
    for (uint8_t b : air_uid_) answer[at++] = b;
    answer[at++] = system()[kDsfidAt];
    answer[at++] = system()[kAfiAt];
    answer[at++] = static_cast<uint8_t>(v::kSliBlocks - 1);
    answer[at++] = static_cast<uint8_t>(v::kSliBlockSize - 1);
    answer[at++] = kIcReference;
    return finish(answer, at);
  }

  Answer on_security_status(size_t first, size_t count, std::span<uint8_t, kMaxAnswer> answer) {
    if (!blocks_exist(first, count)) return error(v::kErrorNoSuchBlock, answer);
    answer[0] = v::kResponseOk;
    const auto locks = area(kLocksArea);
    std::copy_n(locks.begin() + static_cast<long>(first), count, answer.begin() + 1);
    return finish(answer, 1 + count);
  }

  std::array<uint8_t, v::kUidSize> air_uid_{};
  State state_ = State::Ready;
  // In a 16-slot inventory: the slot this label answers in, and the EOFs so far.
  std::optional<size_t> waiting_slot_;
  size_t slots_passed_ = 0;
};

std::unique_ptr<Card> make(CardImage image, std::string& why) {
  const MemoryArea* main = image.area(kMainArea);
  const MemoryArea* locks = image.area(kLocksArea);
  const MemoryArea* system = image.area(kSystemArea);
  auto flags_ok = [](std::span<const uint8_t> bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b <= 1; });
  };
  if (!uid_acceptable(image.uid)) {
    why = "the UID must be 8 bytes starting E0 04 01";
  } else if (image.areas.size() != 3 || main == nullptr || main->bytes.size() != v::kSliBlocks * v::kSliBlockSize ||
             locks == nullptr || locks->bytes.size() != v::kSliBlocks || system == nullptr ||
             system->bytes.size() != kSystemSize) {
    why = "memory must be the areas \"main\" (112 bytes), \"locks\" (28 bytes) and \"system\" (4 bytes)";
  } else if (!flags_ok(locks->bytes) || !flags_ok(std::span(system->bytes).subspan(kAfiLockAt))) {
    why = "lock bytes must be 00 or 01";
  } else if (!image.values.empty()) {
    why = "unexpected value lines";
  } else {
    return std::make_unique<IcodeSli>(std::move(image));
  }
  return nullptr;
}

}  // namespace

const CardFamily kIcodeSli = {
    kFamily,
    "ICODE SLI label (ISO 15693), 28 blocks of 4 bytes",
    true,
    FieldProtocol::Iso15693,
    kUidSizes,
    uid_acceptable,
    random_uid,
    [](std::span<const uint8_t> uid) { return image_for(uid, false); },
    [](std::span<const uint8_t> uid, const Presets&) { return image_for(uid, true); },
    make,
};

}  // namespace kelt::lab
