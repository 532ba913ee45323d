#include "iso14443a_activation.hpp"

#include <algorithm>

namespace kelt::lab {
namespace {

namespace a = kelt::iso14443a;

constexpr size_t kAtqaSize = 2;
constexpr size_t kAnticollisionFrame = 2;                               // SEL NVB
constexpr size_t kSelectFrame = 2 + a::kUidPartSize + 1 + a::kCrcSize;  // SEL NVB UID BCC CRC
constexpr size_t kHaltFrame = 2 + a::kCrcSize;
constexpr size_t kSakFrame = 1 + a::kCrcSize;
constexpr size_t kUidBytesBeforeTheLastLevel = 3;  // besides the cascade tag

}  // namespace

std::array<uint8_t, a::kUidPartSize> uid_part(std::span<const uint8_t> uid, size_t level) {
  std::array<uint8_t, a::kUidPartSize> part{};
  const size_t levels = a::cascade_levels(uid.size());
  const size_t first = (level - 1) * kUidBytesBeforeTheLastLevel;
  if (level == levels) {
    std::copy_n(uid.begin() + static_cast<long>(first), a::kUidPartSize, part.begin());
  } else {
    part[0] = a::kCascadeTag;
    std::copy_n(uid.begin() + static_cast<long>(first), kUidBytesBeforeTheLastLevel, part.begin() + 1);
  }
  return part;
}

bool Iso14443aActivation::is_halt(Frame frame) {
  return frame.last_bits == 8 && frame.bytes.size() == kHaltFrame && frame.bytes[0] == a::kHltaFirst &&
         frame.bytes[1] == a::kHltaSecond && a::crc_a_ok(frame.bytes);
}

std::optional<Answer> Iso14443aActivation::take(Frame frame, const Identity& identity,
                                                std::span<uint8_t, kMaxAnswer> answer, bool halt_accepted) {
  if (is_short_frame(frame, a::kReqa)) return on_request(false, identity, answer);
  if (is_short_frame(frame, a::kWupa)) return on_request(true, identity, answer);
  switch (state_) {
    case State::Idle:
    case State::Halt:
      // An idle card waits for REQA or WUPA; a halted card answers only WUPA.
      return silence();
    case State::Ready:
      return on_ready(frame, identity, answer);
    case State::Active:
      if (!halt_accepted || !is_halt(frame)) return std::nullopt;
      state_ = State::Halt;  // HLTA is never answered
      return silence();
  }
  return silence();
}

Answer Iso14443aActivation::fall_back() {
  state_ = woken_from_halt_ ? State::Halt : State::Idle;
  level_ = 1;
  return silence();
}

void Iso14443aActivation::field_reset() {
  state_ = State::Idle;
  level_ = 1;
  woken_from_halt_ = false;
}

Answer Iso14443aActivation::on_request(bool wakeup, const Identity& identity, std::span<uint8_t, kMaxAnswer> answer) {
  switch (state_) {
    case State::Idle:
      woken_from_halt_ = false;
      break;
    case State::Halt:
      if (!wakeup) return silence();
      woken_from_halt_ = true;
      break;
    default:
      return fall_back();
  }
  state_ = State::Ready;
  level_ = 1;
  answer[0] = static_cast<uint8_t>(identity.atqa & 0xFF);
  answer[1] = static_cast<uint8_t>(identity.atqa >> 8);
  return {true, kAtqaSize, 8};
}

Answer Iso14443aActivation::on_anticollision(Frame frame, std::span<const uint8_t> part_and_bcc,
                                             std::span<uint8_t, kMaxAnswer> answer) {
  // NVB: the bytes sent so far (SEL and NVB included) and the valid bits of
  // the byte after them.
  const uint8_t nvb = frame.bytes[1];
  const size_t whole = static_cast<size_t>(nvb >> 4) - 2;
  const size_t bits = nvb & 0x0F;
  const size_t expected = 2 + whole + (bits == 0 ? 0 : 1);
  const uint8_t last_bits = bits == 0 ? 8 : static_cast<uint8_t>(bits);
  if (bits > 7 || frame.bytes.size() != expected || frame.last_bits != last_bits) return fall_back();
  const size_t known = whole * 8 + bits;
  for (size_t bit = 0; bit < known; ++bit) {
    const auto sent = (frame.bytes[2 + bit / 8] >> (bit % 8)) & 1;
    const auto mine = (part_and_bcc[bit / 8] >> (bit % 8)) & 1;
    // Not this card's bits: another card is being singled out, this one waits.
    if (sent != mine) return silence();
  }
  const size_t first = known / 8;
  const size_t length = part_and_bcc.size() - first;
  std::copy(part_and_bcc.begin() + static_cast<long>(first), part_and_bcc.end(), answer.begin());
  answer[0] = static_cast<uint8_t>(answer[0] & (0xFF << bits));  // the reader's bits are not sent again
  Answer got{true, length, 8};
  got.first_bit = static_cast<uint8_t>(bits);
  return got;
}

Answer Iso14443aActivation::on_ready(Frame frame, const Identity& identity, std::span<uint8_t, kMaxAnswer> answer) {
  const auto bytes = frame.bytes;
  if (bytes.size() < kAnticollisionFrame || bytes[0] != a::select_code(level_)) return fall_back();
  const auto part = uid_part(identity.uid, level_);
  if (bytes[1] >= a::kNvbAnticollision && bytes[1] < a::kNvbSelect) {
    std::array<uint8_t, a::kUidPartSize + 1> part_and_bcc{};
    std::copy(part.begin(), part.end(), part_and_bcc.begin());
    part_and_bcc[a::kUidPartSize] = a::bcc(part);
    return on_anticollision(frame, part_and_bcc, answer);
  }
  if (bytes.size() == kSelectFrame && bytes[1] == a::kNvbSelect && a::crc_a_ok(bytes)) {
    const bool ours =
        std::equal(part.begin(), part.end(), bytes.begin() + 2) && bytes[2 + a::kUidPartSize] == a::bcc(part);
    if (!ours) return silence();  // another card's select: this one stays READY
    uint8_t sak = a::kSakCascadeBit;
    if (level_ == a::cascade_levels(identity.uid.size())) {
      sak = identity.sak;
      state_ = State::Active;
    } else {
      ++level_;
    }
    answer[0] = sak;
    a::put_crc_a(answer.first(kSakFrame));
    return Answer{true, kSakFrame, 8};
  }
  return fall_back();
}

}  // namespace kelt::lab
