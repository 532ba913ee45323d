// The Mifare Plus card model frame by frame: personalisation and its commit,
// the level switches and when they apply, the AES authentication with right
// and wrong keys, data and value operations inside and outside a session,
// and key updates.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../../kelt/lab/cards/families.hpp"
#include "../../kelt/lab/cards/mifare_classic.hpp"
#include "../../kelt/lab/cards/mifare_plus.hpp"
#include "../../kelt/lab/iso14443_4.hpp"
#include "../../kelt/lab/iso14443a.hpp"

namespace {

namespace a = kelt::iso14443a;
namespace m = kelt::mifare;
namespace p = kelt::mifare_plus;
namespace p4 = kelt::iso14443_4;
using kelt::lab::Card;
using kelt::lab::CardImage;

// Seven bytes, so the card is selected over two cascade levels.
constexpr std::array<uint8_t, 7> kUid = {0x04, 0x51, 0x62, 0x73, 0x84, 0x95, 0xA6};
// The preset cards below answer to this key, so it is the right key wherever a test starts from
// preset(). kOtherKey serves both as the wrong key and as the new value in key writes.
constexpr p::AesKey kPresetKey = kelt::lab::kDefaultMifarePlusKey;
constexpr p::AesKey kOtherKey = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                                 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10};

using Bytes = std::vector<uint8_t>;

// Lays out a command as code, address with its low byte first, then the data. Block 255 becomes FF
// 00 and address 0x8000 becomes 00 80. With no data the result is three bytes, which is what
// Transfer and Restore send.
Bytes with_address(uint8_t code, uint16_t address, std::span<const uint8_t> data = {}) {
  Bytes command(3 + data.size());
  command[0] = code;
  command[1] = static_cast<uint8_t>(address & 0xFF);
  command[2] = static_cast<uint8_t>(address >> 8);
  std::copy(data.begin(), data.end(), command.begin() + 3);
  return command;
}

// A card on the air, played as a reader would: activation, RATS, and
// commands in ISO 14443-4 blocks.
class PlusAir {
 public:
  // Takes ownership of the card; it lives as long as this object, across any number of
  // activations.
  explicit PlusAir(std::unique_ptr<Card> card) : card_(std::move(card)) { EXPECT_TRUE(card_); }

  Card& card() { return *card_; }

  // Sends one raw frame of whole bytes and returns the answer without its CRC, or nullopt when the
  // card stays silent. ISO 14443-4 blocks and plain Classic commands both go through here.
  std::optional<Bytes> send(Bytes payload) {
    // The payload grows first because put_crc_a writes the checksum into the last bytes of the
    // buffer it is given.
    payload.resize(payload.size() + a::kCrcSize);
    a::put_crc_a(payload);
    std::array<uint8_t, kelt::lab::kMaxAnswer> answer{};
    const auto got = card_->transceive({payload, 8}, answer);
    if (!got.answered) return std::nullopt;
    size_t length = got.length;
    // Only an answer that ends on a full byte and is longer than a CRC has one to strip. A 4-bit
    // acknowledge ends on a partial byte, so it is kept whole as its one byte.
    if (got.last_bits == 8 && length > a::kCrcSize) length -= a::kCrcSize;
    return Bytes(answer.begin(), answer.begin() + static_cast<long>(length));
  }

  // REQA and both cascade levels; returns the final SAK, or -1.
  int activate() {
    std::array<uint8_t, kelt::lab::kMaxAnswer> answer{};
    const uint8_t request[] = {a::kReqa};
    auto atqa = card_->transceive({request, a::kShortFrameBits}, answer);
    // Tests call this in the middle of a session too. A card that is still active may spend the
    // first request on falling back to idle, so a single silence is not yet a failure.
    if (!atqa.answered) atqa = card_->transceive({request, a::kShortFrameBits}, answer);
    if (!atqa.answered) return -1;
    int sak = -1;
    for (uint8_t code : {a::kSelCascade1, a::kSelCascade2}) {
      std::array<uint8_t, kelt::lab::kMaxAnswer> part{};
      // An anticollision frame carries no CRC, so it goes to the card directly instead of through
      // send().
      const uint8_t anticollision[] = {code, a::kNvbAnticollision};
      const auto got = card_->transceive({anticollision, 8}, part);
      // The answer is four bytes of this cascade level followed by their check byte, hence exactly
      // five.
      if (!got.answered || got.length != 5) return -1;
      Bytes select = {code, a::kNvbSelect};
      // The select repeats all five bytes, check byte included, and send() adds the CRC that this
      // frame does need.
      select.insert(select.end(), part.begin(), part.begin() + 5);
      const auto answered = send(select);
      if (!answered || answered->empty()) return -1;
      // The second level overwrites the SAK of the first, so the caller sees the one that
      // describes the fully selected card.
      sak = (*answered)[0];
    }
    // The block protocol starts over with each activation. State kept from the previous one would
    // put the reader out of step with the card.
    reader_ = {};
    return sak;
  }

  // Activation and RATS; the SAK, or -1 when the card refused RATS.
  int activate_iso14443_4() {
    const int sak = activate();
    const auto ats = send({p4::kRats, 0x50});
    if (!ats || ats->empty()) return -1;
    // The low four bits of this ATS byte code the largest frame the card accepts. The reader state
    // keeps the decoded size for the exchanges that follow, so this must happen after activate()
    // has reset it.
    reader_.fsc = p4::frame_size((*ats)[1] & 0x0F);
    return sak;
  }

  // One command; the answer with its status byte first (empty on a block failure).
  Bytes command(const Bytes& bytes) {
    // exchange_apdu wraps the bytes in blocks and calls back into send() for each block it puts on
    // the air. A failed exchange is reported here but does not stop the test, so callers must cope
    // with an empty answer.
    Bytes answer;
    const auto result = p4::exchange_apdu(
        reader_, bytes, [this](std::span<const uint8_t> block) { return send(Bytes(block.begin(), block.end())); },
        answer);
    EXPECT_EQ(result, p4::ExchangeResult::Ok);
    return answer;
  }
  // Returns 0 when no status byte came back, which keeps an empty answer from being indexed.
  uint8_t status_of(const Bytes& bytes) {
    const Bytes answer = command(bytes);
    return answer.empty() ? 0 : answer[0];
  }

  // First (or following) AES authentication as the reader runs it; the
  // status of the step that ended it.
  uint8_t authenticate(uint16_t key_number, const p::AesKey& key, bool following = false) {
    // Only the first authentication carries a capability length after the key number; the
    // following one ends with the address.
    Bytes first = with_address(following ? p::kFollowingAuthenticate : p::kFirstAuthenticate, key_number);
    if (!following) first.push_back(0x00);  // no capabilities
    const Bytes challenge = command(first);
    // The card refuses an unsuitable key number or a missing session at this step, before any key
    // is used. Its status is handed back for the test to compare.
    if (challenge.size() != 1 + p::kRandomSize || challenge[0] != p::kOk) return challenge.empty() ? 0 : challenge[0];
    p::Random random_b{};
    std::copy(challenge.begin() + 1, challenge.end(), random_b.begin());
    // aes_cbc works in place, and false selects decryption: random_b now holds the card's plain
    // random number.
    EXPECT_TRUE(p::aes_cbc(key, random_b, false));
    p::Random random_a{};
    // RndA is fresh on each run, so the proof checked at the end cannot be a constant the card
    // happens to return.
    EXPECT_TRUE(p::random_bytes(random_a));
    std::array<uint8_t, 2 * p::kRandomSize> message{};
    std::copy(random_a.begin(), random_a.end(), message.begin());
    // Returning RndB rotated shows the card that the reader could decrypt it, without echoing the
    // same value. The message is RndA followed by the rotated RndB, encrypted as one piece.
    const auto rotated_b = p::rotate_left(random_b);
    std::copy(rotated_b.begin(), rotated_b.end(), message.begin() + p::kRandomSize);
    EXPECT_TRUE(p::aes_cbc(key, message, true));
    Bytes second = {p::kAuthenticateContinue};
    second.insert(second.end(), message.begin(), message.end());
    const Bytes proof = command(second);
    // A wrong key shows up here: the card decrypts the message to something that does not contain
    // its rotated RndB and answers with a bare status.
    if (proof.size() != 1 + 2 * p::kRandomSize || proof[0] != p::kOk) return proof.empty() ? 0 : proof[0];
    std::array<uint8_t, 2 * p::kRandomSize> card_message{};
    std::copy(proof.begin() + 1, proof.end(), card_message.begin());
    EXPECT_TRUE(p::aes_cbc(key, card_message, false));
    const auto rotated_a = p::rotate_left(random_a);
    // The card proves it knows the key: RndA rotated after the transaction id.
    EXPECT_TRUE(std::equal(rotated_a.begin(), rotated_a.end(), card_message.begin() + p::kTransactionIdSize));
    return proof[0];
  }

  // The answer is the status byte followed by count blocks of data, or the status alone when the
  // card refuses.
  Bytes read(uint16_t block, uint8_t count) {
    Bytes command_bytes = with_address(p::kReadPlain, block);
    command_bytes.push_back(count);
    return command(command_bytes);
  }

  // Looks into the card's image instead of asking over the air. The stored level changes as soon
  // as a switch succeeds while the SAK follows at the next activation, so tests compare the two
  // separately.
  std::string level_value() const {
    for (const auto& [name, value] : card_->image().values)
      if (name == "level") return value;
    return "?";
  }

 private:
  std::unique_ptr<Card> card_;
  p4::ReaderState reader_;
};

// Builds a 4K card from an image. The reason for a refusal is printed with the failed expectation.
std::unique_ptr<Card> make(CardImage image) {
  std::string why;
  auto card = kelt::lab::kMifarePlus4k.make(std::move(image), why);
  EXPECT_TRUE(card) << why;
  return card;
}

// Edits the level in a preset image, so a test can start at level 1 or 2 without going through
// personalisation and its commit. Keys and data stay those of the preset.
CardImage preset_at_level(int level) {
  CardImage image = kelt::lab::kMifarePlus4k.preset(kUid, kelt::lab::Presets{});
  for (auto& [name, value] : image.values)
    if (name == "level") value = std::to_string(level);
  return image;
}

Bytes block_of(uint8_t fill) { return Bytes(p::kBlockSize, fill); }

// Starts from a blank card, which takes WritePerso without any authentication. The commit needs
// four keys: card master, card configuration and the two level switch keys.
TEST(MifarePlusModel, PersonalisationCommitsOnlyWithTheRequiredKeysAndThenEnds) {
  PlusAir air(make(kelt::lab::kMifarePlus4k.blank(kUid)));
  ASSERT_EQ(air.activate_iso14443_4(), 0x20);
  EXPECT_EQ(air.status_of({p::kCommitPerso}), p::kNotAllowed) << "no keys written yet";
  // Three of the four required keys are written, so the next commit must still be refused and must
  // leave the card open for the last one.
  for (uint16_t key : {p::kCardMasterKey, p::kCardConfigurationKey, p::kLevel2SwitchKey})
    EXPECT_EQ(air.status_of(with_address(p::kWritePerso, key, kOtherKey)), p::kOk);
  EXPECT_EQ(air.status_of({p::kCommitPerso}), p::kNotAllowed) << "level-3 switch key missing";
  EXPECT_EQ(air.status_of(with_address(p::kWritePerso, p::kLevel3SwitchKey, kOtherKey)), p::kOk);
  // Data blocks, sector keys and configuration blocks take personalisation too;
  // addresses outside the map and the manufacturer block do not.
  EXPECT_EQ(air.status_of(with_address(p::kWritePerso, 4, block_of(0x44))), p::kOk);
  // The false selects key A of sector 1, the sector that holds blocks 4 to 7.
  EXPECT_EQ(air.status_of(with_address(p::kWritePerso, p::sector_key(1, false), kOtherKey)), p::kOk);
  EXPECT_EQ(air.status_of(with_address(p::kWritePerso, p::kFirstConfigurationBlock, block_of(0))), p::kOk);
  // The data has a valid length in both of these cases, so it is the address alone that is
  // refused.
  EXPECT_EQ(air.status_of(with_address(p::kWritePerso, 0x8000, kOtherKey)), p::kInvalidBlock);
  EXPECT_EQ(air.status_of(with_address(p::kWritePerso, 0, block_of(0))), p::kInvalidBlock);
  // Block 4 is a valid target, but one data byte is not a full block.
  EXPECT_EQ(air.status_of({p::kWritePerso, 0x04, 0x00, 0x01}), p::kLengthError);

  EXPECT_EQ(air.status_of({p::kCommitPerso}), p::kOk);
  // The image already says level 1, although the card on the air keeps its old state until it is
  // activated again.
  EXPECT_EQ(air.level_value(), "1");
  // Personalisation closes at the commit itself and does not wait for the next activation.
  EXPECT_EQ(air.status_of(with_address(p::kWritePerso, 5, block_of(0x55))), p::kNotAllowed) << "after commit";

  // From the next activation on: a Classic 4K with the factory Crypto1 keys,
  // the personalised block in place.
  ASSERT_EQ(air.activate(), 0x18);
  // The model takes Crypto1 authentication as two plain frames: the command with its block number,
  // answered by the card, then the six key bytes themselves.
  ASSERT_TRUE(air.send({m::kAuthKeyA, 4}).has_value());
  Bytes key(m::kKeySize, 0xFF);
  const auto ack = air.send(key);
  // The acknowledge has four bits, so send() returns it as one byte with nothing stripped.
  ASSERT_TRUE(ack && ack->size() == 1 && (*ack)[0] == m::kAck);
  const auto read = air.send({m::kRead, 4});
  ASSERT_TRUE(read.has_value());
  // The block written before the commit is still there, so changing level keeps the data.
  EXPECT_EQ(*read, block_of(0x44));
}

TEST(MifarePlusModel, LevelSwitchesNeedTheirKeyAndApplyAtTheNextActivation) {
  // One switch attempt: the level to start from, the switch key to authenticate with, and what the
  // SAK and the stored level must be afterwards.
  struct Case {
    const char* what;
    int level;
    uint16_t key_number;
    bool right_key;
    int sak_after;
    const char* level_after;
  };
  // The key number alone picks the target level; no separate switch command is sent. The SAK tells
  // the levels apart: 0x18 at level 1, 0x11 at level 2 and 0x20 at level 3. Each wrong-key row
  // expects the values of its starting level.
  const Case cases[] = {
      {"1 -> 3", 1, p::kLevel3SwitchKey, true, 0x20, "3"},
      {"1 -> 3, wrong key", 1, p::kLevel3SwitchKey, false, 0x18, "1"},
      {"1 -> 2", 1, p::kLevel2SwitchKey, true, 0x11, "2"},
      {"1 -> 2, wrong key", 1, p::kLevel2SwitchKey, false, 0x18, "1"},
      {"2 -> 3", 2, p::kLevel3SwitchKey, true, 0x20, "3"},
      {"2 -> 3, wrong key", 2, p::kLevel3SwitchKey, false, 0x11, "2"},
  };
  // A new card for each row, since a successful switch changes the image for good.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlusAir air(make(preset_at_level(c.level)));
    // The switch keys are used through ISO 14443-4 blocks, so RATS must succeed at levels 1 and 2
    // as well.
    ASSERT_EQ(air.activate_iso14443_4(), c.level == 1 ? 0x18 : 0x11);
    EXPECT_EQ(air.authenticate(c.key_number, c.right_key ? kPresetKey : kOtherKey),
              c.right_key ? p::kOk : p::kAccessDenied);
    // After a successful authentication the new level is already stored, although the SAK check
    // further down needs another activation to show it.
    EXPECT_EQ(air.level_value(), c.level_after);
    // Still the old level until the card is activated again.
    EXPECT_EQ(air.status_of(with_address(p::kWritePerso, 4, block_of(0))), p::kNotAllowed);
    EXPECT_EQ(air.activate(), c.sak_after);
  }
  // Level 1's own AES key authenticates and changes nothing.
  PlusAir air(make(preset_at_level(1)));
  ASSERT_EQ(air.activate_iso14443_4(), 0x18);
  EXPECT_EQ(air.authenticate(p::kLevel1AuthenticationKey, kPresetKey), p::kOk);
  EXPECT_EQ(air.level_value(), "1");
  // The address is refused as such, instead of the key being tried and denied.
  EXPECT_EQ(air.authenticate(p::sector_key(0, false), kPresetKey), p::kInvalidBlock) << "no sector keys at level 1";
}

// Sector 1 spans blocks 4 to 7 and sector 2 starts at block 8, which is what the chosen addresses
// turn on.
TEST(MifarePlusModel, Level3DataNeedsASessionOnTheBlocksSector) {
  PlusAir air(make(kelt::lab::kMifarePlus4k.preset(kUid, kelt::lab::Presets{})));
  ASSERT_EQ(air.activate_iso14443_4(), 0x20);
  // Comparing the whole answer also proves that no data follows the refusing status.
  EXPECT_EQ(air.read(4, 1), Bytes{p::kAccessDenied}) << "no session";
  EXPECT_EQ(air.authenticate(p::sector_key(1, false), kOtherKey), p::kAccessDenied);
  EXPECT_EQ(air.read(4, 1), Bytes{p::kAccessDenied}) << "failed authentication";
  EXPECT_EQ(air.authenticate(p::sector_key(1, false), kPresetKey), p::kOk);

  // The two blocks get different fills, so a model that swapped them or wrote the first one twice
  // would be caught.
  Bytes two_blocks(2 * p::kBlockSize, 0xB2);
  std::fill_n(two_blocks.begin(), p::kBlockSize, uint8_t{0xA1});
  // Blocks 5 and 6 are both data blocks of sector 1; the trailer at 7 stays untouched.
  EXPECT_EQ(air.status_of(with_address(p::kWritePlain, 5, two_blocks)), p::kOk);
  // All bytes start as the success status. Everything after the first is then overwritten with the
  // data, leaving status plus two blocks.
  Bytes expected(1 + two_blocks.size(), p::kOk);
  std::copy(two_blocks.begin(), two_blocks.end(), expected.begin() + 1);
  EXPECT_EQ(air.read(5, 2), expected);
  EXPECT_EQ(air.read(8, 1), Bytes{p::kAccessDenied}) << "another sector";
  // The range is blocks 6, 7 and 8. The first two belong to the session's sector, so every block
  // has to be checked, not just the start.
  EXPECT_EQ(air.read(6, 3), Bytes{p::kAccessDenied}) << "runs into the next sector";
  // Block 255 is the last on a 4K card, and it lies outside the session's sector as well. The
  // status shows that the range check comes before the access check.
  EXPECT_EQ(air.read(255, 2), Bytes{p::kInvalidBlock}) << "beyond the card";
  // Seventeen blocks would also leave the sector, yet the count is refused first.
  EXPECT_EQ(air.read(4, 17), Bytes{p::kLengthError});
  // Two data bytes do not make a block, even though the session would allow writing block 5.
  EXPECT_EQ(air.status_of({p::kWritePlain, 5, 0, 1, 2}), p::kLengthError);
  EXPECT_EQ(air.status_of({0x30, 4, 0, 1}), p::kNotAllowed) << "the encrypted read is not modelled";

  // A following authentication moves the session to another sector.
  EXPECT_EQ(air.authenticate(p::sector_key(2, true), kPresetKey, true), p::kOk);
  // There is one session at a time: gaining sector 2 loses sector 1.
  EXPECT_EQ(air.read(5, 1), Bytes{p::kAccessDenied});
  EXPECT_EQ(air.read(8, 1)[0], p::kOk);
  // Reset authentication and a new activation end the session.
  EXPECT_EQ(air.status_of({p::kResetAuthentication}), p::kOk);
  EXPECT_EQ(air.read(8, 1), Bytes{p::kAccessDenied});
  EXPECT_EQ(air.authenticate(p::sector_key(2, true), kPresetKey, true), p::kNotAllowed) << "following needs a session";
  // A first authentication needs no earlier session, so it succeeds where the following one was
  // just refused.
  EXPECT_EQ(air.authenticate(p::sector_key(2, true), kPresetKey), p::kOk);
  ASSERT_EQ(air.activate_iso14443_4(), 0x20);
  EXPECT_EQ(air.read(8, 1), Bytes{p::kAccessDenied});
}

// Increment, Decrement and Restore read a block into the buffer, and Transfer writes the buffer to
// a block. Until the transfer the stored blocks stay as they were.
TEST(MifarePlusModel, ValueOperationsGoThroughTheTransferBuffer) {
  PlusAir air(make(kelt::lab::kMifarePlus4k.preset(kUid, kelt::lab::Presets{})));
  ASSERT_EQ(air.activate_iso14443_4(), 0x20);
  // A value of 100 in value block format with 4 as its address byte.
  const m::Block value = m::value_block(100, 4);
  // The operand is four bytes, lowest first, so this adds 25. The same command is sent several
  // times below and its status depends on the session and on what block 4 holds.
  const Bytes increment = with_address(p::kIncrement, 4, std::array<uint8_t, 4>{25, 0, 0, 0});
  EXPECT_EQ(air.status_of(increment), p::kAccessDenied) << "no session";
  ASSERT_EQ(air.authenticate(p::sector_key(1, false), kPresetKey), p::kOk);
  EXPECT_EQ(air.status_of(increment), p::kAccessDenied) << "not a value block";
  // The refused increment must not have left anything in the buffer.
  EXPECT_EQ(air.status_of(with_address(p::kTransfer, 4)), p::kNotAllowed) << "empty buffer";
  ASSERT_EQ(air.status_of(with_address(p::kWritePlain, 4, value)), p::kOk);
  EXPECT_EQ(air.status_of(increment), p::kOk);
  // Index 0 is the status and index 1 the lowest byte of the value: still 100, while the buffer
  // holds 125.
  EXPECT_EQ(air.read(4, 1)[1], 100) << "only the buffer changed";
  EXPECT_EQ(air.status_of(with_address(p::kTransfer, 4)), p::kOk);
  // Works on the 125 now stored in block 4. The result, 120, goes to block 5, so block 4 keeps 125
  // and the two blocks can be told apart.
  EXPECT_EQ(air.status_of(with_address(p::kDecrement, 4, std::array<uint8_t, 4>{5, 0, 0, 0})), p::kOk);
  EXPECT_EQ(air.status_of(with_address(p::kTransfer, 5)), p::kOk);
  // The fatal assertions in here leave only this lambda, not the test around it.
  const auto expect_value = [&](uint16_t block, int32_t amount) {
    const Bytes read = air.read(block, 1);
    ASSERT_EQ(read.size(), 1 + p::kBlockSize);
    // Skips the status byte; the parser checks the format of the sixteen bytes and yields nothing
    // for a block that is no value block.
    const auto parsed = m::parse_value_block(std::span<const uint8_t, 16>(read.data() + 1, 16));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->value, amount);
  };
  expect_value(4, 125);
  expect_value(5, 120);
  // Loads 125 from block 4 unchanged. The refused transfer to the trailer must keep the buffer,
  // since the transfer to block 6 right after it relies on the same contents.
  EXPECT_EQ(air.status_of(with_address(p::kRestore, 4)), p::kOk);
  EXPECT_EQ(air.status_of(with_address(p::kTransfer, 7)), p::kAccessDenied) << "the trailer";
  EXPECT_EQ(air.status_of(with_address(p::kTransfer, 6)), p::kOk);
  expect_value(6, 125);
  // No wrap-around past the signed 32-bit range.
  ASSERT_EQ(air.status_of(with_address(p::kWritePlain, 4, m::value_block(INT32_MAX, 4))), p::kOk);
  // 2147483647 plus 25 does not fit, so the card refuses instead of storing a negative number.
  EXPECT_EQ(air.status_of(increment), p::kAccessDenied);
}

// Under a sector's key B that sector's keys may be changed, under the card master key the card
// configuration key. A changed key counts from the next authentication, without a new activation.
TEST(MifarePlusModel, KeyUpdatesFollowTheSessionsKey) {
  PlusAir air(make(kelt::lab::kMifarePlus4k.preset(kUid, kelt::lab::Presets{})));
  ASSERT_EQ(air.activate_iso14443_4(), 0x20);
  ASSERT_EQ(air.authenticate(p::sector_key(3, false), kPresetKey), p::kOk);
  EXPECT_EQ(air.status_of(with_address(p::kWritePlain, p::sector_key(3, false), kOtherKey)), p::kAccessDenied)
      << "key A changes no keys";
  ASSERT_EQ(air.authenticate(p::sector_key(3, true), kPresetKey), p::kOk);
  // Key B of sector 3 reaches the keys of sector 3 only.
  EXPECT_EQ(air.status_of(with_address(p::kWritePlain, p::sector_key(4, false), kOtherKey)), p::kAccessDenied)
      << "another sector's key";
  EXPECT_EQ(air.status_of(with_address(p::kWritePlain, p::kCardMasterKey, kOtherKey)), p::kAccessDenied);
  EXPECT_EQ(air.status_of(with_address(p::kWritePlain, p::sector_key(3, false), kOtherKey)), p::kOk);
  // This address names no key or block, so it gets the address error and not the access refusal of
  // the lines above.
  EXPECT_EQ(air.status_of(with_address(p::kWritePlain, 0x4FFF, kOtherKey)), p::kInvalidBlock);

  // The card has not been activated again since the write, so the new key A is in force at once.
  EXPECT_EQ(air.authenticate(p::sector_key(3, false), kPresetKey), p::kAccessDenied) << "the old key";
  EXPECT_EQ(air.authenticate(p::sector_key(3, false), kOtherKey), p::kOk);
  // The card master key changes card keys.
  ASSERT_EQ(air.authenticate(p::kCardMasterKey, kPresetKey), p::kOk);
  // The master key still has its preset value here: the write to it under the sector key was
  // denied.
  EXPECT_EQ(air.status_of(with_address(p::kWritePlain, p::kCardConfigurationKey, kOtherKey)), p::kOk);
  EXPECT_EQ(air.authenticate(p::kCardConfigurationKey, kOtherKey), p::kOk);
}

// make() reports a refused image with a null pointer and does not throw. Each case spoils one
// thing only.
TEST(MifarePlusModel, RejectsImagesThatDoNotFit) {
  std::string why;
  CardImage image = kelt::lab::kMifarePlus2k.preset(kUid, kelt::lab::Presets{});
  image.values[0].second = "4";
  EXPECT_EQ(kelt::lab::kMifarePlus2k.make(image, why), nullptr);
  // Starts again from an intact preset, so the earlier change cannot be what causes the next
  // refusal.
  image = kelt::lab::kMifarePlus2k.preset(kUid, kelt::lab::Presets{});
  // One byte short is enough: the size of an area has to match exactly.
  image.areas[1].bytes.pop_back();
  EXPECT_EQ(kelt::lab::kMifarePlus2k.make(image, why), nullptr);
  EXPECT_EQ(kelt::lab::kMifarePlus4k.make(kelt::lab::kMifarePlus2k.preset(kUid, kelt::lab::Presets{}), why), nullptr)
      << "a 2K image is no 4K card";
}

}  // namespace
