// ISO 14443-3 Type A activation as a card sees it: request, anticollision
// and select over the cascade levels of 4-, 7- and 10-byte UIDs, and halt.
// Every Type A card model owns one and offers it each frame first; what the
// activation does not take is the card's own command set, for a card that is
// ACTIVE.
//
// State machine:
//   IDLE  --REQA/WUPA-->  READY(level 1)  --ANTICOLLISION-->  READY (answers UID part + BCC)
//   READY  --ANTICOLLISION with valid bits (NVB 21-67) matching its own-->
//          READY (answers the rest of UID part + BCC, from the bit after the
//          reader's last: ISO 14443-3's bit-wise anticollision)
//   READY  --ANTICOLLISION with valid bits that are not its own-->  READY, silent
//   READY(n)  --SELECT of its UID part, not the last level-->  READY(n+1) (answers SAK 04)
//   READY(last)  --SELECT of its UID part-->  ACTIVE (answers the card's SAK)
//   READY  --SELECT of another card's UID part-->  READY, silent
//   ACTIVE  --HLTA-->  HALT (never answered)
//   HALT  --WUPA-->  READY* ... (as above, but errors fall back to HALT)
// A REQA or WUPA in READY or ACTIVE, any other frame in READY, and whatever
// the card calls out of sequence (fall_back) send the card back to IDLE
// (HALT on the * path) without an answer. HALT answers only WUPA, IDLE only
// REQA and WUPA. The field switched off ends everything (field_reset).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "card.hpp"
#include "iso14443a.hpp"

namespace kelt::lab {

class Iso14443aActivation {
 public:
  enum class State : uint8_t { Idle, Ready, Active, Halt };

  // What a card answers during activation.
  struct Identity {
    std::span<const uint8_t> uid;  // 4, 7 or 10 bytes
    uint16_t atqa;                 // sent least significant byte first
    uint8_t sak;                   // of the last cascade level; the others answer 04
  };

  // Offers a frame. Taken: REQA and WUPA in every state; every frame while
  // IDLE, READY or HALT; HLTA (with its CRC) while ACTIVE when halt_accepted
  // (a card in the middle of a two-part command reads those bytes as its
  // data). Returns the answer (maybe silence) of a taken frame, after which
  // the card's own session is over or just beginning, so it starts it afresh;
  // nullopt hands the frame to the ACTIVE card.
  std::optional<Answer> take(Frame frame, const Identity& identity, std::span<uint8_t, kMaxAnswer> answer,
                             bool halt_accepted = true);

  // The card met a command out of sequence: back to IDLE, or to HALT when
  // woken from there. Returns the silence the card answers with.
  Answer fall_back();
  // The field was switched off or the card left it.
  void field_reset();

  State state() const { return state_; }
  bool active() const { return state_ == State::Active; }
  // The cascade level a READY card waits for (1 to 3).
  size_t level() const { return level_; }

  static bool is_short_frame(Frame frame, uint8_t command) {
    return frame.last_bits == iso14443a::kShortFrameBits && frame.bytes.size() == 1 && frame.bytes[0] == command;
  }
  static bool is_halt(Frame frame);

 private:
  Answer on_request(bool wakeup, const Identity& identity, std::span<uint8_t, kMaxAnswer> answer);
  Answer on_ready(Frame frame, const Identity& identity, std::span<uint8_t, kMaxAnswer> answer);
  Answer on_anticollision(Frame frame, std::span<const uint8_t> part_and_bcc, std::span<uint8_t, kMaxAnswer> answer);

  State state_ = State::Idle;
  size_t level_ = 1;
  bool woken_from_halt_ = false;
};

// The UID bytes of a cascade level: CT and three UID bytes on every level
// but the last, which carries the last four.
std::array<uint8_t, iso14443a::kUidPartSize> uid_part(std::span<const uint8_t> uid, size_t level);

}  // namespace kelt::lab
