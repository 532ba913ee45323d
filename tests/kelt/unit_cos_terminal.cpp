// The terminal side of the card operating system against the card's engine:
// a whole issuance through the operations the RKCos functions are made of.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../kelt/api/cos_terminal.hpp"
#include "../../kelt/include/kelt.h"
#include "../../kelt/lab/cards/cos/cos.hpp"
#include "../../kelt/lab/hex.hpp"

namespace {

namespace cos = kelt::cos;
namespace term = kelt::cos_terminal;
using Bytes = std::vector<uint8_t>;

Bytes bytes(const std::string& text) {
  auto parsed = kelt::parse_hex(text);
  EXPECT_TRUE(parsed) << text;
  return parsed.value_or(Bytes{});
}

const Bytes kMfKey = bytes("8D3A6E1C9B47F025");
const Bytes kKey = bytes("1B9E4C7A3D6F2085E9C1A47B5D3F8260");
const Bytes kOtherKey = bytes("00112233445566778899AABBCCDDEEFF");
const Bytes kPin = bytes("5E2A9C7D");
constexpr std::array<uint8_t, 7> kTransaction = {0, 0, 0, 0, 0, 1, 0};
constexpr std::array<uint8_t, 7> kWhen = {0x20, 0x26, 0x12, 0x31, 0x10, 0x00, 0x00};
constexpr uint16_t kAdf = 0x00E0;

class CosTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    os_ = cos::Os::load(cos::Os::blank(kMfKey), why);
    ASSERT_TRUE(os_) << why;
    link_ = [this](std::span<const uint8_t> command, std::vector<uint8_t>& answer) {
      ++commands_;
      std::array<uint8_t, cos::kMaxResponse> response{};
      const size_t n = os_->process(command, response);
      answer.assign(response.begin(), response.begin() + static_cast<long>(n));
      return int{KELT_OK};
    };
  }

  // The financial directory of the demo with its five keys and PIN; it stays
  // the current directory with the security state 0.
  void issue() {
    ASSERT_EQ(term::select_directory(link_, 0x3F00), 0);
    ASSERT_EQ(term::verify_key(link_, kMfKey, term::kExternal), 0);
    const std::string name = "ADF12";
    ASSERT_EQ(term::create_adf(link_, kAdf, 0, Bytes(name.begin(), name.end())), 0);
    ASSERT_EQ(term::create_key_file(link_, 0x0001, 0x0070), 0);
    for (uint8_t kind : {term::kExternal, term::kLineProtection, term::kLoad, term::kPurchase})
      ASSERT_EQ(term::add_key(link_, kind, kKey), 0) << int{kind};
    ASSERT_EQ(term::add_key(link_, term::kUserPin, kPin), 0);
  }

  int balance() {
    int32_t value = -1;
    EXPECT_EQ(term::get_balance(link_, value), 0);
    return value;
  }

  std::unique_ptr<cos::Os> os_;
  term::Link link_;
  int commands_ = 0;
};

TEST_F(CosTerminal, FilesAreWrittenAndReadBackInEachMode) {
  issue();
  struct Row {
    uint16_t fid;
    uint8_t mode;
  };
  const Bytes data = bytes("A7C3E91B5D2F4068B1D9E37C5A2F6084");
  for (const Row row : {Row{0x0002, 0}, Row{0x0003, 1}, Row{0x0004, 2}}) {
    SCOPED_TRACE(row.fid);
    ASSERT_EQ(term::create_binary_file(link_, row.fid, 0x0080, row.mode, 0, 0), 0);
    ASSERT_EQ(term::update_binary(link_, row.fid, 1, data, row.mode, kKey), 0);
    Bytes read(data.size(), 0xEE);
    ASSERT_EQ(term::read_binary(link_, row.fid, 1, read, row.mode, kKey), 0);
    EXPECT_EQ(read, data);
    if (row.mode == 0) continue;
    // A protected file refuses the plain command and a wrong line key; the output stays.
    Bytes untouched(4, 0xEE);
    EXPECT_EQ(term::read_binary(link_, row.fid, 1, untouched, 0, {}), 0x6982);
    EXPECT_EQ(term::update_binary(link_, row.fid, 1, bytes("00000000"), row.mode, kOtherKey), 0x6988);
    ASSERT_EQ(term::read_binary(link_, row.fid, 1, untouched, row.mode, kKey), 0);
    EXPECT_EQ(untouched, Bytes(data.begin(), data.begin() + 4));
  }
}

TEST_F(CosTerminal, LongDataTravelsInSeveralCommandsEvenEnciphered) {
  issue();
  ASSERT_EQ(term::create_binary_file(link_, 0x0008, 0x0200, 2, 0, 0), 0);
  Bytes data(500);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  ASSERT_EQ(term::update_binary(link_, 0x0008, 3, data, 2, kKey), 0);
  Bytes read(data.size());
  ASSERT_EQ(term::read_binary(link_, 0x0008, 3, read, 2, kKey), 0);
  EXPECT_EQ(read, data);
  Bytes past(0x10);
  EXPECT_EQ(term::read_binary(link_, 0x0008, 0x01F8, past, 2, kKey), 0x6282);  // 8 bytes left
}

TEST_F(CosTerminal, RecordFilesOfTheThreeKinds) {
  issue();
  ASSERT_EQ(term::create_record_file(link_, 0, 0x0005, 5, 16, 0, 0, 0), 0);  // fixed
  ASSERT_EQ(term::create_record_file(link_, 2, 0x0006, 5, 16, 0, 0, 0), 0);  // variable
  ASSERT_EQ(term::create_record_file(link_, 1, 0x0007, 3, 4, 1, 0, 0), 0);   // cyclic, with MAC
  const Bytes record = bytes("00112233445566778899AABBCCDDEEFF");
  ASSERT_EQ(term::update_record(link_, 0, 0x0005, 2, record, 0, {}), 0);
  Bytes read(16);
  ASSERT_EQ(term::read_record(link_, 0, 0x0005, 2, read), 0);
  EXPECT_EQ(read, record);
  EXPECT_EQ(term::update_record(link_, 0, 0x0005, 6, record, 0, {}), 0x6A83);

  ASSERT_EQ(term::update_record(link_, 1, 0x0006, 1, bytes("0102030405"), 0, {}), 0);
  ASSERT_EQ(term::read_record(link_, 2, 0x0006, 1, read), 0);
  EXPECT_EQ(read, bytes("01020304050000000000000000000000"));

  ASSERT_EQ(term::append_record(link_, 0x0007, bytes("CAFEBABE"), 1, kKey), 0);
  // Reading records sends no secure messaging: the MAC file refuses it.
  Bytes four(4, 0xEE);
  EXPECT_EQ(term::read_record(link_, 1, 0x0007, 1, four), 0x6982);
  EXPECT_EQ(four, Bytes(4, 0xEE));
}

TEST_F(CosTerminal, PurseNeedsThePinAndKeepsItsBalanceOnEveryRefusal) {
  issue();
  EXPECT_EQ(term::credit(link_, 10000, kTransaction, kKey, kWhen), 0x6982);  // PIN not verified
  ASSERT_EQ(term::verify_key(link_, kPin, term::kUserPin), 0);
  ASSERT_EQ(term::credit(link_, 10000, kTransaction, kKey, kWhen), 0);
  ASSERT_EQ(term::purchase(link_, 100, kTransaction, kKey, kWhen), 0);
  EXPECT_EQ(balance(), 9900);

  EXPECT_EQ(term::purchase(link_, 10000, kTransaction, kKey, kWhen), 0x9401);
  EXPECT_EQ(term::credit(link_, 5, kTransaction, kOtherKey, kWhen), 0x9302);
  EXPECT_EQ(term::purchase(link_, 5, kTransaction, kOtherKey, kWhen), 0x9302);
  EXPECT_EQ(term::credit(link_, 0x7FFFFFFF, kTransaction, kKey, kWhen), KELT_E_VALUE_OVERFLOW);
  EXPECT_EQ(balance(), 9900);
  // A second purchase runs on the next counter.
  ASSERT_EQ(term::purchase(link_, 900, kTransaction, kKey, kWhen), 0);
  EXPECT_EQ(balance(), 9000);
}

TEST_F(CosTerminal, KeysAndPinChange) {
  issue();
  const Bytes wrong = bytes("0000000000000000");
  EXPECT_EQ(term::verify_key(link_, wrong, term::kExternal), 0x63C2);
  ASSERT_EQ(term::verify_key(link_, kKey, term::kExternal), 0);  // tries restored

  const Bytes new_pin = bytes("123456");
  ASSERT_EQ(term::update_pin(link_, kPin, new_pin), 0);
  EXPECT_EQ(term::verify_key(link_, kPin, term::kUserPin), 0x63C2);
  EXPECT_EQ(term::verify_key(link_, new_pin, term::kUserPin), 0);

  // Replacing a key takes the external key; a wrong one changes nothing.
  EXPECT_EQ(term::update_key(link_, kOtherKey, kOtherKey, term::kLoad), 0x63C2);
  ASSERT_EQ(term::update_key(link_, kKey, kOtherKey, term::kLoad), 0);
  ASSERT_EQ(term::verify_key(link_, new_pin, term::kUserPin), 0);
  EXPECT_EQ(term::credit(link_, 1, kTransaction, kKey, kWhen), 0x9302);
  EXPECT_EQ(term::credit(link_, 1, kTransaction, kOtherKey, kWhen), 0);
}

TEST_F(CosTerminal, NewDirectoriesAreCreatedWithTheRightsGivenAndErasedWithTheExternalKey) {
  issue();
  // Create right 10: files only after the external key.
  ASSERT_EQ(term::select_directory(link_, 0x3F00), 0);
  ASSERT_EQ(term::verify_key(link_, kMfKey, term::kExternal), 0);
  ASSERT_EQ(term::create_directory(link_, 0x00E1, 0x0200, 10), 0);
  ASSERT_EQ(term::create_key_file(link_, 0x0001, 0x0030), 0);
  ASSERT_EQ(term::add_key(link_, term::kExternal, kKey), 0);
  ASSERT_EQ(term::select_directory(link_, 0x00E1), 0);
  EXPECT_EQ(term::create_binary_file(link_, 0x0002, 0x10, 0, 0, 0), 0x6982);
  ASSERT_EQ(term::verify_key(link_, kKey, term::kExternal), 0);
  ASSERT_EQ(term::create_binary_file(link_, 0x0002, 0x10, 0, 0, 0), 0);

  ASSERT_EQ(term::select_directory(link_, 0x00E1), 0);
  EXPECT_EQ(term::delete_file_system(link_), 0x6982);
  ASSERT_EQ(term::verify_key(link_, kKey, term::kExternal), 0);
  ASSERT_EQ(term::delete_file_system(link_), 0);
  Bytes read(1);
  EXPECT_EQ(term::read_binary(link_, 0x0002, 0, read, 0, {}), 0x6A82);

  // The main application directory, found by its name.
  ASSERT_EQ(term::select_directory(link_, 0x3F00), 0);
  EXPECT_EQ(term::select_main_app(link_), 0x6A82);
  ASSERT_EQ(term::verify_key(link_, kMfKey, term::kExternal), 0);
  ASSERT_EQ(term::create_main_app(link_), 0);
  ASSERT_EQ(term::select_directory(link_, 0x3F00), 0);
  EXPECT_EQ(term::select_main_app(link_), 0);
}

// The answer of a protected read proves itself with its MAC: one byte changed
// on the way, in the data or in the MAC, and the read is refused with the
// output as it was. The last ciphertext byte leaves Ld intact, so only the
// MAC can tell.
TEST_F(CosTerminal, AProtectedAnswerWhoseMacDoesNotMatchIsRefused) {
  issue();
  const Bytes data = bytes("0102030405060708");
  auto file_of = [](uint8_t mode) { return static_cast<uint16_t>(0x0002 + mode); };
  for (uint8_t mode : {uint8_t{1}, uint8_t{2}}) {
    ASSERT_EQ(term::create_binary_file(link_, file_of(mode), 0x0020, mode, 0, 0), 0);
    ASSERT_EQ(term::update_binary(link_, file_of(mode), 0, data, mode, kKey), 0);
  }
  struct Row {
    const char* what;
    uint8_t mode;
    size_t from_end;  // the byte flipped, counted back from the end of the answer
  };
  const Row rows[] = {
      {"MAC mode, the first data byte", 1, 2 + 4 + 8},
      {"MAC mode, the last MAC byte", 1, 2 + 1},
      {"enciphered, the last ciphertext byte", 2, 2 + 4 + 1},
      {"enciphered, the first MAC byte", 2, 2 + 4},
  };
  const term::Link card = link_;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    int flipped = 0;
    link_ = [&](std::span<const uint8_t> command, std::vector<uint8_t>& answer) {
      const int status = card(command, answer);
      if (command[1] == 0xB0 && answer.size() >= row.from_end) {
        answer[answer.size() - row.from_end] ^= 0x01;
        ++flipped;
      }
      return status;
    };
    Bytes read(data.size(), 0xEE);
    EXPECT_EQ(term::read_binary(link_, file_of(row.mode), 0, read, row.mode, kKey), KELT_E_TRANSMISSION);
    EXPECT_EQ(flipped, 1);
    EXPECT_EQ(read, Bytes(data.size(), 0xEE));
  }
}

// Over a link that holds answer data back as T=0 does (61xx), GET RESPONSE
// fetches it.
TEST_F(CosTerminal, DataHeldBackByTheLinkIsFetched) {
  issue();
  ASSERT_EQ(term::create_binary_file(link_, 0x0003, 0x0020, 1, 0, 0), 0);
  ASSERT_EQ(term::update_binary(link_, 0x0003, 0, bytes("0102030405060708"), 1, kKey), 0);
  const term::Link direct = link_;
  int held = 0;
  link_ = [&](std::span<const uint8_t> command, std::vector<uint8_t>& answer) {
    const int status = direct(command, answer);
    const bool ok = answer.size() > 2 && answer[answer.size() - 2] == 0x90 && answer[answer.size() - 1] == 0x00;
    if (status != KELT_OK || !ok || command[1] == 0xC0) return status;
    os_->hold_response(std::span(answer).first(answer.size() - 2));
    answer = {0x61, static_cast<uint8_t>(answer.size() - 2)};
    ++held;
    return status;
  };
  Bytes read(8);
  ASSERT_EQ(term::read_binary(link_, 0x0003, 0, read, 1, kKey), 0);
  EXPECT_EQ(read, bytes("0102030405060708"));
  EXPECT_EQ(balance(), 0);
  EXPECT_GE(held, 3);  // the challenge, the read, the balance
}

TEST_F(CosTerminal, ArgumentsNoCommandCanCarrySendNothing) {
  const Bytes name = bytes("41444631");  // "ADF1": 4 characters
  const Bytes record(256, 0);
  Bytes out(4);
  const std::function<int()> calls[] = {
      [&] { return term::verify_key(link_, kKey, term::kLoad); },
      [&] { return term::verify_key(link_, bytes("0011223344"), term::kExternal); },
      [&] { return term::verify_key(link_, bytes("00"), term::kUserPin); },
      [&] { return term::create_directory(link_, 0x0100, 0x100, 16); },
      [&] { return term::create_adf(link_, 0x0100, 0, name); },
      [&] { return term::add_key(link_, 4, kKey); },
      [&] { return term::add_key(link_, term::kUserPin, bytes("00112233445566")); },
      [&] { return term::create_binary_file(link_, 0x0002, 0x10, 3, 0, 0); },
      [&] { return term::create_record_file(link_, 3, 0x0002, 1, 1, 0, 0, 0); },
      [&] { return term::read_binary(link_, 0x0002, 0, out, 1, bytes("0011")); },
      [&] { return term::update_record(link_, 0, 0x0002, 1, record, 0, {}); },
      [&] { return term::credit(link_, -1, kTransaction, kKey, kWhen); },
  };
  for (size_t i = 0; i < std::size(calls); ++i) EXPECT_EQ(calls[i](), KELT_E_BAD_ARGUMENT) << i;
  EXPECT_EQ(commands_, 0);
}

}  // namespace
