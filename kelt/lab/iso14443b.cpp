#include "iso14443b.hpp"

#include <algorithm>
#include <array>

namespace kelt::iso14443b {
namespace {
constexpr uint16_t kCrcBInitial = 0xFFFF;
constexpr uint16_t kCrcBFinalXor = 0xFFFF;
constexpr uint16_t kCrcPolynomialReflected = 0x8408;
constexpr uint8_t kAfiEveryFamily = 0x00;
constexpr uint8_t kAfiFamilyMask = 0xF0;
constexpr uint8_t kAfiSubfamilyMask = 0x0F;
// ATTRIB answer: MBLI 0 (no maximum buffer length given).
constexpr uint8_t kMbli = 0x00;

// ISO 14443-3: AFI 00 selects every card; a family nibble with subfamily 0
// selects the whole family; otherwise family and subfamily must match.
bool afi_fits(uint8_t requested, uint8_t mine) {
  if (requested == kAfiEveryFamily) return true;
  if ((requested & kAfiFamilyMask) != (mine & kAfiFamilyMask)) return false;
  return (requested & kAfiSubfamilyMask) == 0 || (requested & kAfiSubfamilyMask) == (mine & kAfiSubfamilyMask);
}
}  // namespace

// As CRC_A's table (iso14443a.cpp): the same polynomial, a byte at a time.
constexpr std::array<uint16_t, 256> kCrcTable = [] {
  std::array<uint16_t, 256> table{};
  for (size_t value = 0; value < table.size(); ++value) {
    auto crc = static_cast<uint16_t>(value);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ kCrcPolynomialReflected) : static_cast<uint16_t>(crc >> 1);
    }
    table[value] = crc;
  }
  return table;
}();

uint16_t crc_b(std::span<const uint8_t> data) {
  uint16_t crc = kCrcBInitial;
  for (uint8_t byte : data) crc = static_cast<uint16_t>((crc >> 8) ^ kCrcTable[(crc ^ byte) & 0xFF]);
  return static_cast<uint16_t>(crc ^ kCrcBFinalXor);
}

void put_crc_b(std::span<uint8_t> frame) {
  if (frame.size() < kCrcSize) return;
  const uint16_t crc = crc_b(frame.first(frame.size() - kCrcSize));
  frame[frame.size() - 2] = static_cast<uint8_t>(crc & 0xFF);
  frame[frame.size() - 1] = static_cast<uint8_t>(crc >> 8);
}

bool crc_b_ok(std::span<const uint8_t> frame) {
  if (frame.size() < kCrcSize) return false;
  const uint16_t crc = crc_b(frame.first(frame.size() - kCrcSize));
  return frame[frame.size() - 2] == (crc & 0xFF) && frame[frame.size() - 1] == (crc >> 8);
}

bool TypeBActivation::addressed_to_me(std::span<const uint8_t> frame) const {
  return std::equal(identity_.pupi.begin(), identity_.pupi.end(), frame.begin() + 1);
}

size_t TypeBActivation::draw_slot(size_t slots) {
  if (slots <= 1) return 1;
  // splitmix64 over the PUPI and the request count: spread, and repeatable.
  uint64_t x = (uint64_t{identity_.pupi[0]} << 24 | uint64_t{identity_.pupi[1]} << 16 |
                uint64_t{identity_.pupi[2]} << 8 | identity_.pupi[3]) << 32 | ++requests_;
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  x ^= x >> 31;
  return 1 + static_cast<size_t>(x % slots);
}

lab::Answer TypeBActivation::on_request(std::span<const uint8_t> frame, std::span<uint8_t, lab::kMaxAnswer> answer) {
  const bool wake_up = (frame[2] & kParamWupbBit) != 0;
  if (state_ == State::Halt && !wake_up) return lab::silence();
  if (!afi_fits(frame[1], identity_.afi)) return lab::silence();
  // PARAM N: 1, 2, 4, 8 or 16 slots (codes 5-7 are RFU, taken as 16).
  const size_t code = std::min<size_t>(frame[2] & 0x07, 4);
  state_ = State::Ready;
  slot_ = draw_slot(size_t{1} << code);
  declared_ = false;
  if (slot_ != 1) return lab::silence();
  return atqb(answer);
}

lab::Answer TypeBActivation::atqb(std::span<uint8_t, lab::kMaxAnswer> answer) {
  declared_ = true;
  size_t at = 0;
  answer[at++] = kAtqbFirst;
  for (uint8_t b : identity_.pupi) answer[at++] = b;
  for (uint8_t b : identity_.application_data) answer[at++] = b;
  for (uint8_t b : identity_.protocol_info) answer[at++] = b;
  put_crc_b(answer.first(kAtqbSize));
  return {true, kAtqbSize, 8};
}

std::optional<lab::Answer> TypeBActivation::handle(std::span<const uint8_t> frame,
                                                   std::span<uint8_t, lab::kMaxAnswer> answer) {
  if (frame.empty()) return lab::silence();
  const uint8_t first = frame[0];
  const bool marker = (first & 0x0F) == kSlotMarkerLowNibble && first != kApf && frame.size() == kSlotMarkerFrameSize;
  if (marker && state_ != State::Active) {
    if (!crc_b_ok(frame) || state_ != State::Ready || declared_) return lab::silence();
    if (static_cast<size_t>(first >> 4) + 1 != slot_) return lab::silence();
    return atqb(answer);
  }
  const bool request = first == kApf && frame.size() == kRequestFrameSize;
  const bool attrib = first == kAttrib && frame.size() >= kAttribFrameSize;
  const bool hltb = first == kHltb && frame.size() == kHltbFrameSize;
  if (!request && !attrib && !hltb) {
    if (state_ == State::Active) return std::nullopt;
    return lab::silence();
  }
  if (!crc_b_ok(frame)) return lab::silence();
  if (request) return on_request(frame, answer);
  if (!addressed_to_me(frame)) return lab::silence();
  if (attrib) {
    if (state_ != State::Ready) return lab::silence();
    state_ = State::Active;
    cid_ = frame[1 + kPupiSize + 3] & kCidMask;
    answer[0] = static_cast<uint8_t>(kMbli << 4 | cid_);
    put_crc_b(answer.first(kAttribAnswerSize));
    return lab::Answer{true, kAttribAnswerSize, 8};
  }
  if (state_ != State::Ready && state_ != State::Active) return lab::silence();
  state_ = State::Halt;
  answer[0] = kHltbAnswer;
  put_crc_b(answer.first(kHltbAnswerSize));
  return lab::Answer{true, kHltbAnswerSize, 8};
}

}  // namespace kelt::iso14443b
