#include "field.hpp"

#include <algorithm>
#include <array>

namespace kelt::lab {
namespace {

int bit_at(std::span<const uint8_t> bytes, const Answer& got, size_t index) {
  const size_t at = got.first_bit + index;
  return (bytes[at / 8] >> (at % 8)) & 1;
}

// Where two answers differ first, or nullopt when they are the same.
std::optional<size_t> first_difference(std::span<const uint8_t> one, const Answer& a, std::span<const uint8_t> other,
                                       const Answer& b) {
  if (a.first_bit != b.first_bit) return 0;
  const size_t common = std::min(bits_sent(a), bits_sent(b));
  for (size_t i = 0; i < common; ++i) {
    if (bit_at(one, a, i) != bit_at(other, b, i)) return i;
  }
  if (bits_sent(a) != bits_sent(b)) return common;
  return std::nullopt;
}

}  // namespace

size_t bits_sent(const Answer& got) {
  if (!got.answered || got.length == 0) return 0;
  const size_t total = (got.length - 1) * 8 + got.last_bits;
  return total > got.first_bit ? total - got.first_bit : 0;
}

Reception exchange_with_cards(std::span<Card* const> cards, Frame frame, std::span<uint8_t, kMaxAnswer> answer) {
  Reception heard;
  if (cards.size() == 1) {
    heard.got = cards[0]->transceive(frame, answer);
    return heard;
  }
  std::array<uint8_t, kMaxAnswer> mine{};
  for (Card* card : cards) {
    const Answer got = card->transceive(frame, mine);
    if (!got.answered) continue;
    const size_t length = std::min(got.length, kMaxAnswer);
    if (!heard.got.answered) {
      std::copy_n(mine.begin(), length, answer.begin());
      heard.got = got;
      heard.got.length = length;
      continue;
    }
    const auto differs = first_difference(std::span(answer).first(heard.got.length), heard.got,
                                          std::span(mine).first(length), got);
    if (differs && (!heard.collision || *differs < *heard.collision)) heard.collision = differs;
    // Both cards' bits are on the air at once: the reader receives their OR.
    for (size_t i = 0; i < length; ++i) answer[i] = i < heard.got.length ? (answer[i] | mine[i]) : mine[i];
    if (length > heard.got.length || (length == heard.got.length && got.last_bits > heard.got.last_bits)) {
      heard.got.length = length;
      heard.got.last_bits = got.last_bits;
    }
  }
  return heard;
}

}  // namespace kelt::lab
