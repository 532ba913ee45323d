// The reader's side of Mifare Classic: key modes and slots, authentication
// of a sector, block reads and writes, value operations and trailer writes.
// The reader does the card's commands (kelt/lab/cards/mifare_classic.cpp
// shows the lab's frames); a card answers only done, refused or nothing, and
// this tells the caller why from what the program selected and authenticated.
#include <algorithm>
#include <array>

#include "../lab/cards/mifare_classic.hpp"
#include "call.hpp"

namespace kelt::api {
namespace {

namespace m = kelt::mifare;
using backend::KeySlot;
using backend::MifareBlock;

constexpr unsigned char kFirstKeyBMode = 4;  // modes 0-2 key A, 4-6 key B of key sets 1-3
constexpr uint8_t kSak4kBit = 0x10;          // SAK 18 (4K) against 08 (1K)

bool key_slot_for(unsigned char mode, size_t slot, KeySlot& where) {
  const bool key_b = mode >= kFirstKeyBMode;
  const size_t set = key_b ? mode - kFirstKeyBMode : mode;
  if (set >= backend::kKeySets || slot >= backend::kKeySlots) return false;
  where = {set, slot, key_b ? backend::KeyType::B : backend::KeyType::A};
  return true;
}

// The card's size as its SAK tells; the largest while no card was selected.
size_t card_blocks(const TypeAActivation& type_a) {
  if (!type_a.sak) return m::kS70Blocks;
  return (*type_a.sak & kSak4kBit) != 0 ? m::kS70Blocks : m::kS50Blocks;
}

bool in_authenticated_sector(const Session& session, size_t block) {
  const auto& classic = session.type_a.classic;
  return classic && m::sector_of(block) == classic->sector;
}

// The caller's status for a memory operation on block that the reader did
// not get done: a refusal inside the authenticated sector is the access
// conditions', elsewhere the want of an authentication.
int caller_status(const ReaderCall& call, int status, size_t block) {
  if (status != KELT_E_CARD_REFUSED) return status;
  return in_authenticated_sector(call.session, block) ? KELT_E_ACCESS_DENIED : KELT_E_NOT_AUTHENTICATED;
}

int check_block(const ReaderCall& call, size_t block) {
  return block < card_blocks(call.session.type_a) ? KELT_OK : KELT_E_OUT_OF_RANGE;
}

int authenticate(ReaderCall& call, unsigned char mode, size_t sector) {
  KeySlot where;
  // One slot per sector of a 1K: sectors 16-39 of a 4K share slots 0-15.
  if (!key_slot_for(mode, sector % backend::kKeySlots, where)) return KELT_E_BAD_ARGUMENT;
  if (sector >= m::sector_count(card_blocks(call.session.type_a))) return KELT_E_OUT_OF_RANGE;
  auto& type_a = call.session.type_a;
  type_a.classic.reset();  // the card ends the authentication in force at this command
  const int status = call.reader.mifare_authenticate(where, static_cast<uint8_t>(m::trailer_of(sector)));
  switch (status) {
    case KELT_OK:
      type_a.classic = ClassicAuthentication{static_cast<uint8_t>(sector)};
      return KELT_OK;
    case KELT_E_CARD_REFUSED:
      return KELT_E_OUT_OF_RANGE;  // a sector the card does not have
    case KELT_E_AUTH_REFUSED:
      type_a = {};  // the card fell back and must be selected again
      return KELT_E_AUTH_REFUSED;
    default:
      return status;
  }
}

int read_block(ReaderCall& call, size_t block, MifareBlock& data) {
  if (int status = check_block(call, block)) return status;
  return caller_status(call, call.reader.mifare_read(static_cast<uint8_t>(block), data), block);
}

int write_block(ReaderCall& call, size_t block, const MifareBlock& data) {
  if (int status = check_block(call, block)) return status;
  return caller_status(call, call.reader.mifare_write(static_cast<uint8_t>(block), data), block);
}

// Increment, decrement or restore into the card's transfer buffer.
int value_operation(ReaderCall& call, backend::ValueOperation operation, size_t block, int32_t operand) {
  if (int status = check_block(call, block)) return status;
  // The card refuses a broken value block and a refused right alike, and
  // falls back to IDLE after either: a read first (allowed wherever a value
  // operation is) tells them apart while the card still answers.
  if (in_authenticated_sector(call.session, block)) {
    MifareBlock current{};
    const int read = read_block(call, block, current);
    if (read != KELT_OK) return read;
    if (!m::parse_value_block(current)) return KELT_E_NOT_VALUE_BLOCK;
  }
  const int status = call.reader.mifare_value(operation, static_cast<uint8_t>(block), operand);
  auto& classic = call.session.type_a.classic;
  switch (status) {
    case KELT_OK:
      // (A handle opened anew may find the card still authenticated: then
      // the reader has nothing to remember.)
      if (classic) classic->transfer_buffer_filled = true;
      return KELT_OK;
    case KELT_E_VALUE_OVERFLOW:
      if (classic) classic->transfer_buffer_filled = false;
      return KELT_E_VALUE_OVERFLOW;
    case KELT_E_CARD_REFUSED:
      return in_authenticated_sector(call.session, block) ? KELT_E_ACCESS_DENIED : KELT_E_NOT_AUTHENTICATED;
    default:
      return status;
  }
}

int transfer(ReaderCall& call, size_t block) {
  if (int status = check_block(call, block)) return status;
  const int status = call.reader.mifare_transfer(static_cast<uint8_t>(block));
  const auto& classic = call.session.type_a.classic;
  if (status == KELT_E_CARD_REFUSED && in_authenticated_sector(call.session, block) && !classic->transfer_buffer_filled)
    return KELT_E_CARD_REFUSED;
  return caller_status(call, status, block);
}

// rk_read and rk_read_S70 alike: any block the card has.
int read_function(const char* name, int handle, unsigned char block, unsigned char* data) {
  return reader_call(
      name, handle,
      [&](ReaderCall& call) {
        if (data == nullptr) return int{KELT_E_BAD_ARGUMENT};
        MifareBlock bytes{};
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
    MifareBlock bytes{};
    std::copy_n(data, bytes.size(), bytes.begin());
    return write_block(call, block, bytes);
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
        kelt::backend::KeySlot where;
        if (key == nullptr || !key_slot_for(mode, slot, where)) return int{KELT_E_BAD_ARGUMENT};
        kelt::backend::MifareKey stored{};
        std::copy_n(key, stored.size(), stored.begin());
        return call.reader.load_key(where, stored);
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
        kelt::backend::MifareBlock bytes{};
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
      "rk_increment", handle,
      [&](ReaderCall& call) { return value_operation(call, kelt::backend::ValueOperation::Increment, block, amount); },
      block, amount);
}

KELT_API int rk_decrement(int handle, unsigned char block, int32_t amount) {
  return reader_call(
      "rk_decrement", handle,
      [&](ReaderCall& call) { return value_operation(call, kelt::backend::ValueOperation::Decrement, block, amount); },
      block, amount);
}

// Without an authenticated sector these two are the reader's key register
// transfers, not built yet.
KELT_API int rk_transfer(int handle, unsigned char block) {
  return reader_call(
      "rk_transfer", handle,
      [&](ReaderCall& call) {
        // Without an authenticated sector the reader copies its key register instead.
        if (!call.session.type_a.classic) return call.reader.store_key_register(block);
        return transfer(call, block);
      },
      block);
}

KELT_API int rk_restore(int handle, unsigned char block) {
  return reader_call(
      "rk_restore", handle,
      [&](ReaderCall& call) {
        if (!call.session.type_a.classic) return call.reader.load_key_register(block);
        return value_operation(call, kelt::backend::ValueOperation::Restore, block, 0);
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
        kelt::backend::MifareBlock trailer{};
        std::copy_n(key_a, m::kKeySize, trailer.begin());
        std::copy_n(access, m::kAccessSize, trailer.begin() + m::kAccessAt);
        std::copy_n(key_b, m::kKeySize, trailer.begin() + m::kKeyBAt);
        return write_block(call, m::trailer_of(sector), trailer);
      },
      sector, trace::Secret{}, trace::Bytes{access, m::kAccessSize}, reserved, trace::Secret{});
}

}  // extern "C"
