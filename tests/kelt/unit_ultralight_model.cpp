// The Ultralight and Ultralight C card models frame by frame: the page rules
// (pages 0-1, lock bytes, OTP, freezing, locks in force from the next
// activation), the check bytes of the UID, and the Ultralight C's
// authentication with the datasheet's worked example, AUTH0/AUTH1, the key
// pages and the counter.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../../kelt/lab/cards/families.hpp"
#include "../../kelt/lab/cards/mifare_ultralight.hpp"
#include "../../kelt/lab/cards/mifare_ultralight_testing.hpp"
#include "../../kelt/lab/iso14443a.hpp"

namespace {

namespace a = kelt::iso14443a;
namespace u = kelt::mifare_ultralight;
using kelt::lab::Card;
using kelt::lab::CardImage;

// Seven bytes: three go into the first cascade level behind the cascade tag, four into the second.
constexpr std::array<uint8_t, 7> kUid = {0x04, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
// The key a factory Ultralight C answers to, used by the tests that start from a blank image.
constexpr u::Key kDatasheetKey = {0x49, 0x45, 0x4D, 0x4B, 0x41, 0x45, 0x52, 0x42,
                                  0x21, 0x4E, 0x41, 0x43, 0x55, 0x4F, 0x59, 0x46};
// The card's random number in the worked example. It has to be forced into the card, see
// datasheet_card(), while the reader's RndA is simply passed to authenticate().
constexpr u::DesBlock kDatasheetRndB = {0x51, 0xE7, 0x64, 0x60, 0x26, 0x78, 0xDF, 0x2B};
constexpr u::DesBlock kDatasheetRndA = {0xA8, 0xAF, 0x3B, 0x25, 0x6C, 0x75, 0xED, 0x40};

std::string hex(std::span<const uint8_t> bytes) {
  std::string text;
  // Two digits and the terminating zero that snprintf writes.
  char digits[3];
  for (uint8_t b : bytes) {
    std::snprintf(digits, sizeof digits, "%02X", b);
    text += digits;
  }
  return text;
}

// A card on the air: frames with CRC in, answers out.
class Air {
 public:
  explicit Air(std::unique_ptr<Card> card) : card_(std::move(card)) {}

  Card& card() { return *card_; }

  // Answer bytes without the CRC; nullopt for silence; a 4-bit answer as one byte.
  std::optional<std::vector<uint8_t>> send(std::vector<uint8_t> payload, bool crc = true) {
    // Anticollision frames carry no CRC in either direction, so their caller turns it off. It is
    // then neither added here nor expected in the answer.
    if (crc) {
      payload.resize(payload.size() + a::kCrcSize);
      a::put_crc_a(payload);
    }
    std::array<uint8_t, kelt::lab::kMaxAnswer> answer{};
    const auto got = card_->transceive({payload, 8}, answer);
    if (!got.answered) return std::nullopt;
    size_t length = got.length;
    // A 4-bit ACK or NAK does not end on a full byte and carries no CRC, so it passes through as
    // one byte.
    if (got.last_bits == 8 && length > a::kCrcSize && crc) {
      EXPECT_TRUE(a::crc_a_ok(std::span(answer).first(length)));
      length -= a::kCrcSize;
    }
    return std::vector<uint8_t>(answer.begin(), answer.begin() + static_cast<long>(length));
  }

  // REQA, both cascade levels; the UID parts and SAKs the card answered.
  std::string activate(uint8_t request = a::kReqa) {
    std::array<uint8_t, kelt::lab::kMaxAnswer> answer{};
    // Sent as a short frame of seven bits, without a CRC.
    const uint8_t command[] = {request};
    // A card that is not idle falls back silently at the first request.
    auto atqa = card_->transceive({command, a::kShortFrameBits}, answer);
    if (!atqa.answered) atqa = card_->transceive({command, a::kShortFrameBits}, answer);
    if (!atqa.answered) return "silent";
    // The result is one string, so a single comparison covers the ATQA, the UID parts with their
    // check bytes and both SAKs, and a failure names the step that broke off.
    std::string seen = "ATQA " + hex(std::span(answer).first(2));
    for (uint8_t code : {a::kSelCascade1, a::kSelCascade2}) {
      const auto part = send({code, a::kNvbAnticollision}, false);
      if (!part || part->size() != 5) return seen + " no UID part";
      std::vector<uint8_t> select = {code, a::kNvbSelect};
      // The select repeats the four bytes and the check byte exactly as the card gave them.
      select.insert(select.end(), part->begin(), part->end());
      const auto sak = send(select);
      if (!sak) return seen + " no SAK";
      seen += " " + hex(*part) + " SAK " + hex(*sak);
    }
    return seen;
  }

  // A READ answers four pages, sixteen bytes, starting at the given one.
  std::optional<std::vector<uint8_t>> read(uint8_t page) { return send({u::kRead, page}); }
  std::string read_page(uint8_t page) {
    const auto got = read(page);
    // Silence gives "NAK" here too. A test that wants to read after a refused command therefore
    // has to activate first, or it would mistake an idle card for a protected page.
    return got && got->size() == 16 ? hex(std::span(*got).first(4)) : "NAK";
  }
  // "ACK", "NAK" or "silent".
  std::string write(uint8_t page, std::array<uint8_t, 4> data) {
    const auto got = send({u::kWrite, page, data[0], data[1], data[2], data[3]});
    if (!got) return "silent";
    return got->size() == 1 && (*got)[0] == u::kAck ? "ACK" : "NAK";
  }

  // The reader's side of the three passes with key and RndA; true when the
  // card proved it knows the key.
  bool authenticate(const u::Key& key, const u::DesBlock& rnd_a, std::string* reader_pass = nullptr,
                    std::string* card_passes = nullptr) {
    const auto first = send({u::kAuthenticate, u::kAuthenticateKeyNumber});
    // The answer is one status byte and the eight bytes of the encrypted RndB.
    if (!first || first->size() != 9 || (*first)[0] != u::kAuthContinue) return false;
    u::DesBlock rnd_b{};
    std::copy_n(first->begin() + 1, 8, rnd_b.begin());
    // One iv serves all three calls. This authentication chains CBC across its messages, so each
    // call goes on from the ciphertext before it; starting again from zero would give other bytes
    // than the card's.
    u::DesBlock iv{};
    // Decrypts in place; false selects decryption.
    EXPECT_TRUE(u::des3_cbc(key, iv, rnd_b, false));
    std::array<uint8_t, 16> message{};
    // The second pass holds RndA and then the rotated RndB, which tells the card that the reader
    // could decrypt its challenge.
    const auto rotated_b = u::rotate_left(rnd_b);
    std::copy(rnd_a.begin(), rnd_a.end(), message.begin());
    std::copy(rotated_b.begin(), rotated_b.end(), message.begin() + 8);
    EXPECT_TRUE(u::des3_cbc(key, iv, message, true));
    std::vector<uint8_t> second = {u::kAuthContinue};
    second.insert(second.end(), message.begin(), message.end());
    const auto last = send(second);
    // Both strings are filled before the result is judged, so a test can inspect the passes of a
    // refused authentication as well.
    if (reader_pass) *reader_pass = hex(second);
    if (card_passes) *card_passes = hex(*first) + (last ? " " + hex(*last) : " silent");
    if (!last || last->size() != 9 || (*last)[0] != u::kAuthDone) return false;
    u::DesBlock proof{};
    std::copy_n(last->begin() + 1, 8, proof.begin());
    EXPECT_TRUE(u::des3_cbc(key, iv, proof, false));
    // The card shows that it knows the key by returning RndA rotated. RndA was sent only in
    // encrypted form.
    return proof == u::rotate_left(rnd_a);
  }

 private:
  std::unique_ptr<Card> card_;
};

// With factory true the card comes from the blank image, otherwise from the preset one with its
// own key and data.
std::unique_ptr<Card> make(const kelt::lab::CardFamily& family, bool factory = true) {
  kelt::lab::Presets presets;
  CardImage image = factory ? family.blank(kUid) : family.preset(kUid, presets);
  std::string why;
  auto card = family.make(std::move(image), why);
  EXPECT_NE(card, nullptr) << why;
  return card;
}

// An Ultralight C whose RndB is the datasheet's.
std::unique_ptr<Card> datasheet_card() {
  std::string why;
  // Replaces the card's source of random bytes, which makes the whole exchange repeatable byte for
  // byte.
  auto card = kelt::lab::make_ultralight_c_with(
      kelt::lab::kMifareUltralightC.blank(kUid),
      [](std::span<uint8_t> bytes) {
        // Copies as many bytes as the card asks for, which must not exceed the eight of
        // kDatasheetRndB.
        std::copy_n(kDatasheetRndB.begin(), bytes.size(), bytes.begin());
        return true;
      },
      why);
  EXPECT_NE(card, nullptr) << why;
  return card;
}

// The first UID part starts with the cascade tag 88 and is answered with SAK 04, meaning the UID
// is not complete yet; SAK 00 ends the selection.
TEST(UltralightModel, ActivatesWithBothCascadeLevelsAndTheDatasheetCheckBytes) {
  for (const auto* family : {&kelt::lab::kMifareUltralight, &kelt::lab::kMifareUltralightC}) {
    Air air(make(*family));
    // BCC0 = 88 ^ 04 ^ 11 ^ 22 = BF, BCC1 = 33 ^ 44 ^ 55 ^ 66 = 44.
    EXPECT_EQ(air.activate(), "ATQA 4400 88041122BF SAK 04 3344556644 SAK 00") << family->name;
    // The check bytes are also stored in memory: BCC0 closes page 0, and BCC1 is the first byte of
    // page 2, after the four UID bytes of page 1.
    EXPECT_EQ(air.read_page(0), "041122BF");
    EXPECT_EQ(air.read_page(1), "33445566");
    EXPECT_EQ(air.read_page(2).substr(0, 2), "44");
  }
}

TEST(UltralightModel, ReadAnswersFourPagesAndWrapsAfterTheLast) {
  // The preset card is used because its pages 4 to 7 hold a known text.
  Air air(make(kelt::lab::kMifareUltralight, false));
  air.activate();
  const auto got = air.read(14);
  ASSERT_TRUE(got);
  // Pages 14, 15, 0 and 1: the last page here is 15, and reading goes on from the start.
  EXPECT_EQ(hex(*got),
            "00000000"
            "00000000"
            "041122BF"
            "33445566");
  // The sixteen characters fill exactly the four pages of one READ; the terminating zero of the
  // literal is left out.
  EXPECT_EQ(hex(*air.read(4)), hex(std::span(reinterpret_cast<const uint8_t*>("KELT VIRTUAL LAB"), 16)));
}

TEST(UltralightModel, PageRulesOfLockBytesAndOtp) {
  // Each row starts from a factory card: writes within one activation, then
  // what a write of `page` does after a new activation.
  struct Row {
    const char* what;
    std::vector<std::pair<uint8_t, std::array<uint8_t, 4>>> setup;
    uint8_t page;
    const char* then_write;  // ACK / NAK after re-activation
    const char* then_page;   // the page's content after that write
  };
  // Worked example for the row on bit 1: lock byte 0 becomes 02, which freezes its bits 4-7 (pages
  // 4-7) and bits 0-1 of lock byte 1 (pages 8-9). Writing FF FF then sets the rest, giving 0F FC.
  // In the same way bit 2 leaves only 03 in lock byte 1, and bit 0 keeps bit 3 clear, giving F7.
  const Row rows[] = {
      {"page 0 is never writable", {}, 0, "NAK", "041122BF"},
      {"page 1 is never writable", {}, 1, "NAK", "33445566"},
      {"OTP bits are only set", {{3, {0x0F, 0, 0, 0}}, {3, {0xF0, 0, 0, 0}}}, 3, "ACK", "FFFFFFFF"},
      {"lock 0 bit 3 locks the OTP page", {{2, {0, 0, 0x08, 0}}}, 3, "NAK", "00000000"},
      {"lock 0 bit 4 locks page 4", {{2, {0, 0, 0x10, 0}}}, 4, "NAK", "00000000"},
      {"lock 0 bit 7 locks page 7, not page 8", {{2, {0, 0, 0x80, 0}}}, 8, "ACK", "FFFFFFFF"},
      {"lock 1 bit 7 locks page 15", {{2, {0, 0, 0, 0x80}}}, 15, "NAK", "00000000"},
      {"bytes 0-1 of page 2 are ignored", {{2, {0xAA, 0xBB, 0, 0}}}, 2, "ACK", "4448FFFF"},
      {"lock bits are only set", {{2, {0, 0, 0x10, 0}}, {2, {0, 0, 0x00, 0}}}, 4, "NAK", "00000000"},
      // A write of FF FF FF FF to page 2 sets every lock bit that is not frozen.
      {"bit 1 freezes the lock bits of pages 4-9", {{2, {0, 0, 0x02, 0}}}, 2, "ACK", "44480FFC"},
      {"bit 2 freezes those of pages 10-15", {{2, {0, 0, 0x04, 0}}}, 2, "ACK", "4448FF03"},
      {"bit 0 freezes the OTP lock bit", {{2, {0, 0, 0x01, 0}}}, 2, "ACK", "4448F7FF"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Air air(make(kelt::lab::kMifareUltralight));
    air.activate();
    // Setup writes have to be acknowledged even where they change nothing, such as clearing a lock
    // bit that is already set.
    for (const auto& [page, data] : row.setup) ASSERT_EQ(air.write(page, data), "ACK");
    // Puts the lock bits written by the setup in force before the write under test.
    air.activate();
    EXPECT_EQ(air.write(row.page, {0xFF, 0xFF, 0xFF, 0xFF}), row.then_write);
    // Needed for the rows that end in a NAK: the card has gone idle and would not answer the read.
    air.activate();
    EXPECT_EQ(air.read_page(row.page), row.then_page);
  }
}

TEST(UltralightModel, LockTakesEffectFromTheNextActivationAndANakSendsTheCardToIdle) {
  Air air(make(kelt::lab::kMifareUltralight));
  air.activate();
  // Bit 4 of lock byte 0 stands for page 4.
  ASSERT_EQ(air.write(2, {0, 0, 0x10, 0}), "ACK");
  EXPECT_EQ(air.write(4, {1, 2, 3, 4}), "ACK") << "the lock is not in force yet";
  air.activate();
  EXPECT_EQ(air.write(4, {5, 6, 7, 8}), "NAK");
  EXPECT_EQ(air.read(4), std::nullopt) << "after a NAK the card is idle";
  air.activate();
  // The write made before the lock came into force has been kept, and the refused one left no
  // trace.
  EXPECT_EQ(air.read_page(4), "01020304");
  EXPECT_EQ(air.write(16, {0, 0, 0, 0}), "NAK") << "no page 16 on an Ultralight";
  // The refused write left the card idle, not dead: it can be activated again.
  EXPECT_EQ(air.activate().substr(0, 9), "ATQA 4400");
}

TEST(UltralightModel, PlainUltralightRefusesTheAuthentication) {
  Air air(make(kelt::lab::kMifareUltralight));
  air.activate();
  const auto got = air.send({u::kAuthenticate, 0x00});
  ASSERT_TRUE(got);
  // The single byte is the 4-bit NAK. The card refuses at the first command and gives no
  // challenge.
  EXPECT_EQ(hex(*got), "00");
}

TEST(UltralightCModel, AuthenticatesAsTheDatasheetsWorkedExample) {
  Air air(datasheet_card());
  air.activate();
  std::string reader_pass, card_passes;
  EXPECT_TRUE(air.authenticate(kDatasheetKey, kDatasheetRndA, &reader_pass, &card_passes));
  // AF, then RndA and the rotated RndB encrypted as sixteen bytes.
  EXPECT_EQ(reader_pass, "AF0A638559FC7737F9F15D7862EBBE967A");
  // The first answer is AF with the encrypted RndB, the second 00 with the encrypted rotated RndA.
  EXPECT_EQ(card_passes, "AF577293FD2F34CA51 003B884FA07C137CE1");
}

TEST(UltralightCModel, AWrongKeyIsRefusedAndTheCardFallsBack) {
  Air air(make(kelt::lab::kMifareUltralightC));
  air.activate();
  u::Key wrong = kDatasheetKey;
  // The lowest bit of each DES key byte is parity and takes no part in the cipher.
  wrong[15] ^= 0x01;  // K2's parity bit: still the same DES key
  EXPECT_TRUE(air.authenticate(wrong, kDatasheetRndA)) << "DES ignores parity bits";
  // Bit 1 of byte 14 is a real key bit, so from here on the key differs. The parity change above
  // stays in place and does not matter.
  wrong[14] ^= 0x02;
  air.activate();
  std::string card_passes;
  EXPECT_FALSE(air.authenticate(wrong, kDatasheetRndA, nullptr, &card_passes));
  // The second answer is a single 00 byte. A success would also start with 00 but would have eight
  // more bytes behind it.
  EXPECT_EQ(card_passes.substr(card_passes.size() - 3), " 00") << "NAK";
  EXPECT_EQ(air.read(4), std::nullopt) << "idle after the NAK";
}

TEST(UltralightCModel, Auth0AndAuth1GuardPagesUntilTheAuthentication) {
  struct Row {
    uint8_t auth1;
    const char* read_unauthenticated;
    const char* write_unauthenticated;
  };
  // AUTH1 00 guards reading and writing, 01 writing only. That is why the second row reads the
  // still empty page while its write is refused.
  const Row rows[] = {{0x00, "NAK", "NAK"}, {0x01, "00000000", "NAK"}};
  for (const Row& row : rows) {
    SCOPED_TRACE("AUTH1 " + std::to_string(row.auth1));
    Air air(make(kelt::lab::kMifareUltralightC));
    air.activate();
    ASSERT_EQ(air.write(u::kAuth1Page, {row.auth1, 0, 0, 0}), "ACK");
    // Page 0x20 becomes the first guarded page, so 0x1F and 0x20 lie on either side of the border.
    ASSERT_EQ(air.write(u::kAuth0Page, {0x20, 0, 0, 0}), "ACK");
    air.activate();
    EXPECT_EQ(air.read_page(0x1F), "00000000") << "before AUTH0";
    EXPECT_EQ(air.write(0x1F, {1, 1, 1, 1}), "ACK");
    EXPECT_EQ(air.read_page(0x20), row.read_unauthenticated);
    // The read above may have ended in a NAK, and an idle card would answer the next write with
    // silence instead.
    air.activate();
    EXPECT_EQ(air.write(0x20, {2, 2, 2, 2}), row.write_unauthenticated);
    air.activate();
    // One authentication opens the guarded pages for both the write and the read that follow,
    // until the next activation.
    ASSERT_TRUE(air.authenticate(kDatasheetKey, kDatasheetRndA));
    EXPECT_EQ(air.write(0x20, {3, 3, 3, 3}), "ACK");
    EXPECT_EQ(air.read_page(0x20), "03030303");
    air.activate();
    // With read protection a READ before AUTH0 wraps at AUTH0, not into protected pages.
    if (row.auth1 == 0x00) {
      // Characters 8 to 15 are the second page of the answer. For a READ at 0x1F that would be
      // 0x20, but page 0 comes instead.
      EXPECT_EQ(hex(*air.read(0x1F)).substr(8, 8), "041122BF");
    }
  }
}

TEST(UltralightCModel, KeyPagesNeverReadAndANewKeyNeedsANewActivation) {
  Air air(make(kelt::lab::kMifareUltralightC));
  air.activate();
  // The four key pages are 0x2C to 0x2F. Each refused read leaves the card idle, hence the
  // activation at the end of every round.
  for (uint8_t page = 0x2C; page < 0x30; ++page) {
    EXPECT_EQ(air.read_page(page), "NAK") << int{page};
    air.activate();
  }
  ASSERT_TRUE(air.authenticate(kDatasheetKey, kDatasheetRndA));
  EXPECT_EQ(air.read_page(0x2C), "NAK") << "not even authenticated";
  air.activate();
  // Pages 0x29, 0x2A and 0x2B come first. The fourth page starts at character 24 and is page 0
  // again.
  EXPECT_EQ(hex(*air.read(0x29)).substr(24), "041122BF") << "a READ wraps before the key pages";

  u::Key next{};
  for (size_t i = 0; i < next.size(); ++i) next[i] = static_cast<uint8_t>(i);
  const auto pages = u::key_pages(next);
  // Each half of the key is stored with its bytes reversed: 00 to 07 becomes 07 to 00, and the
  // second half likewise.
  EXPECT_EQ(hex(pages), "07060504030201000F0E0D0C0B0A0908");
  // One write per page. No authentication is needed, because the factory AUTH0 of 30 lies behind
  // the key pages.
  for (size_t p = 0; p < 4; ++p)
    ASSERT_EQ(
        air.write(static_cast<uint8_t>(0x2C + p), {pages[4 * p], pages[4 * p + 1], pages[4 * p + 2], pages[4 * p + 3]}),
        "ACK");
  ASSERT_TRUE(air.authenticate(kDatasheetKey, kDatasheetRndA)) << "the old key until the next activation";
  air.activate();
  // The failed attempt leaves the card idle, so the new key can only be tried after another
  // activation.
  EXPECT_FALSE(air.authenticate(kDatasheetKey, kDatasheetRndA));
  air.activate();
  EXPECT_TRUE(air.authenticate(next, kDatasheetRndA));
}

TEST(UltralightCModel, GroupLocksOfPage28AndTheCounter) {
  Air air(make(kelt::lab::kMifareUltralightC));
  air.activate();
  // Lock bits act on groups of four pages here: 02 covers 16-19 and 80 covers 36-39. The 10 in the
  // second byte locks the counter.
  ASSERT_EQ(air.write(0x28, {0x02 | 0x80, 0x10, 0, 0}), "ACK");  // pages 16-19 and 36-39, the counter
  ASSERT_EQ(air.write(0x29, {0x34, 0x12, 0, 0}), "ACK");         // the first write sets the counter
  // Later writes add to the counter, which is stored low byte first: 0x1234 plus 5 is 0x1239 and
  // reads as 39 12.
  ASSERT_EQ(air.write(0x29, {0x05, 0x00, 0, 0}), "ACK") << "locks not in force yet";
  EXPECT_EQ(air.read_page(0x29), "39120000");
  air.activate();
  // The first and last page of each locked group, then the counter page.
  for (uint8_t page : {0x10, 0x13, 0x24, 0x27, 0x29}) {
    EXPECT_EQ(air.write(page, {1, 1, 1, 1}), "NAK") << int{page};
    air.activate();
  }
  // Page 20 is the first one behind the locked group 16-19 and stays writable.
  EXPECT_EQ(air.write(0x14, {1, 1, 1, 1}), "ACK");
  EXPECT_EQ(air.read_page(0x28), "82100000");

  // A second card, since the counter of the first one is locked for good.
  Air counter(make(kelt::lab::kMifareUltralightC));
  counter.activate();
  // The first write may set any value; FFFE leaves room for exactly one more step.
  ASSERT_EQ(counter.write(0x29, {0xFE, 0xFF, 0, 0}), "ACK");
  // 16 is one more than a single increment may add, and it is refused for its size before any sum
  // matters.
  EXPECT_EQ(counter.write(0x29, {0x10, 0, 0, 0}), "NAK") << "an increment above 15";
  counter.activate();
  // FFFE plus 2 would be 0x10000, which does not fit into sixteen bits. The refusal leaves the
  // counter as it was, so adding 1 afterwards still reaches FFFF.
  EXPECT_EQ(counter.write(0x29, {0x02, 0, 0, 0}), "NAK") << "past FFFF";
  counter.activate();
  EXPECT_EQ(counter.write(0x29, {0x01, 0, 0, 0}), "ACK");
  EXPECT_EQ(counter.read_page(0x29), "FFFF0000");
}

TEST(UltralightCModel, PresetCardAnswersToThePresetKeyAndTheFactoryCardToTheDatasheetKey) {
  Air preset(make(kelt::lab::kMifareUltralightC, false));
  preset.activate();
  EXPECT_TRUE(preset.authenticate(kelt::lab::kDefaultUltralightCKey, kDatasheetRndA));
  Air factory(make(kelt::lab::kMifareUltralightC, true));
  factory.activate();
  // AUTH0 is 30, one past the last page 0x2F, so a factory card guards no page.
  EXPECT_EQ(factory.read_page(0x2A), "30000000");
  EXPECT_TRUE(factory.authenticate(kDatasheetKey, kDatasheetRndA));
}

}  // namespace
