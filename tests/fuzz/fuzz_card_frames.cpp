// Frames and APDUs into every card model of the family table, in any order,
// with field resets and power cycles between them. The input is a script:
// the first byte picks the family, then each step is an operation byte and,
// for a frame or an APDU, a length byte and that many bytes. Two operations
// do what the fuzzer cannot guess: append the protocol's CRC to a frame, and
// activate a Type A card completely (its UID read back from its answers), so
// that the inputs reach each card's own commands. A third sends an
// anticollision frame with valid bits (SEL, NVB and the bits, as ISO 14443-3
// builds them) to the card and a second card of its family lying in the same
// field, so that bit-level answers and their merging on the air are reached.
//
// Beyond not crashing, a card must keep a state the lab can store: when a
// command changed it, its image is formatted, parsed and made into a card
// again at the end of the script, as a second process would load it (once a
// script, not after every command, so that the fuzzer keeps its pace).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <span>
#include <string>

#include "lab/card.hpp"
#include "lab/field.hpp"
#include "lab/iso14443a.hpp"
#include "lab/iso14443b.hpp"
#include "lab/lab_format.hpp"

using namespace kelt::lab;
using kelt::iso14443a::put_crc_a;
using kelt::iso14443b::put_crc_b;

namespace {

std::unique_ptr<Card> make_card(const CardFamily& family, bool preset, unsigned seed = 7) {
  std::mt19937_64 random(seed);
  const auto uid = family.random_uid(random, family.uid_sizes.front());
  CardImage image = preset ? family.preset(uid, Presets{}) : family.blank(uid);
  std::string why;
  auto card = family.make(std::move(image), why);
  if (!card) std::abort();  // the family refuses its own factory card
  return card;
}

// REQA, then anticollision and select at each cascade level the SAK asks for.
void activate_type_a(Card& card, std::span<uint8_t, kMaxAnswer> answer) {
  const uint8_t reqa[] = {0x26};
  if (!card.transceive({reqa, 7}, answer).answered) return;
  for (const uint8_t level : {0x93, 0x95, 0x97}) {
    const uint8_t anticollision[] = {level, 0x20};
    const Answer uid_part = card.transceive({anticollision}, answer);
    if (!uid_part.answered || uid_part.length != 5) return;
    std::array<uint8_t, 9> select{level, 0x70};
    std::copy_n(answer.begin(), 5, select.begin() + 2);
    put_crc_a(select);
    const Answer sak = card.transceive({select}, answer);
    if (!sak.answered || sak.length < 1 || (answer[0] & 0x04) == 0) return;
  }
}

// SEL of a cascade level, NVB, then `valid` bits of a UID part taken from
// the input (the last byte partial), to both cards at once.
Answer anticollision_with_bits(std::span<Card* const> field, uint8_t shape, std::span<const uint8_t> bits,
                               std::span<uint8_t, kMaxAnswer> answer) {
  constexpr uint8_t kSelectCodes[] = {0x93, 0x95, 0x97};
  const size_t valid = (shape >> 2) % 40;
  std::array<uint8_t, 7> frame{kSelectCodes[(shape & 3) % 3], static_cast<uint8_t>((2 + valid / 8) << 4 | valid % 8)};
  const size_t bytes = std::min((valid + 7) / 8, bits.size());
  std::copy_n(bits.begin(), bytes, frame.begin() + 2);
  const Frame sent{std::span<const uint8_t>(frame).first(2 + bytes), static_cast<uint8_t>(valid % 8 == 0 ? 8 : valid % 8)};
  const Reception heard = exchange_with_cards(field, sent, answer);
  if (heard.got.answered && (heard.got.first_bit > 7 || bits_sent(heard.got) > 8 * kMaxAnswer)) std::abort();
  if (heard.collision && *heard.collision > bits_sent(heard.got)) std::abort();
  return heard.got;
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
  auto neighbour = make_card(family, true, 11);  // another card of the family in the same field
  Card* const field[] = {card.get(), neighbour.get()};

  std::array<uint8_t, kMaxAnswer> answer{};
  std::array<uint8_t, 258> frame{};  // the longest length byte, and room for a CRC
  size_t at = 1;
  bool changed = false;
  while (at < size) {
    const uint8_t op = data[at++];
    Answer result;
    switch (op & 7) {
      case 0:
      case 3:
      case 4: {
        if (at >= size) break;
        const size_t asked = data[at++];
        const size_t length = std::min(asked, size - at);
        std::copy_n(data + at, length, frame.begin());
        at += length;
        size_t frame_length = length;
        if ((op & 7) == 4) {
          frame_length += 2;
          const std::span<uint8_t> with_crc(frame.data(), frame_length);
          if (family.protocol == FieldProtocol::Iso14443B) {
            put_crc_b(with_crc);
          } else {
            put_crc_a(with_crc);
          }
        }
        const std::span<const uint8_t> bytes(frame.data(), frame_length);
        if ((op & 7) == 3 && !family.contactless) {
          result = card->exchange(bytes, answer);
        } else {
          const uint8_t bits = (op >> 3) & 7;
          result = card->transceive({bytes, static_cast<uint8_t>(bits == 0 ? 8 : bits)}, answer);
        }
        break;
      }
      case 1:
        card->field_reset();
        break;
      case 2:
        if (card->power_on(answer) > kMaxAnswer) std::abort();
        break;
      case 5:
        activate_type_a(*card, answer);
        break;
      case 6: {
        if (at >= size) break;
        const uint8_t shape = data[at++];
        const size_t length = std::min<size_t>(5, size - at);
        result = anticollision_with_bits(field, shape, {data + at, length}, answer);
        at += std::min((static_cast<size_t>((shape >> 2) % 40) + 7) / 8, length);
        break;
      }
      default:
        card->power_off();
        break;
    }
    if (result.length > kMaxAnswer || result.last_bits == 0 || result.last_bits > 8) std::abort();
    changed = card->take_dirty() || changed;
  }
  if (changed) check_storable(*card, family);
  return 0;
}
