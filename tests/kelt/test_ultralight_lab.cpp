// The Ultralight and Ultralight C through the library: Pavo's flows call for
// call, what each function returns for a refused page, a missing card and a
// card that is not an Ultralight (outputs untouched), and the Ultralight C's
// authentication, locks, safe page and key change as the dialogs use them.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kelt.h"
#include "lab_fixture.h"

namespace {

using kelt_test::LabFixture;

using Page = std::array<unsigned char, 5>;  // Pavo passes 4 data bytes and a zero byte
using Key = std::array<unsigned char, 16>;

constexpr Key kPresetKey = {0x7A, 0x3C, 0x19, 0xE2, 0xB5, 0xD8, 0x4F, 0x06,
                            0xC1, 0xA9, 0x7E, 0x2D, 0x3B, 0x5F, 0x80, 0x64};
constexpr Key kFactoryKey = {0x49, 0x45, 0x4D, 0x4B, 0x41, 0x45, 0x52, 0x42,
                             0x21, 0x4E, 0x41, 0x43, 0x55, 0x4F, 0x59, 0x46};
constexpr unsigned char kSentinel = 0xEE;
constexpr const char* kUid = "04112233445566";

class UltralightLab : public LabFixture {
 protected:
  void SetUp() override {
    LabFixture::SetUp();
    handle_ = rk_init(KELT_PORT_USB, 0);
    ASSERT_GT(handle_, 0) << kelt_lab_last_error();
  }

  void use_card(const char* family, bool factory = false, const char* uid = kUid) {
    ASSERT_EQ(kelt_lab_remove_card(1, "field", nullptr), KELT_OK);
    const int status =
        factory ? kelt_lab_insert_factory_card(1, "field", family, uid) : kelt_lab_insert_card(1, "field", family, uid);
    ASSERT_EQ(status, KELT_OK) << kelt_lab_last_error();
  }

  int h() const { return handle_; }

  // Pavo's Ultralight activation: request (mode 1), anticollision, select.
  int activate() {
    uint32_t number = 0;
    if (int status = rk_request_ultralt(handle_, 1)) return status;
    if (int status = rk_anticall_ultralt(handle_, &number)) return status;
    return rk_select_ultralt(handle_, number);
  }

  // "01020304", or "status N" with the buffer checked untouched.
  std::string read(unsigned char page) {
    Page buffer;
    buffer.fill(kSentinel);
    const int status = rk_read_ultralt(handle_, page, buffer.data());
    EXPECT_EQ(buffer[4], kSentinel) << "exactly 4 bytes";
    if (status != KELT_OK) {
      for (unsigned char b : buffer) EXPECT_EQ(b, kSentinel) << "untouched on failure";
      return "status " + std::to_string(status);
    }
    char text[9];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X", buffer[0], buffer[1], buffer[2], buffer[3]);
    return text;
  }

  int write(unsigned char page, std::array<unsigned char, 4> data) {
    const Page buffer = {data[0], data[1], data[2], data[3], 0};
    return rk_write_ultralt(handle_, page, buffer.data());
  }

  std::string dump() {
    std::vector<char> text(8192);
    if (kelt_lab_dump_card(1, "field", text.data(), static_cast<int>(text.size())) != KELT_OK) return "(failed)";
    return text.data();
  }

 private:
  int handle_ = 0;
};

std::string status_text(int status) { return "status " + std::to_string(status); }

TEST_F(UltralightLab, PavosGridFlowWritesPagesThatTheCardKeeps) {
  use_card("mifare-ultralight");
  uint32_t number = 0;
  ASSERT_EQ(rk_request_ultralt(h(), 1), KELT_OK);
  ASSERT_EQ(rk_anticall_ultralt(h(), &number), KELT_OK);
  EXPECT_EQ(number, 0x33445566u) << "UID3..UID6, the part the select takes";
  ASSERT_EQ(rk_select_ultralt(h(), number), KELT_OK);
  EXPECT_EQ(read(0), "041122BF");
  EXPECT_EQ(read(4), "4B454C54") << "the lab card's text";
  for (unsigned char page = 3; page < 16; ++page) ASSERT_EQ(write(page, {page, 0xA0, 0x0B, 0xCD}), KELT_OK);
  ASSERT_EQ(activate(), KELT_OK);
  EXPECT_EQ(read(3), "03A00BCD") << "OTP bits ORed into zeros";
  EXPECT_EQ(read(15), "0FA00BCD");
  EXPECT_NE(dump().find("page 0F: 0F A0 0B CD"), std::string::npos) << dump();

  ASSERT_EQ(rk_halt_ultralt(h()), KELT_OK);
  EXPECT_EQ(read(4), status_text(KELT_E_NO_CARD)) << "a halted card sleeps through a REQA";
  EXPECT_EQ(rk_halt_ultralt(h()), KELT_E_NO_CARD) << "nothing selected";
  EXPECT_EQ(activate(), KELT_OK) << "mode 1 wakes it";
}

TEST_F(UltralightLab, StatusesForRefusedPagesMissingCardsAndOtherCards) {
  use_card("mifare-ultralight");
  struct Row {
    const char* what;
    int (*call)(int handle);
    int expected;
  };
  static const Page kData = {1, 2, 3, 4, 0};
  const Row rows[] = {
      {"page 0 is never written", [](int h) { return rk_write_ultralt(h, 0, kData.data()); }, KELT_E_CARD_REFUSED},
      {"page 16 is past an Ultralight", [](int h) { return rk_write_ultralt(h, 16, kData.data()); },
       KELT_E_CARD_REFUSED},
      {"page 48 is past every Ultralight", [](int h) { return rk_write_ultralt(h, 48, kData.data()); },
       KELT_E_OUT_OF_RANGE},
      {"no data", [](int h) { return rk_write_ultralt(h, 4, nullptr); }, KELT_E_BAD_ARGUMENT},
      {"request mode 2", [](int h) { return rk_request_ultralt(h, 2); }, KELT_E_BAD_ARGUMENT},
      {"a plain Ultralight refuses the authentication", [](int h) { return rk_ultralt_C_authen(h, kPresetKey.data()); },
       KELT_E_NOT_ULTRALIGHT_C},
      {"a safe page below 3", [](int h) { return rk_ultralt_C_setSafePage(h, 2, 0); }, KELT_E_OUT_OF_RANGE},
      {"a read-protect flag of 2", [](int h) { return rk_ultralt_C_setSafePage(h, 0x20, 2); }, KELT_E_BAD_ARGUMENT},
      {"locking page 0 needs nothing", [](int h) { return rk_ultralt_C_lockPage(h, 0); }, KELT_OK},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.call(h()), row.expected) << row.what;
    EXPECT_EQ(read(4), "4B454C54") << "the next call activates the card again, after " << row.what;
  }

  use_card("mifare-s50", false, KELT_LAB_DEFAULT_UID);
  uint32_t number = 0xDEADBEEF;
  ASSERT_EQ(rk_request_ultralt(h(), 1), KELT_OK) << "any Type A card answers the request";
  EXPECT_EQ(rk_anticall_ultralt(h(), &number), KELT_E_NOT_ULTRALIGHT) << "a 4-byte UID";
  EXPECT_EQ(number, 0xDEADBEEFu);
  EXPECT_EQ(read(4), status_text(KELT_E_NOT_ULTRALIGHT));
  use_card("mifare-s50", false, kUid);
  ASSERT_EQ(rk_request_ultralt(h(), 1), KELT_OK);
  ASSERT_EQ(rk_anticall_ultralt(h(), &number), KELT_OK);
  EXPECT_EQ(rk_select_ultralt(h(), number), KELT_E_NOT_ULTRALIGHT) << "a 7-byte UID with SAK 08";
  EXPECT_EQ(read(4), status_text(KELT_E_NOT_ULTRALIGHT));

  ASSERT_EQ(kelt_lab_remove_card(1, "field", nullptr), KELT_OK);
  EXPECT_EQ(rk_request_ultralt(h(), 0), KELT_E_NO_CARD);
  EXPECT_EQ(read(4), status_text(KELT_E_NO_CARD));
  EXPECT_EQ(rk_ultralt_C_authen(h(), kPresetKey.data()), KELT_E_NO_CARD);
}

TEST_F(UltralightLab, LockPageLocksFromTheNextActivationAndWholeGroups) {
  use_card("mifare-ultralight-c");
  ASSERT_EQ(rk_ultralt_C_lockPage(h(), 5), KELT_OK);
  EXPECT_EQ(write(5, {1, 1, 1, 1}), KELT_OK) << "until the card is activated again";
  ASSERT_EQ(activate(), KELT_OK);
  EXPECT_EQ(write(5, {1, 1, 1, 1}), KELT_E_CARD_REFUSED) << "the lock is in force from the activation";
  EXPECT_EQ(write(6, {1, 1, 1, 1}), KELT_OK);
  ASSERT_EQ(rk_ultralt_C_lockPage(h(), 18), KELT_OK);
  ASSERT_EQ(activate(), KELT_OK);
  for (unsigned char page : {16, 19}) EXPECT_EQ(write(page, {2, 2, 2, 2}), KELT_E_CARD_REFUSED) << int{page};
  EXPECT_EQ(write(20, {2, 2, 2, 2}), KELT_OK);
  EXPECT_EQ(read(0x28), "02000000");

  // Locking page 2 sets its block-locking bits: no lock bit of pages 3-15 can be set after.
  ASSERT_EQ(rk_ultralt_C_lockPage(h(), 2), KELT_OK);
  ASSERT_EQ(activate(), KELT_OK);
  EXPECT_EQ(read(2).substr(4), "2700");
  EXPECT_EQ(rk_ultralt_C_lockPage(h(), 9), KELT_E_CARD_REFUSED) << "frozen";
  EXPECT_EQ(write(9, {3, 3, 3, 3}), KELT_OK);
  EXPECT_EQ(rk_ultralt_C_lockPage(h(), 48), KELT_E_OUT_OF_RANGE);
}

TEST_F(UltralightLab, LockingKeepsTheAuthentication) {
  use_card("mifare-ultralight-c");
  ASSERT_EQ(rk_ultralt_C_authen(h(), kPresetKey.data()), KELT_OK);
  ASSERT_EQ(rk_ultralt_C_lockPage(h(), 18), KELT_OK);
  ASSERT_EQ(rk_ultralt_C_setSafePage(h(), 0x1E, 1), KELT_OK);
  EXPECT_EQ(read(0x28), "02000000") << "a read-protected page, read while still authenticated";
  EXPECT_EQ(read(0x2A), "1E000000");
  ASSERT_EQ(activate(), KELT_OK);
  EXPECT_EQ(read(0x28), status_text(KELT_E_CARD_REFUSED)) << "the activation ended it";
}

TEST_F(UltralightLab, AuthenticationWithThePresetKeyAndAWrongOne) {
  use_card("mifare-ultralight-c");
  EXPECT_EQ(rk_ultralt_C_authen(h(), kPresetKey.data()), KELT_OK);
  Key wrong = kPresetKey;
  wrong[0] ^= 0x10;
  EXPECT_EQ(rk_ultralt_C_authen(h(), wrong.data()), KELT_E_AUTH_REFUSED);
  EXPECT_EQ(read(4), "4B454C54") << "activated again after the card's NAK";
  EXPECT_EQ(rk_ultralt_C_authen(h(), nullptr), KELT_E_BAD_ARGUMENT);

  use_card("mifare-ultralight-c", true);
  EXPECT_EQ(read(0x2A), "30000000") << "a factory card protects nothing";
  EXPECT_EQ(rk_ultralt_C_authen(h(), kPresetKey.data()), KELT_E_AUTH_REFUSED);
  EXPECT_EQ(rk_ultralt_C_authen(h(), kFactoryKey.data()), KELT_OK);
}

TEST_F(UltralightLab, SafePageWithAndWithoutReadProtection) {
  use_card("mifare-ultralight-c");
  struct Row {
    unsigned char read_protect;
    const char* read_unauthenticated;
  };
  ASSERT_EQ(write(0x20, {9, 9, 9, 9}), KELT_OK);
  for (const Row row : {Row{1, "status 2"}, Row{0, "09090909"}}) {
    SCOPED_TRACE(int{row.read_protect});
    ASSERT_EQ(rk_ultralt_C_authen(h(), kPresetKey.data()), KELT_OK);
    ASSERT_EQ(rk_ultralt_C_setSafePage(h(), 0x20, row.read_protect), KELT_OK);
    EXPECT_EQ(read(0x20), "09090909") << "still authenticated";
    ASSERT_EQ(activate(), KELT_OK);
    EXPECT_EQ(read(0x1F), "00000000");
    EXPECT_EQ(read(0x20), row.read_unauthenticated);
    EXPECT_EQ(write(0x20, {1, 1, 1, 1}), KELT_E_CARD_REFUSED);
    EXPECT_EQ(rk_ultralt_C_setSafePage(h(), 0x30, 0), KELT_E_CARD_REFUSED) << "AUTH0 and AUTH1 are protected too";
    ASSERT_EQ(rk_ultralt_C_authen(h(), kPresetKey.data()), KELT_OK);
    EXPECT_EQ(write(0x20, {9, 9, 9, 9}), KELT_OK);
  }
  ASSERT_EQ(rk_ultralt_C_setSafePage(h(), 0x30, 0), KELT_OK);
  ASSERT_EQ(activate(), KELT_OK);
  EXPECT_EQ(read(0x2A), "30000000");
  EXPECT_EQ(read(0x2B), "01000000");
}

TEST_F(UltralightLab, SafePageFailingOnALockedAuth0ChangesNothing) {
  use_card("mifare-ultralight-c");
  ASSERT_EQ(rk_ultralt_C_lockPage(h(), 0x2A), KELT_OK);
  EXPECT_EQ(rk_ultralt_C_setSafePage(h(), 0x10, 1), KELT_E_CARD_REFUSED);
  EXPECT_EQ(read(0x2A), "30000000");
  EXPECT_EQ(read(0x2B), "00000000") << "AUTH1 kept as well";
}

std::string trace_text() {
  char line[512];
  std::string trace;
  for (int i = 0; i < kelt_lab_trace_count(); ++i)
    if (kelt_lab_trace_line(i, line, sizeof line) == KELT_OK) trace += std::string(line) + "\n";
  return trace;
}

TEST_F(UltralightLab, ChangedKeyIsNeededFromTheNextCallAndNeverShows) {
  use_card("mifare-ultralight-c");
  kelt_lab_trace_enable(1);
  Key next{};
  for (size_t i = 0; i < next.size(); ++i) next[i] = static_cast<unsigned char>(0x10 + i);
  Key wrong = kFactoryKey;
  EXPECT_EQ(rk_ultralt_C_changePwd(h(), wrong.data(), next.data()), KELT_E_AUTH_REFUSED);
  ASSERT_EQ(rk_ultralt_C_changePwd(h(), kPresetKey.data(), next.data()), KELT_OK);
  EXPECT_EQ(rk_ultralt_C_authen(h(), kPresetKey.data()), KELT_E_AUTH_REFUSED);
  EXPECT_EQ(rk_ultralt_C_authen(h(), next.data()), KELT_OK);
  EXPECT_EQ(read(0x2C), status_text(KELT_E_CARD_REFUSED)) << "key pages never read";

  // Writing the key pages one by one is a change of key too.
  const unsigned char key_page[4] = {0xC5, 0x1A, 0x7E, 0x93};
  for (unsigned char page = 0x2C; page <= 0x2F; ++page) rk_write_ultralt(h(), page, key_page);
  for (unsigned char page = 0x2C; page <= 0x2F; ++page) {
    EXPECT_NE(trace_text().find("rk_write_ultralt(" + std::to_string(h()) + ", " + std::to_string(page) + ", ******)"),
              std::string::npos);
  }
  EXPECT_EQ(trace_text().find("C51A7E93"), std::string::npos) << trace_text();

  const std::string dumped = dump();
  for (const char* page : {"page 2C: ********", "page 2F: ********"})
    EXPECT_NE(dumped.find(page), std::string::npos) << dumped;
  char line[512];
  std::string trace;
  for (int i = 0; i < kelt_lab_trace_count(); ++i)
    if (kelt_lab_trace_line(i, line, sizeof line) == KELT_OK) trace += std::string(line) + "\n";
  EXPECT_NE(trace.find("rk_ultralt_C_changePwd(" + std::to_string(h()) + ", ******, ******) = 0"), std::string::npos)
      << trace;
  for (const char* key : {"7A3C19E2", "10111213", "13121110"}) EXPECT_EQ(trace.find(key), std::string::npos) << key;
}

}  // namespace
