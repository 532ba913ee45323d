// Mifare Ultralight (MF0ICU1, 16 pages) and Ultralight C (MF0ICU2, 48 pages):
// ISO 14443-3 Type A activation with a 7-byte UID (iso14443a_activation.hpp
// draws that part), READ and WRITE of 4-byte
// pages under the lock bytes and the one-time-programmable page, and on the
// Ultralight C the 16-bit counter, AUTH0/AUTH1 and the three-pass 3DES
// authentication.
//
// State machine, once the activation made the card ACTIVE:
//   ACTIVE  --1A 00-->  AUTH_PENDING  --AF ek(RndA|RndB')-->  ACTIVE, authenticated
//   ACTIVE, AUTH_PENDING  --HLTA-->  HALT (the activation's)
// In ACTIVE (and AUTH_PENDING) every refused or unknown command is answered
// NAK and sends the card back to IDLE (HALT when it was woken from there):
// the next command needs a new activation, and an authentication ends with it.
//
// What a REQA or WUPA fixes until the next one (the datasheets: lock bits and
// a new key take effect from the next activation): the lock bits in force,
// and the Ultralight C key in force.
#include <algorithm>
#include <array>
#include <functional>
#include <optional>

#include "../iso14443a.hpp"
#include "../iso14443a_activation.hpp"
#include "families.hpp"
#include "mifare_ultralight.hpp"
#include "mifare_ultralight_testing.hpp"

namespace kelt::lab {
namespace {

namespace a = kelt::iso14443a;
namespace u = kelt::mifare_ultralight;

constexpr std::string_view kMainArea = "main";
constexpr std::array<size_t, 1> kUidSizes = {u::kUidSize};
// Page 2, byte 1: "internal" (unsure: the value real cards carry).
constexpr uint8_t kInternalByte = 0x48;
// The datasheet's factory key of the Ultralight C.
constexpr u::Key kFactoryKey = {0x49, 0x45, 0x4D, 0x4B, 0x41, 0x45, 0x52, 0x42,
                                0x21, 0x4E, 0x41, 0x43, 0x55, 0x4F, 0x59, 0x46};
// Readable data of the lab's default cards, something to see at the first read.
constexpr std::string_view kPresetText = "KELT VIRTUAL LAB";
static_assert(kPresetText.size() == 4 * u::kPageSize);

// Frame sizes in bytes, CRC_A included.
constexpr size_t kCommandFrame = 2 + a::kCrcSize;                  // 30 PAGE, 1A 00, 50 00
constexpr size_t kWriteFrame = 2 + u::kPageSize + a::kCrcSize;     // A2 PAGE D0-D3
constexpr size_t kAuthFrame = 1 + 2 * u::kDesBlock + a::kCrcSize;  // AF ek(RndA | RndB')
constexpr size_t kAuthAnswer = 1 + u::kDesBlock + a::kCrcSize;     // AF ek(RndB), 00 ek(RndA')

struct Model {
  std::string_view family;
  size_t pages;
  bool ultralight_c;
};
constexpr Model kUltralightModel = {"mifare-ultralight", u::kUltralightPages, false};
constexpr Model kUltralightCModel = {"mifare-ultralight-c", u::kUltralightCPages, true};

bool uid_acceptable(std::span<const uint8_t> uid) { return uid.size() == u::kUidSize && uid[0] == u::kManufacturer; }

// Pages 0-2 as the factory writes them: SN0-SN2 BCC0 | SN3-SN6 | BCC1 internal,
// with BCC0 = 88 ^ SN0 ^ SN1 ^ SN2 (the cascade tag counts) and BCC1 = SN3 ^ .. ^ SN6.
std::array<uint8_t, 2 * u::kPageSize + 2> manufacturer_bytes(std::span<const uint8_t> uid) {
  const std::array<uint8_t, a::kUidPartSize> cl1 = {a::kCascadeTag, uid[0], uid[1], uid[2]};
  return {uid[0],       uid[1], uid[2], a::bcc(cl1), uid[3], uid[4], uid[5], uid[6], a::bcc(uid.subspan(3, 4)),
          kInternalByte};
}

CardImage new_image(const Model& model, std::span<const uint8_t> uid, const u::Key& key, bool with_text) {
  CardImage image;
  image.family = std::string(model.family);
  image.uid.assign(uid.begin(), uid.end());
  std::vector<uint8_t> main(model.pages * u::kPageSize, 0x00);
  const auto fixed = manufacturer_bytes(uid);
  std::copy(fixed.begin(), fixed.end(), main.begin());
  if (with_text) std::copy(kPresetText.begin(), kPresetText.end(), main.begin() + u::kFirstUserPage * u::kPageSize);
  if (model.ultralight_c) {
    main[u::kAuth0Page * u::kPageSize] = u::kNoProtection;
    const auto stored = u::key_pages(key);
    std::copy(stored.begin(), stored.end(), main.begin() + u::kFirstKeyPage * u::kPageSize);
  }
  image.areas.push_back({std::string(kMainArea), std::move(main)});
  return image;
}

uint32_t lock_word(std::span<const uint8_t> main, size_t pages) {
  const uint8_t* page2 = main.data() + u::kLockPage * u::kPageSize;
  uint32_t word = uint32_t{page2[2]} | uint32_t{page2[3]} << 8;
  if (pages > u::kLock23Page) {
    const uint8_t* page28 = main.data() + u::kLock23Page * u::kPageSize;
    word |= uint32_t{page28[0]} << 16 | uint32_t{page28[1]} << 24;
  }
  return word;
}

// The lock bits that a write may still set, given the block-locking bits in force.
uint32_t settable_bits(uint32_t locks_in_force) {
  uint32_t frozen = 0;
  for (const u::Freeze& freeze : u::kFreezes)
    if ((locks_in_force >> freeze.bit) & 1u) frozen |= freeze.frozen;
  return ~frozen;
}

class MifareUltralight final : public Card {
 public:
  MifareUltralight(CardImage image, const Model& model, RandomBytes random)
      : Card(std::move(image)), model_(model), random_(std::move(random)) {
    take_in_force();
  }

  Answer transceive(Frame frame, std::span<uint8_t, kMaxAnswer> answer) override {
    const bool request =
        Iso14443aActivation::is_short_frame(frame, a::kReqa) || Iso14443aActivation::is_short_frame(frame, a::kWupa);
    const Iso14443aActivation::Identity identity{image().uid, u::kAtqa, u::kSak};
    if (const auto taken = activation_.take(frame, identity, answer)) {
      // Whatever the activation takes ends the session; a request the card
      // answers starts a new one with the locks and key written so far.
      end_authentication();
      if (request && taken->answered) take_in_force();
      return *taken;
    }
    return on_command(frame, answer);
  }

  // RF off, or the card left the field.
  void field_reset() override {
    activation_.field_reset();
    end_authentication();
    take_in_force();
  }

 private:
  std::span<uint8_t> main() { return memory().area(kMainArea)->bytes; }
  std::span<const uint8_t> main() const { return image().area(kMainArea)->bytes; }
  // Reads go through the const accessors and take no lock; a change goes
  // through memory(), which takes the lab's lock and brings the image up to date.
  std::span<uint8_t> page_bytes(size_t page) { return main().subspan(page * u::kPageSize, u::kPageSize); }
  std::span<const uint8_t> page_read(size_t page) const { return main().subspan(page * u::kPageSize, u::kPageSize); }
  uint8_t config_byte(size_t page) const { return main()[page * u::kPageSize]; }

  void take_in_force() {
    const auto memory_now = std::as_const(*this).main();
    locks_in_force_ = lock_word(memory_now, model_.pages);
    if (model_.ultralight_c)
      key_in_force_ =
          u::key_of_pages(memory_now.subspan(u::kFirstKeyPage * u::kPageSize).first<u::kKeyPages * u::kPageSize>());
  }

  void end_authentication() {
    authenticated_ = false;
    pending_.reset();
  }

  static Answer four_bits(uint8_t code, std::span<uint8_t, kMaxAnswer> answer) {
    answer[0] = code;
    return {true, 1, u::kAnswerBits};
  }
  Answer ack(std::span<uint8_t, kMaxAnswer> answer) const { return four_bits(u::kAck, answer); }
  // Every NAK sends the card back to idle.
  Answer nak(std::span<uint8_t, kMaxAnswer> answer, uint8_t code = u::kNak) {
    activation_.fall_back();
    end_authentication();
    return four_bits(code, answer);
  }

  Answer on_command(Frame frame, std::span<uint8_t, kMaxAnswer> answer) {
    const auto bytes = frame.bytes;
    if (frame.last_bits != 8 || bytes.size() < 1 + a::kCrcSize) return nak(answer);
    if (!a::crc_a_ok(bytes)) return nak(answer, u::kNakCrc);
    if (pending_) return on_auth_reply(bytes, answer);
    const uint8_t command = bytes[0];
    if (command == u::kRead && bytes.size() == kCommandFrame) return on_read(bytes[1], answer);
    if (command == u::kWrite && bytes.size() == kWriteFrame)
      return on_write(bytes[1], bytes.subspan(2, u::kPageSize), answer);
    if (model_.ultralight_c && command == u::kAuthenticate && bytes.size() == kCommandFrame &&
        bytes[1] == u::kAuthenticateKeyNumber)
      return on_authenticate(answer);
    return nak(answer);  // the plain Ultralight answers the authentication this way
  }

  // --- Ultralight C protection ---------------------------------------------------

  // AUTH0 below page 3 protects from page 3 (unsure: the datasheet names 03h-30h only).
  size_t first_protected() const {
    if (!model_.ultralight_c) return model_.pages;
    return std::max<size_t>(config_byte(u::kAuth0Page), u::kFirstAuth0);
  }
  bool reads_protected() const {
    return model_.ultralight_c && (config_byte(u::kAuth1Page) & u::kAuth1WritesOnly) == 0 && !authenticated_;
  }
  // Pages a READ may show: all but the key pages; without the authentication
  // and with read protection, those before AUTH0. A READ wraps after the last
  // of them (unsure: the datasheet shows the wrap for the whole memory only).
  size_t readable_end() const {
    if (!model_.ultralight_c) return model_.pages;
    const size_t end = u::kFirstKeyPage;
    return reads_protected() ? std::min(end, first_protected()) : end;
  }

  Answer on_read(size_t page, std::span<uint8_t, kMaxAnswer> answer) {
    const size_t end = readable_end();
    if (page >= end) return nak(answer);
    for (size_t i = 0; i < u::kReadPages; ++i) {
      const auto source = page_read((page + i) % end);
      std::copy(source.begin(), source.end(), answer.begin() + static_cast<long>(i * u::kPageSize));
    }
    a::put_crc_a(answer.first(u::kReadAnswer + a::kCrcSize));
    return {true, u::kReadAnswer + a::kCrcSize, 8};
  }

  bool locked(size_t page) const {
    const u::PageLock* lock = u::page_lock(page);
    return lock != nullptr && ((locks_in_force_ >> lock->bit) & 1u) != 0;
  }

  Answer on_write(size_t page, std::span<const uint8_t> data, std::span<uint8_t, kMaxAnswer> answer) {
    if (page >= model_.pages || page < u::kLockPage || locked(page)) return nak(answer);
    if (model_.ultralight_c && page >= first_protected() && !authenticated_) return nak(answer);
    auto target = page_bytes(page);
    const uint32_t settable = settable_bits(locks_in_force_);
    if (page == u::kLockPage) {
      // Bytes 0 and 1 (BCC1, internal) are ignored; lock bits are only ever set.
      target[2] = static_cast<uint8_t>(target[2] | (data[2] & settable));
      target[3] = static_cast<uint8_t>(target[3] | (data[3] & (settable >> 8)));
    } else if (page == u::kOtpPage) {
      for (size_t i = 0; i < u::kPageSize; ++i) target[i] = static_cast<uint8_t>(target[i] | data[i]);
    } else if (model_.ultralight_c && page == u::kLock23Page) {
      // Bytes 2 and 3 are ignored (unsure).
      target[0] = static_cast<uint8_t>(target[0] | (data[0] & (settable >> 16)));
      target[1] = static_cast<uint8_t>(target[1] | (data[1] & (settable >> 24)));
    } else if (model_.ultralight_c && page == u::kCounterPage) {
      if (!count(target, data)) return nak(answer);
    } else {
      std::copy(data.begin(), data.end(), target.begin());
    }
    mark_dirty();
    return ack(answer);
  }

  // The 16-bit counter (bytes 0-1, least significant first): the first write
  // sets any value, later ones add 0-15 and never wrap.
  static bool count(std::span<uint8_t> target, std::span<const uint8_t> data) {
    constexpr unsigned kMaxCounter = 0xFFFF;
    constexpr unsigned kMaxIncrement = 0x0F;
    const unsigned current = target[0] | unsigned{target[1]} << 8;
    unsigned next = data[0] | unsigned{data[1]} << 8;
    if (current != 0) {
      if (data[0] > kMaxIncrement || data[1] != 0 || current + data[0] > kMaxCounter) return false;
      next = current + data[0];
    }
    target[0] = static_cast<uint8_t>(next & 0xFF);
    target[1] = static_cast<uint8_t>(next >> 8);
    return true;
  }

  // --- Ultralight C authentication -------------------------------------------------

  struct PendingAuthentication {
    u::DesBlock rnd_b;
    u::DesBlock iv;  // the card's ek(RndB): the IV of the reader's answer
  };

  Answer on_authenticate(std::span<uint8_t, kMaxAnswer> answer) {
    end_authentication();
    PendingAuthentication pending{};
    u::DesBlock encrypted{};
    if (!random_(pending.rnd_b)) return nak(answer);
    encrypted = pending.rnd_b;
    u::DesBlock iv{};
    if (!u::des3_cbc(key_in_force_, iv, encrypted, true)) return nak(answer);
    pending.iv = iv;
    pending_ = pending;
    answer[0] = u::kAuthContinue;
    std::copy(encrypted.begin(), encrypted.end(), answer.begin() + 1);
    a::put_crc_a(answer.first(kAuthAnswer));
    return {true, kAuthAnswer, 8};
  }

  Answer on_auth_reply(std::span<const uint8_t> frame, std::span<uint8_t, kMaxAnswer> answer) {
    const PendingAuthentication pending = *pending_;
    pending_.reset();
    if (frame.size() != kAuthFrame || frame[0] != u::kAuthContinue) return nak(answer);
    std::array<uint8_t, 2 * u::kDesBlock> message{};
    std::copy_n(frame.begin() + 1, message.size(), message.begin());
    u::DesBlock iv = pending.iv;
    if (!u::des3_cbc(key_in_force_, iv, message, false)) return nak(answer);
    u::DesBlock rnd_a{};
    std::copy_n(message.begin(), u::kDesBlock, rnd_a.begin());
    const u::DesBlock expected = u::rotate_left(pending.rnd_b);
    if (!std::equal(expected.begin(), expected.end(), message.begin() + u::kDesBlock)) return nak(answer);
    u::DesBlock reply = u::rotate_left(rnd_a);
    if (!u::des3_cbc(key_in_force_, iv, reply, true)) return nak(answer);
    authenticated_ = true;
    answer[0] = u::kAuthDone;
    std::copy(reply.begin(), reply.end(), answer.begin() + 1);
    a::put_crc_a(answer.first(kAuthAnswer));
    return {true, kAuthAnswer, 8};
  }

  const Model& model_;
  RandomBytes random_;
  Iso14443aActivation activation_;
  uint32_t locks_in_force_ = 0;
  u::Key key_in_force_{};
  bool authenticated_ = false;
  std::optional<PendingAuthentication> pending_;
};

std::unique_ptr<Card> make_card(CardImage image, const Model& model, RandomBytes random, std::string& why) {
  const MemoryArea* main = image.area(kMainArea);
  if (!uid_acceptable(image.uid)) {
    why = "the UID must be 7 bytes starting with 04";
  } else if (image.areas.size() != 1 || main == nullptr || main->bytes.size() != model.pages * u::kPageSize) {
    why = "memory must be one area \"main\" of " + std::to_string(model.pages * u::kPageSize) + " bytes";
  } else if (!image.values.empty()) {
    why = "unexpected value lines";
  } else {
    // Serial number and check bytes are fixed at the factory; the internal byte may differ.
    const auto fixed = manufacturer_bytes(image.uid);
    if (!std::equal(fixed.begin(), fixed.end() - 1, main->bytes.begin())) {
      why = "pages 0-2 do not match the UID";
    } else {
      return std::make_unique<MifareUltralight>(std::move(image), model, std::move(random));
    }
  }
  return nullptr;
}

bool system_random(std::span<uint8_t> bytes) { return u::random_bytes(bytes); }

// Pages in the dump, four bytes a line; the key pages of an Ultralight C never
// show (the card itself never reads them back).
std::string dump_pages(const CardImage& image) {
  const MemoryArea* main = image.area(kMainArea);
  if (main == nullptr) return {};
  const bool with_key = image.family == kUltralightCModel.family;
  std::string text;
  for (size_t page = 0; page * u::kPageSize < main->bytes.size(); ++page) {
    char label[16];
    std::snprintf(label, sizeof label, "page %02zX:", page);
    text += label;
    const bool secret = with_key && page >= u::kFirstKeyPage && page < u::kFirstKeyPage + u::kKeyPages;
    if (secret) {
      text += " ********";
    } else {
      for (size_t i = 0; i < u::kPageSize; ++i) {
        std::snprintf(label, sizeof label, " %02X", main->bytes[page * u::kPageSize + i]);
        text += label;
      }
    }
    text += '\n';
  }
  return text;
}

}  // namespace

std::unique_ptr<Card> make_ultralight_c_with(CardImage image, RandomBytes random, std::string& why) {
  return make_card(std::move(image), kUltralightCModel, std::move(random), why);
}

const CardFamily kMifareUltralight = {
    kUltralightModel.family,
    "Mifare Ultralight, 16 pages of 4 bytes",
    true,
    FieldProtocol::Iso14443A,
    kUidSizes,
    uid_acceptable,
    a::random_uid,
    [](std::span<const uint8_t> uid) { return new_image(kUltralightModel, uid, kFactoryKey, false); },
    [](std::span<const uint8_t> uid, const Presets&) { return new_image(kUltralightModel, uid, kFactoryKey, true); },
    [](CardImage image, std::string& why) { return make_card(std::move(image), kUltralightModel, system_random, why); },
    true,  // a contactless card: the slots do not apply
    dump_pages,
};

const CardFamily kMifareUltralightC = {
    kUltralightCModel.family,
    "Mifare Ultralight C, 48 pages of 4 bytes, 3DES authentication",
    true,
    FieldProtocol::Iso14443A,
    kUidSizes,
    uid_acceptable,
    a::random_uid,
    [](std::span<const uint8_t> uid) { return new_image(kUltralightCModel, uid, kFactoryKey, false); },
    [](std::span<const uint8_t> uid, const Presets& presets) {
      return new_image(kUltralightCModel, uid, presets.ultralight_c_key, true);
    },
    [](CardImage image, std::string& why) {
      return make_card(std::move(image), kUltralightCModel, system_random, why);
    },
    true,  // a contactless card: the slots do not apply
    dump_pages,
};

}  // namespace kelt::lab
