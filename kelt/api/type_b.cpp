// The reader's side of ISO 14443-3 Type B: REQB/WUPB and ATTRIB.
#include "type_b.hpp"

#include <algorithm>
#include <array>

#include "../lab/iso14443b.hpp"

namespace kelt::api {

namespace b = kelt::iso14443b;

lab::Answer send_type_b(ReaderCall& call, std::span<const uint8_t> frame, std::span<uint8_t, lab::kMaxAnswer> answer) {
  if (call.session.protocol != lab::FieldProtocol::Iso14443B) return lab::silence();
  lab::Card* card = call.lab.card_at(call.reader.id, lab::Slot::Field, lab::FieldProtocol::Iso14443B);
  if (card == nullptr) return lab::silence();
  return card->transceive({frame, 8}, answer);
}

int exchange_type_b(ReaderCall& call, std::span<const uint8_t> payload, std::span<uint8_t, lab::kMaxAnswer> answer,
                    size_t& length) {
  std::array<uint8_t, lab::kMaxAnswer> frame{};
  if (payload.size() + b::kCrcSize > frame.size()) return KELT_E_BAD_ARGUMENT;
  const size_t size = payload.size() + b::kCrcSize;
  std::copy(payload.begin(), payload.end(), frame.begin());
  b::put_crc_b(std::span(frame).first(size));
  const lab::Answer got = send_type_b(call, std::span(frame).first(size), answer);
  if (!got.answered) return KELT_E_NO_CARD;
  if (got.last_bits != 8 || got.length < b::kCrcSize || !b::crc_b_ok(answer.first(got.length)))
    return KELT_E_TRANSMISSION;
  length = got.length - b::kCrcSize;
  return KELT_OK;
}

namespace {

constexpr unsigned char kMostSlotsCode = 4;  // PARAM N: 1, 2, 4, 8 or 16 slots
constexpr unsigned char kLastCid = 14;       // CID 15 is reserved
// ATTRIB parameters: default TR0/TR1 and SOF/EOF; FSDI 8 (256 bytes) at 106 kbit/s;
// no ISO 14443-4 claim (the card says which protocol it speaks).
constexpr uint8_t kAttribParam1 = 0x00;
constexpr uint8_t kAttribParam2 = 0x08;
constexpr uint8_t kAttribParam3 = 0x00;

int request(ReaderCall& call, unsigned char mode, unsigned char afi, unsigned char slots,
            std::array<uint8_t, b::kAtqbSize>& atqb) {
  if (mode > 1 || slots > kMostSlotsCode) return KELT_E_BAD_ARGUMENT;
  const std::array<uint8_t, 3> payload = {b::kApf, afi,
                                          static_cast<uint8_t>((mode == 1 ? b::kParamWupbBit : 0) | slots)};
  std::array<uint8_t, lab::kMaxAnswer> answer{};
  size_t length = 0;
  if (int status = exchange_type_b(call, payload, answer, length)) return status;
  if (length + b::kCrcSize != b::kAtqbSize || answer[0] != b::kAtqbFirst) return KELT_E_TRANSMISSION;
  std::copy_n(answer.begin(), b::kAtqbSize, atqb.begin());
  // Protocol info byte 2: maximum frame size code, and whether the card speaks ISO 14443-4.
  const uint8_t frame_info = atqb[1 + b::kPupiSize + b::kApplicationDataSize + 1];
  call.session.type_b_frame_size_code = frame_info >> 4;
  call.session.type_b_speaks_iso14443_4 = (frame_info & 0x01) != 0;
  call.session.iso14443_4.reset();
  return KELT_OK;
}

int attrib(ReaderCall& call, std::span<const uint8_t, b::kPupiSize> pupi, unsigned char cid) {
  if (cid > kLastCid) return KELT_E_BAD_ARGUMENT;
  std::array<uint8_t, b::kAttribFrameSize - b::kCrcSize> payload{};
  payload[0] = b::kAttrib;
  std::copy(pupi.begin(), pupi.end(), payload.begin() + 1);
  payload[1 + b::kPupiSize] = kAttribParam1;
  payload[2 + b::kPupiSize] = kAttribParam2;
  payload[3 + b::kPupiSize] = kAttribParam3;
  payload[4 + b::kPupiSize] = cid;
  std::array<uint8_t, lab::kMaxAnswer> answer{};
  size_t length = 0;
  if (int status = exchange_type_b(call, payload, answer, length)) return status;
  if (length + b::kCrcSize != b::kAttribAnswerSize || (answer[0] & b::kCidMask) != cid) return KELT_E_TRANSMISSION;
  // A card that speaks ISO 14443-4 takes blocks from now on, with the CID it was given.
  if (call.session.type_b_speaks_iso14443_4) {
    BlockSession blocks;
    blocks.protocol = lab::FieldProtocol::Iso14443B;
    blocks.blocks.fsc = iso14443_4::frame_size(call.session.type_b_frame_size_code);
    if (cid != 0) blocks.blocks.cid = cid;
    call.session.iso14443_4 = blocks;
  }
  return KELT_OK;
}

}  // namespace
}  // namespace kelt::api

using namespace kelt::api;
namespace b = kelt::iso14443b;

extern "C" {

KELT_API int rk_request_b(int handle, unsigned char mode, unsigned char afi, unsigned char slots, unsigned char* answer) {
  return reader_call(
      "rk_request_b", handle,
      [&](ReaderCall& call) {
        if (answer == nullptr) return int{KELT_E_BAD_ARGUMENT};
        std::array<uint8_t, b::kAtqbSize> atqb{};
        const int status = request(call, mode, afi, slots, atqb);
        if (status == KELT_OK) std::copy(atqb.begin(), atqb.end(), answer);
        return status;
      },
      mode, afi, slots, trace::Out{"answer"});
}

KELT_API int rk_attrib(int handle, const unsigned char* pupi, unsigned char cid) {
  return reader_call(
      "rk_attrib", handle,
      [&](ReaderCall& call) {
        if (pupi == nullptr) return int{KELT_E_BAD_ARGUMENT};
        return attrib(call, std::span<const uint8_t, b::kPupiSize>(pupi, b::kPupiSize), cid);
      },
      trace::Bytes{pupi, b::kPupiSize}, cid);
}

}  // extern "C"
