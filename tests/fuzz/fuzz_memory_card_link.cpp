// A contact reader's answers to the memory card commands, as the PC/SC
// backend's memory card link reads them: the input is a chip (its first
// byte), then chip commands as the library sends them (a length byte and the
// bytes), with the reader's answers to each class-FF command the link sends
// taken from the rest of the input (a length byte and the bytes, or a
// failed transmission when the input has run out). The link never writes
// past the response it is given and reports an answer that does not fit the
// command it sent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "backend/pcsc/memory_card_link.hpp"
#include "kelt.h"

namespace {

using kelt::backend::pcsc_reader::MemoryCardLink;

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  uint8_t byte() { return empty() ? 0 : data_[at_++]; }
  std::vector<uint8_t> bytes() {
    const size_t length = byte();
    std::vector<uint8_t> out;
    while (out.size() < length && !empty()) out.push_back(data_[at_++]);
    return out;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

class FuzzedReader final : public MemoryCardLink::Transport {
 public:
  explicit FuzzedReader(Input& input) : input_(input) {}
  int transmit(std::span<const uint8_t> command, std::vector<uint8_t>& answer) override {
    if (command.size() < 5 || command[0] != 0xFF) std::abort();  // the link sends only class-FF commands
    if (input_.empty()) return KELT_E_TRANSMISSION;
    answer = input_.bytes();
    return KELT_OK;
  }

 private:
  Input& input_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  Input input(data, size);
  const auto& chip = kelt::pcsc::memory::kChips[input.byte() % kelt::pcsc::memory::kChips.size()];
  MemoryCardLink link(chip);
  FuzzedReader reader(input);
  (void)link.select(reader);
  for (int commands = 0; commands < 32 && !input.empty(); ++commands) {
    const std::vector<uint8_t> command = input.bytes();
    std::vector<uint8_t> response(260, 0xA5);
    size_t length = 0;
    bool verified = false;
    const int status = link.exchange(reader, command, std::span(response).first(256), length, verified);
    if (status == KELT_OK && length > 256) std::abort();
    for (size_t i = 256; i < response.size(); ++i)
      if (response[i] != 0xA5) std::abort();
  }
  return 0;
}
