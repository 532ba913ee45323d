// ISO 14443 B framing and the activation states a Type B card model composes.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "../../kelt/lab/iso14443b.hpp"

namespace {

namespace b = kelt::iso14443b;
using State = b::TypeBActivation::State;

TEST(CrcB, MatchesTheStandardVectors) {
  struct Vector {
    std::vector<uint8_t> data;
    uint8_t low;
    uint8_t high;
  };
  for (const auto& v : {Vector{{0x00, 0x00, 0x00}, 0xCC, 0xC6}, Vector{{0x0F, 0xAA, 0xFF}, 0xFC, 0xD1}}) {
    std::vector<uint8_t> frame = v.data;
    frame.resize(frame.size() + 2);
    b::put_crc_b(frame);
    EXPECT_EQ(frame[frame.size() - 2], v.low);  // low byte first
    EXPECT_EQ(frame[frame.size() - 1], v.high);
    EXPECT_TRUE(b::crc_b_ok(frame));
    frame[1] ^= 0x80;
    EXPECT_FALSE(b::crc_b_ok(frame));
  }
}

const b::Identity kIdentity = {{0x12, 0x34, 0x56, 0x78}, {0xA1, 0xA2, 0xA3, 0xA4}, {0x00, 0x71, 0x71}, 0x00};

std::vector<uint8_t> with_crc(std::vector<uint8_t> payload) {
  payload.resize(payload.size() + 2);
  b::put_crc_b(payload);
  return payload;
}

std::vector<uint8_t> reqb(uint8_t afi = 0) { return with_crc({b::kApf, afi, 0x00}); }
std::vector<uint8_t> wupb() { return with_crc({b::kApf, 0x00, b::kParamWupbBit}); }
std::vector<uint8_t> attrib(uint8_t last_pupi = 0x78, uint8_t cid = 3) {
  return with_crc({b::kAttrib, 0x12, 0x34, 0x56, last_pupi, 0x00, 0x08, 0x00, cid});
}
std::vector<uint8_t> hltb(uint8_t last_pupi = 0x78) { return with_crc({b::kHltb, 0x12, 0x34, 0x56, last_pupi}); }

struct Reply {
  std::optional<kelt::lab::Answer> got;
  std::array<uint8_t, kelt::lab::kMaxAnswer> bytes{};
  bool silent() const { return got && !got->answered; }
  std::vector<uint8_t> data() const { return {bytes.begin(), bytes.begin() + static_cast<long>(got->length)}; }
};

Reply send(b::TypeBActivation& card, const std::vector<uint8_t>& frame) {
  Reply reply;
  reply.got = card.handle(frame, reply.bytes);
  return reply;
}

TEST(TypeBActivation, AtqbCarriesThePupiAndAValidCrc) {
  b::TypeBActivation card(kIdentity);
  const Reply atqb = send(card, reqb());
  ASSERT_TRUE(atqb.got && atqb.got->answered);
  const auto data = atqb.data();
  ASSERT_EQ(data.size(), b::kAtqbSize);
  EXPECT_EQ(data, with_crc({0x50, 0x12, 0x34, 0x56, 0x78, 0xA1, 0xA2, 0xA3, 0xA4, 0x00, 0x71, 0x71}));
  EXPECT_EQ(card.state(), State::Ready);

  const Reply selected = send(card, attrib());
  ASSERT_TRUE(selected.got && selected.got->answered);
  EXPECT_EQ(selected.data(), with_crc({0x03}));  // MBLI 0, the CID given
  EXPECT_TRUE(card.active());
  EXPECT_EQ(card.cid(), 3);
}

// Each row: the state reached by a path, a frame, whether it is answered and
// the state after it.
TEST(TypeBActivation, StatesFollowTheActivationFrames) {
  struct Case {
    std::string name;
    std::vector<std::vector<uint8_t>> path;
    std::vector<uint8_t> frame;
    bool answered;
    State after;
  };
  const std::vector<uint8_t> card_command = with_crc({0x04, 0x09, 0, 0, 0, 0, 0, 0, 0, 0});
  std::vector<uint8_t> bad_crc = reqb();
  bad_crc.back() ^= 0x01;
  const std::vector<Case> cases = {
      {"idle ignores ATTRIB", {}, attrib(), false, State::Idle},
      {"idle ignores HLTB", {}, hltb(), false, State::Idle},
      {"idle ignores a card command", {}, card_command, false, State::Idle},
      {"a bad CRC is ignored", {}, bad_crc, false, State::Idle},
      {"REQB for another family", {}, reqb(0x30), false, State::Idle},
      {"WUPB wakes an idle card", {}, wupb(), true, State::Ready},
      {"ATTRIB for another PUPI", {reqb()}, attrib(0x79), false, State::Ready},
      {"ready card halts", {reqb()}, hltb(), true, State::Halt},
      {"HLTB for another PUPI", {reqb(), attrib()}, hltb(0x79), false, State::Active},
      {"ATTRIB once active", {reqb(), attrib()}, attrib(), false, State::Active},
      {"active card halts", {reqb(), attrib()}, hltb(), true, State::Halt},
      {"REQB selects the card again", {reqb(), attrib()}, reqb(), true, State::Ready},
      {"halted card ignores REQB", {reqb(), hltb()}, reqb(), false, State::Halt},
      {"halted card answers WUPB", {reqb(), hltb()}, wupb(), true, State::Ready},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    b::TypeBActivation card(kIdentity);
    for (const auto& frame : c.path) send(card, frame);
    const Reply reply = send(card, c.frame);
    ASSERT_TRUE(reply.got.has_value());
    EXPECT_EQ(reply.got->answered, c.answered);
    EXPECT_EQ(card.state(), c.after);
  }
}

TEST(TypeBActivation, OnlyTheActiveCardTakesItsOwnCommands) {
  b::TypeBActivation card(kIdentity);
  const std::vector<uint8_t> command = with_crc({0x04, 0x09, 0, 0, 0, 0, 0, 0, 0, 0});
  send(card, reqb());
  EXPECT_TRUE(send(card, command).silent());
  send(card, attrib());
  EXPECT_FALSE(send(card, command).got.has_value());  // the card's own command set
  card.reset();
  EXPECT_EQ(card.state(), State::Idle);
}

}  // namespace
