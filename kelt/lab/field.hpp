// The air of a reader's field: one frame heard by every card of its
// protocol there, and their answers as the reader receives them when
// several cards answer at once.
//
// Cards answer in step (ISO 14443-3 Type A requires it; the lab does the
// same for every protocol), so the reader receives the OR of their bits
// and sees a collision at the first bit where they differ: Type A readers
// use it in the bit-wise anticollision; for the other protocols it is a
// garbled frame. Answers that agree bit for bit are no collision (the
// ATQAs of two S50s, the SAK of the one card a SELECT named).
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "card.hpp"

namespace kelt::lab {

struct Reception {
  Answer got;  // answered when at least one card did; length, bits as received
  // The first bit (counted from the first bit sent, bit first_bit of the
  // first byte) where the cards' answers differed.
  std::optional<size_t> collision;
};

Reception exchange_with_cards(std::span<Card* const> cards, Frame frame, std::span<uint8_t, kMaxAnswer> answer);

// The bits of an answer that went over the air.
size_t bits_sent(const Answer& got);

}  // namespace kelt::lab
