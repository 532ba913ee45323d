// The C entry over a test double of the reader interface: its checks, key
// mode mapping, statuses, faults and trace hold without the lab behind it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../kelt/backend/reader.hpp"
#include "kelt_lab.h"

namespace {

using namespace kelt::backend;

// What the double was asked, and what it answers next.
struct Script {
  std::vector<std::string> calls;
  int transaction_status = KELT_OK;  // not KELT_OK: the reader does not run the body
  int answer = KELT_OK;              // of the card operations
  int open_status = KELT_OK;
  int readers_alive = 0;
  int skipped_calls = 0;
};

class FakeReader final : public Reader {
 public:
  explicit FakeReader(Script& script) : script_(script) { ++script_.readers_alive; }
  ~FakeReader() override { --script_.readers_alive; }

  int transaction(Body body, void* context) override {
    if (script_.transaction_status != KELT_OK) return script_.transaction_status;
    return body(context, *this);
  }
  void count_skipped_call() noexcept override { ++script_.skipped_calls; }

  int version(std::span<char, KELT_VERSION_SIZE> text) override {
    text[0] = '\0';
    return log("version");
  }
  int beep(unsigned ms) override { return log("beep " + std::to_string(ms)); }
  int set_protocol(Protocol p) override { return log("protocol " + std::to_string(static_cast<int>(p))); }
  int reset_field() override { return log("reset"); }
  int request_a(bool wakeup, uint16_t& atqa) override {
    atqa = 0x0004;
    return log(wakeup ? "wupa" : "reqa");
  }
  int anticollision_a(int level, UidPart& part) override {
    part = {0x11, 0x22, 0x33, 0x44};
    return log("anticollision " + std::to_string(level));
  }
  int select_a(int level, const UidPart&, uint8_t& sak) override {
    sak = 0x08;
    return log("select " + std::to_string(level));
  }
  int halt_a() override { return log("halt"); }
  int request_b(bool, uint8_t, uint8_t, Atqb& atqb) override {
    atqb = {0x50, 1, 2, 3, 4};
    return log("reqb");
  }
  int attrib_b(const Pupi&, uint8_t cid) override { return log("attrib " + std::to_string(cid)); }
  int load_key(KeySlot where, const MifareKey&) override { return log("load " + slot_text(where)); }
  int mifare_authenticate(KeySlot where, uint8_t block) override {
    return card_answer("auth " + slot_text(where) + " block " + std::to_string(block));
  }
  int mifare_read(uint8_t block, MifareBlock& data) override {
    data.fill(0xAB);
    return card_answer("read " + std::to_string(block));
  }
  int mifare_write(uint8_t block, const MifareBlock&) override { return card_answer("write " + std::to_string(block)); }
  int mifare_value(ValueOperation op, uint8_t block, int32_t operand) override {
    return card_answer("value " + std::to_string(static_cast<int>(op)) + " " + std::to_string(block) + " " +
                       std::to_string(operand));
  }
  int mifare_transfer(uint8_t block) override { return card_answer("transfer " + std::to_string(block)); }
  int identify_contact(ContactSlot, std::string_view&) override { return card_answer("identify"); }
  int power_on(ContactSlot, std::span<uint8_t>, size_t&) override { return card_answer("power on"); }
  int exchange_contact(ContactSlot, std::span<const uint8_t>, std::span<uint8_t>, size_t&) override {
    return card_answer("exchange");
  }
  int power_off(ContactSlot) override { return log("power off"); }

 private:
  static std::string slot_text(KeySlot where) {
    return std::string(where.type == KeyType::A ? "A" : "B") + std::to_string(where.set) + "/" +
           std::to_string(where.slot);
  }
  int log(std::string call) {
    script_.calls.push_back(std::move(call));
    return KELT_OK;
  }
  int card_answer(std::string call) {
    log(std::move(call));
    return script_.answer;
  }
  Script& script_;
};

class FakeBackend final : public Backend {
 public:
  explicit FakeBackend(Script& script) : script_(script) {}
  int open(int, int, std::unique_ptr<Reader>& reader) override {
    if (script_.open_status != KELT_OK) return script_.open_status;
    reader = std::make_unique<FakeReader>(script_);
    return KELT_OK;
  }

 private:
  Script& script_;
};

class Seam : public ::testing::Test {
 protected:
  void SetUp() override {
    install_backend(&backend_);
    kelt_lab_clear_faults();
    kelt_lab_trace_clear();
    kelt_lab_trace_enable(1);
    handle_ = rk_init(KELT_PORT_USB, 0);
    ASSERT_GT(handle_, 0);
    script_.calls.clear();
  }
  void TearDown() override {
    rk_exit(handle_);
    kelt_lab_trace_enable(0);
    install_backend(nullptr);
  }
  std::string last_trace() {
    const int count = kelt_lab_trace_count();
    if (count == 0) return "";
    char line[256] = {};
    EXPECT_EQ(kelt_lab_trace_line(count - 1, line, sizeof line), KELT_OK);
    return line;
  }
  std::string called(int index = 0) const {
    return static_cast<size_t>(index) < script_.calls.size() ? script_.calls[static_cast<size_t>(index)] : "";
  }

  Script script_;
  FakeBackend backend_{script_};
  int handle_ = 0;
};

TEST_F(Seam, ArgumentsAreCheckedBeforeTheReaderIsAsked) {
  unsigned char data[16] = {};
  uint32_t serial = 0;
  EXPECT_EQ(rk_read(handle_, 4, nullptr), KELT_E_BAD_ARGUMENT);
  EXPECT_EQ(rk_authentication(handle_, 3, 1), KELT_E_BAD_ARGUMENT) << "mode 3 names no key set";
  EXPECT_EQ(rk_authentication(handle_, 0, 40), KELT_E_OUT_OF_RANGE);
  EXPECT_EQ(rk_initval(handle_, 7, 1), KELT_E_BAD_ARGUMENT) << "a trailer never takes a value";
  EXPECT_EQ(rk_request(handle_, 2, &serial), KELT_E_BAD_ARGUMENT);
  EXPECT_EQ(rk_config_card(handle_, 'Z'), KELT_E_BAD_ARGUMENT);
  EXPECT_EQ(rk_anticoll2(handle_, 0, &serial), KELT_E_NO_CARD) << "nothing selected at level 1";
  EXPECT_TRUE(script_.calls.empty()) << called();
  EXPECT_EQ(rk_read(handle_, 4, data), KELT_OK);
  EXPECT_EQ(called(), "read 4");
  EXPECT_EQ(data[15], 0xAB);
}

TEST_F(Seam, KeyModesBecomeTheReadersKeySlots) {
  const unsigned char key[6] = {};
  struct Case {
    unsigned char mode, sector;
    const char* load;  // for rk_load_key(mode, slot = sector)
    const char* auth;
  };
  const Case cases[] = {
      {0, 1, "load A0/1", "auth A0/1 block 7"},
      {2, 15, "load A2/15", "auth A2/15 block 63"},
      {4, 0, "load B0/0", "auth B0/0 block 3"},
      {6, 3, "load B2/3", "auth B2/3 block 15"},
  };
  for (const Case& c : cases) {
    script_.calls.clear();
    EXPECT_EQ(rk_load_key(handle_, c.mode, c.sector, key), KELT_OK);
    EXPECT_EQ(rk_authentication(handle_, c.mode, c.sector), KELT_OK);
    EXPECT_EQ(called(0), c.load);
    EXPECT_EQ(called(1), c.auth);
  }
  // Sectors 16-39 of a 4K share the slots of sectors 0-15; their trailers
  // lie in the 16-block sectors from block 128 on.
  script_.calls.clear();
  EXPECT_EQ(rk_authentication(handle_, 4, 36), KELT_OK);
  EXPECT_EQ(called(), "auth B0/4 block 207");
}

TEST_F(Seam, TheCardsRefusalBecomesTheCallersStatus) {
  unsigned char data[16] = {};
  int32_t value = 0;
  script_.answer = KELT_E_CARD_REFUSED;
  EXPECT_EQ(rk_read(handle_, 5, data), KELT_E_NOT_AUTHENTICATED) << "no sector authenticated";
  EXPECT_EQ(rk_authentication(handle_, 0, 1), KELT_E_OUT_OF_RANGE) << "the card has no such sector";

  script_.answer = KELT_OK;
  ASSERT_EQ(rk_authentication(handle_, 0, 1), KELT_OK);
  script_.answer = KELT_E_CARD_REFUSED;
  EXPECT_EQ(rk_read(handle_, 5, data), KELT_E_ACCESS_DENIED) << "inside the authenticated sector";
  EXPECT_EQ(rk_write(handle_, 9, data), KELT_E_NOT_AUTHENTICATED) << "outside it";
  EXPECT_EQ(rk_transfer(handle_, 5), KELT_E_CARD_REFUSED) << "nothing in the transfer buffer yet";
  EXPECT_EQ(rk_increment(handle_, 5, 1), KELT_E_ACCESS_DENIED) << "the read that tells why is refused too";

  script_.answer = KELT_E_VALUE_OVERFLOW;
  EXPECT_EQ(rk_decrement(handle_, 5, 7), KELT_E_VALUE_OVERFLOW);
  script_.answer = KELT_E_NO_CARD;
  EXPECT_EQ(rk_readval(handle_, 5, &value), KELT_E_NO_CARD);

  // A key the card did not take ends the selection the program made.
  uint32_t serial = 0;
  script_.answer = KELT_OK;
  ASSERT_EQ(rk_card(handle_, 0, &serial), KELT_OK);
  EXPECT_EQ(serial, 0x11223344u);
  script_.answer = KELT_E_AUTH_REFUSED;
  EXPECT_EQ(rk_authentication(handle_, 0, 1), KELT_E_AUTH_REFUSED);
  EXPECT_EQ(rk_anticoll2(handle_, 0, &serial), KELT_E_NO_CARD);
}

TEST_F(Seam, ReaderFailuresPassThroughAndEveryCallIsTraced) {
  unsigned char data[16] = {};
  EXPECT_EQ(rk_read(handle_, 5, data), KELT_OK);
  EXPECT_EQ(last_trace(), "rk_read(" + std::to_string(handle_) + ", 5, data) = 0");
  script_.calls.clear();
  script_.transaction_status = KELT_E_READER_NOT_ANSWERING;
  EXPECT_EQ(rk_read(handle_, 5, data), KELT_E_READER_NOT_ANSWERING);
  EXPECT_EQ(last_trace(), "rk_read(" + std::to_string(handle_) + ", 5, data) = 9");
  const unsigned char key[6] = {1, 2, 3, 4, 5, 6};
  rk_load_key(handle_, 0, 0, key);
  EXPECT_EQ(last_trace().find("010203"), std::string::npos) << "keys never reach the trace";
  EXPECT_EQ(rk_read(handle_ + 1, 5, data), KELT_E_BAD_HANDLE);
  EXPECT_TRUE(script_.calls.empty()) << "a reader that does not answer runs nothing: " << called();
}

TEST_F(Seam, TheHandleKeepsTheReaderItWasOpenedWith) {
  // The status an opening backend gives becomes rk_init's result.
  script_.open_status = KELT_E_NO_READER;
  EXPECT_EQ(rk_init(KELT_PORT_USB, 0), -1);
  script_.open_status = KELT_E_LAB_IO;
  EXPECT_EQ(rk_init(KELT_PORT_USB, 0), -KELT_E_LAB_IO);

  // Another backend installed later serves new handles only.
  Script other;
  FakeBackend second(other);
  install_backend(&second);
  const int handle = rk_init(KELT_PORT_USB, 0);
  ASSERT_GT(handle, 0);
  char version[KELT_VERSION_SIZE] = {};
  EXPECT_EQ(rk_getver(handle_, version), KELT_OK);
  EXPECT_EQ(called(), "version");
  EXPECT_TRUE(other.calls.empty());
  EXPECT_EQ(rk_beep(handle, 3), KELT_OK);
  ASSERT_EQ(other.calls.size(), 1u);
  EXPECT_EQ(other.calls[0], "beep 30") << "the reader beeps in milliseconds";
  EXPECT_EQ(other.readers_alive, 1);
  EXPECT_EQ(rk_exit(handle), KELT_OK);
  EXPECT_EQ(other.readers_alive, 0) << "closing the handle closes its reader";
  EXPECT_EQ(rk_exit(handle), KELT_E_BAD_HANDLE);
  install_backend(&backend_);
}

TEST_F(Seam, InjectedFaultsStopTheCallBeforeTheReader) {
  if (kelt_lab_fail_call("rk_read", 2, 77) != KELT_OK) GTEST_SKIP() << "this program does not export rk_read";
  unsigned char data[16] = {};
  EXPECT_EQ(rk_read(handle_, 1, data), KELT_OK);
  EXPECT_EQ(rk_read(handle_, 2, data), 77);
  EXPECT_EQ(rk_read(handle_, 3, data), KELT_OK);
  EXPECT_EQ(script_.calls, (std::vector<std::string>{"read 1", "read 3"}));
  EXPECT_EQ(script_.skipped_calls, 1) << "the reader hears of the call it did not get";
}

}  // namespace
