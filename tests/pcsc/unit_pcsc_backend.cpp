// The PC/SC backend's logic over a fake PC/SC layer (no pcscd): one reader
// whose card answers as each test scripts it. What the reader answers
// becomes the caller's status, a refused LOAD KEYS stops the
// authentication, a 7-byte UID survives the connection being let go, a
// card that left is reported gone, and an SLE4442 is driven with the
// contact readers' memory card commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../../kelt/backend/pcsc/pcsc_api.hpp"
#include "../../kelt/backend/pcsc/pcsc_reader.hpp"
#include "kelt.h"
#include "kelt_lab.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace pr = kelt::backend::pcsc_reader;

constexpr char kReaderNames[] = "Fake Reader 00 00\0";  // a multi-string: the names, then an empty one
constexpr SCARDHANDLE kHandle = 7;

// The card in the fake reader and what was sent to it.
struct FakeCard {
  bool present = true;
  bool removed_since_connect = false;  // the reader tells a connection its card left
  Bytes atr;
  std::function<Bytes(const Bytes&)> answer;
  std::vector<Bytes> sent;
  int connects = 0;
  int disconnects = 0;
};
FakeCard* g_card = nullptr;

LONG establish(DWORD, LPCVOID, LPCVOID, LPSCARDCONTEXT context) {
  *context = 1;
  return SCARD_S_SUCCESS;
}
LONG release_context(SCARDCONTEXT) { return SCARD_S_SUCCESS; }
LONG is_valid(SCARDCONTEXT) { return SCARD_S_SUCCESS; }
LONG list_readers(SCARDCONTEXT, LPCSTR, LPSTR names, LPDWORD size) {
  if (names != nullptr) {
    if (*size < sizeof kReaderNames) return SCARD_E_INSUFFICIENT_BUFFER;
    std::memcpy(names, kReaderNames, sizeof kReaderNames);
  }
  *size = sizeof kReaderNames;
  return SCARD_S_SUCCESS;
}
LONG connect(SCARDCONTEXT, LPCSTR, DWORD, DWORD, LPSCARDHANDLE handle, LPDWORD protocol) {
  if (!g_card->present) return SCARD_E_NO_SMARTCARD;
  ++g_card->connects;
  g_card->removed_since_connect = false;
  *handle = kHandle;
  *protocol = SCARD_PROTOCOL_T1;
  return SCARD_S_SUCCESS;
}
LONG reconnect(SCARDHANDLE, DWORD, DWORD, DWORD, LPDWORD protocol) {
  if (!g_card->present) return SCARD_W_REMOVED_CARD;
  *protocol = SCARD_PROTOCOL_T1;
  return SCARD_S_SUCCESS;
}
LONG disconnect(SCARDHANDLE, DWORD) {
  ++g_card->disconnects;
  return SCARD_S_SUCCESS;
}
LONG status(SCARDHANDLE, LPSTR, LPDWORD name_size, LPDWORD state, LPDWORD protocol, LPBYTE atr, LPDWORD atr_size) {
  if (!g_card->present || g_card->removed_since_connect) return SCARD_W_REMOVED_CARD;
  if (name_size != nullptr) *name_size = 0;
  if (state != nullptr) *state = SCARD_PRESENT | SCARD_POWERED | SCARD_NEGOTIABLE;
  if (protocol != nullptr) *protocol = SCARD_PROTOCOL_T1;
  if (atr != nullptr && atr_size != nullptr) {
    if (*atr_size < g_card->atr.size()) return SCARD_E_INSUFFICIENT_BUFFER;
    std::copy(g_card->atr.begin(), g_card->atr.end(), atr);
    *atr_size = static_cast<DWORD>(g_card->atr.size());
  }
  return SCARD_S_SUCCESS;
}
LONG transmit(SCARDHANDLE, const SCARD_IO_REQUEST*, LPCBYTE command, DWORD command_size, SCARD_IO_REQUEST*,
              LPBYTE answer, LPDWORD answer_size) {
  const Bytes sent(command, command + command_size);
  g_card->sent.push_back(sent);
  // Like vpcd in front of a card that left: an error status word, and the
  // slot shows the card gone.
  const Bytes reply = g_card->present ? g_card->answer(sent) : Bytes{0x6F, 0x00};
  if (!g_card->present) g_card->removed_since_connect = true;
  if (*answer_size < reply.size()) return SCARD_E_INSUFFICIENT_BUFFER;
  std::copy(reply.begin(), reply.end(), answer);
  *answer_size = static_cast<DWORD>(reply.size());
  return SCARD_S_SUCCESS;
}

constexpr pr::PcscApi kFakePcsc = {establish, release_context, is_valid, list_readers, connect,
                                   reconnect, disconnect,      status,   transmit};

Bytes with_sw(Bytes data, uint16_t sw) {
  data.push_back(static_cast<uint8_t>(sw >> 8));
  data.push_back(static_cast<uint8_t>(sw));
  return data;
}

// The storage card ATR a reader builds, card name 00 01 (Mifare 1K) or 00 03 (Ultralight).
Bytes storage_atr(uint8_t name) {
  Bytes atr = {0x3B, 0x8F, 0x80, 0x01, 0x80, 0x4F, 0x0C, 0xA0, 0x00, 0x00, 0x03, 0x06, 0x03, 0x00, name, 0, 0, 0, 0};
  uint8_t check = 0;
  for (size_t i = 1; i < atr.size(); ++i) check ^= atr[i];
  atr.push_back(check);
  return atr;
}

bool is(const Bytes& command, uint8_t ins) { return command.size() >= 2 && command[0] == 0xFF && command[1] == ins; }

class PcscBackend : public ::testing::Test {
 protected:
  void SetUp() override {
    g_card = &card_;
    pr::install_pcsc_api(&kFakePcsc);
    kelt::backend::install_backend(&pr::PcscBackend::instance());
  }
  void TearDown() override {
    if (handle_ > 0) rk_exit(handle_);
    kelt::backend::install_backend(nullptr);
    pr::install_pcsc_api(nullptr);
    g_card = nullptr;
  }
  void open() {
    handle_ = rk_init(KELT_PORT_USB, 0);
    ASSERT_GT(handle_, 0) << kelt_lab_last_error();
  }
  // A Mifare 1K with UID 11 22 33 44; GENERAL AUTHENTICATE and LOAD KEYS
  // answer as given.
  void classic(uint16_t load_keys_sw, uint16_t authenticate_sw) {
    card_.atr = storage_atr(0x01);
    card_.answer = [=](const Bytes& command) -> Bytes {
      if (is(command, 0xCA)) return with_sw({0x11, 0x22, 0x33, 0x44}, 0x9000);
      if (is(command, 0x82)) return with_sw({}, load_keys_sw);
      if (is(command, 0x86)) return with_sw({}, authenticate_sw);
      if (is(command, 0xB0)) return with_sw(Bytes(16, 0xAB), 0x9000);
      return with_sw({}, 0x6D00);
    };
  }
  int select_and_authenticate() {
    uint32_t serial = 0;
    if (int status = rk_card(handle_, 1, &serial)) return status;
    const unsigned char key[6] = {1, 2, 3, 4, 5, 6};
    if (int status = rk_load_key(handle_, 0, 1, key)) return status;
    return rk_authentication(handle_, 0, 1);
  }
  size_t sent_with(uint8_t ins) const {
    return static_cast<size_t>(
        std::count_if(card_.sent.begin(), card_.sent.end(), [&](const Bytes& c) { return is(c, ins); }));
  }

  FakeCard card_;
  int handle_ = -1;
};

TEST_F(PcscBackend, GeneralAuthenticateStatusWordsBecomeTheCallersStatuses) {
  struct Case {
    uint16_t sw;
    int status;
  };
  const Case cases[] = {
      {0x9000, KELT_OK},
      {0x6300, KELT_E_AUTH_REFUSED},  // the key is not the sector's: not "the card refused"
      {0x6982, KELT_E_AUTH_REFUSED},
      {0x6581, KELT_E_OUT_OF_RANGE},  // a block the card does not have
      {0x6983, KELT_E_NOT_SUPPORTED},
      {0x6986, KELT_E_NOT_SUPPORTED},
      {0x6988, KELT_E_TRANSMISSION},  // the key the backend just loaded is not there
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sw));
    classic(0x9000, c.sw);
    open();
    EXPECT_EQ(select_and_authenticate(), c.status) << kelt_lab_last_error();
    rk_exit(handle_);
    handle_ = -1;
  }
}

TEST_F(PcscBackend, ARefusedLoadKeysAuthenticatesWithNothing) {
  struct Case {
    uint16_t sw;
    int status;
  };
  const Case cases[] = {
      {0x6386, KELT_E_NOT_SUPPORTED},  // volatile memory not available
      {0x6388, KELT_E_NOT_SUPPORTED},  // key number not valid
      {0x6389, KELT_E_NOT_SUPPORTED},  // key length not correct
      {0x6A81, KELT_E_NOT_SUPPORTED}, {0x6300, KELT_E_TRANSMISSION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sw));
    card_.sent.clear();
    classic(c.sw, 0x9000);  // an authentication would succeed with whatever key the slot held
    open();
    EXPECT_EQ(select_and_authenticate(), c.status) << kelt_lab_last_error();
    EXPECT_EQ(sent_with(0x82), 1u);
    EXPECT_EQ(sent_with(0x86), 0u) << "no authentication after the refusal";
    EXPECT_NE(std::string(kelt_lab_last_error()).find("LOAD KEYS"), std::string::npos) << kelt_lab_last_error();
    rk_exit(handle_);
    handle_ = -1;
  }
}

TEST_F(PcscBackend, ARefusalLeavesTheCardToBeSelectedAgain) {
  classic(0x9000, 0x9000);
  const auto answer = card_.answer;
  card_.answer = [&, answer](const Bytes& command) {
    return is(command, 0xB0) && command[3] == 8 ? with_sw({}, 0x6982) : answer(command);
  };
  open();
  ASSERT_EQ(select_and_authenticate(), KELT_OK);
  unsigned char block[16] = {};
  EXPECT_EQ(rk_read(handle_, 8, block), KELT_E_NOT_AUTHENTICATED);
  const size_t sent = card_.sent.size();
  EXPECT_EQ(rk_read(handle_, 4, block), KELT_E_NO_CARD) << "the card fell back to IDLE";
  EXPECT_EQ(card_.sent.size(), sent) << "nothing sent to a card that does not answer";
  ASSERT_EQ(select_and_authenticate(), KELT_OK);
  EXPECT_EQ(rk_read(handle_, 4, block), KELT_OK);
}

TEST_F(PcscBackend, ASevenByteUidGivesItsSecondLevelAfterTheConnectionWasLetGo) {
  card_.atr = storage_atr(0x03);
  Bytes uid = {0x04, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6};
  card_.answer = [&](const Bytes& command) { return is(command, 0xCA) ? with_sw(uid, 0x9000) : with_sw({}, 0x6D00); };
  open();
  uint32_t serial = 0, serial2 = 0;
  ASSERT_EQ(rk_card(handle_, 1, &serial), KELT_OK);
  EXPECT_EQ(serial, 0x8804A1B2u);
  ASSERT_GT(card_.disconnects, 0) << "nothing was held between the calls";
  ASSERT_EQ(rk_anticoll2(handle_, 0, &serial2), KELT_OK) << kelt_lab_last_error();
  EXPECT_EQ(serial2, 0xC3D4E5F6u);
  EXPECT_EQ(rk_select2(handle_, serial2), KELT_OK);

  // Another card in the reader between the calls: no card for this cascade.
  ASSERT_EQ(rk_card(handle_, 1, &serial), KELT_OK);
  uid[6] = 0x00;
  EXPECT_EQ(rk_anticoll2(handle_, 0, &serial2), KELT_E_NO_CARD);
}

TEST_F(PcscBackend, ACardThatLeftIsReportedGone) {
  classic(0x9000, 0x9000);
  open();
  ASSERT_EQ(select_and_authenticate(), KELT_OK);
  card_.present = false;
  unsigned char block[16] = {0x55};
  EXPECT_EQ(rk_read(handle_, 4, block), KELT_E_CARD_REMOVED) << kelt_lab_last_error();
  EXPECT_EQ(block[0], 0x55) << "the output is untouched";
  uint32_t serial = 0;
  EXPECT_EQ(rk_card(handle_, 1, &serial), KELT_E_NO_CARD);
}

// An SLE4442 behind a contact reader: the chip's state as the reader's
// firmware keeps it.
struct Sle4442 {
  std::array<uint8_t, 256> main{};
  std::array<uint8_t, 4> protection = {0xF0, 0xFF, 0xFF, 0xFF};
  std::array<uint8_t, 3> code = {0x2E, 0x7B, 0x94};
  uint8_t counter = 0x07;
  bool unlocked = false;

  Bytes answer(const Bytes& c) {
    if (c.size() < 5 || c[0] != 0xFF) return with_sw({}, 0x6E00);
    const size_t at = c[3];
    const size_t length = c[4] == 0 ? 256 : c[4];
    switch (c[1]) {
      case 0xA4:
        unlocked = false;
        return with_sw({}, c[5] == 0x06 ? 0x9000 : 0x6981);
      case 0xB0:
        return with_sw(Bytes(main.begin() + static_cast<long>(at), main.begin() + static_cast<long>(at + length)),
                       0x9000);
      case 0xB1:
        return with_sw({counter, unlocked ? code[0] : uint8_t{0}, unlocked ? code[1] : uint8_t{0},
                        unlocked ? code[2] : uint8_t{0}},
                       0x9000);
      case 0xB2:
        return with_sw(Bytes(protection.begin(), protection.end()), 0x9000);
      case 0xD0:
        for (size_t i = 0; i < c[4]; ++i)
          if (unlocked && (at + i >= 32 || (protection[(at + i) / 8] >> ((at + i) % 8) & 1))) main[at + i] = c[5 + i];
        return with_sw({}, 0x9000);
      case 0x20:
        if (counter != 0) {
          counter = static_cast<uint8_t>(counter >> 1);
          if (std::equal(code.begin(), code.end(), c.begin() + 5)) {
            counter = 0x07;
            unlocked = true;
          }
        }
        return {0x90, counter};
      default:
        return with_sw({}, 0x6D00);
    }
  }
};

TEST_F(PcscBackend, AnSle4442IsVerifiedAndWrittenWithTheMemoryCardCommands) {
  Sle4442 chip;
  card_.atr = {0x3B, 0x04, 0xA2, 0x13, 0x10, 0x91};
  card_.answer = [&](const Bytes& command) { return chip.answer(command); };
  open();
  const unsigned char wrong[3] = {1, 2, 3}, right[3] = {0x2E, 0x7B, 0x94};
  unsigned char counter = 0;
  EXPECT_EQ(rk_authentikey_4442(handle_, 0, 3, wrong), KELT_E_AUTH_REFUSED) << kelt_lab_last_error();
  ASSERT_EQ(rk_cntReadError_4442(handle_, &counter), KELT_OK);
  EXPECT_EQ(counter, 0x03);
  EXPECT_EQ(sent_with(0xA4), 2u) << "the card type chosen for each connection";

  ASSERT_EQ(rk_authentikey_4442(handle_, 0, 3, right), KELT_OK) << kelt_lab_last_error();
  const Bytes present = {0xFF, 0x20, 0x00, 0x00, 0x03, 0x2E, 0x7B, 0x94};
  EXPECT_NE(std::find(card_.sent.begin(), card_.sent.end(), present), card_.sent.end());
  const int disconnects = card_.disconnects;
  const unsigned char data[2] = {0x12, 0x34};
  ASSERT_EQ(rk_write_4442(handle_, 0x40, data, 2), KELT_OK) << kelt_lab_last_error();
  EXPECT_EQ(card_.disconnects, disconnects) << "the verified card stays powered";
  unsigned char back[2] = {};
  ASSERT_EQ(rk_read_4442(handle_, 0x40, back, 2), KELT_OK);
  EXPECT_EQ(back[0], 0x12);
  EXPECT_EQ(back[1], 0x34);
  EXPECT_EQ(rk_write_4442(handle_, 0x00, data, 1), KELT_E_ACCESS_DENIED) << "a protected byte";

  // Powered down, the card forgets its verification.
  ASSERT_EQ(rk_cpudown(handle_, 0x0C), KELT_OK);
  EXPECT_EQ(rk_write_4442(handle_, 0x40, back, 1), KELT_OK);  // the same byte: nothing to write
  EXPECT_EQ(rk_write_4442(handle_, 0x41, data, 1), KELT_E_CODE_NOT_VERIFIED);
}

}  // namespace
