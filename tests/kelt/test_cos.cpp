// The card operating system's functions on the default lab's Type A CPU card
// (serial reader on COM1): the demo's whole issuance from the blank card.
#include <array>
#include <string>
#include <vector>

#include "kelt.h"
#include "lab_fixture.h"

namespace {

using kelt_test::LabFixture;

std::vector<uint8_t> bytes(const std::string& text) {
  std::vector<uint8_t> out(text.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(std::stoi(text.substr(2 * i, 2), nullptr, 16));
  return out;
}

const std::vector<uint8_t> kMfKey = bytes("8D3A6E1C9B47F025");
const std::vector<uint8_t> kKey = bytes("1B9E4C7A3D6F2085E9C1A47B5D3F8260");
const std::vector<uint8_t> kWrongKey = bytes("00112233445566778899AABBCCDDEEFF");
const std::vector<uint8_t> kPin = bytes("5E2A9C7D");
constexpr unsigned char kTransaction[7] = {0, 0, 0, 0, 0, 1, 0};
constexpr unsigned short kAdf = 0x00E0;

class Cos : public LabFixture {
 protected:
  void SetUp() override {
    LabFixture::SetUp();
    handle_ = rk_init(0, 115200);
    ASSERT_GT(handle_, 0);
  }
  void TearDown() override {
    rk_exit(handle_);
    LabFixture::TearDown();
  }

  int reset() {
    std::array<unsigned char, 512> atr{};
    int length = 0;
    return RKCosReset(handle_, atr.data(), &length);
  }
  int verify(const std::vector<uint8_t>& key, unsigned char type) {
    return RKCosVerifyKey(handle_, key.data(), static_cast<unsigned char>(key.size()), type);
  }
  int add_key(unsigned char type, const std::vector<uint8_t>& key) {
    return RKCosAddKey(handle_, type, key.data(), static_cast<unsigned char>(key.size()));
  }
  int balance() {
    int32_t value = -1;
    EXPECT_EQ(RKCosGetBalance(handle_, &value), 0);
    return value;
  }
  // Selects the financial directory afresh, as the demo's select button does.
  void select_adf() {
    ASSERT_EQ(reset(), 0);
    ASSERT_EQ(RKCosSelectDirectory(handle_, kAdf), 0);
  }

  // The financial directory ADF12 with its key file, its keys of the five types and the PIN.
  void issue() {
    ASSERT_EQ(reset(), 0);
    ASSERT_EQ(RKCosSelectDirectory(handle_, 0x3F00), 0);
    ASSERT_EQ(verify(kMfKey, 2), 0);
    ASSERT_EQ(RKCosCreateADF(handle_, kAdf, 0, 0, "ADF12", 5), 0);
    select_adf();
    ASSERT_EQ(RKCosCreateKeyFile(handle_, 0, 0x0001, 0x0070, 0), 0);
    for (unsigned char type : {2, 1, 5, 7}) ASSERT_EQ(add_key(type, kKey), 0) << int{type};
    ASSERT_EQ(add_key(3, kPin), 0);
  }

  int handle_ = 0;
};

TEST_F(Cos, WholeIssuanceFilesAndPurse) {
  issue();
  const std::vector<uint8_t> data = bytes("A7C3E91B5D2F4068B1D9E37C5A2F6084");
  for (unsigned char mode : {0, 1, 2}) {
    const auto fid = static_cast<unsigned short>(0x0002 + mode);
    ASSERT_EQ(RKCosCreateBinaryFile(handle_, 0, fid, 0x0080, mode, 0, 0, 0), 0);
    ASSERT_EQ(RKCosUpdateBinaryFile(handle_, fid, 1, data.data(), 16, mode, kKey.data(), 16), 0) << int{mode};
    std::array<unsigned char, 16> read{};
    ASSERT_EQ(RKCosReadBinaryFile(handle_, fid, 1, read.data(), 16, mode, kKey.data(), 16), 0) << int{mode};
    EXPECT_TRUE(std::equal(read.begin(), read.end(), data.begin())) << int{mode};
  }
  ASSERT_EQ(RKCosCreateRecordFile(handle_, 0, 0, 0x0005, 5, 16, 0, 0, 0, 0), 0);
  ASSERT_EQ(RKCosUpdateRecord(handle_, 0, 0x0005, 1, data.data(), 16, 0, nullptr, 0), 0);
  std::array<unsigned char, 16> record{};
  ASSERT_EQ(RKCosReadRecord(handle_, 0, 0x0005, 1, record.data(), 16), 0);
  EXPECT_TRUE(std::equal(record.begin(), record.end(), data.begin()));

  const std::vector<uint8_t> new_pin = bytes("123456");
  ASSERT_EQ(RKCosUpdatePin(handle_, kPin.data(), 4, new_pin.data(), 3), 0);
  EXPECT_EQ(RKCosCredit(handle_, 0, 10000, kTransaction, kKey.data(), 16), 0x6982);  // no PIN verified
  ASSERT_EQ(verify(new_pin, 3), 0);
  ASSERT_EQ(RKCosCredit(handle_, 0, 10000, kTransaction, kKey.data(), 16), 0);
  ASSERT_EQ(RKCosPurchase(handle_, 0, 100, kTransaction, kKey.data(), 16), 0);
  EXPECT_EQ(balance(), 9900);
  EXPECT_EQ(RKCosPurchase(handle_, 0, 10000, kTransaction, kKey.data(), 16), 0x9401);
  EXPECT_EQ(balance(), 9900);

  // What the card acknowledged is on disk: another opening sees the balance.
  ASSERT_EQ(rk_exit(handle_), 0);
  handle_ = rk_init(0, 115200);
  ASSERT_GT(handle_, 0);
  select_adf();
  EXPECT_EQ(balance(), 9900);
}

TEST_F(Cos, WrongKeysAreRefusedAndChangeNothing) {
  issue();
  ASSERT_EQ(verify(kPin, 3), 0);
  ASSERT_EQ(RKCosCredit(handle_, 0, 500, kTransaction, kKey.data(), 16), 0);
  EXPECT_EQ(RKCosCredit(handle_, 0, 500, kTransaction, kWrongKey.data(), 16), 0x9302);
  EXPECT_EQ(RKCosPurchase(handle_, 0, 100, kTransaction, kWrongKey.data(), 16), 0x9302);
  const auto dump = [] { return kelt_test::run_program(KELTLAB_PATH, {"dump", "2", "field"}).out; };
  const std::string before = dump();
  EXPECT_EQ(verify(kWrongKey, 2), 0x63C2);
  // The spent try is the card's, not this process's: another process sees
  // the key's counter lower (and nothing else changed).
  const std::string spent = dump();
  EXPECT_NE(spent, before);
  EXPECT_EQ(spent.size(), before.size()) << spent;
  EXPECT_EQ(RKCosUpdateKey(handle_, kWrongKey.data(), 16, kWrongKey.data(), 16, 5), 0x63C1);
  EXPECT_NE(dump(), spent);
  ASSERT_EQ(verify(kPin, 3), 0);
  EXPECT_EQ(balance(), 500);
  EXPECT_EQ(RKCosCredit(handle_, 0, 1, kTransaction, kKey.data(), 16), 0);  // the load key stayed
}

TEST_F(Cos, MainApplicationAndErasure) {
  ASSERT_EQ(reset(), 0);
  EXPECT_EQ(RKCosSelecteApp(handle_), 0x6A82);
  ASSERT_EQ(verify(kMfKey, 2), 0);
  ASSERT_EQ(RKCosCreateMainApp(handle_), 0);
  ASSERT_EQ(reset(), 0);
  ASSERT_EQ(RKCosSelecteApp(handle_), 0);
  ASSERT_EQ(RKCosCreateBinaryFile(handle_, 0, 0x0002, 0x10, 0, 0, 0, 0), 0);
  ASSERT_EQ(RKCosCreateDirectory(handle_, 0x00E1, 0x0100, 0, 0), 0);
  ASSERT_EQ(reset(), 0);
  ASSERT_EQ(RKCosSelecteApp(handle_), 0);
  ASSERT_EQ(RKCosDeleteFileSys(handle_), 0);  // the new directory holds no external key yet
  unsigned char byte = 0;
  EXPECT_EQ(RKCosReadBinaryFile(handle_, 0x0002, 0, &byte, 1, 0, nullptr, 0), 0x6A82);
}

TEST_F(Cos, KeysStayOutOfTheTraceAndBadArgumentsSendNothing) {
  kelt_lab_trace_enable(1);
  ASSERT_EQ(reset(), 0);
  EXPECT_EQ(verify(kMfKey, 2), 0);
  EXPECT_EQ(RKCosCreateADF(handle_, kAdf, 0, 1, "ADF12", 5), KELT_E_BAD_ARGUMENT);  // reserved must be 0
  EXPECT_EQ(RKCosGetBalance(handle_, nullptr), KELT_E_BAD_ARGUMENT);
  std::array<char, 1024> line{};
  std::string all;
  for (int i = 0; i < kelt_lab_trace_count(); ++i)
    if (kelt_lab_trace_line(i, line.data(), static_cast<int>(line.size())) == 0) all += std::string(line.data()) + "\n";
  EXPECT_NE(all.find("RKCosVerifyKey(" + std::to_string(handle_) + ", ******, 8, 2) = 0"), std::string::npos) << all;
  EXPECT_EQ(all.find("8D3A6E1C"), std::string::npos) << all;
}

TEST_F(Cos, NoCardInTheFieldIsNoCard) {
  ASSERT_EQ(kelt_lab_remove_card(2, "field", nullptr), 0) << kelt_lab_last_error();
  EXPECT_EQ(reset(), KELT_E_NO_CARD);
  EXPECT_EQ(RKCosSelectDirectory(handle_, 0x3F00), KELT_E_NO_CARD);
}

}  // namespace
