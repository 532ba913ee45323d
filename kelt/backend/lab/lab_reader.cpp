#include "lab_reader.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "../../lab/capture.hpp"
#include "../../lab/cards/icode_sli.hpp"
#include "../../lab/cards/mifare_classic.hpp"
#include "../../lab/field.hpp"
#include "../../lab/iso14443_4.hpp"
#include "../../lab/iso14443a.hpp"
#include "../../lab/iso14443b.hpp"
#include "../../lab/last_error.hpp"
#include "../../lab/reader_panel.hpp"

namespace kelt::backend::lab_reader {
namespace {

namespace a = kelt::iso14443a;
namespace b = kelt::iso14443b;
namespace m = kelt::mifare;
namespace p4 = kelt::iso14443_4;
namespace cap = kelt::lab::capture;

using AnswerBuffer = std::array<uint8_t, lab::kMaxAnswer>;

// The readers this process opened, so that a reader is opened once at a
// time, and the generation of the lab binding they belong to.
struct OpenReaders {
  std::mutex mutex;
  struct Entry {
    const void* owner;
    int reader_id;
    uint32_t connection;
  };
  std::vector<Entry> entries;
  std::atomic<uint64_t> binding{1};
  // Bindings up to this one were retired because their lab was replaced (or
  // reset by another process): each of their readers says so once.
  std::atomic<uint64_t> replaced_through{0};
};

OpenReaders& open_readers() {
  static OpenReaders readers;
  return readers;
}

// Card removals due after a number of calls on a reader (fault injection).
struct Removals {
  struct Removal {
    int reader_id;
    lab::Slot slot;
    int calls_left;
  };
  std::mutex mutex;
  std::vector<Removal> due;
  std::atomic<bool> armed{false};
};

Removals& removals() {
  static Removals r;
  return r;
}

// Counts a call on the reader and takes out the cards due now. Caller holds
// the lab's mutex.
void count_call(lab::Lab& lab, int reader_id) {
  Removals& r = removals();
  if (!r.armed.load(std::memory_order_relaxed)) return;
  std::vector<lab::Slot> slots;
  {
    std::lock_guard lock(r.mutex);
    for (auto& removal : r.due) {
      if (removal.reader_id == reader_id && --removal.calls_left == 0) slots.push_back(removal.slot);
    }
    std::erase_if(r.due, [](const Removals::Removal& removal) { return removal.calls_left <= 0; });
    r.armed = !r.due.empty();
  }
  for (lab::Slot slot : slots) lab.remove_cards(reader_id, slot, nullptr);
}

lab::FieldProtocol field_protocol(Protocol protocol) {
  switch (protocol) {
    case Protocol::Iso14443A:
      return lab::FieldProtocol::Iso14443A;
    case Protocol::Iso14443B:
      return lab::FieldProtocol::Iso14443B;
    case Protocol::Iso15693:
      break;
  }
  return lab::FieldProtocol::Iso15693;
}

lab::Slot lab_slot(ContactSlot slot) {
  switch (slot) {
    case ContactSlot::Contact:
      return lab::Slot::Contact;
    case ContactSlot::Sam1:
      return lab::Slot::Sam1;
    case ContactSlot::Sam2:
      return lab::Slot::Sam2;
    case ContactSlot::Sam3:
      break;
  }
  return lab::Slot::Sam3;
}

// A card that was ready or selected drops back silently at a request, so the
// reader asks once more before it says that no card answered.
constexpr int kRequestAttempts = 2;
constexpr size_t kAtqaSize = 2;
constexpr size_t kSakFrameSize = 1 + a::kCrcSize;
constexpr size_t kUidPartFrameSize = a::kUidPartSize + 1;  // with BCC
constexpr size_t kLongestMifareFrame = m::kBlockSize + a::kCrcSize;
constexpr size_t kMifareDataAnswer = m::kBlockSize + a::kCrcSize;
// ATTRIB parameters: default TR0/TR1 and SOF/EOF; FSDI 8 (256 bytes) at
// 106 kbit/s; no ISO 14443-4 claim (the card says which protocol it speaks).
constexpr uint8_t kAttribParam1 = 0x00;
constexpr uint8_t kAttribParam2 = 0x08;
constexpr uint8_t kAttribParam3 = 0x00;
// RATS parameter: FSDI 8 (the reader takes 256-byte frames), CID 0.
constexpr uint8_t kRatsParameter = 0x80;
constexpr uint8_t kDefaultFsci = 2;  // 32 bytes, for an ATS without T0
// ATQB protocol info byte 2: maximum frame size code (high nibble) and
// protocol type (bit 0: ISO 14443-4).
constexpr size_t kAtqbFrameInfo = 1 + b::kPupiSize + b::kApplicationDataSize + 1;

// A Mifare answer: nothing, a 4-bit ACK or NAK, or bytes.
struct MifareReply {
  lab::Answer got;
  AnswerBuffer bytes;

  bool silent() const { return !got.answered; }
  bool four_bits() const { return got.answered && got.length == 1 && got.last_bits == m::kAnswerBits; }
  bool ack() const { return four_bits() && bytes[0] == m::kAck; }
  bool nak() const { return four_bits() && bytes[0] != m::kAck; }
  bool block() const {
    return got.answered && got.last_bits == 8 && got.length == kMifareDataAnswer &&
           a::crc_a_ok(std::span(bytes).first(kMifareDataAnswer));
  }
  // What an answer other than the one a step wanted says.
  int failure() const {
    if (silent()) return KELT_E_NO_CARD;
    return nak() ? KELT_E_CARD_REFUSED : KELT_E_TRANSMISSION;
  }
};

class LabReader final : public Reader {
 public:
  LabReader(int reader_id, uint32_t connection, uint64_t binding)
      : reader_id_(reader_id), connection_(connection), binding_(binding) {}
  ~LabReader() override {
    if (field_captured_) cap::field(reader_id_, false);
    OpenReaders& readers = open_readers();
    std::lock_guard lock(readers.mutex);
    std::erase_if(readers.entries, [this](const OpenReaders::Entry& e) { return e.owner == this; });
  }

  // Whether the reader belongs to the lab binding of now.
  bool current() const { return binding_ == open_readers().binding.load(); }
  // A reader of a lab that was replaced says so at its next call, then is a bad handle.
  int retired_status() {
    if (told_replaced_ || binding_ > open_readers().replaced_through.load()) return KELT_E_BAD_HANDLE;
    told_replaced_ = true;
    return fail(KELT_E_LAB_REPLACED, "the lab was replaced or reset since the reader was opened: open it again");
  }

  int transaction(Body body, void* context) override {
    lab::Lab& lab = lab::Lab::instance();
    std::lock_guard lab_lock(lab.mutex());
    if (!current()) return retired_status();
    // KELT_LAB names another folder, or the folder was made anew: the
    // readers of the old one are gone.
    bool folder_changed = false;
    const int refreshed = lab.refresh_for_call(folder_changed);
    if (folder_changed || lab.take_replaced()) {
      retire_readers(true);
      told_replaced_ = true;
      return fail(KELT_E_LAB_REPLACED,
                  "the lab folder changed, or the lab was reset, since the reader was opened: open it again");
    }
    if (refreshed) return refreshed;
    const lab::ReaderDesc* reader = lab.description().reader(reader_id_);
    int status = KELT_E_READER_NOT_ANSWERING;
    // A reader that was unplugged (or removed) since it was opened stays dead for it.
    if (reader != nullptr && reader->plugged && reader->connection == connection_) {
      lab_ = &lab;
      reader_ = reader;
      try {
        status = body(context, *this);
      } catch (...) {
        // No lock may outlive the call: what the body changed is undone.
        lab.abandon_transaction();
        lab_ = nullptr;
        reader_ = nullptr;
        throw;
      }
      lab_ = nullptr;
      reader_ = nullptr;
      if (int saved = lab.save_changed_cards(reader_id_); saved != KELT_OK && status == KELT_OK) status = saved;
      if (lab.take_replaced()) {
        retire_readers(true);
        told_replaced_ = status == KELT_E_LAB_REPLACED;
        return status;
      }
    }
    count_call(lab, reader_id_);
    return status;
  }

  void count_skipped_call() noexcept override {
    if (!removals().armed.load(std::memory_order_relaxed)) return;
    try {
      lab::Lab& lab = lab::Lab::instance();
      std::lock_guard lab_lock(lab.mutex());
      count_call(lab, reader_id_);
    } catch (...) {
      // Out of memory while taking a card out: the card stays; the call failed anyway.
    }
  }

  int version(std::span<char, KELT_VERSION_SIZE> text) override {
    // The lab refuses longer versions; the cut only guards the buffer.
    const size_t size = std::min(reader_->version.size(), text.size() - 1);
    std::copy_n(reader_->version.begin(), size, text.begin());
    text[size] = '\0';
    return KELT_OK;
  }

  int beep(unsigned milliseconds) override {
    const int64_t now = host_now();
    return change_panel([&](lab::ReaderPanel& panel) {
      panel.last_beep = lab::ReaderPanel::Beep{now, milliseconds};
      return KELT_OK;
    });
  }

  int set_protocol(Protocol protocol) override {
    protocol_ = field_protocol(protocol);
    blocks_.reset();
    return reset_field();
  }

  int reset_field() override {
    blocks_.reset();
    classic_session_ = false;
    lab_->reset_field(reader_id_);
    if (cap::wanted()) {
      // A field the capture has not seen yet was never on for it.
      if (field_captured_) cap::field(reader_id_, false);
      cap::field(reader_id_, true);
      field_captured_ = true;
    }
    return KELT_OK;
  }

  int request_a(bool wakeup, uint16_t& atqa) override {
    blocks_.reset();
    classic_session_ = false;
    const uint8_t command = wakeup ? a::kWupa : a::kReqa;
    AnswerBuffer answer;
    for (int attempt = 0; attempt < kRequestAttempts; ++attempt) {
      const lab::Answer got = send(lab::FieldProtocol::Iso14443A, {&command, 1}, a::kShortFrameBits, answer);
      if (!got.answered) continue;
      if (got.length != kAtqaSize) return KELT_E_TRANSMISSION;
      atqa = static_cast<uint16_t>(answer[0] | answer[1] << 8);  // least significant byte first
      return KELT_OK;
    }
    return KELT_E_NO_CARD;
  }

  // ISO 14443-3's anticollision loop: every READY card whose UID part
  // begins with the bits sent answers the rest; at a collision the reader
  // keeps the bits before it, goes on with a 0 bit there (so the card with
  // the 0 wins) and asks again, at most once per bit of the UID part.
  int anticollision_a(int level, UidPart& part) override {
    constexpr size_t kPartBits = 8 * a::kUidPartSize;
    std::array<uint8_t, kUidPartFrameSize> known{};  // UID part and BCC as far as known
    size_t known_bits = 0;
    for (size_t round = 0; round <= kPartBits; ++round) {
      const size_t whole = known_bits / 8;
      const size_t bits = known_bits % 8;
      std::array<uint8_t, 2 + kUidPartFrameSize> frame{};
      frame[0] = a::select_code(static_cast<size_t>(level));
      frame[1] = static_cast<uint8_t>((2 + whole) << 4 | bits);
      std::copy_n(known.begin(), whole + (bits == 0 ? 0 : 1), frame.begin() + 2);
      if (bits != 0) frame[2 + whole] = static_cast<uint8_t>(frame[2 + whole] & ((1u << bits) - 1));
      const size_t size = 2 + whole + (bits == 0 ? 0 : 1);
      AnswerBuffer answer;
      std::optional<size_t> collision;
      const lab::Answer got = send(lab::FieldProtocol::Iso14443A, std::span(frame).first(size),
                                   bits == 0 ? uint8_t{8} : static_cast<uint8_t>(bits), answer, kAllShown, &collision);
      if (!got.answered) return KELT_E_NO_CARD;
      // The answer completes the UID part from the bit after the last one sent.
      if (got.length != kUidPartFrameSize - whole || got.first_bit != bits || got.last_bits != 8)
        return KELT_E_TRANSMISSION;
      const size_t received = collision ? known_bits + *collision : 8 * kUidPartFrameSize;
      for (size_t bit = known_bits; bit < received; ++bit) {
        const uint8_t mask = static_cast<uint8_t>(1u << (bit % 8));
        known[bit / 8] = static_cast<uint8_t>((known[bit / 8] & ~mask) | (answer[bit / 8 - whole] & mask));
      }
      if (!collision) {
        std::copy_n(known.begin(), a::kUidPartSize, part.begin());
        return a::bcc(part) == known[a::kUidPartSize] ? KELT_OK : KELT_E_TRANSMISSION;
      }
      // Cards agreeing on the whole UID part cannot differ in its BCC.
      if (received >= kPartBits) return KELT_E_TRANSMISSION;
      known[received / 8] = static_cast<uint8_t>(known[received / 8] & ~(1u << (received % 8)));  // the 0 bit
      known_bits = received + 1;
    }
    return KELT_E_TRANSMISSION;
  }

  int select_a(int level, const UidPart& part, uint8_t& sak) override {
    std::array<uint8_t, 2 + a::kUidPartSize + 1 + a::kCrcSize> frame{};
    frame[0] = a::select_code(static_cast<size_t>(level));
    frame[1] = a::kNvbSelect;
    std::copy(part.begin(), part.end(), frame.begin() + 2);
    frame[2 + a::kUidPartSize] = a::bcc(part);
    a::put_crc_a(frame);
    AnswerBuffer answer;
    const lab::Answer got = send(lab::FieldProtocol::Iso14443A, frame, 8, answer);
    if (!got.answered) return KELT_E_NO_CARD;
    if (got.length != kSakFrameSize || !a::crc_a_ok(std::span(answer).first(kSakFrameSize))) return KELT_E_TRANSMISSION;
    sak = answer[0];
    return KELT_OK;
  }

  int halt_a() override {
    std::array<uint8_t, 2 + a::kCrcSize> frame = {a::kHltaFirst, a::kHltaSecond, 0, 0};
    a::put_crc_a(frame);
    AnswerBuffer answer;
    send(lab::FieldProtocol::Iso14443A, frame, 8, answer);
    classic_session_ = false;
    return KELT_OK;
  }

  // REQB/WUPB with 2^slot_code slots, then the Slot-MARKER of each further
  // slot until one card answers alone there: its ATQB. Cards sharing a slot
  // collide; when no slot held a single card, KELT_E_TRANSMISSION (ask again,
  // with more slots).
  int request_b(bool wakeup, uint8_t afi, uint8_t slot_code, Atqb& atqb) override {
    const std::array<uint8_t, 3> payload = {b::kApf, afi,
                                            static_cast<uint8_t>((wakeup ? b::kParamWupbBit : 0) | slot_code)};
    const size_t slots = size_t{1} << std::min<uint8_t>(slot_code, 4);
    AnswerBuffer answer;
    size_t length = 0;
    bool collided = false;
    int status = exchange_b(payload, answer, length);
    for (size_t slot = 2; status != KELT_OK && slot <= slots; ++slot) {
      collided = collided || status == KELT_E_TRANSMISSION;
      const std::array<uint8_t, 1> marker = {b::slot_marker(slot)};
      capture_note_ = {"Slot-MARKER of slot ", slot};
      status = exchange_b(marker, answer, length);
      capture_note_ = {};
    }
    if (status != KELT_OK) return collided || status == KELT_E_TRANSMISSION ? KELT_E_TRANSMISSION : status;
    if (length != atqb.size() || answer[0] != b::kAtqbFirst) return KELT_E_TRANSMISSION;
    std::copy_n(answer.begin(), atqb.size(), atqb.begin());
    blocks_.reset();
    atqb_frame_info_ = atqb[kAtqbFrameInfo];
    return KELT_OK;
  }

  int attrib_b(const Pupi& pupi, uint8_t cid) override {
    std::array<uint8_t, b::kAttribFrameSize - b::kCrcSize> payload{};
    payload[0] = b::kAttrib;
    std::copy(pupi.begin(), pupi.end(), payload.begin() + 1);
    payload[1 + b::kPupiSize] = kAttribParam1;
    payload[2 + b::kPupiSize] = kAttribParam2;
    payload[3 + b::kPupiSize] = kAttribParam3;
    payload[4 + b::kPupiSize] = cid;
    AnswerBuffer answer;
    size_t length = 0;
    if (int status = exchange_b(payload, answer, length)) return status;
    if (length + b::kCrcSize != b::kAttribAnswerSize || (answer[0] & b::kCidMask) != cid) return KELT_E_TRANSMISSION;
    // A card that speaks ISO 14443-4 takes blocks from now on, with the CID it was given.
    if (atqb_frame_info_ && (*atqb_frame_info_ & 0x01) != 0) {
      BlockSession session{lab::FieldProtocol::Iso14443B, {}};
      session.blocks.fsc = p4::frame_size(*atqb_frame_info_ >> 4);
      if (cid != 0) session.blocks.cid = cid;
      blocks_ = session;
    }
    return KELT_OK;
  }

  int activate_iso14443_4_a(std::span<uint8_t> ats, size_t& length) override {
    blocks_.reset();
    const std::array<uint8_t, p4::kRatsSize> rats = {p4::kRats, kRatsParameter};
    const auto got = send_block(lab::FieldProtocol::Iso14443A, rats);
    if (!got) return KELT_E_NO_CARD;
    // TL counts the ATS itself.
    if (got->empty() || (*got)[0] != got->size()) return KELT_E_TRANSMISSION;
    if (got->size() > ats.size()) return KELT_E_BUFFER_TOO_SMALL;
    BlockSession session{lab::FieldProtocol::Iso14443A, {}};
    session.blocks.fsc = p4::frame_size(got->size() > 1 ? ((*got)[1] & 0x0F) : kDefaultFsci);
    blocks_ = session;
    std::copy(got->begin(), got->end(), ats.begin());
    length = got->size();
    return KELT_OK;
  }

  int exchange_apdu_field(std::span<const uint8_t> command, std::span<uint8_t> response, size_t& length) override {
    if (!blocks_) return KELT_E_CARD_NOT_RESET;
    std::vector<uint8_t> answer;
    const lab::FieldProtocol protocol = blocks_->protocol;
    const auto result = p4::exchange_apdu(
        blocks_->blocks, command, [&](std::span<const uint8_t> block) { return send_block(protocol, block); }, answer);
    switch (result) {
      case p4::ExchangeResult::Ok:
        break;
      case p4::ExchangeResult::NoAnswer:
        blocks_.reset();  // gone or reset: it must be activated again
        return KELT_E_NO_CARD;
      case p4::ExchangeResult::AnswerTooLong:
        return KELT_E_BUFFER_TOO_SMALL;
      case p4::ExchangeResult::ProtocolError:
        return KELT_E_TRANSMISSION;
    }
    if (answer.size() > response.size()) return KELT_E_BUFFER_TOO_SMALL;
    std::copy(answer.begin(), answer.end(), response.begin());
    length = answer.size();
    return KELT_OK;
  }

  int deselect_field() override {
    if (!blocks_) return KELT_E_CARD_NOT_RESET;
    const BlockSession session = *blocks_;
    blocks_.reset();
    const bool confirmed = p4::deselect(
        session.blocks, [&](std::span<const uint8_t> block) { return send_block(session.protocol, block); });
    return confirmed ? KELT_OK : KELT_E_NO_CARD;
  }

  int load_key(KeySlot where, const MifareKey& key) override {
    lab::StoredKey stored{};
    std::copy(key.begin(), key.end(), stored.begin());
    return lab_->store_reader_key(reader_id_, key_slot(where), stored);
  }

  int mifare_authenticate(KeySlot where, uint8_t block) override {
    const lab::ReaderKeys* keys = nullptr;
    if (int status = lab_->reader_keys(reader_id_, keys)) return status;
    return authenticate_with(where.type, keys->at(key_slot(where)), block);
  }

  int mifare_authenticate_key(KeyType type, const MifareKey& key, uint8_t block) override {
    return authenticate_with(type, key, block);
  }

  int mifare_read(uint8_t block, MifareBlock& data) override {
    const MifareReply reply = mifare_command(m::kRead, block);
    if (!reply.block()) return reply.failure();
    std::copy_n(reply.bytes.begin(), m::kBlockSize, data.begin());
    return KELT_OK;
  }

  int mifare_write(uint8_t block, const MifareBlock& data) override {
    const MifareReply accepted = mifare_command(m::kWrite, block);
    if (!accepted.ack()) return accepted.failure();
    const MifareReply written = mifare_frame(data);
    return written.ack() ? KELT_OK : written.failure();
  }

  int mifare_value(ValueOperation operation, uint8_t block, int32_t operand) override {
    const uint8_t code = operation == ValueOperation::Increment   ? m::kIncrement
                         : operation == ValueOperation::Decrement ? m::kDecrement
                                                                  : m::kRestore;
    const MifareReply accepted = mifare_command(code, block);
    if (!accepted.ack()) return accepted.failure();
    std::array<uint8_t, m::kValueOperandSize> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<uint8_t>(static_cast<uint32_t>(operand) >> (8 * i));
    const MifareReply done = mifare_frame(bytes);
    // The datasheet's answer to a successful second part is none at all.
    if (done.silent()) return KELT_OK;
    return done.nak() ? KELT_E_VALUE_OVERFLOW : KELT_E_TRANSMISSION;
  }

  int mifare_transfer(uint8_t block) override {
    const MifareReply reply = mifare_command(m::kTransfer, block);
    return reply.ack() ? KELT_OK : reply.failure();
  }

  int transceive(Protocol protocol, std::span<const uint8_t> frame, uint8_t last_bits, std::span<uint8_t> answer,
                 size_t& length, uint8_t& answer_last_bits) override {
    AnswerBuffer buffer;
    // Command and address (or flags and command) in clear; the rest may be a key.
    constexpr size_t kCommandBytes = 2;
    const lab::Answer got = send(field_protocol(protocol), frame, last_bits, buffer, Shown{kCommandBytes, false});
    if (!got.answered) return KELT_E_NO_CARD;
    if (got.length == 0) return KELT_E_TRANSMISSION;  // several cards answered at once
    if (got.length > answer.size()) return KELT_E_BUFFER_TOO_SMALL;
    std::copy_n(buffer.begin(), got.length, answer.begin());
    length = got.length;
    answer_last_bits = got.last_bits;
    return KELT_OK;
  }

  int inventory_15693(uint8_t flags, uint8_t afi, std::span<uint8_t, 10> found) override {
    namespace v = kelt::iso15693;
    constexpr size_t kMaskBits = 8 * v::kUidSize;
    constexpr size_t kSlotBits = 4;
    const bool one_slot = (flags & v::kFlagOneSlot) != 0;
    const size_t grow = one_slot ? 1 : kSlotBits;
    // Masks still to ask, deepest last: UID bits least significant first.
    struct Mask {
      std::array<uint8_t, v::kUidSize> bits{};
      size_t length = 0;
    };
    std::vector<Mask> pending = {Mask{}};
    constexpr size_t kMostRequests = 4096;  // a bound far above a field of kFieldCardLimit labels
    for (size_t requests = 0; !pending.empty() && requests < kMostRequests; ++requests) {
      const Mask mask = pending.back();
      pending.pop_back();
      std::array<uint8_t, 4 + v::kUidSize + v::kCrcSize> frame{};
      size_t size = 0;
      frame[size++] = flags;
      frame[size++] = v::kInventory;
      if ((flags & v::kFlagAfi) != 0) frame[size++] = afi;
      frame[size++] = static_cast<uint8_t>(mask.length);
      const size_t mask_bytes = (mask.length + 7) / 8;
      std::copy_n(mask.bits.begin(), mask_bytes, frame.begin() + static_cast<long>(size));
      size += mask_bytes + v::kCrcSize;
      v::put_crc(std::span(frame).first(size));
      std::vector<Mask> collided;
      const size_t slots = one_slot ? 1 : size_t{1} << kSlotBits;
      for (size_t slot = 0; slot < slots; ++slot) {
        AnswerBuffer answer;
        std::optional<size_t> collision;
        // Slot 0 answers the request; each EOF (a frame of no bytes) opens the next.
        const auto sent = slot == 0 ? std::span<const uint8_t>(frame).first(size) : std::span<const uint8_t>{};
        const lab::Answer got = send(lab::FieldProtocol::Iso15693, sent, 8, answer, kAllShown, &collision);
        if (!got.answered) continue;
        const bool clean = !collision && got.last_bits == 8 && got.length == v::kInventoryAnswerSize + v::kCrcSize &&
                           v::crc_ok(std::span(answer).first(got.length)) && answer[0] == v::kResponseOk;
        if (clean) {
          std::copy_n(answer.begin(), v::kInventoryAnswerSize, found.begin());
          return KELT_OK;
        }
        // With 16 slots the label's slot bits must still fit behind the mask.
        if (mask.length + grow > (one_slot ? kMaskBits : kMaskBits - kSlotBits)) continue;
        // Labels sharing this slot: ask again with the slot's bits added to the mask.
        const size_t values = one_slot ? 2 : 1;
        for (size_t value = 0; value < values; ++value) {
          Mask deeper = mask;
          const size_t bits = one_slot ? value : slot;
          for (size_t i = 0; i < grow; ++i) {
            const size_t at = mask.length + i;
            if (((bits >> i) & 1) != 0) deeper.bits[at / 8] = static_cast<uint8_t>(deeper.bits[at / 8] | (1u << (at % 8)));
          }
          deeper.length = mask.length + grow;
          collided.push_back(deeper);
        }
      }
      // The lowest first: the one pushed last is asked next.
      pending.insert(pending.end(), collided.rbegin(), collided.rend());
    }
    return KELT_E_NO_CARD;
  }

  int read_125k(std::span<uint8_t> frame, size_t& length) override {
    lab::Card* card = lab_->card_at(reader_id_, lab::Slot::Field, lab::FieldProtocol::Lf125k);
    if (card == nullptr) return KELT_E_NO_CARD;
    AnswerBuffer buffer;
    const lab::Answer got = card->transceive({}, buffer);
    if (!got.answered) return KELT_E_NO_CARD;
    if (cap::wanted()) {
      cap::Frame heard;
      heard.reader_id = reader_id_;
      heard.air = cap::Air::Lf125k;
      heard.to_card = false;
      heard.bytes = std::span(buffer).first(std::min(got.length, buffer.size()));
      cap::frame(heard);
    }
    if (got.length > frame.size()) return KELT_E_TRANSMISSION;
    std::copy_n(buffer.begin(), got.length, frame.begin());
    length = got.length;
    return KELT_OK;
  }

  int identify_contact(ContactSlot slot, std::string_view& kind) override {
    const auto cards = lab_->cards_in(reader_id_, lab_slot(slot));
    if (cards.empty()) return KELT_E_NO_CARD;
    kind = cards.front().first->family->name;
    return KELT_OK;
  }

  int power_on(ContactSlot slot, std::span<uint8_t> atr, size_t& length) override {
    lab::Card* card = lab_->card_at(reader_id_, lab_slot(slot), protocol_);
    if (card == nullptr) return KELT_E_NO_CARD;
    AnswerBuffer buffer;
    const size_t size = card->power_on(buffer);
    if (size == 0) return KELT_E_NO_CARD;
    if (size > atr.size()) return KELT_E_BUFFER_TOO_SMALL;
    std::copy_n(buffer.begin(), size, atr.begin());
    length = size;
    return KELT_OK;
  }

  int exchange_contact(ContactSlot slot, std::span<const uint8_t> command, std::span<uint8_t> response,
                       size_t& length) override {
    lab::Card* card = lab_->card_at(reader_id_, lab_slot(slot), protocol_);
    if (card == nullptr) return KELT_E_NO_CARD;
    AnswerBuffer buffer;
    const lab::Answer got = card->exchange(command, buffer);
    if (!got.answered) return KELT_E_NO_CARD;
    if (got.length > response.size()) return KELT_E_BUFFER_TOO_SMALL;
    std::copy_n(buffer.begin(), got.length, response.begin());
    length = got.length;
    return KELT_OK;
  }

  int power_off(ContactSlot slot) override {
    if (lab::Card* card = lab_->card_at(reader_id_, lab_slot(slot), protocol_)) card->power_off();
    return KELT_OK;
  }

  int read_memory(size_t offset, std::span<uint8_t> bytes) override {
    if (!inside_note_memory(offset, bytes.size())) return KELT_E_OUT_OF_RANGE;
    lab::ReaderPanel panel;
    if (int status = read_panel(panel)) return status;
    std::copy_n(panel.note.begin() + static_cast<std::ptrdiff_t>(offset), bytes.size(), bytes.begin());
    return KELT_OK;
  }

  int write_memory(size_t offset, std::span<const uint8_t> bytes) override {
    if (!inside_note_memory(offset, bytes.size())) return KELT_E_OUT_OF_RANGE;
    return change_panel([&](lab::ReaderPanel& panel) {
      std::copy(bytes.begin(), bytes.end(), panel.note.begin() + static_cast<std::ptrdiff_t>(offset));
      return KELT_OK;
    });
  }

  int set_clock(const ClockTime& time) override {
    const lab::CivilTime civil{time.year, time.month, time.day, time.hour, time.minute, time.second};
    if (!lab::civil_time_valid(civil)) return KELT_E_BAD_ARGUMENT;
    const int64_t now = host_now();
    return change_panel([&](lab::ReaderPanel& panel) {
      panel.clock = lab::ReaderPanel::Clock{lab::civil_seconds(civil), now};
      return KELT_OK;
    });
  }

  int set_led_driven_by_reader(bool by_reader) override {
    return change_panel([&](lab::ReaderPanel& panel) {
      panel.led_by_reader = by_reader;
      return KELT_OK;
    });
  }

  int set_led_shows_time(bool time) override {
    return change_panel([&](lab::ReaderPanel& panel) {
      panel.led_time = time;
      return KELT_OK;
    });
  }

  int show_led_digits(std::span<const uint8_t> digits) override {
    if (digits.empty() || digits.size() > lab::kLedDigitBytes) return KELT_E_BAD_ARGUMENT;
    return change_panel([&](lab::ReaderPanel& panel) {
      // Digits sent while the reader drives the display wait until the host takes it.
      panel.led_digits.assign(digits.begin(), digits.end());
      return KELT_OK;
    });
  }

  int set_lcd_backlight(uint8_t level) override {
    if (level > lab::kLcdMaxBacklight) return KELT_E_BAD_ARGUMENT;
    return change_panel([&](lab::ReaderPanel& panel) {
      panel.lcd_backlight = level;
      return KELT_OK;
    });
  }

  int show_text(std::string_view text) override {
    // The panel keeps the LCD's cells, not the text: a line break is there as
    // the blanks that end the first line, and panel files stay printable.
    auto cells = backend::lcd_cells(text);
    if (!cells || cells->size() > lab::kLcdCharacters) return KELT_E_BAD_ARGUMENT;
    return change_panel([&](lab::ReaderPanel& panel) {
      panel.lcd_text = std::move(*cells);
      panel.lcd_cleared = false;
      return KELT_OK;
    });
  }

  int clear_lcd() override {
    return change_panel([&](lab::ReaderPanel& panel) {
      panel.lcd_text.clear();
      panel.lcd_cleared = true;
      return KELT_OK;
    });
  }

  int store_key_register(uint8_t address) override {
    if (address >= lab::kKeyEepromEntries) return KELT_E_OUT_OF_RANGE;
    return change_panel([&](lab::ReaderPanel& panel) {
      panel.key_eeprom[address] = panel.key_register;
      return KELT_OK;
    });
  }

  int load_key_register(uint8_t address) override {
    if (address >= lab::kKeyEepromEntries) return KELT_E_OUT_OF_RANGE;
    return change_panel([&](lab::ReaderPanel& panel) {
      panel.key_register = panel.key_eeprom[address];
      return KELT_OK;
    });
  }

 private:
  static int64_t host_now() { return static_cast<int64_t>(std::time(nullptr)); }

  static bool inside_note_memory(size_t offset, size_t length) {
    return offset <= lab::kNoteMemorySize && length <= lab::kNoteMemorySize - offset;
  }

  int parse_panel(const std::string& text, lab::ReaderPanel& panel) const {
    std::string why;
    if (lab::parse_panel(text, panel, why)) return KELT_OK;
    return fail(KELT_E_LAB_DAMAGED, "lab damaged: " + lab_->where(lab::Row::panel(reader_id_)) + ": " + why);
  }

  // The panel as the lab holds it; a reader that never used it has a new one.
  int read_panel(lab::ReaderPanel& panel) const {
    std::string text;
    bool exists = false;
    if (int status = lab_->read_reader_panel(reader_id_, text, exists)) return status;
    return exists ? parse_panel(text, panel) : KELT_OK;
  }

  // One change of the panel, made on its current state under the lab's lock.
  template <class Edit>
  int change_panel(Edit&& edit) {
    return lab_->change_reader_panel(reader_id_, [&](std::string& text, bool exists) {
      lab::ReaderPanel panel;
      if (exists) {
        if (int status = parse_panel(text, panel)) return status;
      }
      if (int status = edit(panel)) return status;
      text = lab::format_panel(panel);
      return int{KELT_OK};
    });
  }

  template <class Key>
  int authenticate_with(KeyType type, const Key& key, uint8_t block) {
    const uint8_t code = type == KeyType::A ? m::kAuthKeyA : m::kAuthKeyB;
    const MifareReply challenge = mifare_command(code, block);
    classic_session_ = false;
    if (challenge.silent()) return KELT_E_NO_CARD;
    if (challenge.nak()) return KELT_E_CARD_REFUSED;  // a block the card does not have
    if (challenge.got.length != m::kNonceSize) return KELT_E_TRANSMISSION;
    // The lab's cards take the key itself for the cipher's answer: a frame the capture never shows.
    const MifareReply confirmed = mifare_frame(key, Shown{0, true});
    if (confirmed.silent()) return KELT_E_AUTH_REFUSED;
    if (!confirmed.ack()) return KELT_E_TRANSMISSION;
    classic_session_ = true;
    return KELT_OK;
  }

  static lab::KeySlot key_slot(KeySlot where) {
    return {where.set, where.slot, where.type == KeyType::A ? lab::KeyType::A : lab::KeyType::B};
  }

  // A frame to the card of that protocol in the field; silence when the
  // front end is set to another protocol or no such card is there.
  // What the capture may show of a frame to the card: bytes from visible
  // on are key material in a masked call, or always when secret.
  struct Shown {
    size_t visible;
    bool secret;
  };
  static constexpr Shown kAllShown{cap::kAllVisible, false};
  static constexpr Shown kDataMasked{0, false};

  lab::Answer send(lab::FieldProtocol protocol, std::span<const uint8_t> frame, uint8_t last_bits,
                   std::span<uint8_t, lab::kMaxAnswer> answer, Shown shown = kAllShown,
                   std::optional<size_t>* collision = nullptr) {
    if (protocol_ != protocol) return lab::silence();
    const bool capturing = cap::wanted();
    if (capturing) capture_sent(protocol, frame, last_bits, shown);
    std::array<lab::Card*, lab::kFieldCardLimit> cards;  // the first count are set
    const size_t count = std::min(lab_->field_cards(reader_id_, protocol, cards), cards.size());
    lab::Reception heard;
    if (count > 0) heard = lab::exchange_with_cards(std::span(cards).first(count), {frame, last_bits}, answer);
    // Several cards answering unlike each other: a Type A reader's
    // anticollision wants to know where; anything else is a garbled frame.
    if (collision != nullptr) *collision = heard.collision;
    if (capturing && heard.got.answered) {
      cap::Frame received;
      received.reader_id = reader_id_;
      received.air = air_of(protocol);
      received.to_card = false;
      received.bytes = std::span<const uint8_t>(answer).first(std::min(heard.got.length, answer.size()));
      received.last_bits = heard.got.last_bits;
      received.first_bit = heard.got.first_bit;
      received.collision = heard.collision;
      received.plaintext = classic_session_;
      if (!capture_note_.text.empty()) received.note = "the answer in its slot";
      cap::frame(received);
    }
    if (heard.collision && collision == nullptr && !collision_tolerated(protocol, frame, last_bits)) {
      lab::Answer garbled;  // something was heard, but no frame: every caller takes it as garbled
      garbled.answered = true;
      return garbled;
    }
    return heard.got;
  }

  // The ATQAs of several Type A cards differ bit by bit; a reader takes the
  // OR it received (ISO 14443-3 leaves the ATQA to collide).
  static bool collision_tolerated(lab::FieldProtocol protocol, std::span<const uint8_t> frame, uint8_t last_bits) {
    return protocol == lab::FieldProtocol::Iso14443A && frame.size() == 1 && last_bits == a::kShortFrameBits;
  }

  static cap::Air air_of(lab::FieldProtocol protocol) {
    return protocol == lab::FieldProtocol::Iso15693 ? cap::Air::Iso15693 : cap::Air::Iso14443;
  }

  void capture_sent(lab::FieldProtocol protocol, std::span<const uint8_t> frame, uint8_t last_bits, Shown shown) {
    if (!field_captured_) {
      // The first frame of this reader in the capture: its field is on.
      cap::field(reader_id_, true);
      field_captured_ = true;
    }
    // ISO 15693 frames end in the same CRC as Type B.
    const cap::Crc crc = protocol == lab::FieldProtocol::Iso14443A ? cap::Crc::A : cap::Crc::B;
    cap::Frame sent;
    sent.reader_id = reader_id_;
    sent.air = air_of(protocol);
    sent.bytes = frame;
    sent.last_bits = last_bits;
    sent.visible = shown.visible;
    sent.secret = shown.secret;
    sent.crc = crc;
    sent.plaintext = classic_session_;
    sent.note = capture_note_.text;
    sent.note_number = capture_note_.number;
    cap::frame(sent);
  }

  // One Mifare frame: payload and its CRC_A. A command frame (code and
  // block) shows whole; the second part of a command carries its data,
  // which a masked call hides.
  MifareReply mifare_frame(std::span<const uint8_t> payload, Shown shown = kDataMasked) {
    std::array<uint8_t, kLongestMifareFrame> frame{};
    const size_t size = payload.size() + a::kCrcSize;
    std::copy(payload.begin(), payload.end(), frame.begin());
    a::put_crc_a(std::span(frame).first(size));
    MifareReply reply;
    reply.got = send(lab::FieldProtocol::Iso14443A, std::span(frame).first(size), 8, reply.bytes, shown);
    return reply;
  }

  MifareReply mifare_command(uint8_t code, uint8_t block) {
    const std::array<uint8_t, 2> payload = {code, block};
    return mifare_frame(payload, kAllShown);
  }

  // One ISO 14443-4 block (or RATS) with the CRC of its protocol; the answer
  // without its CRC, or nullopt for silence or a garbled answer.
  std::optional<std::vector<uint8_t>> send_block(lab::FieldProtocol protocol, std::span<const uint8_t> block) {
    std::array<uint8_t, lab::kMaxAnswer> frame{};
    AnswerBuffer answer;
    const size_t size = block.size() + a::kCrcSize;
    if (size > frame.size()) return std::nullopt;
    std::copy(block.begin(), block.end(), frame.begin());
    const auto sent = std::span(frame).first(size);
    if (protocol == lab::FieldProtocol::Iso14443A) {
      a::put_crc_a(sent);
    } else {
      b::put_crc_b(sent);
    }
    const lab::Answer got = send(protocol, sent, 8, answer, Shown{visible_of_block(block), false});
    if (!got.answered || got.last_bits != 8 || got.length < a::kCrcSize) return std::nullopt;
    const auto received = std::span(answer).first(got.length);
    const bool crc_ok = protocol == lab::FieldProtocol::Iso14443A ? a::crc_a_ok(received) : b::crc_b_ok(received);
    if (!crc_ok) return std::nullopt;
    return std::vector<uint8_t>(answer.begin(), answer.begin() + static_cast<long>(got.length - a::kCrcSize));
  }

  // Of an I-block, its prologue and the command (as the call says: an
  // APDU's CLA INS P1 P2 Lc) show in a masked call; its data may be a key.
  // Other blocks carry no data.
  static size_t visible_of_block(std::span<const uint8_t> block) {
    if (block.empty() || (block[0] & 0xE2) != p4::kPcbIBlock) return cap::kAllVisible;
    size_t prologue = 1;
    if ((block[0] & p4::kPcbCid) != 0) ++prologue;
    if ((block[0] & p4::kPcbNad) != 0) ++prologue;
    return prologue + cap::masked_command_bytes();
  }

  // payload with its CRC_B to the Type B card; on KELT_OK answer holds length
  // bytes without the CRC_B.
  int exchange_b(std::span<const uint8_t> payload, std::span<uint8_t, lab::kMaxAnswer> answer, size_t& length) {
    std::array<uint8_t, lab::kMaxAnswer> frame{};
    if (payload.size() + b::kCrcSize > frame.size()) return KELT_E_BAD_ARGUMENT;
    const size_t size = payload.size() + b::kCrcSize;
    std::copy(payload.begin(), payload.end(), frame.begin());
    b::put_crc_b(std::span(frame).first(size));
    const lab::Answer got = send(lab::FieldProtocol::Iso14443B, std::span(frame).first(size), 8, answer);
    if (!got.answered) return KELT_E_NO_CARD;
    if (got.last_bits != 8 || got.length < b::kCrcSize || !b::crc_b_ok(answer.first(got.length)))
      return KELT_E_TRANSMISSION;
    length = got.length - b::kCrcSize;
    return KELT_OK;
  }

  const int reader_id_;
  const uint32_t connection_;  // of the lab reader when it was opened
  const uint64_t binding_;     // of the lab folder when it was opened
  bool told_replaced_ = false;
  lab::FieldProtocol protocol_ = lab::FieldProtocol::Iso14443A;
  // ISO 14443-4 with the card in the field, from RATS or ATTRIB on.
  struct BlockSession {
    lab::FieldProtocol protocol;
    p4::ReaderState blocks;
  };
  std::optional<BlockSession> blocks_;
  std::optional<uint8_t> atqb_frame_info_;  // of the last ATQB, for ATTRIB
  // Since a Mifare Classic authentication: the capture marks the frames as plaintext.
  bool classic_session_ = false;
  bool field_captured_ = false;  // the capture has seen this reader's field on
  // What the frame being sent is, for the capture, where Wireshark cannot tell.
  struct CaptureNote {
    std::string_view text;
    std::optional<size_t> number;
  };
  CaptureNote capture_note_;
  // The lab and this reader's description, during a transaction.
  lab::Lab* lab_ = nullptr;
  const lab::ReaderDesc* reader_ = nullptr;
};

constexpr int kOpened = KELT_OK;

// Registers the reader as open. Caller holds the lab's mutex.
int open_reader(const lab::ReaderDesc& desc, std::unique_ptr<Reader>& reader) {
  OpenReaders& readers = open_readers();
  auto opened = std::make_unique<LabReader>(desc.id, desc.connection, readers.binding.load());
  std::lock_guard lock(readers.mutex);
  readers.entries.push_back({opened.get(), desc.id, desc.connection});
  reader = std::move(opened);
  return kOpened;
}

bool is_open(const lab::ReaderDesc& desc) {
  OpenReaders& readers = open_readers();
  std::lock_guard lock(readers.mutex);
  return std::any_of(readers.entries.begin(), readers.entries.end(), [&](const OpenReaders::Entry& e) {
    const auto* open = static_cast<const LabReader*>(e.owner);
    return e.reader_id == desc.id && e.connection == desc.connection && open->current();
  });
}

}  // namespace

LabBackend& LabBackend::instance() {
  static LabBackend backend;
  return backend;
}

int LabBackend::open(int port, int baud, std::unique_ptr<Reader>& reader) {
  lab::Lab& lab = lab::Lab::instance();
  std::lock_guard lock(lab.mutex());
  if (int status = bind_lab(lab)) return status;
  const auto& readers = lab.description().readers;
  if (port == KELT_PORT_USB) {
    if (baud != 0) return fail(KELT_E_NO_READER, "USB readers are opened with rate 0");
    for (const auto& desc : readers) {
      if (desc.attachment != lab::Attachment::Usb || !desc.plugged || is_open(desc)) continue;
      return open_reader(desc, reader);
    }
    return fail(KELT_E_NO_READER, "no USB reader is plugged in and free in lab " + lab.folder());
  }
  if (port < 0 || port >= lab::kSerialPortCount)
    return fail(KELT_E_NO_READER, "ports are 100 (USB) and 0 to 5 (COM1 to COM6)");
  const std::string name = "COM" + std::to_string(port + 1);
  for (const auto& desc : readers) {
    if (desc.attachment != lab::Attachment::Serial || desc.port != port) continue;
    // A serial reader talks only at the rate it is set to.
    if (desc.rate != baud) return fail(KELT_E_NO_READER, "the reader on " + name + " does not answer at that rate");
    if (!desc.plugged) return fail(KELT_E_NO_READER, "the reader on " + name + " is unplugged");
    if (is_open(desc)) return fail(KELT_E_NO_READER, name + " is open already");
    return open_reader(desc, reader);
  }
  return fail(KELT_E_NO_READER, "no reader on " + name);
}

int open_reader_by_id(int reader_id, std::unique_ptr<Reader>& reader) {
  lab::Lab& lab = lab::Lab::instance();
  std::lock_guard lock(lab.mutex());
  if (int status = bind_lab(lab)) return status;
  const lab::ReaderDesc* desc = lab.description().reader(reader_id);
  if (desc == nullptr)
    return fail(KELT_E_NO_READER, "no reader " + std::to_string(reader_id) + " in lab " + lab.folder());
  if (!desc->plugged) return fail(KELT_E_NO_READER, "reader " + std::to_string(reader_id) + " is unplugged");
  if (is_open(*desc)) return fail(KELT_E_NO_READER, "reader " + std::to_string(reader_id) + " is open already");
  return open_reader(*desc, reader);
}

int card_at_place(int reader_id, lab::Slot slot, CardAtPlace& card) {
  lab::Lab& lab = lab::Lab::instance();
  std::lock_guard lock(lab.mutex());
  if (int status = bind_lab(lab)) return status;
  card = {};
  // A reader pulled from its port takes its cards with it until it is back.
  const lab::ReaderDesc* desc = lab.description().reader(reader_id);
  if (desc == nullptr || !desc->plugged) return KELT_OK;
  // A reader polls Type A first and Type B after it: a Type B card counts
  // only in a field without a Type A card.
  for (const lab::FieldProtocol wanted : {lab::FieldProtocol::Iso14443A, lab::FieldProtocol::Iso14443B}) {
    for (const auto& [placement, model] : lab.cards_in(reader_id, slot)) {
      (void)model;
      if (slot == lab::Slot::Field && placement->family->protocol != wanted) continue;
      card = {placement->id, placement->family};
      return KELT_OK;
    }
    if (slot != lab::Slot::Field) break;
  }
  return KELT_OK;
}

int bind_lab(lab::Lab& lab, bool load) {
  bool folder_changed = false;
  const int status = lab.open_from_environment(folder_changed, load);
  if (folder_changed || lab.take_replaced()) retire_readers(true);
  return status;
}

void retire_readers(bool replaced) {
  OpenReaders& readers = open_readers();
  const uint64_t retired = readers.binding++;
  if (replaced) readers.replaced_through.store(retired);
}

void remove_card_after(int reader_id, lab::Slot slot, int calls) {
  Removals& r = removals();
  std::lock_guard lock(r.mutex);
  r.due.push_back({reader_id, slot, calls});
  r.armed = true;
}

void clear_card_removals() {
  Removals& r = removals();
  std::lock_guard lock(r.mutex);
  r.due.clear();
  r.armed = false;
}

}  // namespace kelt::backend::lab_reader
