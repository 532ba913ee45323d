// Hand-edited reader panel files into their parser. A text it accepts must
// survive a round trip, and what keltlab shows of it (the clock run on, the
// LED's places) must come out for any host time near ours.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "lab/reader_panel.hpp"

using namespace kelt::lab;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first 8 bytes are the host's time of the look.
  int64_t now = 0;
  if (size < sizeof now) return 0;
  std::memcpy(&now, data, sizeof now);
  now %= int64_t{1} << 40;  // host times within some 35000 years of the epoch
  const std::string_view text(reinterpret_cast<const char*>(data + sizeof now), size - sizeof now);
  ReaderPanel panel;
  std::string why;
  if (!parse_panel(text, panel, why)) {
    if (why.empty()) std::abort();  // refused without saying why
    return 0;
  }
  const std::string formatted = format_panel(panel);
  ReaderPanel again;
  if (!parse_panel(formatted, again, why) || format_panel(again) != formatted) std::abort();
  if (led_shows(panel, now).empty()) std::abort();  // the LED always shows something
  (void)describe_panel(panel, now);
  return 0;
}
