// ISO 14443-4, the half-duplex block transmission protocol that carries APDUs
// to and from contactless CPU cards of Type A and Type B. Both sides live
// here: the card side that a card model composes, and the reader side that
// the API layer plays. Frames are handled without their CRC: CRC_A or CRC_B
// is the business of the Type A or Type B layer around.
//
// Blocks (PCB, then CID when bit 08 is set, NAD when bit 04 is set on an
// I-block, then the information field):
//   I-block  0000 0010 | chaining 10 | CID 08 | NAD 04 | block number 01
//   R-block  1010 0010 | NAK 10 | CID 08 | block number 01
//   S-block  1100 0010 DESELECT, 1111 0010 WTX | CID 08
//
// Card side, once its activation layer handed it over (Type A: SELECT with
// SAK 20, then RATS here; Type B: ATTRIB, which sets the frame size and CID):
//
//   WAIT_RATS --RATS-->                       PROTOCOL (answers the ATS)
//   PROTOCOL  --I-block, chaining-->          PROTOCOL, receiving (answers R(ACK))
//   PROTOCOL  --I-block, last-->              APDU to the card's OS; the answer
//                                             goes in I-blocks of at most FSD,
//                                             chained: SENDING until R(ACK)s
//                                             took every part
//   PROTOCOL  --R(ACK|NAK), its own number--> the last block again
//   PROTOCOL  --R(NAK), another number-->     R(ACK)
//   SENDING   --R(ACK), another number-->     the next part
//   PROTOCOL  --S(DESELECT)-->                DESELECTED (answers S(DESELECT));
//                                             the activation layer halts the card
// A block for another CID, a block without CID while the card has a CID
// other than 0, and anything malformed get no answer and change nothing (a
// reader then sends R(NAK) and the card repeats itself).
//
// Block numbers follow the standard's rules: the card starts at 1 and
// toggles before it answers an I-block or an R(ACK) with another number.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "card.hpp"

namespace kelt::iso14443_4 {

inline constexpr uint8_t kRats = 0xE0;
inline constexpr size_t kRatsSize = 2;  // E0 PARAM (FSDI << 4 | CID)

inline constexpr uint8_t kPcbIBlock = 0x02;
inline constexpr uint8_t kPcbRBlock = 0xA2;
inline constexpr uint8_t kPcbSDeselect = 0xC2;
inline constexpr uint8_t kPcbSWtx = 0xF2;
inline constexpr uint8_t kPcbChaining = 0x10;
inline constexpr uint8_t kPcbNak = 0x10;
inline constexpr uint8_t kPcbCid = 0x08;
inline constexpr uint8_t kPcbNad = 0x04;
inline constexpr uint8_t kPcbBlockNumber = 0x01;
inline constexpr uint8_t kCidMask = 0x0F;

// The longest APDU command (header, Lc, 255 bytes, Le) and answer (256 bytes
// and the status word) the block layer assembles.
inline constexpr size_t kMaxApdu = 261;
inline constexpr size_t kMaxApduAnswer = 258;
// Room for the CRC that the Type A or B layer adds to every block.
inline constexpr size_t kCrcRoom = 2;

// Frame sizes by FSDI / FSCI code (0-8): 16 to 256 bytes, CRC included.
size_t frame_size(uint8_t code);

bool is_i_block(uint8_t pcb);
bool is_r_block(uint8_t pcb);
bool is_s_block(uint8_t pcb);

// What the card's operating system does with one APDU: writes the answer
// (data and status word) and returns its length.
using ApduHandler = std::function<size_t(std::span<const uint8_t> command, std::span<uint8_t, kMaxApduAnswer> answer)>;

class CardBlockLayer {
 public:
  enum class State : uint8_t { WaitRats, Protocol, Deselected };

  // ats: the whole ATS (TL first) a Type A card answers to RATS.
  explicit CardBlockLayer(std::span<const uint8_t> ats);

  // Type A after SELECT: RATS expected first.
  void start_after_select();
  // Type B after ATTRIB: blocks at once, with the reader's frame size code
  // and the CID it gave.
  void start_after_attrib(uint8_t fsdi, uint8_t cid);
  // The field went off or the card was halted.
  void stop() {
    state_ = State::WaitRats;
    active_ = false;
  }

  bool active() const { return active_; }
  State state() const { return state_; }

  // One frame without CRC. The answer goes to answer (without CRC, room for
  // the CRC left). After S(DESELECT) state() is Deselected.
  lab::Answer handle(std::span<const uint8_t> frame, std::span<uint8_t, lab::kMaxAnswer> answer, const ApduHandler& os);

 private:
  lab::Answer on_rats(std::span<const uint8_t> frame, std::span<uint8_t, lab::kMaxAnswer> answer);
  lab::Answer send_part(std::span<uint8_t, lab::kMaxAnswer> answer);
  lab::Answer send_r_ack(std::span<uint8_t, lab::kMaxAnswer> answer);
  lab::Answer repeat_last(std::span<uint8_t, lab::kMaxAnswer> answer);
  size_t header(uint8_t pcb, std::span<uint8_t, lab::kMaxAnswer> answer) const;

  std::vector<uint8_t> ats_;
  State state_ = State::WaitRats;
  bool active_ = false;
  uint8_t block_number_ = 1;
  uint8_t cid_ = 0;
  bool cid_used_ = false;          // the last block named the CID: so does the answer
  size_t fsd_ = 256;               // the reader's frame size, CRC included
  std::vector<uint8_t> command_;   // chained parts received so far
  bool overflow_ = false;          // they ran past the longest APDU: 6700 at the end
  std::vector<uint8_t> response_;  // the answer being sent
  size_t response_sent_ = 0;       // bytes of response_ in blocks already sent
  std::vector<uint8_t> last_block_;
};

// The reader side: sends an APDU in I-blocks of at most fsc bytes (the
// card's frame size, CRC included), collects the chained answer. send_block
// sends one block (CRC added by the caller's layer) and returns the block
// answered without its CRC, or nullopt when the card stayed silent or the
// CRC was wrong. Every block is tried a second time (R(NAK), or the block
// again) before the exchange fails.
struct ReaderState {
  uint8_t block_number = 0;
  size_t fsc = 32;
  std::optional<uint8_t> cid;  // sent in every block when the card was given one
};

enum class ExchangeResult { Ok, NoAnswer, ProtocolError, AnswerTooLong };

using SendBlock = std::function<std::optional<std::vector<uint8_t>>(std::span<const uint8_t> block)>;

ExchangeResult exchange_apdu(ReaderState& reader, std::span<const uint8_t> command, const SendBlock& send_block,
                             std::vector<uint8_t>& answer);
// S(DESELECT); true when the card confirmed it.
bool deselect(const ReaderState& reader, const SendBlock& send_block);

}  // namespace kelt::iso14443_4
