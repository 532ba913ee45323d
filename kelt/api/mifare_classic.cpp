// The reader's side of Mifare Classic: the key store, authentication of a
// sector, block reads and writes, value operations and trailer writes, each
// turned into the card's frames (kelt/lab/cards/mifare_classic.cpp shows the
// lab's authentication frames). The card answers only ACK, NAK, data or
// nothing; the reader tells the caller why from what it did itself.
#include <algorithm>
#include <array>

#include "../lab/cards/mifare_classic.hpp"
#include "../lab/iso14443a.hpp"
#include "call.hpp"
#include "type_a.hpp"

namespace kelt::api {
namespace {

namespace a = kelt::iso14443a;
namespace m = kelt::mifare;

constexpr unsigned char kFirstKeyBMode = 4;  // modes 0-2 key A, 4-6 key B of key sets 1-3
constexpr uint8_t kSak4kBit = 0x10;          // SAK 18 (4K) against 08 (1K)
constexpr size_t kLongestFrame = m::kBlockSize + a::kCrcSize;
constexpr size_t kDataAnswer = m::kBlockSize + a::kCrcSize;

bool key_slot_for(unsigned char mode, size_t slot, lab::KeySlot& where) {
  const bool key_b = mode >= kFirstKeyBMode;
  const size_t set = key_b ? mode - kFirstKeyBMode : mode;
  if (set >= lab::kKeySets || slot >= lab::kKeySlots) return false;
  where = {set, slot, key_b ? lab::KeyType::B : lab::KeyType::A};
  return true;
}

// The card's size as its SAK tells; the largest while no card was selected.
size_t card_blocks(const TypeAActivation& type_a) {
  if (!type_a.sak) return m::kS70Blocks;
  return (*type_a.sak & kSak4kBit) != 0 ? m::kS70Blocks : m::kS50Blocks;
}

struct Reply {
  lab::Answer got;
  std::array<uint8_t, lab::kMaxAnswer> bytes;

  bool silent() const { return !got.answered; }
  bool four_bits() const { return got.answered && got.length == 1 && got.last_bits == m::kAnswerBits; }
  bool ack() const { return four_bits() && bytes[0] == m::kAck; }
  bool nak() const { return four_bits() && bytes[0] != m::kAck; }
  bool block() const {
    return got.answered && got.last_bits == 8 && got.length == kDataAnswer &&
           a::crc_a_ok(std::span(bytes).first(kDataAnswer));
  }
};

// One frame with its CRC_A to the card in the field.
Reply transceive(ReaderCall& call, std::span<const uint8_t> payload) {
  std::array<uint8_t, kLongestFrame> frame{};
  const size_t size = payload.size() + a::kCrcSize;
  std::copy(payload.begin(), payload.end(), frame.begin());
  a::put_crc_a(std::span(frame).first(size));
  Reply reply;
  reply.got = send_type_a(call, std::span(frame).first(size), 8, reply.bytes);
  return reply;
}

Reply command(ReaderCall& call, uint8_t code, size_t block) {
  const std::array<uint8_t, 2> payload = {code, static_cast<uint8_t>(block)};
  return transceive(call, payload);
}

bool in_authenticated_sector(const Session& session, size_t block) {
  const auto& classic = session.type_a.classic;
  return classic && m::sector_of(block) == classic->sector;
}

// Why a memory operation on block did not get the answer it needed.
int failure(const ReaderCall& call, const Reply& reply, size_t block) {
  if (reply.silent()) return KELT_E_NO_CARD;
  if (!reply.nak()) return KELT_E_TRANSMISSION;
  return in_authenticated_sector(call.session, block) ? KELT_E_ACCESS_DENIED : KELT_E_NOT_AUTHENTICATED;
}

int check_block(const ReaderCall& call, size_t block) {
  return block < card_blocks(call.session.type_a) ? KELT_OK : KELT_E_OUT_OF_RANGE;
}

int authenticate(ReaderCall& call, unsigned char mode, size_t sector) {
  lab::KeySlot where;
  // One slot per sector of a 1K: sectors 16-39 of a 4K share slots 0-15.
  if (!key_slot_for(mode, sector % lab::kKeySlots, where)) return KELT_E_BAD_ARGUMENT;
  if (sector >= m::sector_count(card_blocks(call.session.type_a))) return KELT_E_OUT_OF_RANGE;
  const lab::ReaderKeys* keys = nullptr;
  if (int status = call.lab.reader_keys(call.reader.id, keys)) return status;
  auto& type_a = call.session.type_a;
  type_a.classic.reset();  // the card ends the authentication in force at this frame
  const uint8_t code = where.type == lab::KeyType::A ? m::kAuthKeyA : m::kAuthKeyB;
  const Reply challenge = command(call, code, m::trailer_of(sector));
  if (challenge.silent()) return KELT_E_NO_CARD;
  if (challenge.nak()) return KELT_E_OUT_OF_RANGE;  // a sector the card does not have
  if (challenge.got.length != m::kNonceSize) return KELT_E_TRANSMISSION;
  const Reply confirmed = transceive(call, keys->at(where));
  if (confirmed.silent()) {
    type_a = {};  // the card fell back and must be selected again
    return KELT_E_AUTH_REFUSED;
  }
  if (!confirmed.ack()) return KELT_E_TRANSMISSION;
  type_a.classic = ClassicAuthentication{static_cast<uint8_t>(sector)};
  return KELT_OK;
}

int read_block(ReaderCall& call, size_t block, m::Block& data) {
  if (int status = check_block(call, block)) return status;
  const Reply reply = command(call, m::kRead, block);
  if (!reply.block()) return failure(call, reply, block);
  std::copy_n(reply.bytes.begin(), m::kBlockSize, data.begin());
  return KELT_OK;
}

int write_block(ReaderCall& call, size_t block, std::span<const uint8_t, m::kBlockSize> data) {
  if (int status = check_block(call, block)) return status;
  const Reply accepted = command(call, m::kWrite, block);
  if (!accepted.ack()) return failure(call, accepted, block);
  const Reply written = transceive(call, data);
  return written.ack() ? int{KELT_OK} : failure(call, written, block);
}

// Increment, decrement or restore into the card's transfer buffer.
int value_operation(ReaderCall& call, uint8_t code, size_t block, int32_t operand) {
  if (int status = check_block(call, block)) return status;
  const Reply accepted = command(call, code, block);
  if (accepted.nak() && in_authenticated_sector(call.session, block)) {
    // The card refuses a broken value block and a refused right alike; a
    // read (allowed wherever a value operation is) tells them apart.
    m::Block current{};
    const bool readable = read_block(call, block, current) == KELT_OK;
    return readable && !m::parse_value_block(current) ? KELT_E_NOT_VALUE_BLOCK : KELT_E_ACCESS_DENIED;
  }
  if (!accepted.ack()) return failure(call, accepted, block);
  std::array<uint8_t, m::kValueOperandSize> bytes{};
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(static_cast<uint32_t>(operand) >> (8 * i));
  const Reply done = transceive(call, bytes);
  auto& classic = call.session.type_a.classic;
  // The datasheet's answer to a successful second part is none at all.
  // (A handle opened anew may find the card still authenticated: then the
  // reader has nothing to remember.)
  if (done.silent()) {
    if (classic) classic->transfer_buffer_filled = true;
    return KELT_OK;
  }
  if (!done.nak()) return KELT_E_TRANSMISSION;
  if (classic) classic->transfer_buffer_filled = false;
  return KELT_E_VALUE_OVERFLOW;
}

int transfer(ReaderCall& call, size_t block) {
  if (int status = check_block(call, block)) return status;
  const Reply reply = command(call, m::kTransfer, block);
  if (reply.ack()) return KELT_OK;
  const auto& classic = call.session.type_a.classic;
  if (reply.nak() && in_authenticated_sector(call.session, block) && !classic->transfer_buffer_filled)
    return KELT_E_CARD_REFUSED;
  return failure(call, reply, block);
}

// rk_read and rk_read_S70 alike: any block the card has.
int read_function(const char* name, int handle, unsigned char block, unsigned char* data) {
  return reader_call(
      name, handle,
      [&](ReaderCall& call) {
        if (data == nullptr) return int{KELT_E_BAD_ARGUMENT};
        m::Block bytes{};
        const int status = read_block(call, block, bytes);
        if (status == KELT_OK) std::copy(bytes.begin(), bytes.end(), data);
        return status;
      },
      block, trace::Out{"data"});
}

// rk_write and rk_write_S70 alike. A trailer's bytes hold keys, so the trace
// shows them masked.
int write_function(const char* name, int handle, unsigned char block, const unsigned char* data) {
  auto body = [&](ReaderCall& call) {
    if (data == nullptr) return int{KELT_E_BAD_ARGUMENT};
    return write_block(call, block, std::span<const uint8_t, m::kBlockSize>(data, m::kBlockSize));
  };
  if (m::is_trailer(block)) return reader_call(name, handle, body, block, trace::Secret{});
  return reader_call(name, handle, body, block, trace::Bytes{data, m::kBlockSize});
}

}  // namespace
}  // namespace kelt::api

using namespace kelt::api;
namespace m = kelt::mifare;

extern "C" {

KELT_API int rk_load_key(int handle, unsigned char mode, unsigned char slot, const unsigned char* key) {
  return reader_call(
      "rk_load_key", handle,
      [&](ReaderCall& call) {
        kelt::lab::KeySlot where;
        if (key == nullptr || !key_slot_for(mode, slot, where)) return int{KELT_E_BAD_ARGUMENT};
        kelt::lab::StoredKey stored{};
        std::copy_n(key, stored.size(), stored.begin());
        return call.lab.store_reader_key(call.reader.id, where, stored);
      },
      mode, slot, trace::Secret{});
}

KELT_API int rk_authentication(int handle, unsigned char mode, unsigned char sector) {
  return reader_call(
      "rk_authentication", handle, [&](ReaderCall& call) { return authenticate(call, mode, sector); }, mode, sector);
}

KELT_API int rk_read(int handle, unsigned char block, unsigned char* data) {
  return read_function("rk_read", handle, block, data);
}

KELT_API int rk_read_S70(int handle, unsigned char block, unsigned char* data) {
  return read_function("rk_read_S70", handle, block, data);
}

KELT_API int rk_write(int handle, unsigned char block, const unsigned char* data) {
  return write_function("rk_write", handle, block, data);
}

KELT_API int rk_write_S70(int handle, unsigned char block, const unsigned char* data) {
  return write_function("rk_write_S70", handle, block, data);
}

KELT_API int rk_initval(int handle, unsigned char block, int32_t value) {
  return reader_call(
      "rk_initval", handle,
      [&](ReaderCall& call) {
        if (int status = check_block(call, block)) return status;
        // Value bytes in a trailer would be access bytes that lock the sector for good.
        if (m::is_trailer(block)) return int{KELT_E_BAD_ARGUMENT};
        return write_block(call, block, m::value_block(value, block));
      },
      block, value);
}

KELT_API int rk_readval(int handle, unsigned char block, int32_t* value) {
  return reader_call(
      "rk_readval", handle,
      [&](ReaderCall& call) {
        if (value == nullptr) return int{KELT_E_BAD_ARGUMENT};
        m::Block bytes{};
        if (int status = read_block(call, block, bytes)) return status;
        const auto parsed = m::parse_value_block(bytes);
        if (!parsed) return int{KELT_E_NOT_VALUE_BLOCK};
        *value = parsed->value;
        return int{KELT_OK};
      },
      block, trace::Out{"value"});
}

KELT_API int rk_increment(int handle, unsigned char block, int32_t amount) {
  return reader_call(
      "rk_increment", handle, [&](ReaderCall& call) { return value_operation(call, m::kIncrement, block, amount); },
      block, amount);
}

KELT_API int rk_decrement(int handle, unsigned char block, int32_t amount) {
  return reader_call(
      "rk_decrement", handle, [&](ReaderCall& call) { return value_operation(call, m::kDecrement, block, amount); },
      block, amount);
}

// Without an authenticated sector these two are the reader's key register
// transfers, not built yet.
KELT_API int rk_transfer(int handle, unsigned char block) {
  return reader_call(
      "rk_transfer", handle,
      [&](ReaderCall& call) {
        if (!call.session.type_a.classic) return int{KELT_E_NOT_SUPPORTED};
        return transfer(call, block);
      },
      block);
}

KELT_API int rk_restore(int handle, unsigned char block) {
  return reader_call(
      "rk_restore", handle,
      [&](ReaderCall& call) {
        if (!call.session.type_a.classic) return int{KELT_E_NOT_SUPPORTED};
        return value_operation(call, m::kRestore, block, 0);
      },
      block);
}

KELT_API int rk_changeb3(int handle, unsigned char sector, const unsigned char* key_a, const unsigned char* access,
                         unsigned char reserved, const unsigned char* key_b) {
  return reader_call(
      "rk_changeb3", handle,
      [&](ReaderCall& call) {
        if (key_a == nullptr || access == nullptr || key_b == nullptr || reserved != 0) return int{KELT_E_BAD_ARGUMENT};
        if (sector >= m::sector_count(card_blocks(call.session.type_a))) return int{KELT_E_OUT_OF_RANGE};
        m::Block trailer{};
        std::copy_n(key_a, m::kKeySize, trailer.begin());
        std::copy_n(access, m::kAccessSize, trailer.begin() + m::kAccessAt);
        std::copy_n(key_b, m::kKeySize, trailer.begin() + m::kKeyBAt);
        return write_block(call, m::trailer_of(sector), trailer);
      },
      sector, trace::Secret{}, trace::Bytes{access, m::kAccessSize}, reserved, trace::Secret{});
}

}  // extern "C"
