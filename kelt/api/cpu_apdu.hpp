// What the library's CPU card functions share, contactless and contact: the
// trace of commands and answers with key data masked, and handing an answer
// to the caller's buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kelt::api {

// A command APDU in the trace: whole, but for the data of the instructions
// that carry PINs or keys (VERIFY, CHANGE PIN, WRITE KEY), shown as ******.
struct ApduCommand {
  const unsigned char* bytes;
  size_t size;
};
// An answer in the trace: the bytes the call gave back, or the output's name
// when it gave none.
struct ApduAnswer {
  const char* name;
  const std::vector<uint8_t>* bytes;
};
void append(std::string& line, ApduCommand command);
// Whether the trace masks the command's data (and so does the capture).
bool carries_secret(std::span<const uint8_t> command);
void append(std::string& line, ApduAnswer answer);

// Copies answer to the caller: KELT_E_BUFFER_TOO_SMALL, with nothing
// written, when it holds more than capacity bytes (at most 255: the length
// is one byte).
int deliver(std::span<const uint8_t> answer, size_t capacity, unsigned char* length, unsigned char* buffer);

}  // namespace kelt::api
