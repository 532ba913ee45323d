// APDUs into the card operating system, plain and under secure messaging,
// with and without an authenticated session. The input is a script of
// operations; beside raw APDUs, the harness plays what a terminal that holds
// the card's keys does and a fuzzer cannot guess: an external
// authentication with the card's key, a line protection key written with a
// known value, and commands wrapped in a correct MAC (and enciphered) over a
// fresh challenge. So the inputs reach the commands behind the card's checks.
//
// The card must answer every command with at least a status word, never more
// than its response buffer, and keep a file system it can save and load.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "lab/cards/cos/cos.hpp"
#include "lab/cards/cos/des.hpp"

namespace {

using kelt::cos::Os;

constexpr std::array<uint8_t, 8> kExternalKey = {0x8D, 0x3A, 0x6E, 0x1C, 0x9B, 0x47, 0xF0, 0x25};
constexpr std::array<uint8_t, 8> kLineKey = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};

struct Session {
  std::unique_ptr<Os> os;
  std::array<uint8_t, kelt::cos::kMaxResponse> response{};

  std::span<const uint8_t> send(const std::vector<uint8_t>& apdu) {
    const size_t length = os->process(apdu, response);
    if (length < 2 || length > response.size()) std::abort();
    return {response.data(), length};
  }
  bool ok(std::span<const uint8_t> answer) const {
    return answer.size() >= 2 && answer[answer.size() - 2] == 0x90 && answer[answer.size() - 1] == 0x00;
  }
  // A 4-byte challenge padded with zeros, as the card uses it as IV; empty when refused.
  std::vector<uint8_t> challenge() {
    const auto answer = send({0x00, 0x84, 0x00, 0x00, 0x04});
    if (!ok(answer) || answer.size() != 6) return {};
    return {answer[0], answer[1], answer[2], answer[3], 0, 0, 0, 0};
  }
  void authenticate() {
    const auto iv = challenge();
    if (iv.empty()) return;
    kelt::des::Block block{};
    std::copy(iv.begin(), iv.end(), block.begin());
    const auto cryptogram = kelt::des::encrypt(kExternalKey, block);
    std::vector<uint8_t> apdu = {0x00, 0x82, 0x00, 0x00, 0x08};
    apdu.insert(apdu.end(), cryptogram.begin(), cryptogram.end());
    send(apdu);
  }
  void write_line_key() {
    std::vector<uint8_t> apdu = {0x80, 0xD4, 0x01, 0x00, 5 + 8, kelt::cos::kKeyLineProtection, 0xF0, 0xF0, 0xFF, 0xFF};
    apdu.insert(apdu.end(), kLineKey.begin(), kLineKey.end());
    send(apdu);
  }
  // CLA|04 INS P1 P2 Lc DATA MAC; DATA enciphered first when asked.
  void protected_command(std::span<const uint8_t> header_and_data, bool encipher) {
    if (header_and_data.size() < 4) return;
    std::vector<uint8_t> data(header_and_data.begin() + 4, header_and_data.end());
    if (encipher) {
      std::vector<uint8_t> plain = {static_cast<uint8_t>(data.size())};
      plain.insert(plain.end(), data.begin(), data.end());
      data = kelt::des::encrypt_ecb(kLineKey, kelt::des::pad(plain));
    }
    if (data.size() + 4 > 255) return;
    const auto iv = challenge();
    if (iv.empty()) return;
    std::vector<uint8_t> apdu = {static_cast<uint8_t>(header_and_data[0] | 0x04), header_and_data[1],
                                 header_and_data[2], header_and_data[3], static_cast<uint8_t>(data.size() + 4)};
    apdu.insert(apdu.end(), data.begin(), data.end());
    kelt::des::Block block{};
    std::copy(iv.begin(), iv.end(), block.begin());
    const auto mac = kelt::des::mac(kLineKey, block, apdu);
    apdu.insert(apdu.end(), mac.begin(), mac.begin() + 4);
    send(apdu);
  }
  void check_storable() {
    std::string why;
    if (!Os::load(os->save(), why)) std::abort();  // the card wrote files it cannot read back
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string why;
  Session card;
  card.os = Os::load(Os::blank(kExternalKey), why);
  if (!card.os) std::abort();
  uint8_t next_random = 0;
  card.os->use_random([&] { return next_random++; });

  size_t at = 0;
  while (at < size) {
    const uint8_t op = data[at++];
    switch (op % 8) {
      case 0:
      case 3:
      case 4: {
        if (at >= size) break;
        const size_t asked = data[at++];
        const size_t length = std::min(asked, size - at);
        const std::vector<uint8_t> bytes(data + at, data + at + length);
        at += length;
        if (op % 8 == 0) {
          card.send(bytes);
        } else {
          card.protected_command(bytes, op % 8 == 4);
        }
        break;
      }
      case 1:
        card.authenticate();
        break;
      case 2:
        card.write_line_key();
        break;
      case 5:
        card.os->reset();
        break;
      case 6:
        card.send({0x00, 0xC0, 0x00, 0x00, 0x00});
        break;
      default:
        card.check_storable();
        break;
    }
    if (card.os->take_changed()) card.check_storable();
  }
  return 0;
}
