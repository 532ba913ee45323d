// ISO 14443-3 Type B framing and activation, shared by the Type B card models
// and by the reader that the API layer plays.
//
// A Type B card model composes TypeBActivation: it builds one from its PUPI,
// application data and protocol info, hands every frame to handle() first,
// and treats the frame itself only when handle() returns nullopt (the card is
// ACTIVE and the frame is not an activation frame). field_reset() of the card
// calls reset(); a card command that halts the card calls halt().
//
//   IDLE   --REQB/WUPB (AFI fits), N slots-->  draws its slot R of 1..N:
//            R = 1: READY (answers ATQB at once); else READY, waiting for
//            the Slot-MARKER of slot R, which it answers with its ATQB
//   READY  --Slot-MARKER of its slot, not yet answered-->  READY (answers ATQB)
//   READY  --ATTRIB (its PUPI)-->     ACTIVE  (answers MBLI/CID)
//   READY, ACTIVE  --HLTB (its PUPI)-->  HALT (answers 00)
//   HALT   --WUPB-->                  READY   (REQB is ignored)
//   ACTIVE --REQB/WUPB-->             READY   (unsure: ISO 14443-3 leaves an
//                                              active card silent; the lab
//                                              answers, so a program can select
//                                              the card again without an RF reset)
// A frame with a wrong CRC_B, or meant for another PUPI, gets no answer and
// changes nothing. Several cards drawing one slot answer together and
// collide: the reader asks again, with more slots.
//
// unsure: ISO 14443-3 wants the slot drawn at random; the lab draws it from
// a generator seeded by the PUPI and the number of requests, so that a run
// repeats exactly (two cards still part in the next request).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "card.hpp"

namespace kelt::iso14443b {

inline constexpr size_t kCrcSize = 2;
inline constexpr size_t kPupiSize = 4;
inline constexpr size_t kApplicationDataSize = 4;
inline constexpr size_t kProtocolInfoSize = 3;

// REQB / WUPB: APf 05, AFI, PARAM (bit 3 set: WUPB; bits 0-2: slot count N).
inline constexpr uint8_t kApf = 0x05;
inline constexpr uint8_t kParamWupbBit = 0x08;
inline constexpr size_t kRequestFrameSize = 3 + kCrcSize;
// Slot-MARKER: APn = (n - 1) << 4 | 05 for slot n of 2 to 16, then CRC_B.
inline constexpr uint8_t kSlotMarkerLowNibble = 0x05;
inline constexpr size_t kSlotMarkerFrameSize = 1 + kCrcSize;
inline constexpr size_t kMostSlots = 16;
constexpr uint8_t slot_marker(size_t slot) { return static_cast<uint8_t>((slot - 1) << 4 | kSlotMarkerLowNibble); }
// ATQB: 50 PUPI(4) application data(4) protocol info(3) CRC_B.
inline constexpr uint8_t kAtqbFirst = 0x50;
inline constexpr size_t kAtqbSize = 1 + kPupiSize + kApplicationDataSize + kProtocolInfoSize + kCrcSize;  // 14
// ATTRIB: 1D PUPI(4) PARAM1-4 CRC_B; answered by MBLI<<4 | CID, CRC_B.
inline constexpr uint8_t kAttrib = 0x1D;
inline constexpr size_t kAttribParams = 4;
inline constexpr size_t kAttribFrameSize = 1 + kPupiSize + kAttribParams + kCrcSize;
inline constexpr size_t kAttribAnswerSize = 1 + kCrcSize;
inline constexpr uint8_t kCidMask = 0x0F;  // PARAM 4 low nibble
// HLTB: 50 PUPI(4) CRC_B; answered by 00 CRC_B.
inline constexpr uint8_t kHltb = 0x50;
inline constexpr size_t kHltbFrameSize = 1 + kPupiSize + kCrcSize;
inline constexpr size_t kHltbAnswerSize = 1 + kCrcSize;
inline constexpr uint8_t kHltbAnswer = 0x00;

using Pupi = std::array<uint8_t, kPupiSize>;

// CRC_B: polynomial 0x1021 reflected (0x8408), register starts at 0xFFFF,
// final XOR 0xFFFF. The low byte goes first on air.
uint16_t crc_b(std::span<const uint8_t> data);
// Writes the CRC_B of all bytes but the last two into the last two.
void put_crc_b(std::span<uint8_t> frame_with_room);
// True when the last two bytes are the CRC_B of the others.
bool crc_b_ok(std::span<const uint8_t> frame_with_crc);

// What a Type B card says about itself in its ATQB.
struct Identity {
  Pupi pupi{};
  std::array<uint8_t, kApplicationDataSize> application_data{};
  std::array<uint8_t, kProtocolInfoSize> protocol_info{};
  uint8_t afi = 0x00;  // application family; 00 answers only requests for every family
};

class TypeBActivation {
 public:
  enum class State { Idle, Ready, Active, Halt };

  explicit TypeBActivation(const Identity& identity) : identity_(identity) {}

  // The answer to an activation frame (REQB, WUPB, ATTRIB, HLTB), silence for
  // a frame the card ignores in its state, or nullopt for a frame the ACTIVE
  // card must treat with its own command set.
  std::optional<lab::Answer> handle(std::span<const uint8_t> frame, std::span<uint8_t, lab::kMaxAnswer> answer);

  State state() const { return state_; }
  bool active() const { return state_ == State::Active; }
  // The CID that ATTRIB gave the card.
  uint8_t cid() const { return cid_; }
  // RF off or the card left the field.
  void reset() { state_ = State::Idle; }
  // A card command that ends in HALT (as HLTB does).
  void halt() { state_ = State::Halt; }

 private:
  lab::Answer on_request(std::span<const uint8_t> frame, std::span<uint8_t, lab::kMaxAnswer> answer);
  lab::Answer atqb(std::span<uint8_t, lab::kMaxAnswer> answer);
  bool addressed_to_me(std::span<const uint8_t> frame) const;
  size_t draw_slot(size_t slots);

  Identity identity_;
  State state_ = State::Idle;
  uint8_t cid_ = 0;
  size_t slot_ = 1;      // the slot drawn at the last request
  bool declared_ = false;  // the ATQB went out since that request
  uint32_t requests_ = 0;
};

}  // namespace kelt::iso14443b
