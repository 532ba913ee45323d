// ISO 14443-4 block transmission, card side and reader side (iso14443_4.hpp).
#include "iso14443_4.hpp"

#include <algorithm>

namespace kelt::iso14443_4 {
namespace {

constexpr std::array<size_t, 9> kFrameSizes = {16, 24, 32, 40, 48, 64, 96, 128, 256};
// The PCB bits that tell I-, R- and S-blocks apart.
constexpr uint8_t kIBlockTypeBits = 0xE2;
constexpr uint8_t kRBlockTypeBits = 0xE6;
constexpr uint8_t kSBlockTypeBits = 0xC7;
// The standard's tries for one block before the exchange is given up.
constexpr int kBlockAttempts = 2;
constexpr std::array<uint8_t, 2> kWrongLength = {0x67, 0x00};

lab::Answer answered(size_t length) { return {true, length, 8}; }

}  // namespace

size_t frame_size(uint8_t code) { return kFrameSizes[std::min<size_t>(code, kFrameSizes.size() - 1)]; }

bool is_i_block(uint8_t pcb) { return (pcb & kIBlockTypeBits) == kPcbIBlock; }
bool is_r_block(uint8_t pcb) { return (pcb & kRBlockTypeBits) == kPcbRBlock; }
bool is_s_block(uint8_t pcb) { return (pcb & kSBlockTypeBits) == kPcbSDeselect; }

// --- Card side -------------------------------------------------------------------

CardBlockLayer::CardBlockLayer(std::span<const uint8_t> ats) : ats_(ats.begin(), ats.end()) {}

void CardBlockLayer::start_after_select() {
  state_ = State::WaitRats;
  active_ = true;
  block_number_ = 1;
  cid_ = 0;
  command_.clear();
  response_.clear();
  last_block_.clear();
}

void CardBlockLayer::start_after_attrib(uint8_t fsdi, uint8_t cid) {
  start_after_select();
  state_ = State::Protocol;
  fsd_ = frame_size(fsdi);
  cid_ = cid & kCidMask;
}

size_t CardBlockLayer::header(uint8_t pcb, std::span<uint8_t, lab::kMaxAnswer> answer) const {
  answer[0] = static_cast<uint8_t>(pcb | (cid_used_ ? kPcbCid : 0));
  if (!cid_used_) return 1;
  answer[1] = cid_;
  return 2;
}

lab::Answer CardBlockLayer::on_rats(std::span<const uint8_t> frame, std::span<uint8_t, lab::kMaxAnswer> answer) {
  if (frame.size() != kRatsSize || frame[0] != kRats) return lab::silence();
  const uint8_t fsdi = frame[1] >> 4;
  cid_ = frame[1] & kCidMask;
  fsd_ = frame_size(fsdi);
  state_ = State::Protocol;
  std::copy(ats_.begin(), ats_.end(), answer.begin());
  return answered(ats_.size());
}

lab::Answer CardBlockLayer::send_part(std::span<uint8_t, lab::kMaxAnswer> answer) {
  size_t at = header(kPcbIBlock | block_number_, answer);
  const size_t room = fsd_ - at - kCrcRoom;
  const size_t left = response_.size() - response_sent_;
  const size_t part = std::min(room, left);
  if (part < left) answer[0] |= kPcbChaining;
  std::copy_n(response_.begin() + static_cast<long>(response_sent_), part, answer.begin() + static_cast<long>(at));
  at += part;
  response_sent_ += part;
  last_block_.assign(answer.begin(), answer.begin() + static_cast<long>(at));
  return answered(at);
}

lab::Answer CardBlockLayer::send_r_ack(std::span<uint8_t, lab::kMaxAnswer> answer) {
  const size_t at = header(kPcbRBlock | block_number_, answer);
  last_block_.assign(answer.begin(), answer.begin() + static_cast<long>(at));
  return answered(at);
}

lab::Answer CardBlockLayer::repeat_last(std::span<uint8_t, lab::kMaxAnswer> answer) {
  if (last_block_.empty()) return lab::silence();
  std::copy(last_block_.begin(), last_block_.end(), answer.begin());
  return answered(last_block_.size());
}

lab::Answer CardBlockLayer::handle(std::span<const uint8_t> frame, std::span<uint8_t, lab::kMaxAnswer> answer,
                                   const ApduHandler& os) {
  if (!active_ || state_ == State::Deselected || frame.empty()) return lab::silence();
  if (state_ == State::WaitRats) return on_rats(frame, answer);
  const uint8_t pcb = frame[0];
  size_t at = 1;
  const bool with_cid = (pcb & kPcbCid) != 0;
  if (with_cid) {
    if (frame.size() < 2 || (frame[1] & kCidMask) != cid_) return lab::silence();
    at = 2;
  } else if (cid_ != 0) {
    return lab::silence();  // a card with a CID other than 0 takes only blocks that name it
  }
  cid_used_ = with_cid;
  const uint8_t number = pcb & kPcbBlockNumber;

  if (is_i_block(pcb)) {
    if ((pcb & kPcbNad) != 0) {
      if (frame.size() <= at) return lab::silence();
      ++at;  // the lab's cards have one application: the node address is not looked at
    }
    block_number_ ^= 1;
    const auto information = frame.subspan(at);
    const bool fits = command_.size() + information.size() <= kMaxApdu;
    if (fits) command_.insert(command_.end(), information.begin(), information.end());
    overflow_ = overflow_ || !fits;
    if ((pcb & kPcbChaining) != 0) return send_r_ack(answer);
    std::array<uint8_t, kMaxApduAnswer> reply{};
    size_t length = 0;
    if (overflow_) {
      std::copy(kWrongLength.begin(), kWrongLength.end(), reply.begin());
      length = kWrongLength.size();
    } else {
      length = os(command_, reply);
    }
    command_.clear();
    overflow_ = false;
    response_.assign(reply.begin(), reply.begin() + static_cast<long>(length));
    response_sent_ = 0;
    return send_part(answer);
  }
  if (is_r_block(pcb)) {
    if (frame.size() != at) return lab::silence();
    if (number == block_number_) return repeat_last(answer);
    if ((pcb & kPcbNak) != 0) return send_r_ack(answer);
    // R(ACK) with the other number: the reader took the last part of a chain.
    if (response_sent_ >= response_.size()) return lab::silence();
    block_number_ ^= 1;
    return send_part(answer);
  }
  if (pcb == kPcbSDeselect || pcb == (kPcbSDeselect | kPcbCid)) {
    if (frame.size() != at) return lab::silence();
    const size_t length = header(kPcbSDeselect, answer);
    state_ = State::Deselected;
    return answered(length);
  }
  return lab::silence();
}

// --- Reader side -------------------------------------------------------------------

namespace {

// A block of the reader: PCB, the CID when the card has one, information.
std::vector<uint8_t> reader_block(const ReaderState& reader, uint8_t pcb, std::span<const uint8_t> information = {}) {
  std::vector<uint8_t> block{static_cast<uint8_t>(pcb | (reader.cid ? kPcbCid : 0))};
  if (reader.cid) block.push_back(*reader.cid);
  block.insert(block.end(), information.begin(), information.end());
  return block;
}

// The card's PCB and the information after its CID; nullopt for a block
// without the reader's CID (or with one the reader did not give).
std::optional<std::span<const uint8_t>> card_information(const ReaderState& reader, const std::vector<uint8_t>& block) {
  if (block.empty()) return std::nullopt;
  const bool with_cid = (block[0] & kPcbCid) != 0;
  if (with_cid != reader.cid.has_value()) return std::nullopt;
  if (!with_cid) return std::span(block).subspan(1);
  if (block.size() < 2 || (block[1] & kCidMask) != *reader.cid) return std::nullopt;
  return std::span(block).subspan(2);
}

std::optional<std::vector<uint8_t>> send_with_retry(ReaderState& reader, const std::vector<uint8_t>& block,
                                                    const SendBlock& send_block) {
  auto got = send_block(block);
  for (int attempt = 1; attempt < kBlockAttempts && !got; ++attempt) {
    // R(NAK) with the reader's number: the card repeats its last block, or
    // acknowledges when it never saw ours, and then ours goes again.
    got = send_block(reader_block(reader, kPcbRBlock | kPcbNak | reader.block_number));
    if (got && !got->empty() && is_r_block((*got)[0]) && ((*got)[0] & kPcbNak) == 0 &&
        ((*got)[0] & kPcbBlockNumber) != reader.block_number)
      got = send_block(block);
  }
  return got;
}

}  // namespace

ExchangeResult exchange_apdu(ReaderState& reader, std::span<const uint8_t> command, const SendBlock& send_block,
                             std::vector<uint8_t>& answer) {
  answer.clear();
  const size_t header = reader.cid ? 2 : 1;
  const size_t room = std::max<size_t>(reader.fsc, frame_size(0)) - header - kCrcRoom;
  size_t sent = 0;
  // Chained parts of the command, each acknowledged by R(ACK).
  while (true) {
    const size_t part = std::min(room, command.size() - sent);
    const bool last = sent + part == command.size();
    const auto block =
        reader_block(reader, static_cast<uint8_t>(kPcbIBlock | reader.block_number | (last ? 0 : kPcbChaining)),
                     command.subspan(sent, part));
    auto got = send_with_retry(reader, block, send_block);
    if (!got) return ExchangeResult::NoAnswer;
    auto information = card_information(reader, *got);
    if (!information) return ExchangeResult::ProtocolError;
    const uint8_t pcb = (*got)[0];
    if (!last) {
      if (!is_r_block(pcb) || (pcb & kPcbNak) != 0 || (pcb & kPcbBlockNumber) != reader.block_number ||
          !information->empty())
        return ExchangeResult::ProtocolError;
      reader.block_number ^= 1;
      sent += part;
      continue;
    }
    // The answer, maybe in chained I-blocks that the reader acknowledges.
    while (true) {
      const uint8_t answer_pcb = (*got)[0];
      if (!is_i_block(answer_pcb) || (answer_pcb & kPcbNad) != 0 ||
          (answer_pcb & kPcbBlockNumber) != reader.block_number)
        return ExchangeResult::ProtocolError;
      reader.block_number ^= 1;
      if (answer.size() + information->size() > kMaxApduAnswer) return ExchangeResult::AnswerTooLong;
      answer.insert(answer.end(), information->begin(), information->end());
      if ((answer_pcb & kPcbChaining) == 0) return ExchangeResult::Ok;
      got = send_with_retry(reader, reader_block(reader, kPcbRBlock | reader.block_number), send_block);
      if (!got) return ExchangeResult::NoAnswer;
      information = card_information(reader, *got);
      if (!information) return ExchangeResult::ProtocolError;
    }
  }
}

bool deselect(const ReaderState& reader, const SendBlock& send_block) {
  const auto block = reader_block(reader, kPcbSDeselect);
  const auto got = send_block(block);
  return got && *got == block;
}

}  // namespace kelt::iso14443_4
