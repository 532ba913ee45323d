// The reader's side of ISO 14443-3 Type A: request, anticollision and select
// of cascade levels 1 and 2, halt.
#include <algorithm>
#include <array>

#include "type_a.hpp"

#include "../lab/iso14443a.hpp"

namespace kelt::api {

lab::Answer send_type_a(ReaderCall& call, std::span<const uint8_t> frame, uint8_t last_bits,
                        std::span<uint8_t, lab::kMaxAnswer> answer) {
  if (call.session.protocol != lab::FieldProtocol::Iso14443A) return lab::silence();
  lab::Card* card = call.lab.card_at(call.reader.id, lab::Slot::Field, lab::FieldProtocol::Iso14443A);
  if (card == nullptr) return lab::silence();
  return card->transceive({frame, last_bits}, answer);
}

namespace {

namespace a = kelt::iso14443a;

// A card that was ready or selected drops back silently at a request, so the
// reader asks once more before it reports that no card answered.
constexpr int kRequestAttempts = 2;
constexpr size_t kAtqaSize = 2;
constexpr size_t kSakFrameSize = 1 + a::kCrcSize;
constexpr size_t kUidPartFrameSize = a::kUidPartSize + 1;  // with BCC

using AnswerBuffer = std::array<uint8_t, lab::kMaxAnswer>;

uint8_t select_code(int level) { return level == 1 ? a::kSelCascade1 : a::kSelCascade2; }

// The first UID byte is the most significant, so "%08X" shows them in order.
uint32_t word_of(std::span<const uint8_t, a::kUidPartSize> part) {
  return uint32_t{part[0]} << 24 | uint32_t{part[1]} << 16 | uint32_t{part[2]} << 8 | part[3];
}

std::array<uint8_t, a::kUidPartSize> part_of(uint32_t word) {
  return {static_cast<uint8_t>(word >> 24), static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 8),
          static_cast<uint8_t>(word)};
}

int request(ReaderCall& call, unsigned char mode, uint16_t& atqa) {
  if (mode > 1) return KELT_E_BAD_ARGUMENT;
  call.session.type_a = {};
  const uint8_t command = mode == 0 ? a::kReqa : a::kWupa;
  AnswerBuffer answer;
  for (int attempt = 0; attempt < kRequestAttempts; ++attempt) {
    const lab::Answer got = send_type_a(call, {&command, 1}, a::kShortFrameBits, answer);
    if (!got.answered) continue;
    if (got.length != kAtqaSize) return KELT_E_TRANSMISSION;
    atqa = static_cast<uint16_t>(answer[0] | answer[1] << 8);  // least significant byte first
    return KELT_OK;
  }
  return KELT_E_NO_CARD;
}

int anticollision(ReaderCall& call, int level, std::array<uint8_t, a::kUidPartSize>& part) {
  const std::array<uint8_t, 2> frame = {select_code(level), a::kNvbAnticollision};
  AnswerBuffer answer;
  const lab::Answer got = send_type_a(call, frame, 8, answer);
  if (!got.answered) return KELT_E_NO_CARD;
  if (got.length != kUidPartFrameSize) return KELT_E_TRANSMISSION;
  std::copy_n(answer.begin(), a::kUidPartSize, part.begin());
  if (a::bcc(part) != answer[a::kUidPartSize]) return KELT_E_TRANSMISSION;
  return KELT_OK;
}

int select(ReaderCall& call, int level, std::span<const uint8_t, a::kUidPartSize> part, uint8_t& sak) {
  std::array<uint8_t, 2 + a::kUidPartSize + 1 + a::kCrcSize> frame{};
  frame[0] = select_code(level);
  frame[1] = a::kNvbSelect;
  std::copy(part.begin(), part.end(), frame.begin() + 2);
  frame[2 + a::kUidPartSize] = a::bcc(part);
  a::put_crc_a(frame);
  AnswerBuffer answer;
  const lab::Answer got = send_type_a(call, frame, 8, answer);
  if (!got.answered) return KELT_E_NO_CARD;
  if (got.length != kSakFrameSize || !a::crc_a_ok(std::span(answer).first(kSakFrameSize))) return KELT_E_TRANSMISSION;
  sak = answer[0];
  return KELT_OK;
}

}  // namespace

int activate_type_a(ReaderCall& call, uint8_t& sak) {
  constexpr unsigned char kWakeUp = 1;
  constexpr int kLevels = 2;
  uint16_t atqa = 0;
  if (int status = request(call, kWakeUp, atqa)) return status;
  for (int level = 1; level <= kLevels; ++level) {
    std::array<uint8_t, a::kUidPartSize> part{};
    if (int status = anticollision(call, level, part)) return status;
    if (int status = select(call, level, part, sak)) return status;
    if (level == 1) call.session.type_a.cl1_sak = sak;
    if ((sak & a::kSakCascadeBit) == 0) {
      call.session.type_a.sak = sak;
      return KELT_OK;
    }
  }
  return KELT_E_TRANSMISSION;  // a UID longer than the reader's two levels
}

}  // namespace kelt::api

using namespace kelt::api;

extern "C" {

KELT_API int rk_request(int handle, unsigned char mode, uint32_t* tagtype) {
  return reader_call(
      "rk_request", handle,
      [&](ReaderCall& call) {
        if (tagtype == nullptr) return int{KELT_E_BAD_ARGUMENT};
        uint16_t atqa = 0;
        const int status = request(call, mode, atqa);
        if (status == KELT_OK) *tagtype = atqa;
        return status;
      },
      mode, trace::Out{"tagtype"});
}

KELT_API int rk_card(int handle, unsigned char mode, uint32_t* serial) {
  return reader_call(
      "rk_card", handle,
      [&](ReaderCall& call) {
        if (serial == nullptr) return int{KELT_E_BAD_ARGUMENT};
        uint16_t atqa = 0;
        std::array<uint8_t, a::kUidPartSize> part{};
        uint8_t sak = 0;
        int status = request(call, mode, atqa);
        if (status == KELT_OK) status = anticollision(call, 1, part);
        if (status == KELT_OK) status = select(call, 1, part, sak);
        if (status != KELT_OK) return status;
        call.session.type_a.cl1_sak = sak;
        if ((sak & a::kSakCascadeBit) == 0) call.session.type_a.sak = sak;
        *serial = word_of(part);
        return int{KELT_OK};
      },
      mode, trace::Out{"serial"});
}

KELT_API int rk_anticoll2(int handle, unsigned char reserved, uint32_t* serial2) {
  return reader_call(
      "rk_anticoll2", handle,
      [&](ReaderCall& call) {
        if (reserved != 0 || serial2 == nullptr) return int{KELT_E_BAD_ARGUMENT};
        const auto& sak = call.session.type_a.cl1_sak;
        if (!sak) return int{KELT_E_NO_CARD};
        // The cascade bit of the level-1 SAK says whether a second level follows.
        if ((*sak & a::kSakCascadeBit) == 0) return int{KELT_E_SINGLE_SIZE_UID};
        std::array<uint8_t, a::kUidPartSize> part{};
        const int status = anticollision(call, 2, part);
        if (status == KELT_OK) *serial2 = word_of(part);
        return status;
      },
      reserved, trace::Out{"serial2"});
}

KELT_API int rk_select2(int handle, uint32_t serial2) {
  return reader_call(
      "rk_select2", handle,
      [&](ReaderCall& call) {
        uint8_t sak = 0;
        const int status = select(call, 2, part_of(serial2), sak);
        if (status == KELT_OK) call.session.type_a.sak = sak;
        return status;
      },
      serial2);
}

KELT_API int rk_halt(int handle) {
  return reader_call("rk_halt", handle, [](ReaderCall& call) {
    std::array<uint8_t, 2 + a::kCrcSize> frame = {a::kHltaFirst, a::kHltaSecond, 0, 0};
    a::put_crc_a(frame);
    AnswerBuffer answer;
    send_type_a(call, frame, 8, answer);  // a halted card never answers
    call.session.type_a = {};
    return int{KELT_OK};
  });
}

}  // extern "C"
