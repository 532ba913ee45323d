// The CPU card functions' trace and answer helpers (cpu_apdu.hpp).
#include "cpu_apdu.hpp"

#include <algorithm>
#include <array>

#include "../include/kelt.h"
#include "../lab/hex.hpp"

namespace kelt::api {
namespace {

constexpr size_t kHeaderAndLc = 5;
// VERIFY, CHANGE PIN, WRITE KEY, whatever the class byte (secure messaging
// included).
constexpr std::array<uint8_t, 3> kSecretInstructions = {0x20, 0x5E, 0xD4};

}  // namespace

bool carries_secret(std::span<const uint8_t> command) {
  return command.size() > kHeaderAndLc &&
         std::find(kSecretInstructions.begin(), kSecretInstructions.end(), command[1]) != kSecretInstructions.end();
}

void append(std::string& line, ApduCommand command) {
  if (command.bytes == nullptr) {
    line += "NULL";
    return;
  }
  const std::span<const uint8_t> bytes(command.bytes, command.size);
  if (!carries_secret(bytes)) {
    line += to_hex(bytes);
    return;
  }
  line += to_hex(bytes.first(kHeaderAndLc));
  line += " ******";
}

void append(std::string& line, ApduAnswer answer) {
  if (answer.bytes == nullptr || answer.bytes->empty()) {
    line += answer.name;
    return;
  }
  line += to_hex(*answer.bytes);
}

int deliver(std::span<const uint8_t> answer, size_t capacity, unsigned char* length, unsigned char* buffer) {
  constexpr size_t kLongestLength = 255;  // a one-byte length
  if (answer.size() > std::min(capacity, kLongestLength)) return KELT_E_BUFFER_TOO_SMALL;
  std::copy(answer.begin(), answer.end(), buffer);
  *length = static_cast<unsigned char>(answer.size());
  return KELT_OK;
}

}  // namespace kelt::api
