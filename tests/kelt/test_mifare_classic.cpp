// Mifare Classic through the library: access conditions of data blocks and
// trailers, the value format, transfer and restore, the 4K layout, and the
// events that end an authentication.
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "classic_fixture.h"

namespace {

using kelt_test::access_bytes;
using kelt_test::Block;
using kelt_test::ClassicFixture;
using kelt_test::hex;
using kelt_test::Key;
using kelt_test::kKeyA;
using kelt_test::kKeyB;
using kelt_test::kPresetKey;

using Classic = ClassicFixture;

// Who may: "AB", "A", "B" or "-" as in the datasheet tables.
bool may(const char* who, unsigned char mode) {
  return std::string(who).find(mode == kKeyA ? 'A' : 'B') != std::string::npos;
}
int expected(const char* who, unsigned char mode) { return may(who, mode) ? KELT_OK : KELT_E_ACCESS_DENIED; }

TEST(AccessBytes, EncodeAsTheDatasheetExamples) {
  EXPECT_EQ(hex(access_bytes({0b000, 0b000, 0b000, 0b001}).data(), 3), "FF 07 80");
  EXPECT_EQ(hex(access_bytes({0b110, 0b110, 0b110, 0b011}).data(), 3), "08 77 8F");
}

TEST_F(Classic, DataBlocksFollowTheirAccessConditions) {
  struct Row {
    unsigned conditions;
    const char *read, *write, *increment, *decrement;  // decrement stands for transfer and restore too
  };
  const Row rows[] = {
      {0b000, "AB", "AB", "AB", "AB"}, {0b010, "AB", "-", "-", "-"},  {0b100, "AB", "B", "-", "-"},
      {0b110, "AB", "B", "B", "AB"},   {0b001, "AB", "-", "-", "AB"}, {0b011, "B", "B", "-", "-"},
      {0b101, "B", "-", "-", "-"},     {0b111, "-", "-", "-", "-"},
  };
  unsigned char sector = 1;
  for (const Row& row : rows) {
    // Group 0 under test, group 1 open as a source for the transfer buffer,
    // the trailer keeping key B secret (011) so that key B is a key.
    const unsigned char block = static_cast<unsigned char>(4 * sector);
    ASSERT_EQ(authenticate(kKeyA, sector), KELT_OK);
    ASSERT_EQ(rk_initval(handle(), block, 100), KELT_OK);
    ASSERT_EQ(rk_initval(handle(), block + 1, 50), KELT_OK);
    set_trailer(sector, {row.conditions, 0b000, 0b000, 0b011});
    for (unsigned char mode : {kKeyA, kKeyB}) {
      SCOPED_TRACE("C1C2C3 " + std::to_string(row.conditions) + (mode == kKeyA ? " key A" : " key B"));
      // Each operation on a card selected and authenticated afresh, as a
      // refusal sends the card back to IDLE.
      ASSERT_EQ(authenticate(mode, sector), KELT_OK);
      Block data{};
      EXPECT_EQ(read(block, data), expected(row.read, mode));
      again();
      EXPECT_EQ(rk_initval(handle(), block, 100), expected(row.write, mode));
      again();
      EXPECT_EQ(rk_increment(handle(), block, 1), expected(row.increment, mode));
      again();
      EXPECT_EQ(rk_decrement(handle(), block, 1), expected(row.decrement, mode));
      again();
      EXPECT_EQ(rk_restore(handle(), block), expected(row.decrement, mode));
      again();
      ASSERT_EQ(rk_restore(handle(), block + 1), KELT_OK);
      EXPECT_EQ(rk_transfer(handle(), block), expected(row.decrement, mode));
      again();
      if (may(row.read, mode)) {
        EXPECT_EQ(value_of(block), may(row.decrement, mode) ? 50 : 100);
      }
    }
    ++sector;
  }
}

TEST_F(Classic, TrailersFollowTheirAccessConditions) {
  struct Row {
    unsigned conditions;
    const char *key_a_write, *access_read, *access_write, *key_b_read, *key_b_write;  // key A is never readable
  };
  const Row rows[] = {
      {0b000, "A", "A", "-", "A", "A"},  {0b010, "-", "A", "-", "A", "-"},  {0b100, "B", "AB", "-", "-", "B"},
      {0b110, "-", "AB", "-", "-", "-"}, {0b001, "A", "A", "A", "A", "A"},  {0b011, "B", "AB", "B", "-", "B"},
      {0b101, "-", "AB", "B", "-", "-"}, {0b111, "-", "AB", "-", "-", "-"},
  };
  // Key set 2 holds the keys written below.
  const Key other = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
  constexpr unsigned char kOtherA = 1, kOtherB = 5;
  for (unsigned char slot = 0; slot < 16; ++slot) {
    ASSERT_EQ(rk_load_key(handle(), kOtherA, slot, other.data()), KELT_OK);
    ASSERT_EQ(rk_load_key(handle(), kOtherB, slot, other.data()), KELT_OK);
  }
  unsigned char sector = 0;  // one sector for each row and key
  for (const Row& row : rows) {
    for (unsigned char mode : {kKeyA, kKeyB}) {
      SCOPED_TRACE("C1C2C3 " + std::to_string(row.conditions) + (mode == kKeyA ? " key A" : " key B"));
      const unsigned char trailer = static_cast<unsigned char>(4 * sector + 3);
      const auto access = access_bytes({0b000, 0b000, 0b000, row.conditions});
      set_trailer(sector, {0b000, 0b000, 0b000, row.conditions});
      ASSERT_EQ(authenticate(mode, sector), KELT_OK) << "a key always authenticates";

      Block seen{};
      const int read_status = read(trailer, seen);
      EXPECT_EQ(read_status, expected(row.access_read, mode));
      if (read_status == KELT_OK) {
        const std::string key_b = may(row.key_b_read, mode) ? hex(kPresetKey.data(), 6) : "00 00 00 00 00 00";
        EXPECT_EQ(hex(seen.data(), 16), "00 00 00 00 00 00 " + hex(access.data(), 4) + " " + key_b);
      }
      again();

      // Every part changed at once; each part changes only where it may.
      Block next{};
      const auto next_access = access_bytes({0b000, 0b000, 0b000, row.conditions}, 0x42);
      std::copy(other.begin(), other.end(), next.begin());
      std::copy(next_access.begin(), next_access.end(), next.begin() + 6);
      std::copy(other.begin(), other.end(), next.begin() + 10);
      const bool any = may(row.key_a_write, mode) || may(row.access_write, mode) || may(row.key_b_write, mode);
      EXPECT_EQ(rk_write(handle(), trailer, next.data()), any ? KELT_OK : KELT_E_ACCESS_DENIED);
      const bool key_a_changed = may(row.key_a_write, mode);
      EXPECT_EQ(authenticate(kOtherA, sector), key_a_changed ? KELT_OK : KELT_E_AUTH_REFUSED);
      ASSERT_EQ(authenticate(key_a_changed ? kOtherA : kKeyA, sector), KELT_OK);
      EXPECT_EQ(read_ok(trailer)[9], may(row.access_write, mode) ? 0x42 : 0x69) << "byte 9 goes with the access bytes";
      EXPECT_EQ(authenticate(kOtherB, sector), may(row.key_b_write, mode) ? KELT_OK : KELT_E_AUTH_REFUSED);
      ++sector;
    }
  }
}

TEST_F(Classic, TheCardDecodesTheDatasheetAccessBytes) {
  // 08 77 8F: data 110 (key A reads and decrements, key B also writes), trailer 011.
  ASSERT_EQ(authenticate(kKeyA, 1), KELT_OK);
  ASSERT_EQ(rk_initval(handle(), 4, 10), KELT_OK);
  const unsigned char access[4] = {0x08, 0x77, 0x8F, 0x69};
  ASSERT_EQ(rk_changeb3(handle(), 1, kPresetKey.data(), access, 0, kPresetKey.data()), KELT_OK);
  ASSERT_EQ(authenticate(kKeyA, 1), KELT_OK);
  EXPECT_EQ(value_of(4), 10);
  EXPECT_EQ(rk_initval(handle(), 4, 20), KELT_E_ACCESS_DENIED);
  again();
  EXPECT_EQ(rk_increment(handle(), 4, 1), KELT_E_ACCESS_DENIED);
  again();
  EXPECT_EQ(rk_decrement(handle(), 4, 1), KELT_OK);
  EXPECT_EQ(rk_changeb3(handle(), 1, kPresetKey.data(), access, 0, kPresetKey.data()), KELT_E_ACCESS_DENIED);
  ASSERT_EQ(authenticate(kKeyB, 1), KELT_OK);
  EXPECT_EQ(rk_initval(handle(), 4, 20), KELT_OK);
  EXPECT_EQ(rk_changeb3(handle(), 1, kPresetKey.data(), access, 0, kPresetKey.data()), KELT_OK);
}

TEST_F(Classic, AReadableKeyBOpensNothing) {
  set_trailer(1, {0b000, 0b000, 0b000, 0b000});  // key B readable with key A
  ASSERT_EQ(authenticate(kKeyB, 1), KELT_OK);
  Block data{};
  EXPECT_EQ(read(4, data), KELT_E_ACCESS_DENIED);
  again();
  EXPECT_EQ(rk_write(handle(), 4, data.data()), KELT_E_ACCESS_DENIED);
  again();
  EXPECT_EQ(read(7, data), KELT_E_ACCESS_DENIED);
  ASSERT_EQ(authenticate(kKeyA, 1), KELT_OK);
  EXPECT_EQ(hex(read_ok(7).data() + 10, 6), hex(kPresetKey.data(), 6));
}

TEST_F(Classic, InconsistentAccessBytesBlockTheSectorForGood) {
  ASSERT_EQ(authenticate(kKeyA, 1), KELT_OK);
  const unsigned char broken[4] = {0xFF, 0x07, 0x81, 0x69};  // C2 of the trailer does not match its inverse
  ASSERT_EQ(rk_changeb3(handle(), 1, kPresetKey.data(), broken, 0, kPresetKey.data()), KELT_OK)
      << "the card writes what it is given";
  Block data{};
  EXPECT_EQ(read(4, data), KELT_E_ACCESS_DENIED) << "refused at once";
  EXPECT_EQ(authenticate(kKeyA, 1), KELT_E_AUTH_REFUSED);
  EXPECT_EQ(authenticate(kKeyB, 1), KELT_E_AUTH_REFUSED);
  ASSERT_EQ(rk_reset(handle(), 10), KELT_OK);
  EXPECT_EQ(authenticate(kKeyA, 1), KELT_E_AUTH_REFUSED) << "the bytes are in the card's memory";
  EXPECT_EQ(authenticate(kKeyA, 2), KELT_OK) << "other sectors work";
}

TEST_F(Classic, ValueBlocksHoldTheDatasheetFormat) {
  ASSERT_EQ(authenticate(kKeyA, 1), KELT_OK);
  const Block at_address_0 = {0x64, 0, 0, 0, 0x9B, 0xFF, 0xFF, 0xFF, 0x64, 0, 0, 0, 0x00, 0xFF, 0x00, 0xFF};
  ASSERT_EQ(rk_write(handle(), 4, at_address_0.data()), KELT_OK);
  EXPECT_EQ(value_of(4), 100);
  ASSERT_EQ(rk_increment(handle(), 4, 5), KELT_OK);
  ASSERT_EQ(rk_transfer(handle(), 4), KELT_OK);
  EXPECT_EQ(hex(read_ok(4).data(), 16), "69 00 00 00 96 FF FF FF 69 00 00 00 00 FF 00 FF") << "the address stays";

  ASSERT_EQ(rk_initval(handle(), 5, -2), KELT_OK);
  EXPECT_EQ(hex(read_ok(5).data(), 16), "FE FF FF FF 01 00 00 00 FE FF FF FF 05 FA 05 FA") << "block number as address";
  EXPECT_EQ(value_of(5), -2);
  ASSERT_EQ(rk_increment(handle(), 5, 3), KELT_OK);
  ASSERT_EQ(rk_transfer(handle(), 5), KELT_OK);
  EXPECT_EQ(hex(read_ok(5).data(), 16), "01 00 00 00 FE FF FF FF 01 00 00 00 05 FA 05 FA");

  // Each copy is checked: a broken one makes a block that is no value block.
  for (size_t byte : {0, 5, 9, 12, 13, 15}) {
    SCOPED_TRACE("byte " + std::to_string(byte));
    Block broken = at_address_0;
    broken[byte] ^= 0x01;
    ASSERT_EQ(rk_write(handle(), 6, broken.data()), KELT_OK);
    int32_t value = 77;
    EXPECT_EQ(rk_readval(handle(), 6, &value), KELT_E_NOT_VALUE_BLOCK);
    EXPECT_EQ(value, 77) << "the output is untouched";
    EXPECT_EQ(rk_increment(handle(), 6, 1), KELT_E_NOT_VALUE_BLOCK);
    EXPECT_EQ(rk_decrement(handle(), 6, 1), KELT_E_NOT_VALUE_BLOCK);
    EXPECT_EQ(rk_restore(handle(), 6), KELT_E_NOT_VALUE_BLOCK);
  }
  EXPECT_EQ(rk_increment(handle(), 7, 1), KELT_E_NOT_VALUE_BLOCK) << "a trailer";
  EXPECT_EQ(rk_initval(handle(), 7, 1), KELT_E_BAD_ARGUMENT) << "value bytes would lock the sector";
}

TEST_F(Classic, OnlyATransferChangesTheCard) {
  ASSERT_EQ(authenticate(kKeyA, 1), KELT_OK);
  EXPECT_EQ(rk_transfer(handle(), 4), KELT_E_CARD_REFUSED) << "nothing in the transfer buffer yet";
  again();
  ASSERT_EQ(rk_initval(handle(), 4, 100), KELT_OK);
  ASSERT_EQ(rk_initval(handle(), 5, 7), KELT_OK);
  ASSERT_EQ(rk_increment(handle(), 4, 10), KELT_OK);
  EXPECT_EQ(value_of(4), 100) << "not yet transferred";
  ASSERT_EQ(rk_transfer(handle(), 4), KELT_OK);
  EXPECT_EQ(value_of(4), 110);

  // Restore and transfer copy a value to another block of the sector.
  ASSERT_EQ(rk_restore(handle(), 4), KELT_OK);
  ASSERT_EQ(rk_transfer(handle(), 5), KELT_OK);
  EXPECT_EQ(value_of(5), 110);
  ASSERT_EQ(rk_decrement(handle(), 5, 200), KELT_OK);
  ASSERT_EQ(rk_transfer(handle(), 5), KELT_OK);
  EXPECT_EQ(value_of(5), -90);
  EXPECT_EQ(rk_transfer(handle(), 7), KELT_E_ACCESS_DENIED) << "never into a trailer";
  again();
  EXPECT_EQ(rk_transfer(handle(), 8), KELT_E_NOT_AUTHENTICATED) << "only within the sector";
  again();

  // The buffer is volatile: a new authentication starts without it.
  ASSERT_EQ(rk_increment(handle(), 4, 1), KELT_OK);
  ASSERT_EQ(authenticate(kKeyA, 1), KELT_OK);
  EXPECT_EQ(rk_transfer(handle(), 4), KELT_E_CARD_REFUSED);
  again();
  EXPECT_EQ(value_of(4), 110);
}

TEST_F(Classic, ResultsOutsideThe32BitRangeAreRefused) {
  ASSERT_EQ(authenticate(kKeyA, 1), KELT_OK);
  ASSERT_EQ(rk_initval(handle(), 4, INT32_MAX), KELT_OK);
  ASSERT_EQ(rk_initval(handle(), 5, INT32_MIN), KELT_OK);
  EXPECT_EQ(rk_increment(handle(), 4, 1), KELT_E_VALUE_OVERFLOW);
  again();
  EXPECT_EQ(rk_transfer(handle(), 4), KELT_E_CARD_REFUSED) << "the buffer is empty after the refusal";
  again();
  EXPECT_EQ(rk_decrement(handle(), 5, 1), KELT_E_VALUE_OVERFLOW);
  again();
  EXPECT_EQ(rk_decrement(handle(), 4, -1), KELT_E_VALUE_OVERFLOW) << "a negative amount counts the other way";
  again();
  EXPECT_EQ(value_of(4), INT32_MAX);
  EXPECT_EQ(value_of(5), INT32_MIN);
  ASSERT_EQ(rk_increment(handle(), 5, INT32_MAX), KELT_OK);
  ASSERT_EQ(rk_transfer(handle(), 5), KELT_OK);
  EXPECT_EQ(value_of(5), -1);
}

TEST_F(Classic, TheBlock0IsReadOnly) {
  ASSERT_EQ(authenticate(kKeyA, 0), KELT_OK);
  const Block block0 = read_ok(0);
  EXPECT_EQ(hex(block0.data(), 8), "5A C3 7E 91 76 08 04 00");
  Block changed = block0;
  changed[15] ^= 0xFF;
  EXPECT_EQ(rk_write(handle(), 0, changed.data()), KELT_E_ACCESS_DENIED);
  again();
  EXPECT_EQ(read_ok(0), block0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(read_ok(1).data()), 16), "KELT VIRTUAL LAB")
      << "the default card has something to read";
}

// The card answers a refused operation with a NAK and falls back to IDLE:
// the authentication ends, nothing more is answered until the card is
// selected and authenticated again.
TEST_F(Classic, ARefusedOperationSendsTheCardBackToIdle) {
  struct Case {
    const char* what;
    unsigned char sector;
    std::function<int()> refused;
    int status;
  };
  Block data{};
  const Block zeros{};
  const Case cases[] = {
      {"a block of another sector", 1, [&] { return read(8, data); }, KELT_E_NOT_AUTHENTICATED},
      {"block 0 written", 0, [&] { return rk_write(handle(), 0, zeros.data()); }, KELT_E_ACCESS_DENIED},
      {"a transfer with no value", 1, [&] { return rk_transfer(handle(), 5); }, KELT_E_CARD_REFUSED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto block = static_cast<unsigned char>(4 * c.sector + 1);
    ASSERT_EQ(authenticate(kKeyA, c.sector), KELT_OK);
    ASSERT_EQ(read(block, data), KELT_OK);
    EXPECT_EQ(c.refused(), c.status);
    const Block before = data;
    EXPECT_EQ(read(block, data), KELT_E_NO_CARD) << "the card is in IDLE";
    EXPECT_EQ(data, before) << "the output is untouched";
    EXPECT_EQ(rk_authentication(handle(), kKeyA, c.sector), KELT_E_NO_CARD) << "not selected";
    ASSERT_EQ(authenticate(kKeyA, c.sector), KELT_OK);
    EXPECT_EQ(read(block, data), KELT_OK);
  }
}

TEST_F(Classic, TheS70HasSixteenBlockSectorsAtTheEnd) {
  use_card("mifare-s70", "11223344");
  // Sector 32 is blocks 128-143, sector 39 blocks 240-255.
  ASSERT_EQ(authenticate(kKeyA, 32), KELT_OK);
  EXPECT_EQ(hex(read_ok(143).data(), 16), "00 00 00 00 00 00 FF 07 80 69 " + hex(kPresetKey.data(), 6));
  Block data{};
  EXPECT_EQ(read(127, data), KELT_E_NOT_AUTHENTICATED);
  again();
  EXPECT_EQ(read(144, data), KELT_E_NOT_AUTHENTICATED);
  ASSERT_EQ(authenticate(kKeyA, 39), KELT_OK);
  EXPECT_EQ(read(240, data), KELT_OK);
  EXPECT_EQ(rk_read(handle(), 255, data.data()), KELT_OK) << "rk_read reads every block of an S70 as well";
  EXPECT_EQ(authenticate(kKeyA, 40), KELT_E_OUT_OF_RANGE);

  // Access groups of a 16-block sector: blocks 0-4, 5-9, 10-14.
  set_trailer(33, {0b000, 0b010, 0b111, 0b001});
  ASSERT_EQ(authenticate(kKeyA, 33), KELT_OK);
  const Block pattern = {0xA5};
  for (unsigned char index : {0, 4})
    EXPECT_EQ(rk_write_S70(handle(), 144 + index, pattern.data()), KELT_OK) << int{index};
  for (unsigned char index : {5, 9}) {
    EXPECT_EQ(rk_write_S70(handle(), 144 + index, pattern.data()), KELT_E_ACCESS_DENIED) << int{index};
    again();
    EXPECT_EQ(read(144 + index, data), KELT_OK) << int{index};
  }
  for (unsigned char index : {10, 14}) {
    EXPECT_EQ(read(144 + index, data), KELT_E_ACCESS_DENIED) << int{index};
    again();
  }
  EXPECT_EQ(read_ok(148), pattern);
}

TEST_F(Classic, SectorsUseTheirSlotModuloSixteen) {
  use_card("mifare-s70", nullptr);
  // Key set 3 knows the key only in slot 1.
  constexpr unsigned char kSet3A = 2, kSet3B = 6;
  ASSERT_EQ(rk_load_key(handle(), kSet3A, 1, kPresetKey.data()), KELT_OK);
  EXPECT_EQ(authenticate(kSet3A, 1), KELT_OK);
  EXPECT_EQ(authenticate(kSet3A, 17), KELT_OK);
  EXPECT_EQ(authenticate(kSet3A, 33), KELT_OK);
  EXPECT_EQ(authenticate(kSet3A, 16), KELT_E_AUTH_REFUSED) << "slot 0 of a new reader holds zeros";
  EXPECT_EQ(authenticate(kSet3B, 17), KELT_E_AUTH_REFUSED) << "key B of set 3 is another slot";
}

TEST_F(Classic, BadArgumentsAndBlocksTheCardLacks) {
  ASSERT_EQ(authenticate(kKeyA, 1), KELT_OK);
  Block data{};
  for (unsigned char mode : {3, 7, 255}) {
    EXPECT_EQ(rk_load_key(handle(), mode, 0, kPresetKey.data()), KELT_E_BAD_ARGUMENT) << int{mode};
    EXPECT_EQ(rk_authentication(handle(), mode, 1), KELT_E_BAD_ARGUMENT) << int{mode};
  }
  EXPECT_EQ(rk_load_key(handle(), 0, 16, kPresetKey.data()), KELT_E_BAD_ARGUMENT);
  EXPECT_EQ(rk_load_key(handle(), 0, 0, nullptr), KELT_E_BAD_ARGUMENT);
  EXPECT_EQ(rk_read(handle(), 4, nullptr), KELT_E_BAD_ARGUMENT);
  EXPECT_EQ(rk_write(handle(), 4, nullptr), KELT_E_BAD_ARGUMENT);
  EXPECT_EQ(rk_readval(handle(), 4, nullptr), KELT_E_BAD_ARGUMENT);
  EXPECT_EQ(rk_changeb3(handle(), 1, kPresetKey.data(), nullptr, 0, kPresetKey.data()), KELT_E_BAD_ARGUMENT);
  const auto access = access_bytes({0, 0, 0, 1});
  EXPECT_EQ(rk_changeb3(handle(), 1, kPresetKey.data(), access.data(), 1, kPresetKey.data()), KELT_E_BAD_ARGUMENT);
  // An S50 ends at block 63, sector 15.
  EXPECT_EQ(read(64, data), KELT_E_OUT_OF_RANGE);
  EXPECT_EQ(rk_write_S70(handle(), 200, data.data()), KELT_E_OUT_OF_RANGE);
  EXPECT_EQ(rk_authentication(handle(), kKeyA, 16), KELT_E_OUT_OF_RANGE);
  EXPECT_EQ(rk_changeb3(handle(), 16, kPresetKey.data(), access.data(), 0, kPresetKey.data()), KELT_E_OUT_OF_RANGE);
  EXPECT_EQ(read(4, data), KELT_OK) << "none of these ended the authentication";
}

TEST_F(Classic, TheseEndTheAuthentication) {
  const Key wrong = {1, 2, 3, 4, 5, 6};
  constexpr unsigned char kWrongA = 1;
  ASSERT_EQ(rk_load_key(handle(), kWrongA, 2, wrong.data()), KELT_OK);
  struct Case {
    const char* what;
    std::function<void()> end;
    int read_then;  // status of a read in the sector before selecting again
  };
  const int h = handle();
  uint32_t word = 0;
  const Case cases[] = {
      {"halt", [&] { rk_halt(h); }, KELT_E_NO_CARD},
      {"a failed authentication", [&] { EXPECT_EQ(rk_authentication(h, kWrongA, 2), KELT_E_AUTH_REFUSED); },
       KELT_E_NO_CARD},
      {"another sector's authentication", [&] { EXPECT_EQ(rk_authentication(h, kKeyA, 3), KELT_OK); },
       KELT_E_NOT_AUTHENTICATED},
      {"a request", [&] { EXPECT_EQ(rk_request(h, 1, &word), KELT_OK); }, KELT_E_NO_CARD},
      {"rk_reset", [&] { EXPECT_EQ(rk_reset(h, 0), KELT_OK); }, KELT_E_NO_CARD},
      {"rk_config_card", [&] { EXPECT_EQ(rk_config_card(h, 'A'), KELT_OK); }, KELT_E_NO_CARD},
      {"the card leaving the field",
       [&] {
         EXPECT_EQ(kelt_lab_remove_card(1, "field", nullptr), KELT_OK);
         EXPECT_EQ(kelt_lab_insert_card(1, "field", "mifare-s50", KELT_LAB_DEFAULT_UID), KELT_OK);
       },
       KELT_E_NO_CARD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(authenticate(kKeyA, 1), KELT_OK);
    c.end();
    Block data{};
    EXPECT_EQ(read(4, data), c.read_then);
    ASSERT_EQ(rk_card(h, 1, &word), KELT_OK);
    EXPECT_EQ(read(4, data), KELT_E_NOT_AUTHENTICATED) << "selected again, but not authenticated";
  }
}

TEST_F(Classic, AHaltedCardWakesOnlyForWupa) {
  ASSERT_EQ(authenticate(kKeyA, 1), KELT_OK);
  ASSERT_EQ(rk_halt(handle()), KELT_OK);
  uint32_t word = 0;
  EXPECT_EQ(rk_card(handle(), 0, &word), KELT_E_NO_CARD);
  EXPECT_EQ(rk_authentication(handle(), kKeyA, 1), KELT_E_NO_CARD);
  EXPECT_EQ(authenticate(kKeyA, 1), KELT_OK) << "rk_card mode 1 sends WUPA";
}

}  // namespace
