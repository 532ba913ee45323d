// The Type A activation that every Type A card model composes, driven frame
// by frame as a reader drives it.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

#include "../../kelt/lab/iso14443a_activation.hpp"

namespace {

namespace a = kelt::iso14443a;
using kelt::lab::Iso14443aActivation;
using State = Iso14443aActivation::State;

// What came back: nullopt when the activation left the frame to the card,
// else the answer's bytes ("silent" when the card said nothing).
struct Reply {
  bool taken = false;
  bool answered = false;
  std::vector<uint8_t> bytes;
};

class Activation : public ::testing::Test {
 protected:
  Reply send(std::vector<uint8_t> frame, uint8_t last_bits = 8, bool halt_accepted = true) {
    std::array<uint8_t, kelt::lab::kMaxAnswer> answer{};
    const auto got = activation.take({frame, last_bits}, identity, answer, halt_accepted);
    Reply reply;
    if (!got) return reply;
    reply.taken = true;
    reply.answered = got->answered;
    reply.bytes.assign(answer.begin(), answer.begin() + static_cast<long>(got->length));
    return reply;
  }
  Reply request(bool wakeup) { return send({wakeup ? a::kWupa : a::kReqa}, a::kShortFrameBits); }
  Reply anticollision(size_t level) { return send({a::select_code(level), a::kNvbAnticollision}); }
  Reply select(size_t level, std::array<uint8_t, 4> part) {
    std::vector<uint8_t> frame = {
        a::select_code(level), a::kNvbSelect, part[0], part[1], part[2], part[3], a::bcc(part), 0, 0};
    a::put_crc_a(frame);
    return send(frame);
  }
  Reply halt() {
    std::vector<uint8_t> frame = {a::kHltaFirst, a::kHltaSecond, 0, 0};
    a::put_crc_a(frame);
    return send(frame);
  }
  // REQA or WUPA, then every cascade level; true when the card ends ACTIVE.
  bool activate(bool wakeup = false) {
    if (!request(wakeup).answered) return false;
    for (size_t level = 1; level <= a::cascade_levels(identity.uid.size()); ++level) {
      if (!select(level, kelt::lab::uid_part(identity.uid, level)).answered) return false;
    }
    return activation.active();
  }

  std::vector<uint8_t> uid = {0x5A, 0xC3, 0x7E, 0x91};
  Iso14443aActivation::Identity identity{uid, 0x0004, 0x08};
  Iso14443aActivation activation;
};

TEST_F(Activation, EveryCascadeLevelOfFourSevenAndTenByteUids) {
  struct Case {
    std::vector<uint8_t> uid;
    std::vector<std::vector<uint8_t>> parts;  // as anticollision answers them, without BCC
  };
  const Case cases[] = {
      {{0x5A, 0xC3, 0x7E, 0x91}, {{0x5A, 0xC3, 0x7E, 0x91}}},
      {{0x04, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}, {{0x88, 0x04, 0x11, 0x22}, {0x33, 0x44, 0x55, 0x66}}},
      {{0x04, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {{0x88, 0x04, 1, 2}, {0x88, 3, 4, 5}, {6, 7, 8, 9}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uid.size());
    uid = c.uid;
    identity = {uid, 0x0044, 0x20};
    activation.field_reset();
    EXPECT_EQ(request(false).bytes, (std::vector<uint8_t>{0x44, 0x00})) << "ATQA least significant byte first";
    for (size_t level = 1; level <= c.parts.size(); ++level) {
      std::vector<uint8_t> with_bcc = c.parts[level - 1];
      with_bcc.push_back(a::bcc(with_bcc));
      EXPECT_EQ(anticollision(level).bytes, with_bcc) << "level " << level;
      EXPECT_EQ(activation.state(), State::Ready);
      const Reply sak = select(level, {with_bcc[0], with_bcc[1], with_bcc[2], with_bcc[3]});
      ASSERT_EQ(sak.bytes.size(), 3u) << "SAK with CRC_A";
      EXPECT_TRUE(a::crc_a_ok(sak.bytes));
      EXPECT_EQ(sak.bytes[0], level == c.parts.size() ? 0x20 : a::kSakCascadeBit) << "level " << level;
    }
    EXPECT_EQ(activation.state(), State::Active);
  }
}

TEST_F(Activation, FramesOutOfSequenceFallBackSilently) {
  // Another card's select leaves this one ready; anything else sends it back.
  ASSERT_TRUE(request(false).answered);
  const Reply other = select(1, {0x11, 0x22, 0x33, 0x44});
  EXPECT_TRUE(other.taken);
  EXPECT_FALSE(other.answered);
  EXPECT_EQ(activation.state(), State::Ready);
  const Reply wrong_level = anticollision(2);
  EXPECT_FALSE(wrong_level.answered);
  EXPECT_EQ(activation.state(), State::Idle);

  // A request meets an active card: it drops back without an answer.
  ASSERT_TRUE(activate());
  EXPECT_FALSE(request(false).answered);
  EXPECT_EQ(activation.state(), State::Idle);
  EXPECT_TRUE(request(false).answered) << "asked again, it answers";
}

TEST_F(Activation, AHaltedCardWakesOnlyToWupaAndFallsBackToHalt) {
  ASSERT_TRUE(activate());
  const Reply halted = halt();
  EXPECT_TRUE(halted.taken);
  EXPECT_FALSE(halted.answered) << "HLTA is never answered";
  EXPECT_FALSE(request(false).answered);
  EXPECT_FALSE(anticollision(1).answered);
  ASSERT_TRUE(activate(true));
  EXPECT_EQ(activation.fall_back().answered, false);
  EXPECT_EQ(activation.state(), State::Halt) << "woken from halt, an error halts it again";
  activation.field_reset();
  EXPECT_TRUE(request(false).answered) << "the field off and on ends the halt";
}

TEST_F(Activation, AnActiveCardKeepsItsOwnFrames) {
  ASSERT_TRUE(activate());
  std::vector<uint8_t> read = {0x30, 0x04, 0, 0};
  a::put_crc_a(read);
  EXPECT_FALSE(send(read).taken);
  std::vector<uint8_t> halt_bad_crc = {a::kHltaFirst, a::kHltaSecond, 0, 0};
  EXPECT_FALSE(send(halt_bad_crc).taken);
  std::vector<uint8_t> halt_frame = {a::kHltaFirst, a::kHltaSecond, 0, 0};
  a::put_crc_a(halt_frame);
  EXPECT_FALSE(send(halt_frame, 8, false).taken) << "the card awaits data, which these bytes are";
  EXPECT_EQ(activation.state(), State::Active);
}

}  // namespace
