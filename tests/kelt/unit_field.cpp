// The air of a field with several Type A cards: their answers to one frame
// as the reader receives them, and the bit-wise anticollision of ISO 14443-3
// (a collision at the first differing bit, then only the cards matching the
// valid bits answer the rest), over 4-, 7- and 10-byte UIDs.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "../../kelt/lab/field.hpp"
#include "../../kelt/lab/iso14443a_activation.hpp"

namespace {

namespace a = kelt::iso14443a;
using kelt::lab::Answer;
using kelt::lab::Card;
using kelt::lab::CardImage;
using kelt::lab::Frame;
using kelt::lab::Iso14443aActivation;
using kelt::lab::kMaxAnswer;

// A Type A card that has nothing but its activation.
class BareCard final : public Card {
 public:
  explicit BareCard(std::vector<uint8_t> uid) : Card(CardImage{}), uid_(std::move(uid)) {}
  Answer transceive(Frame frame, std::span<uint8_t, kMaxAnswer> answer) override {
    const Iso14443aActivation::Identity identity{uid_, 0x0044, 0x00};
    const auto got = activation_.take(frame, identity, answer);
    return got ? *got : kelt::lab::silence();
  }
  bool active() const { return activation_.active(); }

 private:
  std::vector<uint8_t> uid_;
  Iso14443aActivation activation_;
};

struct Heard {
  kelt::lab::Reception reception;
  std::vector<uint8_t> bytes;
};

class Air : public ::testing::Test {
 protected:
  void place(std::vector<uint8_t> uid) { cards_.push_back(std::make_unique<BareCard>(std::move(uid))); }
  Heard send(std::vector<uint8_t> frame, uint8_t last_bits = 8) {
    std::vector<Card*> cards;
    for (auto& c : cards_) cards.push_back(c.get());
    std::array<uint8_t, kMaxAnswer> answer{};
    Heard heard;
    heard.reception = kelt::lab::exchange_with_cards(cards, {frame, last_bits}, answer);
    heard.bytes.assign(answer.begin(), answer.begin() + static_cast<long>(heard.reception.got.length));
    return heard;
  }
  // A reader's anticollision at one level, taking the 0 bit at each
  // collision; returns the UID part and notes the collisions it met.
  std::array<uint8_t, 5> resolve(size_t level, std::vector<size_t>& collisions) {
    std::array<uint8_t, 5> known{};
    size_t bits = 0;
    for (int round = 0; round <= 32; ++round) {
      std::vector<uint8_t> frame = {a::select_code(level), static_cast<uint8_t>((2 + bits / 8) << 4 | bits % 8)};
      for (size_t i = 0; i < (bits + 7) / 8; ++i) frame.push_back(known[i]);
      if (bits % 8 != 0) frame.back() = static_cast<uint8_t>(frame.back() & ((1u << (bits % 8)) - 1));
      const Heard heard = send(frame, bits % 8 == 0 ? 8 : static_cast<uint8_t>(bits % 8));
      EXPECT_TRUE(heard.reception.got.answered);
      EXPECT_EQ(heard.reception.got.first_bit, bits % 8);
      const size_t until = heard.reception.collision ? bits + *heard.reception.collision : 40;
      for (size_t bit = bits; bit < until; ++bit) {
        const uint8_t mask = static_cast<uint8_t>(1u << (bit % 8));
        known[bit / 8] = static_cast<uint8_t>((known[bit / 8] & ~mask) | (heard.bytes[bit / 8 - bits / 8] & mask));
      }
      if (!heard.reception.collision) return known;
      collisions.push_back(until);
      known[until / 8] = static_cast<uint8_t>(known[until / 8] & ~(1u << (until % 8)));
      bits = until + 1;
    }
    ADD_FAILURE() << "no end to the anticollision";
    return known;
  }
  void select(size_t level, const std::array<uint8_t, 5>& part) {
    std::vector<uint8_t> frame = {a::select_code(level), a::kNvbSelect, part[0], part[1], part[2], part[3], part[4], 0, 0};
    a::put_crc_a(frame);
    const Heard sak = send(frame);
    ASSERT_TRUE(sak.reception.got.answered);
    EXPECT_FALSE(sak.reception.collision) << "only the card whose whole UID part matches answers";
  }
  std::vector<std::unique_ptr<BareCard>> cards_;
};

TEST_F(Air, TheCollisionIsReportedAtTheFirstBitWhereTheUidPartsDiffer) {
  struct Case {
    std::vector<uint8_t> one, other;
    size_t collision;
  };
  const Case cases[] = {
      {{0x11, 0x22, 0x33, 0x44}, {0x10, 0x22, 0x33, 0x44}, 0},
      {{0x11, 0x22, 0x33, 0x44}, {0x11, 0x22, 0x33, 0xC4}, 31},
      {{0x11, 0x22, 0x33, 0x44}, {0x11, 0x2A, 0x33, 0x44}, 11},
  };
  for (const auto& c : cases) {
    cards_.clear();
    place(c.one);
    place(c.other);
    ASSERT_TRUE(send({a::kReqa}, a::kShortFrameBits).reception.got.answered);
    const Heard heard = send({a::kSelCascade1, a::kNvbAnticollision});
    ASSERT_TRUE(heard.reception.collision);
    EXPECT_EQ(*heard.reception.collision, c.collision);
  }
}

TEST_F(Air, CardsOfOneTwoAndThreeCascadeLevelsAreSingledOutBitByBit) {
  place({0x04, 0x11, 0x22, 0x33});                                            // 4 bytes
  place({0x04, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66});                          // 7 bytes
  place({0x04, 0x11, 0x22, 0x33, 0x44, 0x55, 0x67, 0x77, 0x88, 0x99});  // 10 bytes
  ASSERT_TRUE(send({a::kReqa}, a::kShortFrameBits).reception.got.answered);
  std::vector<size_t> collisions;
  // Level 1: 04 11 22 33 against 88 04 11 22 (twice): they differ first at
  // bit 2, where the cascade tag has the 0.
  auto part = resolve(1, collisions);
  EXPECT_EQ(part[0], a::kCascadeTag) << "the cascade tag has the 0 bit at the first collision";
  ASSERT_FALSE(collisions.empty());
  select(1, part);
  // Level 2: 33 44 55 66 against 88 33 44 55.
  collisions.clear();
  part = resolve(2, collisions);
  EXPECT_EQ(part[0], a::kCascadeTag);
  select(2, part);
  collisions.clear();
  part = resolve(3, collisions);
  EXPECT_TRUE(collisions.empty()) << "only the 10-byte card is left at level 3";
  EXPECT_EQ(part[0], 0x67);
  select(3, part);
  EXPECT_FALSE(cards_[0]->active());
  EXPECT_FALSE(cards_[1]->active());
  EXPECT_TRUE(cards_[2]->active());
}

TEST_F(Air, ACardWhoseBitsWereNotSentWaitsSilently) {
  place({0x11, 0x22, 0x33, 0x44});
  ASSERT_TRUE(send({a::kReqa}, a::kShortFrameBits).reception.got.answered);
  // Valid bits 0-3 of 0x10 (0000): the card's 0x11 has a 1 at bit 0.
  EXPECT_FALSE(send({a::kSelCascade1, 0x24, 0x00}, 4).reception.got.answered);
  // Valid bits 0-3 of 0x11: the card answers the rest, from bit 4 of its first byte.
  const Heard rest = send({a::kSelCascade1, 0x24, 0x01}, 4);
  ASSERT_TRUE(rest.reception.got.answered);
  EXPECT_EQ(rest.reception.got.first_bit, 4);
  EXPECT_EQ(rest.bytes, (std::vector<uint8_t>{0x10, 0x22, 0x33, 0x44, a::bcc(std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44})}));
}

}  // namespace
