// Contactless CPU cards for the program: Type A activation up to ISO
// 14443-4 (RATS; a Type B card gets there with rk_attrib), APDUs, DESELECT.
// The reader carries the APDUs in ISO 14443-4 blocks.
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "../lab/iso14443a.hpp"
#include "call.hpp"
#include "cpu_apdu.hpp"
#include "cpu_contactless.hpp"

namespace kelt::api {
namespace {

namespace a = kelt::iso14443a;

constexpr uint8_t kSakIso14443_4 = 0x20;
constexpr int kCascadeLevels = 2;
constexpr size_t kResetInfoSize = 255;    // rk_reset_mifarepro's buffer
constexpr size_t kProResetSize = 256;     // rk_pro_reset's buffer
constexpr size_t kMifareProAnswer = 255;  // rk_apdu_mifarepro's buffer
constexpr size_t kCommandLinkAnswer = 256;
constexpr size_t kLongestAnswer = 258;  // 256 bytes and the status word

// Wakes (WUPA, so a halted card too) and selects the Type A card in the
// field through its cascade levels, as rk_card and rk_select2 do.
int activate_type_a(ReaderCall& call) {
  call.session.type_a = {};
  uint16_t atqa = 0;
  if (int status = call.reader.request_a(true, atqa)) return status;
  for (int level = 1; level <= kCascadeLevels; ++level) {
    backend::UidPart part{};
    uint8_t sak = 0;
    if (int status = call.reader.anticollision_a(level, part)) return status;
    if (int status = call.reader.select_a(level, part, sak)) return status;
    if (level == 1) call.session.type_a.cl1_sak = sak;
    if ((sak & a::kSakCascadeBit) == 0) {
      call.session.type_a.sak = sak;
      return KELT_OK;
    }
  }
  return KELT_E_TRANSMISSION;  // a UID longer than the reader's two levels
}

// RATS to the selected Type A card, which must say it speaks ISO 14443-4.
// A Mifare Plus at security level 1 or 2 answers RATS although its SAK
// (08, 18; 10, 11) does not say so; rk_pro_reset tries it on those SAKs, and
// a Classic card, which stays silent, is reported as not speaking ISO 14443-4.
bool may_answer_rats(uint8_t sak) { return sak == 0x08 || sak == 0x18 || sak == 0x10 || sak == 0x11; }

int request_ats(ReaderCall& call, std::vector<uint8_t>& ats, bool mifare_plus_too = false) {
  const auto& sak = call.session.type_a.sak;
  if (!sak) return KELT_E_NO_CARD;
  const bool announced = (*sak & kSakIso14443_4) != 0;
  if (!announced && !(mifare_plus_too && may_answer_rats(*sak))) return KELT_E_NOT_ISO14443_4;
  std::array<uint8_t, kProResetSize> buffer{};
  size_t length = 0;
  if (int status = call.reader.activate_iso14443_4_a(buffer, length))
    return !announced && status == KELT_E_NO_CARD ? KELT_E_NOT_ISO14443_4 : status;
  ats.assign(buffer.begin(), buffer.begin() + static_cast<long>(length));
  return KELT_OK;
}

int ats_call(ReaderCall& call, unsigned char* len, unsigned char* info, size_t capacity, bool activate,
             std::vector<uint8_t>& ats) {
  if (len == nullptr || info == nullptr) return KELT_E_BAD_ARGUMENT;
  if (activate) {
    if (int status = activate_type_a(call)) return status;
  }
  // rk_pro_reset (no activation of its own) is the Mifare Plus dialog's too.
  if (int status = request_ats(call, ats, !activate)) return status;
  const int status = deliver(ats, capacity, len, info);
  if (status != KELT_OK) ats.clear();
  return status;
}

// The body of the two APDU functions: checks, exchange, answer to the caller.
int apdu_call(ReaderCall& call, unsigned char n, const unsigned char* command, unsigned char* resp_len,
              unsigned char* resp, size_t capacity, std::vector<uint8_t>& answer) {
  if ((command == nullptr && n != 0) || resp_len == nullptr || resp == nullptr) return KELT_E_BAD_ARGUMENT;
  std::array<uint8_t, kLongestAnswer> buffer{};
  size_t length = 0;
  const std::span<const uint8_t> bytes(command, command == nullptr ? 0 : n);
  const kelt::lab::capture::MaskedCall masked(carries_secret(bytes));
  if (int status = call.reader.exchange_apdu_field(bytes, buffer, length)) return status;
  const auto got = std::span(buffer).first(length);
  if (int status = deliver(got, capacity, resp_len, resp)) return status;
  answer.assign(got.begin(), got.end());
  return KELT_OK;
}

}  // namespace

int activate_contactless_cpu(ReaderCall& call, std::vector<uint8_t>& ats) {
  if (int status = activate_type_a(call)) return status;
  return request_ats(call, ats);
}

int exchange_contactless_apdu(ReaderCall& call, std::span<const uint8_t> command, std::vector<uint8_t>& answer) {
  std::array<uint8_t, kLongestAnswer> buffer{};
  size_t length = 0;
  const kelt::lab::capture::MaskedCall masked(carries_secret(command));
  if (int status = call.reader.exchange_apdu_field(command, buffer, length)) return status;
  answer.assign(buffer.begin(), buffer.begin() + static_cast<long>(length));
  return KELT_OK;
}

}  // namespace kelt::api

using namespace kelt::api;

extern "C" {

KELT_API int rk_reset_mifarepro(int handle, unsigned char* len, unsigned char* info) {
  std::vector<uint8_t> ats;
  return reader_call(
      "rk_reset_mifarepro", handle,
      [&](ReaderCall& call) { return ats_call(call, len, info, kResetInfoSize, true, ats); }, trace::Out{"len"},
      ApduAnswer{"info", &ats});
}

KELT_API short rk_pro_reset(int handle, unsigned char* len, unsigned char* reply) {
  std::vector<uint8_t> ats;
  return static_cast<short>(reader_call(
      "rk_pro_reset", handle, [&](ReaderCall& call) { return ats_call(call, len, reply, kProResetSize, false, ats); },
      trace::Out{"len"}, ApduAnswer{"reply", &ats}));
}

KELT_API int rk_apdu_mifarepro(int handle, unsigned char n, const unsigned char* command, unsigned char* resp_len,
                               unsigned char* resp) {
  std::vector<uint8_t> answer;
  return reader_call(
      "rk_apdu_mifarepro", handle,
      [&](ReaderCall& call) { return apdu_call(call, n, command, resp_len, resp, kMifareProAnswer, answer); }, n,
      ApduCommand{command, n}, trace::Out{"resp_len"}, ApduAnswer{"resp", &answer});
}

KELT_API int rk_pro_commandlink(int handle, unsigned char n, const unsigned char* command, unsigned char* resp_len,
                                unsigned char* resp, unsigned char wait_time, unsigned char frame_size) {
  std::vector<uint8_t> answer;
  return reader_call(
      "rk_pro_commandlink", handle,
      [&](ReaderCall& call) { return apdu_call(call, n, command, resp_len, resp, kCommandLinkAnswer, answer); }, n,
      ApduCommand{command, n}, trace::Out{"resp_len"}, ApduAnswer{"resp", &answer}, wait_time, frame_size);
}

KELT_API int rk_halt_mifarepro(int handle) {
  return reader_call("rk_halt_mifarepro", handle, [](ReaderCall& call) { return call.reader.deselect_field(); });
}

}  // extern "C"
