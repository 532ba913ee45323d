// Mifare Plus 2K and 4K (X variant) through its security levels, on top of
// ISO 14443-3 Type A activation and, at levels 0, 2 and 3, the ISO 14443-4
// block layer (mifare_plus.hpp has the command set).
//
// Levels (the value "level" of the card's file):
//   0  factory card: SAK 20, RATS, then WritePerso to any data block, sector
//      key, card key or configuration block, and CommitPerso
//   1  a Classic card of its size (SAK 08 / 18), the Classic model itself;
//      after SELECT a RATS opens the block layer for the AES authentication
//      with 0x9004 and with the switch keys 0x9002 and 0x9003
//   2  SAK 10 / 11, AES authentication and the data commands; 0x9003 switches on
//   3  SAK 20, AES authentication and the data commands
// CommitPerso and a switch write the new level at once; the card keeps
// answering at its old level until the next activation (a REQA or WUPA, or
// the field switched off).
//
// Block layer states, once RATS took the card there:
//   OPEN  --70 keyNo-->  AUTH_PENDING (answers 90 E(K, RndB))
//   OPEN, SESSION  --76 keyNo-->  AUTH_PENDING (following authentication)
//   AUTH_PENDING  --72 E(K, RndA | RndB rotated)-->  SESSION on that key
//   AUTH_PENDING  --72, wrong RndB-->  OPEN (answers 06)
//   SESSION  --78-->  OPEN
// A first authentication ends the session in force; every activation and
// DESELECT ends it too.
//
// Access (the lab's rules, unsure: the real card keeps access conditions in
// its sector trailers): a session on a sector key reads, writes and runs
// value operations on that sector's blocks (block 0 is never written); the
// sector's keys change only in a session on its key B; card keys and
// configuration blocks change only in a session on the card master key.
#include "mifare_plus.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "../iso14443_4.hpp"
#include "../iso14443a.hpp"
#include "../iso14443a_activation.hpp"
#include "families.hpp"
#include "mifare_classic.hpp"
#include "mifare_classic_card.hpp"

namespace kelt::lab {
namespace {

namespace a = kelt::iso14443a;
namespace m = kelt::mifare;
namespace p = kelt::mifare_plus;
namespace p4 = kelt::iso14443_4;

constexpr std::string_view kMainArea = "main";       // data blocks, Classic trailers
constexpr std::string_view kSectorKeysArea = "aes";  // sector keys from 0x4000 on, 16 bytes each
constexpr std::string_view kCardArea = "card";       // card keys 0x9000-0x9004, then 0xB000-0xB003
constexpr std::string_view kLevelValue = "level";
// Which of the keys CommitPerso needs were written: bit n for 0x9000 + n.
constexpr std::string_view kPersoValue = "perso";
constexpr unsigned kPersoComplete = 0x0F;  // 0x9000-0x9003

constexpr uint16_t kAtqaDoubleUidBit = 0x0040;
constexpr uint8_t kSakIso14443_4 = 0x20;
constexpr size_t kCommandHeader = 3;  // code, BNr or keyNo (2)

// ATS: TL 06, T0 75 (FSCI 5: 64-byte frames), TA1 77, TB1 81, TC1 02 (CID
// supported), one historical byte C1 (unsure: the lab's choice).
constexpr std::array<uint8_t, 6> kAts = {0x06, 0x75, 0x77, 0x81, 0x02, 0xC1};
// What the card says it can do in the authentication answer (none of the
// optional modes).
constexpr std::array<uint8_t, p::kCapabilitySize> kCapabilities{};
constexpr m::Key kFactoryClassicKey = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr p::AesKey kFactoryAesKey = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

struct PlusModel {
  std::string_view family;
  ClassicSize size;
  size_t blocks;
  uint16_t atqa_single;
  uint8_t level2_sak;
};

constexpr PlusModel kPlus2k = {"mifare-plus-2k", ClassicSize::Plus2k, 128, 0x0004, 0x10};
constexpr PlusModel kPlus4k = {"mifare-plus-4k", ClassicSize::Plus4k, m::kS70Blocks, 0x0002, 0x11};

constexpr size_t card_area_size() { return (p::kCardKeys + p::kConfigurationBlocks) * p::kBlockSize; }

std::string level_text(int level) { return std::to_string(level); }

CardImage plus_image(const PlusModel& model, std::span<const uint8_t> uid, int level,
                     std::span<const uint8_t, 6> classic_key, std::span<const uint8_t, p::kAesKeySize> aes_key,
                     bool with_text) {
  CardImage image;
  image.family = std::string(model.family);
  image.uid.assign(uid.begin(), uid.end());
  image.areas.push_back(classic_main_area(model.size, uid, classic_key, with_text));
  const size_t sectors = m::sector_count(model.blocks);
  MemoryArea keys{std::string(kSectorKeysArea), {}};
  for (size_t i = 0; i < 2 * sectors; ++i) keys.bytes.insert(keys.bytes.end(), aes_key.begin(), aes_key.end());
  image.areas.push_back(std::move(keys));
  MemoryArea card{std::string(kCardArea), std::vector<uint8_t>(card_area_size(), 0x00)};
  for (size_t i = 0; i < p::kCardKeys; ++i) std::copy(aes_key.begin(), aes_key.end(), card.bytes.begin() + i * 16);
  image.areas.push_back(std::move(card));
  image.values.emplace_back(std::string(kLevelValue), level_text(level));
  image.values.emplace_back(std::string(kPersoValue), level == 0 ? "0" : std::to_string(kPersoComplete));
  return image;
}

const std::string* value_of(const CardImage& image, std::string_view name) {
  for (const auto& [key, value] : image.values)
    if (key == name) return &value;
  return nullptr;
}

std::optional<unsigned> small_number(const std::string* text, unsigned highest) {
  if (text == nullptr || text->empty() || text->size() > 2) return std::nullopt;
  unsigned n = 0;
  for (char c : *text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  if (n > highest) return std::nullopt;
  return n;
}

class MifarePlus final : public Card, private ChangeGuard {
 public:
  MifarePlus(CardImage image, const PlusModel& model, std::unique_ptr<Card> classic)
      : Card(std::move(image)), model_(model), classic_(std::move(classic)), blocks_(kAts) {
    classic_->set_change_guard(this);
    level_ = stored_level();
  }

  Answer transceive(Frame frame, std::span<uint8_t, kMaxAnswer> answer) override {
    // A new activation begins: the level written last applies from now on.
    if (Iso14443aActivation::is_short_frame(frame, a::kReqa) || Iso14443aActivation::is_short_frame(frame, a::kWupa)) {
      take_level();
      // At level 1 a request goes back to the Classic side.
      if (level_ == 1 && blocks_.active()) {
        blocks_.stop();
        end_session();
      }
    }
    if (level_ == 1 && !blocks_.active()) return on_level1(frame, answer);
    return on_iso14443_4(frame, answer);
  }

  void field_reset() override {
    activation_.field_reset();
    classic_->field_reset();
    blocks_.stop();
    end_session();
    level_ = stored_level();
  }

 private:
  // --- Lasting state ---------------------------------------------------------

  int stored_level() const { return static_cast<int>(small_number(value_of(image(), kLevelValue), 3).value_or(3)); }
  unsigned perso_written() const { return small_number(value_of(image(), kPersoValue), kPersoComplete).value_or(0); }

  void set_value(std::string_view name, std::string text) {
    for (auto& [key, value] : memory().values)
      if (key == name) value = std::move(text);
    mark_dirty();
  }

  void take_level() {
    const int stored = stored_level();
    if (stored == level_) return;
    level_ = stored;
    activation_.field_reset();
    classic_->field_reset();
    blocks_.stop();
    end_session();
  }

  // Where an address of the map lives: an area and the index of its 16 bytes.
  struct Location {
    std::string_view area;
    size_t index;
  };
  std::optional<Location> locate(uint16_t address) const {
    const size_t sectors = m::sector_count(model_.blocks);
    if (address < model_.blocks) return Location{kMainArea, address};
    if (address >= p::kFirstSectorKey && address < p::kFirstSectorKey + 2 * sectors)
      return Location{kSectorKeysArea, size_t{address} - p::kFirstSectorKey};
    if (address >= p::kCardMasterKey && address < p::kCardMasterKey + p::kCardKeys)
      return Location{kCardArea, size_t{address} - p::kCardMasterKey};
    if (address >= p::kFirstConfigurationBlock && address < p::kFirstConfigurationBlock + p::kConfigurationBlocks)
      return Location{kCardArea, p::kCardKeys + address - p::kFirstConfigurationBlock};
    return std::nullopt;
  }
  // The 16 bytes at an address of the map, or an empty span for none.
  std::span<const uint8_t> bytes_at(uint16_t address) const {
    const auto where = locate(address);
    if (!where) return {};
    return std::span<const uint8_t>(image().area(where->area)->bytes)
        .subspan(where->index * p::kBlockSize, p::kBlockSize);
  }
  // Writing goes through memory(), which brings the image up to date first.
  void write_at(uint16_t address, std::span<const uint8_t> data) {
    const auto where = locate(address);
    if (!where) return;
    auto& bytes = memory().area(where->area)->bytes;
    std::copy_n(data.begin(), p::kBlockSize, bytes.begin() + static_cast<long>(where->index * p::kBlockSize));
    mark_dirty();
  }

  // --- Level 1: the Classic card, with RATS opening the block layer -----------

  Iso14443aActivation::Identity identity(uint8_t sak) const {
    const uint16_t atqa = image().uid.size() == a::kDoubleUidSize
                              ? static_cast<uint16_t>(model_.atqa_single | kAtqaDoubleUidBit)
                              : model_.atqa_single;
    return {image().uid, atqa, sak};
  }

  uint8_t sak() const {
    if (level_ == 1) return model_.size == ClassicSize::Plus2k ? 0x08 : 0x18;
    if (level_ == 2) return model_.level2_sak;
    return kSakIso14443_4;
  }

  // The Classic model keeps its own image of the data blocks; it sees the
  // current ones before every frame and its changes come back here.
  void before_change(Card&) override { classic_->refresh_image(classic_view(memory())); }

  CardImage classic_view(const CardImage& from) {
    view_.family = from.family;
    view_.uid = from.uid;
    if (view_.areas.empty()) view_.areas.push_back({std::string(kMainArea), {}});
    view_.areas[0].bytes = from.area(kMainArea)->bytes;
    return view_;
  }

  Answer on_level1(Frame frame, std::span<uint8_t, kMaxAnswer> answer) {
    // The activation is followed alongside the Classic model's own, to know
    // when a RATS comes to a selected card.
    std::array<uint8_t, kMaxAnswer> ignored{};
    const bool taken = activation_.take(frame, identity(sak()), ignored).has_value();
    const bool rats =
        frame.bytes.size() == p4::kRatsSize + a::kCrcSize && frame.bytes[0] == p4::kRats && a::crc_a_ok(frame.bytes);
    if (!taken && activation_.active() && rats) {
      blocks_.start_after_select();
      end_session();
      return on_iso14443_4(frame, answer);
    }
    classic_->refresh_image(classic_view(image()));
    const Answer got = classic_->transceive(frame, answer);
    if (classic_->take_dirty()) {
      memory().area(kMainArea)->bytes = classic_->image().area(kMainArea)->bytes;
      mark_dirty();
    }
    return got;
  }

  // --- Levels 0, 2, 3 and level 1 after RATS ------------------------------------

  Answer on_iso14443_4(Frame frame, std::span<uint8_t, kMaxAnswer> answer) {
    const auto id = identity(sak());
    if (level_ != 1 || !blocks_.active()) {
      const bool was_active = activation_.active();
      if (const auto taken = activation_.take(frame, id, answer)) {
        if (!activation_.active()) {
          blocks_.stop();
        } else if (!was_active) {
          blocks_.start_after_select();
        }
        end_session();
        return *taken;
      }
    }
    if (frame.last_bits != 8 || frame.bytes.size() < a::kCrcSize + 1 || !a::crc_a_ok(frame.bytes)) return silence();
    const Answer got =
        blocks_.handle(frame.bytes.first(frame.bytes.size() - a::kCrcSize), answer,
                       [this](std::span<const uint8_t> command, std::span<uint8_t, p4::kMaxApduAnswer> out) {
                         return on_command(command, out);
                       });
    if (blocks_.state() == p4::CardBlockLayer::State::Deselected) {
      // DESELECT leaves the card halted, as HLTA does.
      std::array<uint8_t, 2 + a::kCrcSize> halt = {a::kHltaFirst, a::kHltaSecond, 0, 0};
      a::put_crc_a(halt);
      std::array<uint8_t, kMaxAnswer> ignored{};
      activation_.take({halt, 8}, id, ignored);
      if (level_ == 1) classic_->transceive({halt, 8}, ignored);
      blocks_.stop();
      end_session();
    }
    if (!got.answered) return got;
    a::put_crc_a(answer.first(got.length + a::kCrcSize));
    return {true, got.length + a::kCrcSize, 8};
  }

  static size_t status(std::span<uint8_t, p4::kMaxApduAnswer> out, uint8_t code) {
    out[0] = code;
    return 1;
  }
  static uint16_t address_of(std::span<const uint8_t> command) {
    return static_cast<uint16_t>(command[1] | command[2] << 8);
  }

  size_t on_command(std::span<const uint8_t> command, std::span<uint8_t, p4::kMaxApduAnswer> out) {
    if (command.empty()) return status(out, p::kLengthError);
    const uint8_t code = command[0];
    if (level_ == 0) {
      if (code == p::kWritePerso) return on_write_perso(command, out);
      if (code == p::kCommitPerso) return on_commit_perso(command, out);
      return status(out, p::kNotAllowed);
    }
    switch (code) {
      case p::kFirstAuthenticate:
      case p::kFollowingAuthenticate:
        return on_authenticate(command, out);
      case p::kAuthenticateContinue:
        return on_authenticate_continue(command, out);
      case p::kResetAuthentication:
        end_session();
        return status(out, p::kOk);
      default:
        break;
    }
    if (level_ == 1) return status(out, p::kNotAllowed);
    switch (code) {
      case p::kReadPlain:
        return on_read(command, out);
      case p::kWritePlain:
        return on_write(command, out);
      case p::kIncrement:
      case p::kDecrement:
        return on_value(command, out);
      case p::kTransfer:
        return on_transfer(command, out);
      case p::kRestore:
        return on_restore(command, out);
      default:
        return status(out, p::kNotAllowed);
    }
  }

  // --- Level 0 ----------------------------------------------------------------

  size_t on_write_perso(std::span<const uint8_t> command, std::span<uint8_t, p4::kMaxApduAnswer> out) {
    if (command.size() != kCommandHeader + p::kBlockSize) return status(out, p::kLengthError);
    if (stored_level() != 0) return status(out, p::kNotAllowed);  // committed: no more personalisation
    const uint16_t address = address_of(command);
    if (bytes_at(address).empty() || address == 0) return status(out, p::kInvalidBlock);
    write_at(address, command.subspan(kCommandHeader, p::kBlockSize));
    if (address >= p::kCardMasterKey && address <= p::kLevel3SwitchKey) {
      const unsigned written = perso_written() | (1u << (address - p::kCardMasterKey));
      set_value(kPersoValue, std::to_string(written));
    }
    return status(out, p::kOk);
  }

  size_t on_commit_perso(std::span<const uint8_t> command, std::span<uint8_t, p4::kMaxApduAnswer> out) {
    if (command.size() != 1) return status(out, p::kLengthError);
    if (stored_level() != 0 || perso_written() != kPersoComplete) return status(out, p::kNotAllowed);
    set_value(kLevelValue, level_text(1));
    return status(out, p::kOk);
  }

  // --- Authentication -----------------------------------------------------------

  // Whether a key number may authenticate at the card's level.
  bool key_usable(uint16_t number) const {
    const size_t sectors = m::sector_count(model_.blocks);
    const bool sector_key = number >= p::kFirstSectorKey && number < p::kFirstSectorKey + 2 * sectors;
    switch (level_) {
      case 1:
        return number == p::kLevel1AuthenticationKey || number == p::kLevel2SwitchKey || number == p::kLevel3SwitchKey;
      case 2:
        return sector_key || number == p::kLevel3SwitchKey;
      default:
        return sector_key || number == p::kCardMasterKey || number == p::kCardConfigurationKey;
    }
  }

  size_t on_authenticate(std::span<const uint8_t> command, std::span<uint8_t, p4::kMaxApduAnswer> out) {
    const bool first = command[0] == p::kFirstAuthenticate;
    if (first) {
      end_session();
      if (command.size() < kCommandHeader + 1 || command.size() != kCommandHeader + 1 + command[kCommandHeader])
        return status(out, p::kLengthError);
    } else {
      if (command.size() != kCommandHeader) return status(out, p::kLengthError);
      if (!session_) return status(out, p::kNotAllowed);
    }
    pending_.reset();
    const uint16_t number = address_of(command);
    if (!key_usable(number)) return status(out, p::kInvalidBlock);
    const auto key = bytes_at(number);
    if (key.size() != p::kAesKeySize) return status(out, p::kInvalidBlock);
    Pending pending{number, {}, !first};
    std::copy(key.begin(), key.end(), pending.key.begin());
    if (!p::random_bytes(pending.random_b)) return status(out, p::kNotAllowed);
    std::copy(pending.random_b.begin(), pending.random_b.end(), out.begin() + 1);
    if (!p::aes_cbc(pending.key, out.subspan(1, p::kRandomSize), true)) return status(out, p::kNotAllowed);
    pending_ = pending;
    out[0] = p::kOk;
    return 1 + p::kRandomSize;
  }

  size_t on_authenticate_continue(std::span<const uint8_t> command, std::span<uint8_t, p4::kMaxApduAnswer> out) {
    if (!pending_) return status(out, p::kNotAllowed);
    const Pending pending = *pending_;
    pending_.reset();
    if (command.size() != 1 + 2 * p::kRandomSize) return status(out, p::kLengthError);
    std::array<uint8_t, 2 * p::kRandomSize> message{};
    std::copy(command.begin() + 1, command.end(), message.begin());
    const auto expected = p::rotate_left(pending.random_b);
    if (!p::aes_cbc(pending.key, message, false) ||
        !std::equal(expected.begin(), expected.end(), message.begin() + p::kRandomSize)) {
      end_session();
      return status(out, p::kAccessDenied);
    }
    if (!pending.following || !session_) {
      transaction_id_ = {};
      if (!p::random_bytes(transaction_id_)) return status(out, p::kNotAllowed);
    }
    Session session{pending.number};
    const auto random_a = p::rotate_left(std::span<const uint8_t, p::kRandomSize>(message.data(), p::kRandomSize));
    auto answer = out.subspan(1, 2 * p::kRandomSize);
    std::copy(transaction_id_.begin(), transaction_id_.end(), answer.begin());
    std::copy(random_a.begin(), random_a.end(), answer.begin() + p::kTransactionIdSize);
    std::copy(kCapabilities.begin(), kCapabilities.end(), answer.begin() + p::kTransactionIdSize + p::kRandomSize);
    std::copy(kCapabilities.begin(), kCapabilities.end(),
              answer.begin() + p::kTransactionIdSize + p::kRandomSize + p::kCapabilitySize);
    if (!p::aes_cbc(pending.key, answer, true)) return status(out, p::kNotAllowed);
    session_ = session;
    // A switch key moves the card on; the new level applies at the next activation.
    if (pending.number == p::kLevel2SwitchKey) set_value(kLevelValue, level_text(2));
    if (pending.number == p::kLevel3SwitchKey) set_value(kLevelValue, level_text(3));
    out[0] = p::kOk;
    return 1 + 2 * p::kRandomSize;
  }

  void end_session() {
    session_.reset();
    pending_.reset();
    buffer_.reset();
  }

  // --- Data, levels 2 and 3 -------------------------------------------------------

  std::optional<size_t> session_sector() const {
    if (!session_ || session_->key_number < p::kFirstSectorKey || session_->key_number >= p::kCardMasterKey)
      return std::nullopt;
    return (session_->key_number - p::kFirstSectorKey) / 2;
  }
  bool session_key_b() const { return session_ && (session_->key_number - p::kFirstSectorKey) % 2 == 1; }

  // Checks blocks first .. first + count - 1: on the card (else kInvalidBlock)
  // and in the session's sector (else kAccessDenied).
  std::optional<uint8_t> refuse_blocks(size_t first, size_t count) const {
    if (count == 0 || first + count > model_.blocks) return p::kInvalidBlock;
    const auto sector = session_sector();
    if (!sector || m::sector_of(first) != *sector || m::sector_of(first + count - 1) != *sector)
      return p::kAccessDenied;
    return std::nullopt;
  }

  std::span<const uint8_t, p::kBlockSize> block_bytes(size_t block) const {
    return std::span<const uint8_t, p::kBlockSize>(image().area(kMainArea)->bytes.data() + block * p::kBlockSize,
                                                   p::kBlockSize);
  }

  size_t on_read(std::span<const uint8_t> command, std::span<uint8_t, p4::kMaxApduAnswer> out) {
    if (command.size() != kCommandHeader + 1) return status(out, p::kLengthError);
    const size_t first = address_of(command);
    const size_t count = command[kCommandHeader];
    if (count > p::kMaxBlocksPerCommand) return status(out, p::kLengthError);
    if (const auto refused = refuse_blocks(first, count)) return status(out, *refused);
    for (size_t i = 0; i < count; ++i) {
      const auto bytes = block_bytes(first + i);
      std::copy(bytes.begin(), bytes.end(), out.begin() + 1 + i * p::kBlockSize);
    }
    out[0] = p::kOk;
    return 1 + count * p::kBlockSize;
  }

  size_t on_write(std::span<const uint8_t> command, std::span<uint8_t, p4::kMaxApduAnswer> out) {
    if (command.size() < kCommandHeader + p::kBlockSize || (command.size() - kCommandHeader) % p::kBlockSize != 0)
      return status(out, p::kLengthError);
    const size_t count = (command.size() - kCommandHeader) / p::kBlockSize;
    if (count > p::kMaxBlocksPerCommand) return status(out, p::kLengthError);
    const uint16_t address = address_of(command);
    const auto data = command.subspan(kCommandHeader);
    if (address >= model_.blocks) return on_key_update(address, count, data, out);
    if (const auto refused = refuse_blocks(address, count)) return status(out, *refused);
    if (address == 0) return status(out, p::kAccessDenied);  // the manufacturer block
    for (size_t i = 0; i < count; ++i)
      write_at(static_cast<uint16_t>(address + i), data.subspan(i * p::kBlockSize, p::kBlockSize));
    return status(out, p::kOk);
  }

  size_t on_key_update(uint16_t address, size_t count, std::span<const uint8_t> data,
                       std::span<uint8_t, p4::kMaxApduAnswer> out) {
    if (bytes_at(address).empty()) return status(out, p::kInvalidBlock);
    if (count != 1) return status(out, p::kLengthError);
    if (address < p::kCardMasterKey) {
      const auto sector = session_sector();
      if (!sector || static_cast<size_t>(address - p::kFirstSectorKey) / 2 != *sector || !session_key_b())
        return status(out, p::kAccessDenied);
    } else if (!session_ || session_->key_number != p::kCardMasterKey) {
      return status(out, p::kAccessDenied);
    }
    write_at(address, data);
    return status(out, p::kOk);
  }

  // A value block of the session's sector, or the status refusing it.
  std::optional<uint8_t> refuse_value_block(size_t block) const {
    if (const auto refused = refuse_blocks(block, 1)) return refused;
    if (block == 0 || m::is_trailer(block) || !m::parse_value_block(block_bytes(block))) return p::kAccessDenied;
    return std::nullopt;
  }

  size_t on_value(std::span<const uint8_t> command, std::span<uint8_t, p4::kMaxApduAnswer> out) {
    if (command.size() != kCommandHeader + p::kValueSize) return status(out, p::kLengthError);
    const size_t block = address_of(command);
    if (const auto refused = refuse_value_block(block)) return status(out, *refused);
    const auto source = m::parse_value_block(block_bytes(block));
    uint32_t bits = 0;
    for (size_t i = 0; i < p::kValueSize; ++i) bits |= uint32_t{command[kCommandHeader + i]} << (8 * i);
    const int64_t operand = static_cast<int32_t>(bits);
    const int64_t result = command[0] == p::kIncrement ? source->value + operand : source->value - operand;
    // No wrap-around (the lab's choice, as on its Classic cards).
    if (result < INT32_MIN || result > INT32_MAX) {
      buffer_.reset();
      return status(out, p::kAccessDenied);
    }
    buffer_ = m::value_block(static_cast<int32_t>(result), source->address);
    return status(out, p::kOk);
  }

  size_t on_restore(std::span<const uint8_t> command, std::span<uint8_t, p4::kMaxApduAnswer> out) {
    if (command.size() != kCommandHeader) return status(out, p::kLengthError);
    const size_t block = address_of(command);
    if (const auto refused = refuse_value_block(block)) return status(out, *refused);
    const auto bytes = block_bytes(block);
    m::Block copy{};
    std::copy(bytes.begin(), bytes.end(), copy.begin());
    buffer_ = copy;
    return status(out, p::kOk);
  }

  size_t on_transfer(std::span<const uint8_t> command, std::span<uint8_t, p4::kMaxApduAnswer> out) {
    if (command.size() != kCommandHeader) return status(out, p::kLengthError);
    if (!buffer_) return status(out, p::kNotAllowed);
    const size_t block = address_of(command);
    if (const auto refused = refuse_blocks(block, 1)) return status(out, *refused);
    if (block == 0 || m::is_trailer(block)) return status(out, p::kAccessDenied);
    write_at(static_cast<uint16_t>(block), *buffer_);
    return status(out, p::kOk);
  }

  struct Pending {
    uint16_t number;
    p::AesKey key;
    bool following;
    p::Random random_b{};
  };
  struct Session {
    uint16_t key_number;
  };

  const PlusModel& model_;
  std::unique_ptr<Card> classic_;
  CardImage view_;
  Iso14443aActivation activation_;
  p4::CardBlockLayer blocks_;
  int level_ = 0;  // the level the card answers at since its activation
  std::optional<Pending> pending_;
  std::optional<Session> session_;
  std::array<uint8_t, p::kTransactionIdSize> transaction_id_{};
  std::optional<m::Block> buffer_;  // the volatile transfer buffer of value operations
};

std::unique_ptr<Card> make_plus(CardImage image, const PlusModel& model, std::string& why) {
  const size_t sectors = m::sector_count(model.blocks);
  const MemoryArea* keys = image.area(kSectorKeysArea);
  const MemoryArea* card = image.area(kCardArea);
  if (image.areas.size() != 3 || image.area(kMainArea) == nullptr || keys == nullptr || card == nullptr ||
      keys->bytes.size() != 2 * sectors * p::kAesKeySize || card->bytes.size() != card_area_size()) {
    why = "memory must be the areas \"main\", \"aes\" (" + std::to_string(2 * sectors * p::kAesKeySize) +
          " bytes) and \"card\" (" + std::to_string(card_area_size()) + " bytes)";
    return nullptr;
  }
  if (image.values.size() != 2 || !small_number(value_of(image, kLevelValue), 3) ||
      !small_number(value_of(image, kPersoValue), kPersoComplete)) {
    why = "expected the values \"level\" (0 to 3) and \"perso\" (0 to 15)";
    return nullptr;
  }
  CardImage classic_part;
  classic_part.family = image.family;
  classic_part.uid = image.uid;
  classic_part.areas.push_back(*image.area(kMainArea));
  auto classic = make_classic_card(model.size, std::move(classic_part), why);
  if (!classic) return nullptr;
  return std::make_unique<MifarePlus>(std::move(image), model, std::move(classic));
}

constexpr std::array<size_t, 2> kUidSizes = {a::kDoubleUidSize, a::kSingleUidSize};

}  // namespace

const CardFamily kMifarePlus2k = {
    kPlus2k.family,
    "Mifare Plus 2K (X), security levels 0 to 3, 128 blocks",
    true,
    FieldProtocol::Iso14443A,
    kUidSizes,
    a::uid_acceptable,
    a::random_uid,
    [](std::span<const uint8_t> uid) { return plus_image(kPlus2k, uid, 0, kFactoryClassicKey, kFactoryAesKey, false); },
    [](std::span<const uint8_t> uid, const Presets& presets) {
      return plus_image(kPlus2k, uid, 3, presets.classic_key, presets.mifare_plus_key, true);
    },
    [](CardImage image, std::string& why) { return make_plus(std::move(image), kPlus2k, why); },
};

const CardFamily kMifarePlus4k = {
    kPlus4k.family,
    "Mifare Plus 4K (X), security levels 0 to 3, 256 blocks",
    true,
    FieldProtocol::Iso14443A,
    kUidSizes,
    a::uid_acceptable,
    a::random_uid,
    [](std::span<const uint8_t> uid) { return plus_image(kPlus4k, uid, 0, kFactoryClassicKey, kFactoryAesKey, false); },
    [](std::span<const uint8_t> uid, const Presets& presets) {
      return plus_image(kPlus4k, uid, 3, presets.classic_key, presets.mifare_plus_key, true);
    },
    [](CardImage image, std::string& why) { return make_plus(std::move(image), kPlus4k, why); },
};

}  // namespace kelt::lab
