// Mifare Plus: the library plays the reader of the card's security levels.
// Every function speaks to the card rk_pro_reset activated, over the
// ISO 14443-4 session the reader keeps (a request, rk_reset or the card
// leaving ends it, and with it the card's authentication). The AES
// authentication runs here in full; keys never reach the trace.
#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "../lab/cards/mifare_classic.hpp"
#include "../lab/cards/mifare_plus.hpp"
#include "call.hpp"
#include "cpu_contactless.hpp"

namespace kelt::api {
namespace {

namespace m = kelt::mifare;
namespace p = kelt::mifare_plus;

constexpr int kSectors = 40;  // a 4K's; a 2K refuses sectors 32-39 itself
constexpr int kBlocks = 256;
constexpr uint8_t kKeyKindA = 1;
constexpr uint8_t kKeyKindB = 2;

using Command = std::vector<uint8_t>;

Command with_address(uint8_t code, uint16_t address, std::span<const uint8_t> data = {}) {
  Command command(3 + data.size());
  command[0] = code;
  command[1] = static_cast<uint8_t>(address & 0xFF);
  command[2] = static_cast<uint8_t>(address >> 8);
  std::copy(data.begin(), data.end(), command.begin() + 3);
  return command;
}

// The card's status byte as a library status.
int status_of(uint8_t code, bool authenticating) {
  switch (code) {
    case p::kOk:
      return KELT_OK;
    case p::kAccessDenied:
      return authenticating ? KELT_E_AUTH_REFUSED : KELT_E_ACCESS_DENIED;
    case p::kInvalidMac:
      return KELT_E_TRANSMISSION;
    case p::kInvalidBlock:
    case p::kMissingBlock:
      return KELT_E_OUT_OF_RANGE;
    default:
      return KELT_E_CARD_REFUSED;
  }
}

// One command; answer receives the data after a 90 status, which must be
// data_size bytes long.
int exchange(ReaderCall& call, std::span<const uint8_t> command, size_t data_size, std::vector<uint8_t>& answer,
             bool authenticating = false) {
  std::vector<uint8_t> got;
  // A native command: its code and block number (2 bytes) are all the
  // capture shows of it in a call that carries a key.
  constexpr size_t kCommandAndBlockNumber = 3;
  const kelt::lab::capture::MaskedCall native(false, kCommandAndBlockNumber);
  if (int status = exchange_contactless_apdu(call, command, got)) return status;
  if (got.empty()) return KELT_E_TRANSMISSION;
  if (got[0] != p::kOk) return status_of(got[0], authenticating);
  if (got.size() != 1 + data_size) return KELT_E_TRANSMISSION;
  answer.assign(got.begin() + 1, got.end());
  return KELT_OK;
}

int exchange(ReaderCall& call, std::span<const uint8_t> command) {
  std::vector<uint8_t> ignored;
  return exchange(call, command, 0, ignored);
}

// First authentication with the key at key_number: the card proves it
// knows the key too, or the authentication counts as refused.
int authenticate(ReaderCall& call, uint16_t key_number, const unsigned char* key_bytes) {
  if (key_bytes == nullptr) return KELT_E_BAD_ARGUMENT;
  p::AesKey key{};
  std::copy_n(key_bytes, p::kAesKeySize, key.begin());
  Command first = with_address(p::kFirstAuthenticate, key_number);
  first.push_back(0x00);  // no capabilities asked for
  std::vector<uint8_t> challenge;
  if (int status = exchange(call, first, p::kRandomSize, challenge, true)) return status;
  p::Random random_b{};
  std::copy(challenge.begin(), challenge.end(), random_b.begin());
  p::Random random_a{};
  if (!p::aes_cbc(key, random_b, false) || !p::random_bytes(random_a)) return KELT_E_INTERNAL;
  std::array<uint8_t, 2 * p::kRandomSize> message{};
  std::copy(random_a.begin(), random_a.end(), message.begin());
  const auto rotated_b = p::rotate_left(random_b);
  std::copy(rotated_b.begin(), rotated_b.end(), message.begin() + p::kRandomSize);
  if (!p::aes_cbc(key, message, true)) return KELT_E_INTERNAL;
  Command second = {p::kAuthenticateContinue};
  second.insert(second.end(), message.begin(), message.end());
  std::vector<uint8_t> proof;
  if (int status = exchange(call, second, 2 * p::kRandomSize, proof, true)) return status;
  std::array<uint8_t, 2 * p::kRandomSize> card_message{};
  std::copy(proof.begin(), proof.end(), card_message.begin());
  if (!p::aes_cbc(key, card_message, false)) return KELT_E_INTERNAL;
  const auto rotated_a = p::rotate_left(random_a);
  if (!std::equal(rotated_a.begin(), rotated_a.end(), card_message.begin() + p::kTransactionIdSize))
    return KELT_E_AUTH_REFUSED;
  return KELT_OK;
}

int authenticate_call(const char* function, int handle, uint16_t key_number, const unsigned char* key) {
  return reader_call(
      function, handle, [&](ReaderCall& call) { return authenticate(call, key_number, key); }, trace::Secret{});
}

bool block_range_ok(int first_block, unsigned char count) {
  return count >= 1 && count <= p::kMaxBlocksPerCommand && first_block >= 0 && first_block + count <= kBlocks;
}

int read_blocks(ReaderCall& call, int first_block, unsigned char count, std::vector<uint8_t>& data) {
  Command command = with_address(p::kReadPlain, static_cast<uint16_t>(first_block));
  command.push_back(count);
  return exchange(call, command, size_t{count} * p::kBlockSize, data);
}

int value_operation(ReaderCall& call, uint8_t code, unsigned char block, int32_t amount) {
  if (amount < 0) return KELT_E_BAD_ARGUMENT;
  std::array<uint8_t, p::kValueSize> operand{};
  for (size_t i = 0; i < operand.size(); ++i)
    operand[i] = static_cast<uint8_t>(static_cast<uint32_t>(amount) >> (8 * i));
  if (int status = exchange(call, with_address(code, block, operand))) return status;
  // The result goes back to the same block, so the value has changed on return.
  return exchange(call, with_address(p::kTransfer, block));
}

}  // namespace
}  // namespace kelt::api

using namespace kelt::api;
using trace::Out;
using trace::Secret;

extern "C" {

// Personalisation data are keys and configuration: masked like keys.
KELT_API int rk_MFPlusL0_WritePerso(int handle, const unsigned char* data, unsigned short key_number) {
  return reader_call(
      "rk_MFPlusL0_WritePerso", handle,
      [&](ReaderCall& call) -> int {
        if (data == nullptr) return KELT_E_BAD_ARGUMENT;
        return exchange(call, with_address(p::kWritePerso, key_number, std::span(data, p::kBlockSize)));
      },
      Secret{}, key_number);
}

KELT_API int rk_MFPlusL0_CommitPerso(int handle) {
  return reader_call("rk_MFPlusL0_CommitPerso", handle, [](ReaderCall& call) -> int {
    const std::array<uint8_t, 1> commit = {p::kCommitPerso};
    return exchange(call, commit);
  });
}

KELT_API int rk_MFPlusL1_AuthenKeyL1(int handle, const unsigned char* key) {
  return authenticate_call("rk_MFPlusL1_AuthenKeyL1", handle, p::kLevel1AuthenticationKey, key);
}
KELT_API int rk_MFPlusL1_SwitchToL2(int handle, const unsigned char* key) {
  return authenticate_call("rk_MFPlusL1_SwitchToL2", handle, p::kLevel2SwitchKey, key);
}
KELT_API int rk_MFPlusL1_SwitchToL3(int handle, const unsigned char* key) {
  return authenticate_call("rk_MFPlusL1_SwitchToL3", handle, p::kLevel3SwitchKey, key);
}
KELT_API int rk_MFPlusL2_SwitchToL3(int handle, const unsigned char* key) {
  return authenticate_call("rk_MFPlusL2_SwitchToL3", handle, p::kLevel3SwitchKey, key);
}

KELT_API int rk_MFPlusL3_AuthenL3Key(int handle, const unsigned char* key, unsigned short key_number) {
  return reader_call(
      "rk_MFPlusL3_AuthenL3Key", handle, [&](ReaderCall& call) { return authenticate(call, key_number, key); },
      Secret{}, key_number);
}

KELT_API int rk_MFPlusL3_AuthenSectorKey(int handle, unsigned char key_kind, int sector, const unsigned char* key) {
  return reader_call(
      "rk_MFPlusL3_AuthenSectorKey", handle,
      [&](ReaderCall& call) -> int {
        if ((key_kind != kKeyKindA && key_kind != kKeyKindB) || sector < 0 || sector >= kSectors)
          return KELT_E_BAD_ARGUMENT;
        return authenticate(call, p::sector_key(static_cast<size_t>(sector), key_kind == kKeyKindB), key);
      },
      key_kind, sector, Secret{});
}

KELT_API int rk_MFPlusL3_ReadWithPlain(int handle, int first_block, unsigned char count, unsigned char* data) {
  return reader_call(
      "rk_MFPlusL3_ReadWithPlain", handle,
      [&](ReaderCall& call) -> int {
        if (data == nullptr || !block_range_ok(first_block, count)) return KELT_E_BAD_ARGUMENT;
        std::vector<uint8_t> read;
        if (int status = read_blocks(call, first_block, count, read)) return status;
        std::copy(read.begin(), read.end(), data);
        return KELT_OK;
      },
      first_block, count, Out{"data"});
}

KELT_API int rk_MFPlusL3_WriteWithPlain(int handle, int block, unsigned char count, const unsigned char* data) {
  auto body = [&](ReaderCall& call) -> int {
    if (data == nullptr || !block_range_ok(block, count)) return KELT_E_BAD_ARGUMENT;
    return exchange(call, with_address(p::kWritePlain, static_cast<uint16_t>(block),
                                       std::span(data, size_t{count} * p::kBlockSize)));
  };
  // A count the call refuses says nothing of how long data is: none of it is read.
  if (data != nullptr && count > p::kMaxBlocksPerCommand)
    return reader_call("rk_MFPlusL3_WriteWithPlain", handle, body, block, count, Out{"..."});
  return reader_call("rk_MFPlusL3_WriteWithPlain", handle, body, block, count,
                     trace::Bytes{data, data == nullptr ? 0u : p::kBlockSize * count});
}

KELT_API int rk_MFPlusL3_UpdateKey(int handle, unsigned short key_number, const unsigned char* key) {
  return reader_call(
      "rk_MFPlusL3_UpdateKey", handle,
      [&](ReaderCall& call) -> int {
        if (key == nullptr || key_number < kBlocks) return KELT_E_BAD_ARGUMENT;
        return exchange(call, with_address(p::kWritePlain, key_number, std::span(key, p::kAesKeySize)));
      },
      key_number, Secret{});
}

KELT_API int rk_MFPlusL3_InitVal(int handle, unsigned char block, int32_t value) {
  return reader_call(
      "rk_MFPlusL3_InitVal", handle,
      [&](ReaderCall& call) -> int {
        const m::Block formatted = m::value_block(value, block);
        return exchange(call, with_address(p::kWritePlain, block, formatted));
      },
      block, value);
}

KELT_API int rk_MFPlusL3_ReadVal(int handle, unsigned char block, int32_t* value) {
  return reader_call(
      "rk_MFPlusL3_ReadVal", handle,
      [&](ReaderCall& call) -> int {
        if (value == nullptr) return KELT_E_BAD_ARGUMENT;
        std::vector<uint8_t> read;
        if (int status = read_blocks(call, block, 1, read)) return status;
        const auto parsed = m::parse_value_block(std::span<const uint8_t, m::kBlockSize>(read.data(), m::kBlockSize));
        if (!parsed) return KELT_E_NOT_VALUE_BLOCK;
        *value = parsed->value;
        return KELT_OK;
      },
      block, Out{"value"});
}

KELT_API int rk_MFPlusL3_Increment(int handle, unsigned char block, int32_t amount) {
  return reader_call(
      "rk_MFPlusL3_Increment", handle,
      [&](ReaderCall& call) { return value_operation(call, p::kIncrement, block, amount); }, block, amount);
}

KELT_API int rk_MFPlusL3_Decrement(int handle, unsigned char block, int32_t amount) {
  return reader_call(
      "rk_MFPlusL3_Decrement", handle,
      [&](ReaderCall& call) { return value_operation(call, p::kDecrement, block, amount); }, block, amount);
}

}  // extern "C"
