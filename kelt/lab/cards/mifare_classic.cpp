// Mifare Classic 1K (S50) and 4K (S70): authentication of a sector and the
// memory operations under the access conditions of the sector trailers
// (MF1S50/MF1S70), on top of ISO 14443-3 Type A activation with 4- and 7-byte
// UIDs (iso14443a_activation.hpp draws that part).
//
// State machine, once the activation made the card ACTIVE:
//   SELECTED, AUTHENTICATED  --AUTH pass 1-->  AUTH_KEY  --right key-->  AUTHENTICATED
//   AUTHENTICATED  --WRITE-->  WRITE_DATA  --16 bytes-->  AUTHENTICATED
//   AUTHENTICATED  --INCREMENT/DECREMENT/RESTORE-->  VALUE_OPERAND  --4 bytes-->  AUTHENTICATED
//   SELECTED, AUTHENTICATED  --HLTA-->  HALT (the activation's)
// Any unexpected frame in SELECTED or AUTHENTICATED (a REQA or WUPA
// included) and a wrong key send the card back to IDLE (HALT when it was
// woken from there) without an answer, so it must be selected again. So
// does every NAK (a refused memory operation, an authentication of a block
// the card lacks, a garbled second part): the card answers it and falls back
// to IDLE, ending the authentication, as the datasheet's state diagram has
// it (MF1S50yyX, MIFARE Classic EV1 1K product data sheet: every error
// branch of the command flow leads back to IDLE).
//
// The lab does not model the Crypto1 cipher. Its authentication frames keep
// the datasheet's shape, but pass 2 carries the key itself:
//   pass 1:  60|61 BLOCK CRC  ->  4-byte challenge, or NAK (and IDLE) for a block the card lacks
//   pass 2:  KEY(6) CRC       ->  ACK when KEY is that key of BLOCK's sector and the
//                                 sector's access bytes are consistent; else silence
// Every later frame is the datasheet's command, in the clear.
#include <algorithm>
#include <array>
#include <optional>
#include <random>

#include "../iso14443a.hpp"
#include "../iso14443a_activation.hpp"
#include "families.hpp"
#include "mifare_classic.hpp"
#include "mifare_classic_card.hpp"

namespace kelt::lab {
namespace {

namespace a = kelt::iso14443a;
namespace m = kelt::mifare;

// Transport configuration: factory key, access bytes FF 07 80 and byte 9 = 69.
constexpr m::Key kFactoryKey = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr std::array<uint8_t, m::kAccessSize> kTransportAccess = {0xFF, 0x07, 0x80, 0x69};
// Manufacturer data after UID, SAK and ATQA in block 0 (unsure: the lab's choice).
constexpr std::array<uint8_t, 8> kManufacturerData = {0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69};
// Readable data of the lab's default cards, something to see at the first read.
constexpr std::string_view kPresetText = "KELT VIRTUAL LAB";
constexpr size_t kPresetTextBlock = 1;
static_assert(kPresetText.size() == m::kBlockSize);
constexpr uint16_t kAtqaDoubleUidBit = 0x0040;
constexpr std::string_view kMainArea = "main";

// Frame sizes in bytes, CRC_A included.
constexpr size_t kCommandFrame = 2 + a::kCrcSize;  // CMD BLOCK CRC, and HLTA
constexpr size_t kKeyFrame = m::kKeySize + a::kCrcSize;
constexpr size_t kDataFrame = m::kBlockSize + a::kCrcSize;
constexpr size_t kOperandFrame = m::kValueOperandSize + a::kCrcSize;

// --- Access conditions (datasheet tables, as in CARDS.md) --------------------

// Who may do something: bit 0 key A, bit 1 key B.
enum Who : uint8_t { kNever = 0, kA = 1, kB = 2, kAorB = 3 };

struct DataRights {
  Who read, write, increment, decrement;  // decrement also stands for transfer and restore
};
struct TrailerRights {
  Who key_a_write, access_read, access_write, key_b_read, key_b_write;  // key A is never readable
};

// Indexed by C1C2C3 read as a binary number.
constexpr std::array<DataRights, 8> kDataRights = {{
    /* 000 */ {kAorB, kAorB, kAorB, kAorB},
    /* 001 */ {kAorB, kNever, kNever, kAorB},
    /* 010 */ {kAorB, kNever, kNever, kNever},
    /* 011 */ {kB, kB, kNever, kNever},
    /* 100 */ {kAorB, kB, kNever, kNever},
    /* 101 */ {kB, kNever, kNever, kNever},
    /* 110 */ {kAorB, kB, kB, kAorB},
    /* 111 */ {kNever, kNever, kNever, kNever},
}};
constexpr std::array<TrailerRights, 8> kTrailerRights = {{
    /* 000 */ {kA, kA, kNever, kA, kA},
    /* 001 */ {kA, kA, kA, kA, kA},
    /* 010 */ {kNever, kA, kNever, kA, kNever},
    /* 011 */ {kB, kAorB, kB, kNever, kB},
    /* 100 */ {kB, kAorB, kNever, kNever, kB},
    /* 101 */ {kNever, kAorB, kB, kNever, kNever},
    /* 110 */ {kNever, kAorB, kNever, kNever, kNever},
    /* 111 */ {kNever, kAorB, kNever, kNever, kNever},
}};

constexpr size_t kGroups = 4;                     // three data groups and the trailer
constexpr size_t kLargeGroupBlocks = 5;           // a 16-block sector's data groups: blocks 0-4, 5-9, 10-14
using Conditions = std::array<uint8_t, kGroups>;  // C1C2C3 of each group

// Access bytes 6-8: byte 6 = ~C2 ~C1, byte 7 = C1 ~C3, byte 8 = C3 C2 (high
// nibble first, bit g of a nibble for group g). nullopt when an inverted copy
// disagrees: the card then refuses the whole sector for good.
std::optional<Conditions> decode_access(std::span<const uint8_t> bytes) {
  const unsigned c1 = bytes[1] >> 4;
  const unsigned c2 = bytes[2] & 0x0Fu;
  const unsigned c3 = bytes[2] >> 4;
  const bool consistent =
      (bytes[0] & 0x0Fu) == (~c1 & 0x0Fu) && (bytes[0] >> 4) == (~c2 & 0x0Fu) && (bytes[1] & 0x0Fu) == (~c3 & 0x0Fu);
  if (!consistent) return std::nullopt;
  Conditions conditions{};
  for (size_t g = 0; g < kGroups; ++g)
    conditions[g] = static_cast<uint8_t>(((c1 >> g) & 1u) << 2 | ((c2 >> g) & 1u) << 1 | ((c3 >> g) & 1u));
  return conditions;
}

size_t group_of(size_t block) {
  const size_t index = block - m::first_block(m::sector_of(block));
  return m::blocks_in(m::sector_of(block)) == m::kSmallSectorBlocks ? index
                                                                    : std::min(index / kLargeGroupBlocks, kGroups - 1);
}

// --- Images --------------------------------------------------------------------

struct ClassicModel {
  std::string_view family;
  size_t blocks;
  uint8_t sak;           // final SAK
  uint16_t atqa_single;  // ATQA with a 4-byte UID
};

constexpr ClassicModel kS50Model = {"mifare-s50", m::kS50Blocks, 0x08, 0x0004};
constexpr ClassicModel kS70Model = {"mifare-s70", m::kS70Blocks, 0x18, 0x0002};

constexpr std::array<size_t, 2> kUidSizes = {a::kSingleUidSize, a::kDoubleUidSize};

uint16_t atqa_for(const ClassicModel& model, size_t uid_size) {
  return uid_size == a::kDoubleUidSize ? static_cast<uint16_t>(model.atqa_single | kAtqaDoubleUidBit)
                                       : model.atqa_single;
}

// Block 0: UID, BCC (4-byte UIDs only), SAK, ATQA least significant byte
// first, then manufacturer data.
m::Block manufacturer_block(const ClassicModel& model, std::span<const uint8_t> uid) {
  m::Block block{};
  size_t at = 0;
  for (uint8_t b : uid) block[at++] = b;
  if (uid.size() == a::kSingleUidSize) block[at++] = a::bcc(uid);
  const uint16_t atqa = atqa_for(model, uid.size());
  block[at++] = model.sak;
  block[at++] = static_cast<uint8_t>(atqa & 0xFF);
  block[at++] = static_cast<uint8_t>(atqa >> 8);
  for (size_t i = 0; at < m::kBlockSize; ++i) block[at++] = kManufacturerData[i];
  return block;
}

CardImage image_with_key(const ClassicModel& model, std::span<const uint8_t> uid,
                         std::span<const uint8_t, m::kKeySize> key, bool with_text) {
  CardImage image;
  image.family = std::string(model.family);
  image.uid.assign(uid.begin(), uid.end());
  std::vector<uint8_t> main(model.blocks * m::kBlockSize, 0x00);
  const auto block0 = manufacturer_block(model, uid);
  std::copy(block0.begin(), block0.end(), main.begin());
  if (with_text) std::copy(kPresetText.begin(), kPresetText.end(), main.begin() + kPresetTextBlock * m::kBlockSize);
  for (size_t sector = 0; sector < m::sector_count(model.blocks); ++sector) {
    uint8_t* trailer = main.data() + m::trailer_of(sector) * m::kBlockSize;
    std::copy(key.begin(), key.end(), trailer);
    std::copy(kTransportAccess.begin(), kTransportAccess.end(), trailer + m::kAccessAt);
    std::copy(key.begin(), key.end(), trailer + m::kKeyBAt);
  }
  image.areas.push_back({std::string(kMainArea), std::move(main)});
  return image;
}

// --- The card --------------------------------------------------------------------

class MifareClassic final : public Card {
 public:
  MifareClassic(CardImage image, const ClassicModel& model) : Card(std::move(image)), model_(model) {}

  Answer transceive(Frame frame, std::span<uint8_t, kMaxAnswer> answer) override {
    const Iso14443aActivation::Identity identity{image().uid, atqa_for(model_, image().uid.size()), model_.sak};
    const bool between_commands = state_ == State::Selected || state_ == State::Authenticated;
    if (const auto taken = activation_.take(frame, identity, answer, between_commands)) {
      state_ = State::Selected;
      end_authentication();
      return *taken;
    }
    switch (state_) {
      case State::Selected:
      case State::Authenticated:
        return on_selected(frame.bytes, answer);
      case State::AuthKey:
        return on_key(frame.bytes, answer);
      case State::WriteData:
        return on_write_data(frame.bytes, answer);
      case State::ValueOperand:
        return on_value_operand(frame.bytes, answer);
    }
    return silence();
  }

  // RF off, or the card left the field: authentication and the transfer
  // buffer are volatile and go with the power.
  void field_reset() override {
    activation_.field_reset();
    state_ = State::Selected;
    end_authentication();
  }

 private:
  // The card's own states while the activation holds it ACTIVE.
  enum class State { Selected, AuthKey, Authenticated, WriteData, ValueOperand };
  enum class KeyUsed : uint8_t { A = kA, B = kB };

  static Answer four_bits(uint8_t code, std::span<uint8_t, kMaxAnswer> answer) {
    answer[0] = code;
    return {true, 1, m::kAnswerBits};
  }
  Answer ack(std::span<uint8_t, kMaxAnswer> answer) const { return four_bits(m::kAck, answer); }
  // "Invalid operation": the code tells whether the transfer buffer is
  // valid. After a NAK the card is back in IDLE (HALT when it was woken
  // from there): its authentication ends, and it must be selected again.
  Answer nak(std::span<uint8_t, kMaxAnswer> answer) {
    return refuse(buffer_ ? m::kNakBufferValid : m::kNakBufferInvalid, answer);
  }
  Answer nak_crc(std::span<uint8_t, kMaxAnswer> answer) {
    return refuse(buffer_ ? m::kNakCrcBufferValid : m::kNakCrcBufferInvalid, answer);
  }
  Answer refuse(uint8_t code, std::span<uint8_t, kMaxAnswer> answer) {
    fall_back();
    return four_bits(code, answer);
  }

  std::span<const uint8_t> block_bytes(size_t block) const {
    return std::span(image().area(kMainArea)->bytes).subspan(block * m::kBlockSize, m::kBlockSize);
  }
  // Writing goes through memory(), which brings the image up to date first.
  std::span<uint8_t> block_to_change(size_t block) {
    return std::span(memory().area(kMainArea)->bytes).subspan(block * m::kBlockSize, m::kBlockSize);
  }

  void end_authentication() {
    sector_.reset();
    buffer_.reset();
  }

  // Out of sequence: the activation falls back to IDLE or HALT.
  Answer fall_back() {
    state_ = State::Selected;
    end_authentication();
    return activation_.fall_back();
  }

  // SELECTED or AUTHENTICATED: authentication, and with an authenticated
  // sector the memory operations.
  Answer on_selected(std::span<const uint8_t> frame, std::span<uint8_t, kMaxAnswer> answer) {
    if (frame.size() != kCommandFrame) return fall_back();
    if (!a::crc_a_ok(frame)) return state_ == State::Authenticated ? nak_crc(answer) : fall_back();
    const uint8_t command = frame[0];
    const size_t block = frame[1];
    if (command == m::kAuthKeyA || command == m::kAuthKeyB) return on_authenticate(command, block, answer);
    const bool memory_command = command == m::kRead || command == m::kWrite || command == m::kIncrement ||
                                command == m::kDecrement || command == m::kRestore || command == m::kTransfer;
    if (!memory_command) return fall_back();
    // Memory operations only within the authenticated sector.
    if (state_ != State::Authenticated || block >= model_.blocks || m::sector_of(block) != *sector_) return nak(answer);
    switch (command) {
      case m::kRead:
        return on_read(block, answer);
      case m::kWrite:
        return on_write(block, answer);
      case m::kTransfer:
        return on_transfer(block, answer);
      default:
        return on_value_command(command, block, answer);
    }
  }

  // Pass 1. Starting an authentication ends the one in force.
  Answer on_authenticate(uint8_t command, size_t block, std::span<uint8_t, kMaxAnswer> answer) {
    end_authentication();
    if (block >= model_.blocks) return nak(answer);
    pending_key_ = command == m::kAuthKeyA ? KeyUsed::A : KeyUsed::B;
    pending_sector_ = m::sector_of(block);
    state_ = State::AuthKey;
    const uint32_t challenge = challenges_();
    for (size_t i = 0; i < m::kNonceSize; ++i) answer[i] = static_cast<uint8_t>(challenge >> (8 * i));
    return {true, m::kNonceSize, 8};
  }

  // Pass 2: the lab's stand-in for the reader's answer to the challenge.
  Answer on_key(std::span<const uint8_t> frame, std::span<uint8_t, kMaxAnswer> answer) {
    if (frame.size() != kKeyFrame || !a::crc_a_ok(frame)) return fall_back();
    const auto trailer = block_bytes(m::trailer_of(pending_sector_));
    const auto key = trailer.subspan(pending_key_ == KeyUsed::A ? 0 : m::kKeyBAt, m::kKeySize);
    const bool blocked = !decode_access(trailer.subspan(m::kAccessAt, 3));
    if (blocked || !std::equal(key.begin(), key.end(), frame.begin())) return fall_back();
    state_ = State::Authenticated;
    sector_ = pending_sector_;
    key_ = pending_key_;
    return ack(answer);
  }

  // The conditions of the authenticated sector, or nullopt when nothing may be
  // done in it: access bytes inconsistent, or authenticated with a key B that
  // is readable (then it is no key: every access is refused).
  std::optional<Conditions> usable_conditions() {
    const auto trailer = block_bytes(m::trailer_of(*sector_));
    const auto conditions = decode_access(trailer.subspan(m::kAccessAt, 3));
    if (!conditions) return std::nullopt;
    if (key_ == KeyUsed::B && kTrailerRights[(*conditions)[kGroups - 1]].key_b_read != kNever) return std::nullopt;
    return conditions;
  }

  bool may(Who who) const { return (who & static_cast<uint8_t>(key_)) != 0; }

  Answer on_read(size_t block, std::span<uint8_t, kMaxAnswer> answer) {
    const auto conditions = usable_conditions();
    if (!conditions) return nak(answer);
    const auto bytes = block_bytes(block);
    if (m::is_trailer(block)) {
      const TrailerRights rights = kTrailerRights[(*conditions)[kGroups - 1]];
      if (!may(rights.access_read)) return nak(answer);
      // Key A reads as zeros, key B too unless it is readable.
      std::fill_n(answer.begin(), m::kBlockSize, uint8_t{0});
      std::copy_n(bytes.begin() + m::kAccessAt, m::kAccessSize, answer.begin() + m::kAccessAt);
      if (may(rights.key_b_read)) std::copy_n(bytes.begin() + m::kKeyBAt, m::kKeySize, answer.begin() + m::kKeyBAt);
    } else {
      if (!may(kDataRights[(*conditions)[group_of(block)]].read)) return nak(answer);
      std::copy(bytes.begin(), bytes.end(), answer.begin());
    }
    a::put_crc_a(answer.first(kDataFrame));
    return {true, kDataFrame, 8};
  }

  // Which parts of a trailer a write with the key in use replaces: each of
  // key A, access bytes (with byte 9) and key B by its own condition; a part
  // the condition refuses keeps its bytes (unsure: the datasheet states the
  // rights per part, not what a block write does with a refused part).
  struct TrailerParts {
    bool key_a, access, key_b;
    bool any() const { return key_a || access || key_b; }
  };
  TrailerParts writable_parts(const Conditions& conditions) const {
    const TrailerRights rights = kTrailerRights[conditions[kGroups - 1]];
    return {may(rights.key_a_write), may(rights.access_write), may(rights.key_b_write)};
  }

  // A data block by its group's write condition, a trailer when any part may be written.
  bool may_write(const Conditions& conditions, size_t block) const {
    return m::is_trailer(block) ? writable_parts(conditions).any()
                                : may(kDataRights[conditions[group_of(block)]].write);
  }

  Answer on_write(size_t block, std::span<uint8_t, kMaxAnswer> answer) {
    const auto conditions = usable_conditions();
    if (!conditions || block == 0) return nak(answer);  // block 0 is read-only whatever the access bits
    if (!may_write(*conditions, block)) return nak(answer);
    pending_block_ = block;
    state_ = State::WriteData;
    return ack(answer);
  }

  Answer on_write_data(std::span<const uint8_t> frame, std::span<uint8_t, kMaxAnswer> answer) {
    state_ = State::Authenticated;
    if (frame.size() != kDataFrame || !a::crc_a_ok(frame)) return nak_crc(answer);
    // Taken first, and the write judged again: the command was accepted on
    // the trailer as loaded, which another process may have changed since.
    const auto bytes = block_to_change(pending_block_);
    const auto conditions = usable_conditions();
    if (!conditions || !may_write(*conditions, pending_block_)) return nak(answer);
    if (m::is_trailer(pending_block_)) {
      const TrailerParts parts = writable_parts(*conditions);
      if (parts.key_a) std::copy_n(frame.begin(), m::kKeySize, bytes.begin());
      if (parts.access) std::copy_n(frame.begin() + m::kAccessAt, m::kAccessSize, bytes.begin() + m::kAccessAt);
      if (parts.key_b) std::copy_n(frame.begin() + m::kKeyBAt, m::kKeySize, bytes.begin() + m::kKeyBAt);
    } else {
      std::copy_n(frame.begin(), m::kBlockSize, bytes.begin());
    }
    mark_dirty();
    return ack(answer);
  }

  // Part 1 of increment, decrement and restore: rights, then the value format.
  Answer on_value_command(uint8_t command, size_t block, std::span<uint8_t, kMaxAnswer> answer) {
    const auto conditions = usable_conditions();
    if (!conditions || m::is_trailer(block)) return nak(answer);
    const DataRights rights = kDataRights[(*conditions)[group_of(block)]];
    const bool allowed = may(command == m::kIncrement ? rights.increment : rights.decrement);
    if (!allowed || !m::parse_value_block(block_bytes(block).first<m::kBlockSize>())) return nak(answer);
    pending_block_ = block;
    pending_command_ = command;
    state_ = State::ValueOperand;
    return ack(answer);
  }

  // Part 2: the operand (signed, LSB first; restore ignores it). The result
  // goes to the transfer buffer only; success has no answer. A result outside
  // the signed 32-bit range is refused (the lab's choice: no wrap-around),
  // and the buffer is invalid afterwards.
  Answer on_value_operand(std::span<const uint8_t> frame, std::span<uint8_t, kMaxAnswer> answer) {
    state_ = State::Authenticated;
    if (frame.size() != kOperandFrame || !a::crc_a_ok(frame)) return nak_crc(answer);
    const auto source = m::parse_value_block(block_bytes(pending_block_).first<m::kBlockSize>());
    if (!source) return nak(answer);
    uint32_t bits = 0;
    for (size_t i = 0; i < m::kValueOperandSize; ++i) bits |= uint32_t{frame[i]} << (8 * i);
    const int64_t operand = static_cast<int32_t>(bits);
    int64_t result = source->value;
    if (pending_command_ == m::kIncrement) result += operand;
    if (pending_command_ == m::kDecrement) result -= operand;
    if (result < INT32_MIN || result > INT32_MAX) {
      buffer_.reset();
      return nak(answer);
    }
    // The address bytes go along unchanged.
    buffer_ = m::value_block(static_cast<int32_t>(result), source->address);
    return silence();
  }

  // Transfer writes the buffer to a block of the authenticated sector that
  // allows decrement, transfer and restore; the buffer stays valid for
  // another transfer (unsure).
  Answer on_transfer(size_t block, std::span<uint8_t, kMaxAnswer> answer) {
    if (!buffer_ || block == 0 || m::is_trailer(block)) return nak(answer);
    const auto bytes = block_to_change(block);  // first, as for a write
    const auto conditions = usable_conditions();
    if (!conditions || !may(kDataRights[(*conditions)[group_of(block)]].decrement)) return nak(answer);
    std::copy(buffer_->begin(), buffer_->end(), bytes.begin());
    mark_dirty();
    return ack(answer);
  }

  const ClassicModel& model_;
  Iso14443aActivation activation_;
  State state_ = State::Selected;
  // Between the two passes of an authentication.
  KeyUsed pending_key_ = KeyUsed::A;
  size_t pending_sector_ = 0;
  // The authentication in force and the volatile transfer buffer.
  std::optional<size_t> sector_;
  KeyUsed key_ = KeyUsed::A;
  std::optional<m::Block> buffer_;
  // Between the two parts of a write or value operation.
  size_t pending_block_ = 0;
  uint8_t pending_command_ = 0;
  std::minstd_rand challenges_;  // the card's challenges; nothing checks them in the lab
};

std::unique_ptr<Card> make_classic(CardImage image, const ClassicModel& model, std::string& why) {
  const MemoryArea* main = image.area(kMainArea);
  if (!a::uid_acceptable(image.uid)) {
    why = "the UID must be 4 or 7 bytes and not start with 88";
  } else if (image.areas.size() != 1 || main == nullptr || main->bytes.size() != model.blocks * m::kBlockSize) {
    why = "memory must be one area \"main\" of " + std::to_string(model.blocks * m::kBlockSize) + " bytes";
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
    [](std::span<const uint8_t> uid) { return image_with_key(kS50Model, uid, kFactoryKey, false); },
    [](std::span<const uint8_t> uid, const Presets& presets) {
      return image_with_key(kS50Model, uid, presets.classic_key, true);
    },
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
    [](std::span<const uint8_t> uid) { return image_with_key(kS70Model, uid, kFactoryKey, false); },
    [](std::span<const uint8_t> uid, const Presets& presets) {
      return image_with_key(kS70Model, uid, presets.classic_key, true);
    },
    [](CardImage image, std::string& why) { return make_classic(std::move(image), kS70Model, why); },
};

}  // namespace kelt::lab

// --- Classic cards of other families (mifare_classic_card.hpp) --------------

namespace kelt::lab {
namespace {
constexpr ClassicModel kPlus2kLevel1 = {"mifare-plus-2k", 2 * m::kS50Blocks, 0x08, 0x0004};
constexpr ClassicModel kPlus4kLevel1 = {"mifare-plus-4k", m::kS70Blocks, 0x18, 0x0002};
const ClassicModel& model_of(ClassicSize size) { return size == ClassicSize::Plus2k ? kPlus2kLevel1 : kPlus4kLevel1; }
}  // namespace

MemoryArea classic_main_area(ClassicSize size, std::span<const uint8_t> uid, std::span<const uint8_t, 6> key,
                             bool with_text) {
  CardImage image = image_with_key(model_of(size), uid, key, with_text);
  return std::move(image.areas.front());
}

std::unique_ptr<Card> make_classic_card(ClassicSize size, CardImage image, std::string& why) {
  return make_classic(std::move(image), model_of(size), why);
}

}  // namespace kelt::lab
