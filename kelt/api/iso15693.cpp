// The reader's side of ISO 15693: every function builds one request from the
// caller's request flags (so the flags decide, as on air, whether the label is
// addressed by its UID, must be selected, or any label in the field answers),
// sends it through exchange() and maps the label's answer or error code.
#include <algorithm>
#include <array>
#include <cstdio>

#include "../lab/cards/icode_sli.hpp"
#include "../lab/last_error.hpp"
#include "call.hpp"

namespace kelt::api {
namespace {

namespace v = kelt::iso15693;

// The reader takes at most this many blocks a call, so that even with their
// security status bytes the data fit its one-byte length.
constexpr unsigned char kMostBlocksPerCall = 32;
constexpr size_t kLongestRequest = 2 + v::kUidSize + 2 + kMostBlocksPerCall * 8 + v::kCrcSize;
constexpr uint8_t kWriteMultipleBlocks = 0x24;
// Flags, the blocks with their security status bytes, CRC.
constexpr size_t kLongestAnswer = 1 + kMostBlocksPerCall * (1 + 8) + v::kCrcSize;

// The answer of a label without its response flags and CRC.
struct Reply {
  std::array<uint8_t, kLongestAnswer> bytes{};
  size_t length = 0;
  const uint8_t* data() const { return bytes.data() + 1; }
  size_t data_length() const { return length - 1; }
};

int status_for_error(uint8_t code) {
  const char* meaning = "";
  int status = KELT_E_LABEL_ERROR;
  switch (code) {
    case v::kErrorNoSuchBlock:
      meaning = " (the block does not exist)";
      status = KELT_E_OUT_OF_RANGE;
      break;
    case v::kErrorAlreadyLocked:
      meaning = " (already locked)";
      status = KELT_E_ALREADY_LOCKED;
      break;
    case v::kErrorLocked:
      meaning = " (locked, cannot be changed)";
      status = KELT_E_LOCKED;
      break;
    case v::kErrorNotSupported:
      meaning = " (command not supported)";
      break;
    case v::kErrorNotRecognised:
      meaning = " (command not recognised)";
      break;
    case v::kErrorOptionNotSupported:
      meaning = " (option not supported)";
      break;
    default:
      break;
  }
  char text[80];
  std::snprintf(text, sizeof text, "the label answered error code %02X%s", code, meaning);
  set_last_error(text);
  return status;
}

// Request flags as the caller gave them, checked against the command.
int check_flags(unsigned char flags, const unsigned char* uid, bool needs_address) {
  if ((flags & v::kFlagInventory) != 0) return KELT_E_BAD_ARGUMENT;
  const bool addressed = (flags & v::kFlagAddress) != 0;
  if (addressed && (flags & v::kFlagSelect) != 0) return KELT_E_BAD_ARGUMENT;
  if (needs_address && !addressed) return KELT_E_BAD_ARGUMENT;
  if (addressed && uid == nullptr) return KELT_E_BAD_ARGUMENT;
  return KELT_OK;
}

// Sends flags, command, the UID when the address flag asks for it, and
// params; the one way card traffic of this file takes. KELT_E_NO_CARD when no
// label answers (the reader set to another protocol included).
int exchange(ReaderCall& call, unsigned char flags, uint8_t command, const unsigned char* uid,
             std::span<const uint8_t> params, Reply& reply, bool answer_expected = true) {
  std::array<uint8_t, kLongestRequest> frame{};
  size_t size = 0;
  frame[size++] = flags;
  frame[size++] = command;
  if ((flags & v::kFlagInventory) == 0 && (flags & v::kFlagAddress) != 0) {
    std::copy_n(uid, v::kUidSize, frame.begin() + static_cast<long>(size));
    size += v::kUidSize;
  }
  if (size + params.size() + v::kCrcSize > frame.size()) return KELT_E_BAD_ARGUMENT;
  std::copy(params.begin(), params.end(), frame.begin() + static_cast<long>(size));
  size += params.size() + v::kCrcSize;
  v::put_crc(std::span(frame).first(size));

  size_t length = 0;
  uint8_t last_bits = 8;
  const int sent = call.reader.transceive(backend::Protocol::Iso15693, std::span(frame).first(size), 8, reply.bytes,
                                          length, last_bits);
  // Stay quiet is never answered: silence is all a sent request can get.
  if (!answer_expected) return sent == KELT_E_NO_CARD ? int{KELT_OK} : sent;
  if (sent != KELT_OK) return sent;
  if (last_bits != 8 || length < 1 + v::kCrcSize || !v::crc_ok(std::span(reply.bytes).first(length)))
    return KELT_E_TRANSMISSION;
  reply.length = length - v::kCrcSize;
  if (reply.bytes[0] == v::kResponseError) {
    if (reply.length != 2) return KELT_E_TRANSMISSION;
    return status_for_error(reply.bytes[1]);
  }
  return reply.bytes[0] == v::kResponseOk ? int{KELT_OK} : int{KELT_E_TRANSMISSION};
}

// A command without output: the label's acknowledgement is all.
int simple_command(ReaderCall& call, unsigned char flags, uint8_t command, const unsigned char* uid,
                   std::span<const uint8_t> params, bool needs_address = false) {
  if (int status = check_flags(flags, uid, needs_address)) return status;
  Reply reply;
  if (int status = exchange(call, flags, command, uid, params, reply)) return status;
  return reply.data_length() == 0 ? int{KELT_OK} : int{KELT_E_TRANSMISSION};
}

int blocks_request(unsigned char first, unsigned char count, std::array<uint8_t, 2>& params) {
  if (count == 0 || count > kMostBlocksPerCall) return KELT_E_BAD_ARGUMENT;
  params = {first, static_cast<uint8_t>(count - 1)};
  return KELT_OK;
}

// Copies the reply's data out, after checking its length.
int deliver(const Reply& reply, size_t expected, unsigned char* len, unsigned char* out) {
  if (reply.data_length() != expected) return KELT_E_TRANSMISSION;
  std::copy_n(reply.data(), expected, out);
  if (len != nullptr) *len = static_cast<unsigned char>(expected);
  return KELT_OK;
}

}  // namespace
}  // namespace kelt::api

using namespace kelt::api;
using trace::Bytes;
using trace::Out;
namespace v = kelt::iso15693;

namespace {
Bytes uid_of(const unsigned char* uid) { return Bytes{uid, v::kUidSize}; }
std::span<const uint8_t> none() { return {}; }
}  // namespace

extern "C" {

KELT_API int rk_inventory(int handle, unsigned char flags, unsigned char afi, unsigned char mask_len,
                          unsigned char* answer, unsigned char* uid) {
  return reader_call(
      "rk_inventory", handle,
      [&](ReaderCall& call) {
        // The reader takes no mask value, so only an empty mask can be asked for.
        if ((flags & v::kFlagInventory) == 0 || mask_len != 0 || uid == nullptr) return int{KELT_E_BAD_ARGUMENT};
        // The reader's own anticollision, over every label in the field.
        std::array<uint8_t, v::kInventoryAnswerSize> found{};
        if (const int status = call.reader.inventory_15693(flags, afi, found); status != KELT_E_NOT_SUPPORTED) {
          if (status != KELT_OK) return status;
          if (answer != nullptr) std::copy(found.begin(), found.end(), answer);
          std::copy_n(found.begin() + 2, v::kUidSize, uid);
          return int{KELT_OK};
        }
        std::array<uint8_t, 2> params{};
        size_t size = 0;
        if ((flags & v::kFlagAfi) != 0) params[size++] = afi;
        params[size++] = mask_len;
        Reply reply;
        if (int status = exchange(call, flags, v::kInventory, nullptr, std::span(params).first(size), reply))
          return status;
        if (reply.length != v::kInventoryAnswerSize) return int{KELT_E_TRANSMISSION};
        if (answer != nullptr) std::copy_n(reply.bytes.begin(), v::kInventoryAnswerSize, answer);
        std::copy_n(reply.bytes.begin() + 2, v::kUidSize, uid);
        return int{KELT_OK};
      },
      flags, afi, mask_len, Out{"answer"}, Out{"uid"});
}

KELT_API int rk_get_systeminfo(int handle, unsigned char flags, const unsigned char* uid, unsigned char* len,
                               unsigned char* info) {
  return reader_call(
      "rk_get_systeminfo", handle,
      [&](ReaderCall& call) {
        if (info == nullptr) return int{KELT_E_BAD_ARGUMENT};
        if (int status = check_flags(flags, uid, false)) return status;
        Reply reply;
        if (int status = exchange(call, flags, v::kGetSystemInformation, uid, none(), reply)) return status;
        if (reply.length != v::kSystemInformationSize) return int{KELT_E_TRANSMISSION};
        std::copy_n(reply.bytes.begin(), reply.length, info);
        if (len != nullptr) *len = static_cast<unsigned char>(reply.length);
        return int{KELT_OK};
      },
      flags, uid_of(uid), Out{"len"}, Out{"info"});
}

KELT_API int rk_readblock(int handle, unsigned char flags, unsigned char block, unsigned char count,
                          const unsigned char* uid, unsigned char* len, unsigned char* data) {
  return reader_call(
      "rk_readblock", handle,
      [&](ReaderCall& call) {
        if (data == nullptr) return int{KELT_E_BAD_ARGUMENT};
        if (int status = check_flags(flags, uid, false)) return status;
        std::array<uint8_t, 2> params{};
        if (int status = blocks_request(block, count, params)) return status;
        Reply reply;
        const bool single = count == 1;
        const auto sent = single ? std::span<const uint8_t>(params).first(1) : std::span<const uint8_t>(params);
        if (int status = exchange(call, flags, single ? v::kReadSingleBlock : v::kReadMultipleBlocks, uid, sent, reply))
          return status;
        // Each block with its security status byte first when the option flag asks for it.
        const size_t per_block = v::kSliBlockSize + ((flags & v::kFlagOption) != 0 ? 1 : 0);
        return deliver(reply, per_block * count, len, data);
      },
      flags, block, count, uid_of(uid), Out{"len"}, Out{"data"});
}

KELT_API int rk_writeblock(int handle, unsigned char flags, unsigned char block, unsigned char count,
                           const unsigned char* uid, unsigned char data_len, const unsigned char* data) {
  return reader_call(
      "rk_writeblock", handle,
      [&](ReaderCall& call) {
        if (data == nullptr || count == 0 || count > kMostBlocksPerCall || data_len == 0 || data_len % count != 0)
          return int{KELT_E_BAD_ARGUMENT};
        std::array<uint8_t, 2 + 255> params{};
        size_t size = 0;
        params[size++] = block;
        // More than one block: the ISO 15693 write multiple blocks command.
        if (count > 1) params[size++] = static_cast<uint8_t>(count - 1);
        std::copy_n(data, data_len, params.begin() + static_cast<long>(size));
        size += data_len;
        return simple_command(call, flags, count == 1 ? v::kWriteSingleBlock : kWriteMultipleBlocks, uid,
                              std::span(params).first(size));
      },
      flags, block, count, uid_of(uid), data_len, Bytes{data, data_len});
}

KELT_API int rk_lock_block(int handle, unsigned char flags, unsigned char block, const unsigned char* uid) {
  return reader_call(
      "rk_lock_block", handle,
      [&](ReaderCall& call) {
        const std::array<uint8_t, 1> params = {block};
        return simple_command(call, flags, v::kLockBlock, uid, params);
      },
      flags, block, uid_of(uid));
}

KELT_API int rk_write_afi(int handle, unsigned char flags, unsigned char afi, const unsigned char* uid) {
  return reader_call(
      "rk_write_afi", handle,
      [&](ReaderCall& call) {
        const std::array<uint8_t, 1> params = {afi};
        return simple_command(call, flags, v::kWriteAfi, uid, params);
      },
      flags, afi, uid_of(uid));
}

// The lock commands carry no value on air; afi and dsfid only show in the trace.
KELT_API int rk_lock_afi(int handle, unsigned char flags, unsigned char afi, const unsigned char* uid) {
  return reader_call(
      "rk_lock_afi", handle, [&](ReaderCall& call) { return simple_command(call, flags, v::kLockAfi, uid, none()); },
      flags, afi, uid_of(uid));
}

KELT_API int rk_write_dsfid(int handle, unsigned char flags, unsigned char dsfid, const unsigned char* uid) {
  return reader_call(
      "rk_write_dsfid", handle,
      [&](ReaderCall& call) {
        const std::array<uint8_t, 1> params = {dsfid};
        return simple_command(call, flags, v::kWriteDsfid, uid, params);
      },
      flags, dsfid, uid_of(uid));
}

KELT_API int rk_lock_dsfid(int handle, unsigned char flags, unsigned char dsfid, const unsigned char* uid) {
  return reader_call(
      "rk_lock_dsfid", handle,
      [&](ReaderCall& call) { return simple_command(call, flags, v::kLockDsfid, uid, none()); }, flags, dsfid,
      uid_of(uid));
}

KELT_API int rk_get_securityinfo(int handle, unsigned char flags, unsigned char first_block, unsigned char count,
                                 const unsigned char* uid, unsigned char* len, unsigned char* data) {
  return reader_call(
      "rk_get_securityinfo", handle,
      [&](ReaderCall& call) {
        if (data == nullptr) return int{KELT_E_BAD_ARGUMENT};
        if (int status = check_flags(flags, uid, false)) return status;
        std::array<uint8_t, 2> params{};
        if (int status = blocks_request(first_block, count, params)) return status;
        Reply reply;
        if (int status = exchange(call, flags, v::kGetBlockSecurityStatus, uid, params, reply)) return status;
        return deliver(reply, count, len, data);
      },
      flags, first_block, count, uid_of(uid), Out{"len"}, Out{"data"});
}

KELT_API int rk_reset_to_ready(int handle, unsigned char flags, const unsigned char* uid) {
  return reader_call(
      "rk_reset_to_ready", handle,
      [&](ReaderCall& call) { return simple_command(call, flags, v::kResetToReady, uid, none()); }, flags, uid_of(uid));
}

KELT_API int rk_select_uid(int handle, unsigned char flags, const unsigned char* uid) {
  return reader_call(
      "rk_select_uid", handle,
      [&](ReaderCall& call) { return simple_command(call, flags, v::kSelect, uid, none(), true); }, flags, uid_of(uid));
}

// Stay quiet is never answered, so success says only that the request went out.
KELT_API int rk_stay_quiet(int handle, unsigned char flags, const unsigned char* uid) {
  return reader_call(
      "rk_stay_quiet", handle,
      [&](ReaderCall& call) {
        if (int status = check_flags(flags, uid, true)) return status;
        Reply reply;
        return exchange(call, flags, v::kStayQuiet, uid, none(), reply, false);
      },
      flags, uid_of(uid));
}

}  // extern "C"
