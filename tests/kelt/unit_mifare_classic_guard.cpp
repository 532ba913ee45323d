// The Mifare Classic model makes a change to the memory as it is under the
// lab's lock, and judges it there. A command is accepted on the memory the
// card last loaded; when the model is about to change the card, its change
// guard brings that memory up to date (the lab reads what another process
// wrote since), and a sector trailer changed in between decides.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../../kelt/lab/cards/families.hpp"
#include "../../kelt/lab/cards/mifare_classic.hpp"
#include "../../kelt/lab/hex.hpp"
#include "../../kelt/lab/iso14443a.hpp"
#include "classic_fixture.h"

namespace {

namespace a = kelt::iso14443a;
namespace m = kelt::mifare;
using kelt::lab::Card;
using kelt::lab::CardImage;
using Bytes = std::vector<uint8_t>;

constexpr std::array<uint8_t, 4> kUid = {0x5A, 0xC3, 0x7E, 0x91};
constexpr m::Key kFactoryKey = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr size_t kSector = 1;  // blocks 4-7
constexpr uint8_t kDataBlock = 4, kValueBlock = 5, kTrailer = 7;
constexpr unsigned kTransportTrailer = 0b001;

// Another process, as the lab finds it under its lock: the memory it wrote
// replaces the card's at the first change of a call.
class OtherProcess final : public kelt::lab::ChangeGuard {
 public:
  std::optional<CardImage> wrote;
  int changes = 0;

  void before_change(Card& card) override {
    ++changes;
    if (wrote) card.refresh_image(*std::exchange(wrote, std::nullopt));
  }
};

// A factory S50 on the air, with a value block in sector 1.
class Air {
 public:
  Air() {
    CardImage image = kelt::lab::kMifareS50.blank(kUid);
    const m::Block value = m::value_block(100, kValueBlock);
    std::copy(value.begin(), value.end(), image.area("main")->bytes.begin() + kValueBlock * m::kBlockSize);
    std::string why;
    card_ = kelt::lab::kMifareS50.make(std::move(image), why);
    EXPECT_TRUE(card_) << why;
  }

  Card& card() { return *card_; }

  // "ACK", "NAK", "silent", or the bytes of a longer answer.
  std::string send(Bytes payload, bool crc = true) {
    if (crc) {
      payload.resize(payload.size() + a::kCrcSize);
      a::put_crc_a(payload);
    }
    std::array<uint8_t, kelt::lab::kMaxAnswer> answer{};
    const auto got = card_->transceive({payload, 8}, answer);
    if (!got.answered) return "silent";
    if (got.last_bits == m::kAnswerBits) return answer[0] == m::kAck ? "ACK" : "NAK";
    last_ = Bytes(answer.begin(), answer.begin() + static_cast<long>(got.length));
    return "data";
  }

  // REQA, anticollision and select, then both passes with key A.
  bool select_and_authenticate(uint8_t block, const m::Key& key) {
    std::array<uint8_t, kelt::lab::kMaxAnswer> answer{};
    const uint8_t request[] = {a::kReqa};
    if (!card_->transceive({request, a::kShortFrameBits}, answer).answered) return false;
    if (send({a::kSelCascade1, a::kNvbAnticollision}, false) != "data" || last_.size() != 5) return false;
    Bytes select = {a::kSelCascade1, a::kNvbSelect};
    select.insert(select.end(), last_.begin(), last_.end());
    if (send(select) != "data") return false;
    if (send({m::kAuthKeyA, block}) != "data") return false;
    return send(Bytes(key.begin(), key.end())) == "ACK";
  }

 private:
  std::unique_ptr<Card> card_;
  Bytes last_;
};

// The image with the sector's access bytes as another process wrote them: the
// transport conditions, but the block's group (the trailer's for the trailer)
// given, and the user byte.
CardImage with_trailer(const CardImage& image, uint8_t block, unsigned conditions, uint8_t user) {
  std::array<unsigned, 4> groups = {0, 0, 0, kTransportTrailer};
  groups[block - kDataBlock] = conditions;
  CardImage changed = image;
  const auto access = kelt_test::access_bytes(groups, user);
  std::copy(access.begin(), access.end(),
            changed.area("main")->bytes.begin() + kTrailer * m::kBlockSize + m::kAccessAt);
  return changed;
}

TEST(MifareClassicModel, AChangeIsJudgedOnTheTrailerAsItIsUnderTheLock) {
  static_assert(m::trailer_of(kSector) == kTrailer);
  struct Row {
    const char* what;
    uint8_t command;  // write or transfer
    uint8_t block;
    unsigned conditions;  // C1C2C3 of the block's group in the trailer the other process wrote
    uint8_t user;
    const char* answer;
  };
  const Row rows[] = {
      {"a data block its group no longer lets be written", m::kWrite, kDataBlock, 0b010, 0x69, "NAK"},
      {"a trailer of which no part may be written any more", m::kWrite, kTrailer, 0b110, 0x69, "NAK"},
      {"a transfer to a block its group no longer lets be transferred to", m::kTransfer, kValueBlock, 0b010, 0x69,
       "NAK"},
      {"a write still allowed keeps what the other process wrote", m::kWrite, kDataBlock, 0b000, 0x42, "ACK"},
  };
  const m::Block data = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                         0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Air air;
    OtherProcess other;
    air.card().set_change_guard(&other);
    ASSERT_TRUE(air.select_and_authenticate(kDataBlock, kFactoryKey));
    if (row.command == m::kTransfer) {
      ASSERT_EQ(air.send({m::kIncrement, row.block}), "ACK");
      ASSERT_EQ(air.send({0x01, 0x00, 0x00, 0x00}), "silent");  // the result waits in the transfer buffer
    }
    const CardImage on_disk = with_trailer(air.card().image(), row.block, row.conditions, row.user);
    CardImage expected = on_disk;
    if (row.command == m::kWrite) {
      // Accepted on the trailer the card loaded; the data frame meets the other one.
      ASSERT_EQ(air.send({m::kWrite, row.block}), "ACK");
      other.wrote = on_disk;
      EXPECT_EQ(air.send(Bytes(data.begin(), data.end())), row.answer);
      if (std::string_view(row.answer) == "ACK")
        std::copy(data.begin(), data.end(), expected.area("main")->bytes.begin() + row.block * m::kBlockSize);
    } else {
      other.wrote = on_disk;
      EXPECT_EQ(air.send({m::kTransfer, row.block}), row.answer);
    }
    EXPECT_EQ(other.changes, 1);
    const auto sector = [](const CardImage& image) {
      return kelt::to_hex(std::span(image.area("main")->bytes).subspan(kDataBlock * m::kBlockSize, 4 * m::kBlockSize));
    };
    EXPECT_EQ(sector(air.card().image()), sector(expected));
    EXPECT_TRUE(air.card().image().area("main")->bytes == expected.area("main")->bytes);
  }
}

}  // namespace
