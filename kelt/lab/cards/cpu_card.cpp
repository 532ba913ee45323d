// The lab's CPU cards: one card operating system (cos/cos.hpp) in every
// form a reader meets it.
//
//   family cpu, in the field:      ISO 14443-3 Type A (ATQA 0008, SAK 20), then
//                                  RATS and ISO 14443-4 blocks
//   family cpu-b, in the field:    ISO 14443-3 Type B (ATQB, ATTRIB), then
//                                  ISO 14443-4 blocks
//   family cpu, contact or SAM:    ISO 7816-3: an ATR at power-on offering
//                                  T=0 and T=1, T=0 unless a PPS chose T=1
//
// Contact states:
//   OFF  --power on-->  ATR_SENT (answers the ATR)
//   ATR_SENT  --PPS FF 1T [PPS1..] PCK-->  OPERATING in T=T (echoes the PPS)
//   ATR_SENT  --any other command-->  OPERATING in T=0 (the command is served)
//   OPERATING  --power off-->  OFF (silent to every command)
// T=0 carries APDUs as ISO 7816-3 maps them onto TPDUs: a command with data
// never carries Le, and data comes back through GET RESPONSE after 61xx; a
// command expecting data whose Le differs from what the card has answers
// 6Cxx with the count to ask for. In T=1 the APDU and its answer pass whole
// (unsure: the lab leaves out T=1's block framing, which no caller sees).
//
// The file system is the card's lasting memory, the file tree of its lab
// file. When another process changed it, the card takes the new memory and starts
// afresh (MF selected, security states 0): the volatile state of a session
// cannot be carried over a file system changed underneath it.
#include <algorithm>
#include <array>
#include <bit>
#include <optional>

#include "../iso14443_4.hpp"
#include "../iso14443a.hpp"
#include "../iso14443a_activation.hpp"
#include "../iso14443b.hpp"
#include "cos/cos.hpp"
#include "families.hpp"

namespace kelt::lab {
namespace {

namespace a = kelt::iso14443a;
namespace b = kelt::iso14443b;
namespace p4 = kelt::iso14443_4;

// Type A: ATQA 0008 (0048 with a 7-byte UID), SAK 20: ISO 14443-4 spoken.
constexpr uint16_t kAtqa = 0x0008;
constexpr uint16_t kAtqaDoubleUidBit = 0x0040;
constexpr uint8_t kSak = 0x20;

// ATS: TL 06, T0 75 (TA1, TB1, TC1 follow; FSCI 5: 64-byte frames), TA1 77
// (every bit rate both ways), TB1 81 (FWI 8, SFGI 1), TC1 02 (CID supported),
// one historical byte 80.
constexpr std::array<uint8_t, 6> kAts = {0x06, 0x75, 0x77, 0x81, 0x02, 0x80};
// ATQB protocol info: 106 kbit/s only; frame size code 5 (64 bytes) and
// ISO 14443-4 spoken; FWI 8, CID supported.
constexpr std::array<uint8_t, b::kProtocolInfoSize> kProtocolInfo = {0x00, 0x51, 0x81};
constexpr std::array<uint8_t, b::kApplicationDataSize> kApplicationData = {0x00, 0x00, 0x00, 0x00};
// ATR: TS 3B (direct convention); T0 88 (TD1 follows; 8 historical bytes);
// TD1 80 (TD2 follows; T=0 offered first); TD2 01 (T=1 offered too); the
// historical bytes "KELT-COS"; TCK, the XOR of T0 to the last historical byte.
constexpr std::array<uint8_t, 4> kAtrHead = {0x3B, 0x88, 0x80, 0x01};
constexpr std::string_view kHistoricalBytes = "KELT-COS";

// PPS: FF, PPS0 (bits 5-7 say which of PPS1-3 follow, low nibble the
// protocol), PPS1-3, PCK (XOR of all = 0).
constexpr uint8_t kPpss = 0xFF;
constexpr size_t kMinPps = 3;
constexpr size_t kMaxPps = 6;

constexpr uint8_t kSwMoreData = 0x61;
constexpr uint8_t kSwWrongLe = 0x6C;
constexpr size_t kHeaderSize = 4;

std::array<uint8_t, kAtrHead.size() + kHistoricalBytes.size() + 1> make_atr() {
  std::array<uint8_t, kAtrHead.size() + kHistoricalBytes.size() + 1> atr{};
  std::copy(kAtrHead.begin(), kAtrHead.end(), atr.begin());
  std::copy(kHistoricalBytes.begin(), kHistoricalBytes.end(), atr.begin() + kAtrHead.size());
  uint8_t check = 0;
  for (size_t i = 1; i + 1 < atr.size(); ++i) check ^= atr[i];
  atr.back() = check;
  return atr;
}

enum class Form { TypeA, TypeB };

class CpuCard final : public Card {
 public:
  CpuCard(CardImage image, std::unique_ptr<cos::Os> os, Form form)
      : Card(std::move(image)), os_(std::move(os)), form_(form), type_b_(identity()) {
    synced_ = memory().files;
  }

  Answer transceive(Frame frame, std::span<uint8_t, kMaxAnswer> answer) override {
    follow_memory();
    return form_ == Form::TypeB ? on_type_b(frame, answer) : on_type_a(frame, answer);
  }

  void field_reset() override {
    type_a_.field_reset();
    type_b_.reset();
    blocks_.stop();
    os_->reset();
  }

  size_t power_on(std::span<uint8_t, kMaxAnswer> atr) override {
    follow_memory();
    os_->reset();
    contact_ = Contact::AtrSent;
    t1_ = false;
    static const auto kAtr = make_atr();
    std::copy(kAtr.begin(), kAtr.end(), atr.begin());
    return kAtr.size();
  }

  Answer exchange(std::span<const uint8_t> command, std::span<uint8_t, kMaxAnswer> answer) override {
    if (contact_ == Contact::Off) return silence();
    follow_memory();
    if (contact_ == Contact::AtrSent) {
      contact_ = Contact::Operating;
      if (!command.empty() && command[0] == kPpss) return on_pps(command, answer);
    }
    return t1_ ? run_whole(command, answer) : run_t0(command, answer);
  }

  void power_off() override {
    contact_ = Contact::Off;
    os_->reset();
  }

 private:
  enum class Contact { Off, AtrSent, Operating };

  b::Identity identity() const {
    b::Identity id;
    std::copy_n(image().uid.begin(), std::min(image().uid.size(), id.pupi.size()), id.pupi.begin());
    id.application_data = kApplicationData;
    id.protocol_info = kProtocolInfo;
    return id;
  }

  // Another process changed the file system: take it, and start afresh.
  void follow_memory() {
    const auto& files = memory().files;
    if (same_files(files, synced_)) return;
    std::string why;
    if (auto fresh = cos::Os::load(files, why)) {
      os_ = std::move(fresh);
      synced_ = files;
    }
  }

  static bool same_files(const std::vector<CardFile>& a, const std::vector<CardFile>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const CardFile& x, const CardFile& y) {
      return x.path == y.path && x.attributes == y.attributes && x.records == y.records && x.data == y.data;
    });
  }

  // After a command: the file system it changed goes back into the image.
  void keep_changes() {
    if (!os_->take_changed()) return;
    synced_ = os_->save();
    memory().files = synced_;
    mark_dirty();
  }

  size_t run_os(std::span<const uint8_t> command, std::span<uint8_t, cos::kMaxResponse> response) {
    const size_t length = os_->process(command, response);
    keep_changes();
    return length;
  }

  // --- Contactless ----------------------------------------------------------------

  // Every activation starts a session afresh (unsure: whether a card woken
  // from HALT keeps its selection is not documented; the lab's cards do not).
  void start_session() { os_->reset(); }

  Answer on_type_a(Frame frame, std::span<uint8_t, kMaxAnswer> answer) {
    const uint16_t atqa = image().uid.size() == a::kDoubleUidSize ? kAtqa | kAtqaDoubleUidBit : kAtqa;
    const Iso14443aActivation::Identity identity{image().uid, atqa, kSak};
    const bool was_active = type_a_.active();
    if (const auto taken = type_a_.take(frame, identity, answer)) {
      if (!type_a_.active()) {
        blocks_.stop();
      } else if (!was_active) {
        blocks_.start_after_select();  // RATS next
        start_session();
      }
      return *taken;
    }
    if (frame.last_bits != 8 || frame.bytes.size() < a::kCrcSize + 1 || !a::crc_a_ok(frame.bytes)) return silence();
    const Answer got = blocks_.handle(frame.bytes.first(frame.bytes.size() - a::kCrcSize), answer, apdu_handler());
    if (blocks_.state() == p4::CardBlockLayer::State::Deselected) {
      // DESELECT leaves the card halted, as HLTA does: hand the activation one.
      std::array<uint8_t, 2 + a::kCrcSize> halt = {a::kHltaFirst, a::kHltaSecond, 0, 0};
      a::put_crc_a(halt);
      std::array<uint8_t, kMaxAnswer> ignored{};
      type_a_.take({halt, 8}, identity, ignored);
      blocks_.stop();
    }
    if (!got.answered) return got;
    a::put_crc_a(answer.first(got.length + a::kCrcSize));
    return {true, got.length + a::kCrcSize, 8};
  }

  Answer on_type_b(Frame frame, std::span<uint8_t, kMaxAnswer> answer) {
    const bool was_active = type_b_.active();
    if (auto taken = type_b_.handle(frame.bytes, answer)) {
      if (!type_b_.active()) {
        blocks_.stop();
      } else if (!was_active) {
        // ATTRIB: PARAM 2's low nibble is the reader's frame size code.
        blocks_.start_after_attrib(frame.bytes[1 + b::kPupiSize + 1] & 0x0F, type_b_.cid());
        start_session();
      }
      return *taken;
    }
    if (!b::crc_b_ok(frame.bytes) || frame.bytes.size() < b::kCrcSize + 1) return silence();
    const Answer got = blocks_.handle(frame.bytes.first(frame.bytes.size() - b::kCrcSize), answer, apdu_handler());
    if (blocks_.state() == p4::CardBlockLayer::State::Deselected) {
      type_b_.halt();
      blocks_.stop();
    }
    if (!got.answered) return got;
    b::put_crc_b(answer.first(got.length + b::kCrcSize));
    return {true, got.length + b::kCrcSize, 8};
  }

  p4::ApduHandler apdu_handler() {
    return [this](std::span<const uint8_t> command, std::span<uint8_t, p4::kMaxApduAnswer> response) {
      return run_os(command, response);
    };
  }

  // --- Contact ------------------------------------------------------------------------

  Answer on_pps(std::span<const uint8_t> pps, std::span<uint8_t, kMaxAnswer> answer) {
    uint8_t check = 0;
    for (uint8_t byte : pps) check ^= byte;
    const uint8_t pps0 = pps.size() >= 2 ? pps[1] : 0;
    const size_t expected = 3 + static_cast<size_t>(std::popcount(static_cast<unsigned>(pps0 & 0x70)));
    const uint8_t protocol = pps0 & 0x0F;
    // A PPS the card cannot take is not answered: the reader must power the card again.
    if (pps.size() < kMinPps || pps.size() > kMaxPps || pps.size() != expected || check != 0 || protocol > 1) {
      contact_ = Contact::Off;
      return silence();
    }
    t1_ = protocol == 1;
    std::copy(pps.begin(), pps.end(), answer.begin());
    return {true, pps.size(), 8};
  }

  Answer run_whole(std::span<const uint8_t> command, std::span<uint8_t, kMaxAnswer> answer) {
    std::array<uint8_t, cos::kMaxResponse> response{};
    const size_t length = run_os(command, response);
    std::copy_n(response.begin(), length, answer.begin());
    return {true, length, 8};
  }

  static Answer status(uint8_t sw1, uint8_t sw2, std::span<uint8_t, kMaxAnswer> answer) {
    answer[0] = sw1;
    answer[1] = sw2;
    return {true, 2, 8};
  }

  Answer run_t0(std::span<const uint8_t> command, std::span<uint8_t, kMaxAnswer> answer) {
    if (command.size() < kHeaderSize + 1) return run_whole(command, answer);
    const size_t p3 = command[kHeaderSize];
    const bool carries_data = command.size() > kHeaderSize + 1;
    // A command with data: T=0 has no room for Le after it.
    if (carries_data && command.size() == kHeaderSize + 2 + p3) command = command.first(command.size() - 1);
    std::array<uint8_t, cos::kMaxResponse> response{};
    const size_t length = run_os(command, response);
    const size_t data = length - 2;
    const uint8_t sw1 = response[length - 2];
    const uint8_t sw2 = response[length - 1];
    const bool data_answer = sw1 == 0x90 || (sw1 == 0x62 && sw2 == 0x82);
    if (data == 0 || !data_answer) return run_result(response, length, answer);
    if (carries_data) {
      os_->hold_response(std::span(response).first(data));
      return status(kSwMoreData, static_cast<uint8_t>(data), answer);
    }
    const size_t le = p3 == 0 ? 256 : p3;
    if (data != le) return status(kSwWrongLe, static_cast<uint8_t>(data), answer);
    return run_result(response, length, answer);
  }

  static Answer run_result(std::span<const uint8_t> response, size_t length, std::span<uint8_t, kMaxAnswer> answer) {
    std::copy_n(response.begin(), length, answer.begin());
    return {true, length, 8};
  }

  std::unique_ptr<cos::Os> os_;
  std::vector<CardFile> synced_;  // the file system os_ was loaded from or saved last
  Form form_;
  Iso14443aActivation type_a_;
  b::TypeBActivation type_b_;
  p4::CardBlockLayer blocks_{kAts};
  Contact contact_ = Contact::Off;
  bool t1_ = false;
};

constexpr std::array<size_t, 2> kTypeAUidSizes = {iso14443a::kSingleUidSize, iso14443a::kDoubleUidSize};
constexpr std::array<size_t, 1> kPupiSizes = {b::kPupiSize};

CardImage image_with_key(std::string_view family, std::span<const uint8_t> uid, std::span<const uint8_t> key) {
  CardImage image;
  image.family = std::string(family);
  image.uid.assign(uid.begin(), uid.end());
  image.files = cos::Os::blank(key);
  return image;
}

std::unique_ptr<Card> make_cpu(CardImage image, Form form, std::string& why) {
  const bool uid_ok = form == Form::TypeA ? iso14443a::uid_acceptable(image.uid) : image.uid.size() == b::kPupiSize;
  if (!uid_ok) {
    why = form == Form::TypeA ? "the UID must be 4 or 7 bytes and not start with 88" : "the PUPI must be 4 bytes";
    return nullptr;
  }
  if (!image.areas.empty() || !image.values.empty()) {
    why = "a CPU card keeps its file system as files, with no memory areas or values";
    return nullptr;
  }
  auto os = cos::Os::load(image.files, why);
  if (!os) return nullptr;
  return std::make_unique<CpuCard>(std::move(image), std::move(os), form);
}

std::vector<uint8_t> random_pupi(std::mt19937_64& random, size_t size) {
  std::vector<uint8_t> pupi(size);
  for (auto& byte : pupi) byte = static_cast<uint8_t>(random());
  return pupi;
}

bool pupi_acceptable(std::span<const uint8_t> pupi) { return pupi.size() == b::kPupiSize; }

// A card from the factory has its MF guarded by the transport key; the lab's
// cards by the programs' preset (unsure: the lab's choice of transport key).
constexpr std::array<uint8_t, 8> kTransportKey = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

}  // namespace

const CardFamily kCpu = {
    "cpu",
    "CPU card with the card operating system: Type A in the field, contact in the contact and SAM slots",
    true,
    FieldProtocol::Iso14443A,
    kTypeAUidSizes,
    iso14443a::uid_acceptable,
    iso14443a::random_uid,
    [](std::span<const uint8_t> uid) { return image_with_key("cpu", uid, kTransportKey); },
    [](std::span<const uint8_t> uid, const Presets& presets) {
      return image_with_key("cpu", uid, presets.cos_external_key);
    },
    [](CardImage image, std::string& why) { return make_cpu(std::move(image), Form::TypeA, why); },
    true,     // a CPU card serves as a SAM
    nullptr,  // the dump shows the file tree
    true,     // and it has contacts
};

const CardFamily kCpuB = {
    "cpu-b",
    "CPU card with the card operating system, ISO 14443 Type B",
    true,
    FieldProtocol::Iso14443B,
    kPupiSizes,
    pupi_acceptable,
    random_pupi,
    [](std::span<const uint8_t> uid) { return image_with_key("cpu-b", uid, kTransportKey); },
    [](std::span<const uint8_t> uid, const Presets& presets) {
      return image_with_key("cpu-b", uid, presets.cos_external_key);
    },
    [](CardImage image, std::string& why) { return make_cpu(std::move(image), Form::TypeB, why); },
};

}  // namespace kelt::lab
