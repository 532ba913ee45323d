// ISO 14443-4 block transmission: the reader side against the card side, with
// an operating system that echoes, and the card side alone for the rules a
// well-behaved reader never exercises.
#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <vector>

#include "../../kelt/lab/iso14443_4.hpp"

namespace {

namespace p4 = kelt::iso14443_4;

// The ATS of the lab's Type A CPU card: FSCI 5 (64 bytes), CID supported.
constexpr std::array<uint8_t, 6> kAts = {0x06, 0x75, 0x77, 0x81, 0x02, 0x80};

// Answers every APDU with the command's bytes reversed, then 90 00; a
// command of 0 bytes gets 256 bytes 00-FF, so answers longer than a frame
// can be asked for.
size_t echo(std::span<const uint8_t> command, std::span<uint8_t, p4::kMaxApduAnswer> answer) {
  size_t n = 0;
  if (command.size() == 1 && command[0] == 0xFF) {
    for (; n < 256; ++n) answer[n] = static_cast<uint8_t>(n);
  } else {
    for (size_t i = command.size(); i-- > 0;) answer[n++] = command[i];
  }
  answer[n++] = 0x90;
  answer[n++] = 0x00;
  return n;
}

class BlockLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    card_.start_after_select();
    const std::array<uint8_t, 2> rats = {p4::kRats, 0x80};  // FSDI 8: 256 bytes
    std::array<uint8_t, kelt::lab::kMaxAnswer> answer{};
    const auto got = card_.handle(rats, answer, echo);
    ASSERT_TRUE(got.answered);
    ASSERT_EQ(std::vector<uint8_t>(answer.begin(), answer.begin() + static_cast<long>(got.length)),
              std::vector<uint8_t>(kAts.begin(), kAts.end()));
    reader_.fsc = p4::frame_size(kAts[1] & 0x0F);
  }

  // The card as the reader's send function sees it; drop_next loses one answer.
  p4::SendBlock link() {
    return [this](std::span<const uint8_t> block) -> std::optional<std::vector<uint8_t>> {
      ++blocks_;
      std::array<uint8_t, kelt::lab::kMaxAnswer> answer{};
      const auto got = card_.handle(block, answer, echo);
      if (!got.answered || std::exchange(drop_next_, false)) return std::nullopt;
      return std::vector<uint8_t>(answer.begin(), answer.begin() + static_cast<long>(got.length));
    };
  }

  std::vector<uint8_t> send(const std::vector<uint8_t>& command, p4::ExchangeResult expected = p4::ExchangeResult::Ok) {
    std::vector<uint8_t> answer;
    EXPECT_EQ(p4::exchange_apdu(reader_, command, link(), answer), expected);
    return answer;
  }

  static std::vector<uint8_t> reversed_and_ok(std::vector<uint8_t> command) {
    std::reverse(command.begin(), command.end());
    command.push_back(0x90);
    command.push_back(0x00);
    return command;
  }

  p4::CardBlockLayer card_{kAts};
  p4::ReaderState reader_;
  int blocks_ = 0;
  bool drop_next_ = false;
};

TEST_F(BlockLayer, ShortAndChainedExchangesKeepTheBlockNumbersInStep) {
  struct Case {
    size_t command_size;
    int blocks;  // 61 bytes of information fit a 64-byte frame
  };
  for (const Case c : {Case{7, 1}, Case{61, 1}, Case{62, 2}, Case{200, 4}, Case{7, 1}}) {
    std::vector<uint8_t> command(c.command_size);
    std::iota(command.begin(), command.end(), uint8_t{1});
    blocks_ = 0;
    EXPECT_EQ(send(command), reversed_and_ok(command)) << c.command_size;
    EXPECT_EQ(blocks_, c.blocks) << c.command_size;
  }
}

TEST_F(BlockLayer, LongAnswerComesInChainedBlocksOfTheReadersFrameSize) {
  card_.start_after_attrib(0x02, 0);  // FSD 32: 29 bytes of information a block
  blocks_ = 0;
  const auto answer = send({0xFF});
  ASSERT_EQ(answer.size(), 258u);
  EXPECT_EQ(answer[255], 0xFF);
  EXPECT_EQ(blocks_, 9);  // 258 bytes in parts of 29
}

TEST_F(BlockLayer, LostAnswerIsRecoveredWithRNak) {
  EXPECT_EQ(send({1, 2, 3}), reversed_and_ok({1, 2, 3}));
  drop_next_ = true;
  // The card answered but the reader did not hear it: R(NAK) makes the card repeat.
  EXPECT_EQ(send({4, 5}), reversed_and_ok({4, 5}));
  EXPECT_EQ(send({6}), reversed_and_ok({6}));
}

TEST_F(BlockLayer, CommandLongerThanAnyApduAnswersWrongLength) {
  std::vector<uint8_t> command(p4::kMaxApdu + 1, 0x00);
  EXPECT_EQ(send(command), (std::vector<uint8_t>{0x67, 0x00}));
  EXPECT_EQ(send({1}), reversed_and_ok({1}));  // the next command is whole again
}

TEST_F(BlockLayer, CardTakesOnlyBlocksForItsCidAndEndsAtDeselect) {
  card_.start_after_attrib(0x08, 3);
  std::array<uint8_t, kelt::lab::kMaxAnswer> answer{};
  const std::array<uint8_t, 3> without_cid = {0x02, 0x00, 0x00};
  const std::array<uint8_t, 4> other_cid = {0x0A, 0x02, 0x00, 0x00};
  const std::array<uint8_t, 4> its_cid = {0x0A, 0x03, 0xAB, 0xCD};
  EXPECT_FALSE(card_.handle(without_cid, answer, echo).answered);
  EXPECT_FALSE(card_.handle(other_cid, answer, echo).answered);
  const auto got = card_.handle(its_cid, answer, echo);
  ASSERT_TRUE(got.answered);
  EXPECT_EQ(std::vector<uint8_t>(answer.begin(), answer.begin() + static_cast<long>(got.length)),
            (std::vector<uint8_t>{0x0A, 0x03, 0xCD, 0xAB, 0x90, 0x00}));  // I(0) with CID 3
  const std::array<uint8_t, 2> deselect = {0xCA, 0x03};
  const auto bye = card_.handle(deselect, answer, echo);
  ASSERT_TRUE(bye.answered);
  EXPECT_EQ(answer[0], 0xCA);
  EXPECT_EQ(card_.state(), p4::CardBlockLayer::State::Deselected);
  EXPECT_FALSE(card_.handle(its_cid, answer, echo).answered);
}

TEST_F(BlockLayer, SilentOrStoppedCardFailsTheExchange) {
  card_.stop();
  send({1}, p4::ExchangeResult::NoAnswer);
  // A card waiting for RATS does not take blocks either.
  card_.start_after_select();
  send({1}, p4::ExchangeResult::NoAnswer);
}

}  // namespace
