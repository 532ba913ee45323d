// Hand-edited lab files into their parsers. The first byte picks the file
// kind. A text a parser accepts must survive a round trip (formatted and
// parsed again it gives the same text), and a card file it accepts must make
// a card model or be refused with a reason, never crash one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lab/card.hpp"
#include "lab/lab_format.hpp"

using namespace kelt::lab;

namespace {

template <typename Value>
void round_trip(std::string_view text, bool (*parse)(std::string_view, Value&, std::string&),
                std::string (*format)(const Value&)) {
  Value value{};
  std::string why;
  if (!parse(text, value, why)) return;
  const std::string formatted = format(value);
  Value again{};
  if (!parse(formatted, again, why)) std::abort();  // we refuse what we wrote
  if (format(again) != formatted) std::abort();     // a round trip changed it
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 4) {
    case 0:
      round_trip<LabDescription>(text, parse_lab, format_lab);
      break;
    case 1: {
      round_trip<CardImage>(text, parse_card, format_card);
      CardImage image;
      std::string why;
      if (parse_card(text, image, why)) {
        if (const CardFamily* family = find_family(image.family)) {
          auto card = family->make(std::move(image), why);
          if (!card && why.empty()) std::abort();  // refused without saying why
        }
      }
      break;
    }
    case 2:
      round_trip<ReaderKeys>(text, parse_keys, format_keys);
      break;
    case 3:
      round_trip<Presets>(text, parse_presets, format_presets);
      break;
  }
  return 0;
}
