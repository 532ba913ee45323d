// AT88RF020: an ISO 14443-3 Type B card with 32 pages of 8 bytes behind an
// 8-byte password (at88rf020.hpp gives the pages and the command frames).
//
//   IDLE --REQB/WUPB--> READY --ATTRIB--> ACTIVE --CHECK (right password)--> CHECKED
//   ACTIVE, CHECKED --HALT (or HLTB)--> HALT --WUPB--> READY
// A wrong password leaves the card ACTIVE and unchecked. Every activation
// frame (REQB, WUPB, ATTRIB, HLTB), an RF reset and the card leaving the field
// end the password check, so each session checks it again.
//
// Rules of the pages:
//   read:  pages 0-2 at any time; 4-31 once CHECKED; page 3 never.
//   write: pages 1 and 3-31 once CHECKED, unless their lock bit (page 0) is
//          set; page 3 takes the new password; pages 0 and 2 never.
//   COUNT: needs the password in the frame (not the check), so a reader that
//          knows it can count without reading; the counter stops at FFFF.
// A command the rules refuse, an unknown opcode or a frame of the wrong size
// gets a NACK and changes nothing; a frame with a wrong CRC_B gets no answer.
// The signature of a count is the lab's own (unsure: the chip's is not
// public): three CRC_Bs over the PUPI, the new counter and the password,
// salted with 0, 1 and 2, so it changes with every count and shows nothing
// of the password.
#include "at88rf020.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <random>

#include "../iso14443b.hpp"
#include "families.hpp"

namespace kelt::lab {
namespace {

namespace b = kelt::iso14443b;
namespace at = kelt::at88rf020;

constexpr std::string_view kFamily = "at88rf020";
constexpr std::string_view kMainArea = "main";  // 32 pages of 8 bytes
constexpr std::array<size_t, 1> kUidSizes = {b::kPupiSize};
// ATQB: application data and protocol info (106 kbit/s, 16-byte frames, not
// ISO 14443-4) chosen by the lab.
constexpr std::array<uint8_t, b::kApplicationDataSize> kApplicationData = {0x00, 0x00, 0x00, 0x00};
constexpr std::array<uint8_t, b::kProtocolInfoSize> kProtocolInfo = {0x00, 0x00, 0x00};
// The password of a card as it leaves the factory (unsure: the lab's choice).
constexpr std::array<uint8_t, at::kPasswordSize> kFactoryPassword = {};
// Readable data of the lab's default card, something to see at the first read.
constexpr std::string_view kPresetText = "KELT LAB";
constexpr size_t kPresetTextPage = 4;
static_assert(kPresetText.size() == at::kPageSize);
constexpr size_t kCommandFrame = at::kCommandSize + b::kCrcSize;
constexpr uint16_t kCounterEnd = 0xFFFF;

bool uid_acceptable(std::span<const uint8_t> uid) { return uid.size() == b::kPupiSize; }

std::vector<uint8_t> random_uid(std::mt19937_64& random, size_t) {
  std::vector<uint8_t> uid;
  while (uid.size() < b::kPupiSize) uid.push_back(static_cast<uint8_t>(random()));
  return uid;
}

CardImage image_for(std::span<const uint8_t> pupi, std::span<const uint8_t, at::kPasswordSize> password,
                    bool with_text) {
  CardImage image;
  image.family = std::string(kFamily);
  image.uid.assign(pupi.begin(), pupi.end());
  std::vector<uint8_t> main(at::kPages * at::kPageSize, 0x00);
  std::copy(pupi.begin(), pupi.end(), main.begin());
  std::copy(password.begin(), password.end(), main.begin() + at::kPasswordPage * at::kPageSize);
  if (with_text) std::copy(kPresetText.begin(), kPresetText.end(), main.begin() + kPresetTextPage * at::kPageSize);
  image.areas.push_back({std::string(kMainArea), std::move(main)});
  return image;
}

b::Identity identity_of(const CardImage& image) {
  b::Identity identity;
  std::copy_n(image.uid.begin(), b::kPupiSize, identity.pupi.begin());
  identity.application_data = kApplicationData;
  identity.protocol_info = kProtocolInfo;
  return identity;
}

class At88rf020 final : public Card {
 public:
  explicit At88rf020(CardImage image) : Card(std::move(image)), activation_(identity_of(this->image())) {}

  Answer transceive(Frame frame, std::span<uint8_t, kMaxAnswer> answer) override {
    if (frame.last_bits != 8) return silence();
    if (std::optional<Answer> activation = activation_.handle(frame.bytes, answer)) {
      if (activation->answered) checked_ = false;
      return *activation;
    }
    if (frame.bytes.size() < b::kCrcSize || !b::crc_b_ok(frame.bytes)) return silence();
    if (frame.bytes.size() != kCommandFrame) return nack(answer);
    return on_command(frame.bytes.first(at::kCommandSize), answer);
  }

  void field_reset() override {
    activation_.reset();
    checked_ = false;
  }

 private:
  // Reads take no lock; a change goes through memory(), which takes the
  // lab's lock and brings the image up to date first.
  std::span<const uint8_t> page(size_t number) const {
    return std::span(image().area(kMainArea)->bytes).subspan(number * at::kPageSize, at::kPageSize);
  }
  std::span<uint8_t> page_to_change(size_t number) {
    return std::span(memory().area(kMainArea)->bytes).subspan(number * at::kPageSize, at::kPageSize);
  }
  bool locked(size_t number) const {
    const auto identity = page(at::kIdentityPage);
    return (identity[at::kLockBitsAt + number / 8] >> (number % 8)) & 1u;
  }
  bool password_is(std::span<const uint8_t> given) const {
    const auto password = page(at::kPasswordPage);
    return std::equal(password.begin(), password.end(), given.begin(), given.end());
  }

  static Answer finish(std::span<uint8_t, kMaxAnswer> answer, size_t payload) {
    b::put_crc_b(answer.first(payload + b::kCrcSize));
    return {true, payload + b::kCrcSize, 8};
  }
  static Answer nack(std::span<uint8_t, kMaxAnswer> answer) {
    answer[0] = at::kNack;
    return finish(answer, 1);
  }
  static Answer ack(std::span<uint8_t, kMaxAnswer> answer, std::span<const uint8_t> data = {}) {
    answer[0] = at::kAck;
    std::copy(data.begin(), data.end(), answer.begin() + 1);
    return finish(answer, 1 + data.size());
  }

  Answer on_command(std::span<const uint8_t> command, std::span<uint8_t, kMaxAnswer> answer) {
    const uint8_t param = command[1];
    const auto data = command.subspan(2);
    switch (command[0]) {
      case at::kCheck:
        checked_ = param == 0 && password_is(data);
        return checked_ ? ack(answer) : nack(answer);
      case at::kRead:
        if (param >= at::kPages || param == at::kPasswordPage || (param >= at::kFirstProtectedPage && !checked_))
          return nack(answer);
        return ack(answer, page(param));
      case at::kWrite:
        if (param >= at::kPages || param == at::kIdentityPage || param == at::kCounterPage || !checked_)
          return nack(answer);
        if (const auto target = page_to_change(param); !locked(param)) {  // the current lock bits
          std::copy(data.begin(), data.end(), target.begin());
        } else {
          return nack(answer);
        }
        mark_dirty();
        return ack(answer);
      case at::kCount:
        if (param != 0 || !password_is(data)) return nack(answer);
        return on_count(data, answer);
      case at::kHalt:
        if (param != 0) return nack(answer);
        activation_.halt();
        checked_ = false;
        return ack(answer);
      default:
        return nack(answer);
    }
  }

  Answer on_count(std::span<const uint8_t> password, std::span<uint8_t, kMaxAnswer> answer) {
    const auto counter_page = page_to_change(at::kCounterPage);
    const uint16_t counter = static_cast<uint16_t>(counter_page[0] | counter_page[1] << 8);
    if (counter == kCounterEnd) return nack(answer);
    const uint16_t next = static_cast<uint16_t>(counter + 1);
    counter_page[0] = static_cast<uint8_t>(next & 0xFF);
    counter_page[1] = static_cast<uint8_t>(next >> 8);
    std::array<uint8_t, b::kPupiSize + 2 + at::kPasswordSize + 1> input{};
    std::copy(image().uid.begin(), image().uid.end(), input.begin());
    input[b::kPupiSize] = counter_page[0];
    input[b::kPupiSize + 1] = counter_page[1];
    std::copy(password.begin(), password.end(), input.begin() + b::kPupiSize + 2);
    for (uint8_t salt = 0; salt < 3; ++salt) {
      input.back() = salt;
      const uint16_t crc = b::crc_b(input);
      counter_page[at::kSignatureAt + 2 * salt] = static_cast<uint8_t>(crc & 0xFF);
      counter_page[at::kSignatureAt + 2 * salt + 1] = static_cast<uint8_t>(crc >> 8);
    }
    mark_dirty();
    return ack(answer, counter_page);
  }

  b::TypeBActivation activation_;
  bool checked_ = false;
};

std::unique_ptr<Card> make(CardImage image, std::string& why) {
  const MemoryArea* main = image.area(kMainArea);
  if (!uid_acceptable(image.uid)) {
    why = "the UID must be the 4-byte PUPI";
  } else if (image.areas.size() != 1 || main == nullptr || main->bytes.size() != at::kPages * at::kPageSize) {
    why = "memory must be the area \"main\" (256 bytes)";
  } else if (!std::equal(image.uid.begin(), image.uid.end(), main->bytes.begin())) {
    why = "page 0 must start with the PUPI";
  } else if (!image.values.empty()) {
    why = "unexpected value lines";
  } else {
    return std::make_unique<At88rf020>(std::move(image));
  }
  return nullptr;
}

}  // namespace

const CardFamily kAt88rf020 = {
    kFamily,
    "AT88RF020 (ISO 14443 B), 32 pages of 8 bytes behind an 8-byte password",
    true,
    FieldProtocol::Iso14443B,
    kUidSizes,
    uid_acceptable,
    random_uid,
    [](std::span<const uint8_t> pupi) { return image_for(pupi, kFactoryPassword, false); },
    [](std::span<const uint8_t> pupi, const Presets& presets) {
      return image_for(pupi, presets.at88rf020_password, true);
    },
    make,
};

}  // namespace kelt::lab
