// The AT88RF020 for the program: the card's own commands (at88rf020.hpp) in
// Type B frames to the card that ATTRIB selected. Passwords never reach the
// trace.
#include <algorithm>
#include <array>

#include "../lab/cards/at88rf020.hpp"
#include "../lab/iso14443b.hpp"
#include "call.hpp"

namespace kelt::api {
namespace {

namespace at = kelt::at88rf020;
namespace b = kelt::iso14443b;

constexpr size_t kLongestCommand = 255;  // n is a byte
constexpr size_t kResponseRoom = 256;    // the caller's response buffer
constexpr size_t kLongestAnswer = kResponseRoom + b::kCrcSize;

struct Reply {
  std::array<uint8_t, kLongestAnswer> bytes{};
  size_t length = 0;  // without the CRC_B
};

// Sends payload with its CRC_B to the Type B card and checks the answer's CRC_B.
int exchange(ReaderCall& call, std::span<const uint8_t> payload, Reply& reply) {
  std::array<uint8_t, kLongestCommand + b::kCrcSize> frame{};
  if (payload.empty() || payload.size() > kLongestCommand) return KELT_E_BAD_ARGUMENT;
  std::copy(payload.begin(), payload.end(), frame.begin());
  const size_t size = payload.size() + b::kCrcSize;
  b::put_crc_b(std::span(frame).first(size));
  size_t length = 0;
  uint8_t last_bits = 8;
  if (int status = call.reader.transceive(backend::Protocol::Iso14443B, std::span(frame).first(size), 8, reply.bytes,
                                          length, last_bits))
    return status;
  if (last_bits != 8 || length < 1 + b::kCrcSize || !b::crc_b_ok(std::span(reply.bytes).first(length)))
    return KELT_E_TRANSMISSION;
  reply.length = length - b::kCrcSize;
  return KELT_OK;
}

// One of the card's 10-byte commands; refused is the status of a NACK.
// On KELT_OK, data (when given) receives the 8 bytes the card answered with.
int command(ReaderCall& call, uint8_t opcode, uint8_t param, const unsigned char* bytes, int refused,
            unsigned char* data = nullptr) {
  std::array<uint8_t, at::kCommandSize> payload{};
  payload[0] = opcode;
  payload[1] = param;
  if (bytes != nullptr) std::copy_n(bytes, at::kPageSize, payload.begin() + 2);
  Reply reply;
  if (int status = exchange(call, payload, reply)) return status;
  if (reply.bytes[0] == at::kNack && reply.length == 1) return refused;
  const size_t expected = 1 + (data != nullptr ? at::kPageSize : 0);
  if (reply.bytes[0] != at::kAck || reply.length != expected) return KELT_E_TRANSMISSION;
  if (data != nullptr) std::copy_n(reply.bytes.begin() + 1, at::kPageSize, data);
  return KELT_OK;
}

// A raw command carries a password when it is a check, a count or a write
// of the password page.
bool carries_password(const unsigned char* bytes, unsigned char n) {
  if (bytes == nullptr || n < 2) return false;
  return bytes[0] == at::kCheck || bytes[0] == at::kCount || (bytes[0] == at::kWrite && bytes[1] == at::kPasswordPage);
}

}  // namespace
}  // namespace kelt::api

using namespace kelt::api;
using trace::Bytes;
using trace::Out;
using trace::Secret;
namespace at = kelt::at88rf020;

extern "C" {

KELT_API int rk_check_at(int handle, unsigned char reserved, const unsigned char* password) {
  return reader_call(
      "rk_check_at", handle,
      [&](ReaderCall& call) {
        if (reserved != 0 || password == nullptr) return int{KELT_E_BAD_ARGUMENT};
        return command(call, at::kCheck, 0, password, KELT_E_AUTH_REFUSED);
      },
      reserved, Secret{});
}

KELT_API int rk_changekey_at(int handle, const unsigned char* password) {
  return reader_call(
      "rk_changekey_at", handle,
      [&](ReaderCall& call) {
        if (password == nullptr) return int{KELT_E_BAD_ARGUMENT};
        return command(call, at::kWrite, at::kPasswordPage, password, KELT_E_ACCESS_DENIED);
      },
      Secret{});
}

KELT_API int rk_CommandLink_at(int handle, const unsigned char* command, unsigned char n, unsigned char* resp,
                               uint32_t* resp_len) {
  auto body = [&](ReaderCall& call) {
    if (command == nullptr || n == 0 || resp == nullptr || resp_len == nullptr) return int{KELT_E_BAD_ARGUMENT};
    Reply reply;
    if (int status = exchange(call, std::span<const uint8_t>(command, n), reply)) return status;
    if (reply.length > kResponseRoom) return int{KELT_E_TRANSMISSION};
    if (reply.bytes[0] == at::kNack) return int{KELT_E_CARD_REFUSED};
    std::copy_n(reply.bytes.begin(), reply.length, resp);
    *resp_len = static_cast<uint32_t>(reply.length);
    return int{KELT_OK};
  };
  if (carries_password(command, n)) {
    return reader_call("rk_CommandLink_at", handle, body, Secret{}, n, Out{"resp"}, Out{"resp_len"});
  }
  return reader_call("rk_CommandLink_at", handle, body, Bytes{command, command != nullptr ? n : 0u}, n, Out{"resp"},
                     Out{"resp_len"});
}

KELT_API int rk_read_at(int handle, unsigned char page, const unsigned char*, unsigned char* data) {
  return reader_call(
      "rk_read_at", handle,
      [&](ReaderCall& call) {
        if (data == nullptr) return int{KELT_E_BAD_ARGUMENT};
        if (page >= at::kPages) return int{KELT_E_OUT_OF_RANGE};
        return command(call, at::kRead, page, nullptr, KELT_E_ACCESS_DENIED, data);
      },
      page, Secret{}, Out{"data"});
}

KELT_API int rk_write_at(int handle, unsigned char page, const unsigned char* data) {
  auto body = [&](ReaderCall& call) {
    if (data == nullptr) return int{KELT_E_BAD_ARGUMENT};
    if (page >= at::kPages) return int{KELT_E_OUT_OF_RANGE};
    return command(call, at::kWrite, page, data, KELT_E_ACCESS_DENIED);
  };
  // Page 3 holds the password.
  if (page == at::kPasswordPage) return reader_call("rk_write_at", handle, body, page, Secret{});
  return reader_call("rk_write_at", handle, body, page, Bytes{data, data != nullptr ? at::kPageSize : 0u});
}

KELT_API int rk_count_at(int handle, unsigned char reserved, const unsigned char* password) {
  return reader_call(
      "rk_count_at", handle,
      [&](ReaderCall& call) {
        if (reserved != 0 || password == nullptr) return int{KELT_E_BAD_ARGUMENT};
        std::array<unsigned char, at::kPageSize> counter{};
        return command(call, at::kCount, 0, password, KELT_E_ACCESS_DENIED, counter.data());
      },
      reserved, Secret{});
}

KELT_API int rk_halt_at(int handle, unsigned char reserved, const unsigned char*) {
  return reader_call(
      "rk_halt_at", handle,
      [&](ReaderCall& call) {
        if (reserved != 0) return int{KELT_E_BAD_ARGUMENT};
        return command(call, at::kHalt, 0, nullptr, KELT_E_CARD_REFUSED);
      },
      reserved, Secret{});
}

}  // extern "C"
