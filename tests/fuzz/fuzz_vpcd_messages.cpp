// vpcd's messages into kelt-vpcd's reader firmware, as pcscd would send them
// for a lab place: controls (power off, on, reset, ATR) and APDUs, the
// class-FF pseudo-APDUs of storage cards among them. The first byte picks
// the place (the default lab's S50 field, its SLE4442 contact slot, the CPU
// card reader's field, contact slot and SAM1); then each message is a
// two-byte big-endian length and its bytes, as on vpcd's socket.
//
// The lab is made afresh for every input, in memory where the machine has a
// tmpfs, so that a finding replays alone.
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "backend/lab/lab_reader.hpp"
#include "kelt_lab.h"
#include "tools/vpcd/firmware.hpp"

namespace {

using kelt::backend::Reader;
using kelt::vpcd::Firmware;
using kelt::vpcd::Place;

template <class Function>
int in_transaction(Reader& reader, Function function) {
  return reader.transaction([](void* context, Reader& r) { return (*static_cast<Function*>(context))(r); }, &function);
}

void use_private_lab() {
  static bool done = false;
  if (done) return;
  done = true;
  std::string pattern = (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/kelt-fuzz-vpcd-XXXXXX");
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  ::setenv("KELT_LAB", pattern.c_str(), 1);
}

struct Target {
  int reader;
  Place place;
};
constexpr Target kTargets[] = {
    {1, Place::Field}, {1, Place::Contact}, {2, Place::Field}, {2, Place::Contact}, {2, Place::Sam1},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  use_private_lab();
  if (kelt_lab_reset() != KELT_OK) std::abort();
  const Target target = kTargets[data[0] % std::size(kTargets)];
  std::unique_ptr<Reader> reader;
  if (kelt::backend::lab_reader::open_reader_by_id(target.reader, reader) != KELT_OK) std::abort();
  Firmware firmware(target.place);

  size_t at = 1;
  while (at + 2 <= size) {
    const size_t asked = static_cast<size_t>(data[at] << 8 | data[at + 1]);
    at += 2;
    const size_t length = std::min(asked, size - at);
    const std::vector<uint8_t> message(data + at, data + at + length);
    at += length;
    in_transaction(*reader, [&](Reader& r) {
      if (message.size() == 1) {
        switch (message[0]) {
          case 0:
            firmware.power_off(r);
            break;
          case 1:
          case 2:
            firmware.power_on(r);
            break;
          default:
            if (firmware.atr().size() > 33) std::abort();
            break;
        }
      } else if (!message.empty()) {
        const std::vector<uint8_t> answer = firmware.apdu(r, message);
        if (answer.size() < 2) std::abort();  // every answer ends in a status word
      }
      return int{KELT_OK};
    });
  }
  return 0;
}
