// The reader's side of contactless CPU cards: activation up to ISO 14443-4
// (RATS here for Type A; ATTRIB in type_b.cpp for Type B), APDUs carried in
// ISO 14443-4 blocks, DESELECT.
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "call.hpp"
#include "cpu_apdu.hpp"
#include "cpu_contactless.hpp"
#include "type_a.hpp"
#include "type_b.hpp"

#include "../lab/iso14443_4.hpp"
#include "../lab/iso14443a.hpp"
#include "../lab/iso14443b.hpp"

namespace kelt::api {
namespace {

namespace a = kelt::iso14443a;
namespace b = kelt::iso14443b;
namespace p4 = kelt::iso14443_4;

constexpr uint8_t kRatsParameter = 0x80;  // FSDI 8: the reader takes 256-byte frames; CID 0
constexpr uint8_t kSakIso14443_4 = 0x20;
constexpr uint8_t kDefaultFsci = 2;  // 32 bytes, for an ATS without T0
constexpr size_t kResetInfoSize = 255;    // rk_reset_mifarepro's buffer
constexpr size_t kProResetSize = 256;     // rk_pro_reset's buffer
constexpr size_t kMifareProAnswer = 255;  // rk_apdu_mifarepro's buffer
constexpr size_t kCommandLinkAnswer = 256;

// One block to the card in the field, with the CRC of its protocol; the
// answer without its CRC, or nullopt for silence or a garbled answer.
std::optional<std::vector<uint8_t>> send_block(ReaderCall& call, lab::FieldProtocol protocol,
                                               std::span<const uint8_t> block) {
  std::array<uint8_t, lab::kMaxAnswer> frame{};
  std::array<uint8_t, lab::kMaxAnswer> answer{};
  const size_t size = block.size() + a::kCrcSize;
  if (size > frame.size()) return std::nullopt;
  std::copy(block.begin(), block.end(), frame.begin());
  const auto sent = std::span(frame).first(size);
  lab::Answer got;
  bool crc_ok = false;
  if (protocol == lab::FieldProtocol::Iso14443A) {
    a::put_crc_a(sent);
    got = send_type_a(call, sent, 8, answer);
    crc_ok = got.length >= a::kCrcSize && a::crc_a_ok(std::span(answer).first(got.length));
  } else {
    b::put_crc_b(sent);
    got = send_type_b(call, sent, answer);
    crc_ok = got.length >= b::kCrcSize && b::crc_b_ok(std::span(answer).first(got.length));
  }
  if (!got.answered || got.last_bits != 8 || !crc_ok) return std::nullopt;
  return std::vector<uint8_t>(answer.begin(), answer.begin() + static_cast<long>(got.length - a::kCrcSize));
}

// RATS to the selected Type A card; its ATS opens the block session.
int request_ats(ReaderCall& call, std::vector<uint8_t>& ats) {
  call.session.iso14443_4.reset();
  const auto& sak = call.session.type_a.sak;
  if (!sak) return KELT_E_NO_CARD;
  if ((*sak & kSakIso14443_4) == 0) return KELT_E_NOT_ISO14443_4;
  const std::array<uint8_t, p4::kRatsSize> rats = {p4::kRats, kRatsParameter};
  const auto got = send_block(call, lab::FieldProtocol::Iso14443A, rats);
  if (!got) return KELT_E_NO_CARD;
  // TL counts the ATS itself.
  if (got->empty() || (*got)[0] != got->size()) return KELT_E_TRANSMISSION;
  BlockSession blocks;
  blocks.protocol = lab::FieldProtocol::Iso14443A;
  blocks.blocks.fsc = p4::frame_size(got->size() > 1 ? ((*got)[1] & 0x0F) : kDefaultFsci);
  call.session.iso14443_4 = blocks;
  ats = *got;
  return KELT_OK;
}

int exchange(ReaderCall& call, std::span<const uint8_t> command, std::vector<uint8_t>& answer) {
  if (!call.session.iso14443_4) return KELT_E_CARD_NOT_RESET;
  BlockSession& blocks = *call.session.iso14443_4;
  const auto result = p4::exchange_apdu(
      blocks.blocks, command, [&](std::span<const uint8_t> block) { return send_block(call, blocks.protocol, block); },
      answer);
  switch (result) {
    case p4::ExchangeResult::Ok:
      return KELT_OK;
    case p4::ExchangeResult::NoAnswer:
      // Gone or reset: it must be activated again.
      call.session.iso14443_4.reset();
      answer.clear();
      return KELT_E_NO_CARD;
    case p4::ExchangeResult::AnswerTooLong:
      answer.clear();
      return KELT_E_BUFFER_TOO_SMALL;
    case p4::ExchangeResult::ProtocolError:
      break;
  }
  answer.clear();
  return KELT_E_TRANSMISSION;
}

// The body of the two APDU functions: checks, exchange, answer to the caller.
int apdu_call(ReaderCall& call, unsigned char n, const unsigned char* command, unsigned char* resp_len,
              unsigned char* resp, size_t capacity, std::vector<uint8_t>& answer) {
  if ((command == nullptr && n != 0) || resp_len == nullptr || resp == nullptr) return KELT_E_BAD_ARGUMENT;
  const std::span<const uint8_t> bytes(command, command == nullptr ? 0 : n);
  if (int status = exchange(call, bytes, answer)) return status;
  const int status = deliver(answer, capacity, resp_len, resp);
  if (status != KELT_OK) answer.clear();
  return status;
}

int ats_call(ReaderCall& call, unsigned char* len, unsigned char* info, size_t capacity, bool activate,
             std::vector<uint8_t>& ats) {
  if (len == nullptr || info == nullptr) return KELT_E_BAD_ARGUMENT;
  if (activate) {
    uint8_t sak = 0;
    call.session.iso14443_4.reset();
    if (int status = activate_type_a(call, sak)) return status;
  }
  if (int status = request_ats(call, ats)) return status;
  return deliver(ats, capacity, len, info);
}

}  // namespace

int activate_contactless_cpu(ReaderCall& call, std::vector<uint8_t>& ats) {
  uint8_t sak = 0;
  call.session.iso14443_4.reset();
  if (int status = activate_type_a(call, sak)) return status;
  return request_ats(call, ats);
}

int exchange_contactless_apdu(ReaderCall& call, std::span<const uint8_t> command, std::vector<uint8_t>& answer) {
  return exchange(call, command, answer);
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
  return reader_call("rk_halt_mifarepro", handle, [](ReaderCall& call) {
    if (!call.session.iso14443_4) return int{KELT_E_CARD_NOT_RESET};
    const BlockSession blocks = *call.session.iso14443_4;
    call.session.iso14443_4.reset();
    const bool confirmed = kelt::iso14443_4::deselect(
        blocks.blocks, [&](std::span<const uint8_t> block) { return send_block(call, blocks.protocol, block); });
    return confirmed ? int{KELT_OK} : int{KELT_E_NO_CARD};
  });
}

}  // extern "C"
