// Frames and APDUs into every card model of the family table, in any order,
// with field resets and power cycles between them. The input is a script:
// the first byte picks the family, then each step is an operation byte and,
// for a frame or an APDU, a length byte and that many bytes.
//
// Beyond not crashing, a card must keep a state the lab can store: whenever
// a command changed it, its image is formatted, parsed and made into a card
// again, as a second process would load it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <memory>
#include <random>
#include <span>
#include <string>

#include "lab/card.hpp"
#include "lab/lab_format.hpp"

using namespace kelt::lab;

namespace {

std::unique_ptr<Card> make_card(const CardFamily& family, bool preset) {
  std::mt19937_64 random(7);
  const auto uid = family.random_uid(random, family.uid_sizes.front());
  CardImage image = preset ? family.preset(uid, Presets{}) : family.blank(uid);
  std::string why;
  auto card = family.make(std::move(image), why);
  if (!card) std::abort();  // the family refuses its own factory card
  return card;
}

void check_storable(const Card& card, const CardFamily& family) {
  const std::string text = format_card(card.image());
  CardImage loaded;
  std::string why;
  if (!parse_card(text, loaded, why)) std::abort();
  if (!family.make(std::move(loaded), why)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto families = all_families();
  if (size < 1 || families.empty()) return 0;
  const CardFamily& family = *families[(data[0] >> 1) % families.size()];
  auto card = make_card(family, (data[0] & 1) != 0);

  std::array<uint8_t, kMaxAnswer> answer{};
  size_t at = 1;
  while (at < size) {
    const uint8_t op = data[at++];
    switch (op & 3) {
      case 0:
      case 3: {
        if (at >= size) return 0;
        const size_t length = std::min<size_t>(data[at++], size - at);
        const std::span<const uint8_t> bytes(data + at, length);
        at += length;
        Answer result;
        if ((op & 3) == 0 || family.contactless) {
          const uint8_t last_bits = static_cast<uint8_t>(((op >> 2) & 7) == 0 ? 8 : (op >> 2) & 7);
          result = card->transceive({bytes, last_bits}, answer);
        } else {
          result = card->exchange(bytes, answer);
        }
        if (result.length > kMaxAnswer || result.last_bits == 0 || result.last_bits > 8) std::abort();
        break;
      }
      case 1:
        card->field_reset();
        break;
      case 2:
        if (card->power_on(answer) > kMaxAnswer) std::abort();
        break;
    }
    if (card->take_dirty()) check_storable(*card, family);
  }
  return 0;
}
