// The library over both backends, end to end: the lab's reader directly,
// and the same lab reader as a PC/SC reader (pcscd, vpcd and kelt-vpcd
// serving its field). tests/pcsc/run.sh starts those and runs this program;
// KELT_LAB names the lab they share, whose reader 1 holds the default S50.
//
// Groups the script picks with --gtest_filter:
//   Backends/*        one table of cases, run against "lab" and "pcsc"
//   Pcsc.*            what only the PC/SC backend does
//   WithoutService.*  run with PCSCLITE_CSOCK_NAME naming no pcscd
//   WithoutBridge.*   run after kelt-vpcd was killed
//   AcrossRestart.*   run while the script restarts pcscd
//   Contact.*         run with a bridge serving reader 1's contact slot as
//                     the PC/SC reader "Kelt Lab 00 01"
#include <gtest/gtest.h>
#include <unistd.h>
#include <winscard.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kelt.h"
#include "kelt_lab.h"

namespace {

using namespace std::chrono_literals;
using Block = std::array<unsigned char, 16>;
using Clock = std::chrono::steady_clock;

constexpr unsigned char kPresetKey[6] = {0x3C, 0x8E, 0x51, 0xA9, 0xD2, 0x74};
constexpr unsigned char kWrongKey[6] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
constexpr unsigned char kKeyA = 0;
constexpr uint32_t kDefaultS50Serial = 0x5AC37E91;
constexpr int kLabReader = 1;

// Opens a reader of the backend; closes it at the end of the test.
class Handle {
 public:
  explicit Handle(const char* backend) {
    ::setenv("KELT_BACKEND", backend, 1);
    handle_ = rk_init(KELT_PORT_USB, 0);
  }
  ~Handle() {
    if (handle_ > 0) rk_exit(handle_);
  }
  int get() const { return handle_; }

 private:
  int handle_ = -1;
};

// A PC/SC reader notices a card put in or taken out at its next poll.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = 5000ms) {
  const auto until = Clock::now() + limit;
  while (Clock::now() < until) {
    if (condition()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return condition();
}

using Bytes = std::vector<uint8_t>;

// A PC/SC program of its own (as pyscard or scriptor would be): one shared
// connection to a reader, APDUs as they are.
class RawCard {
 public:
  explicit RawCard(const char* reader = "Kelt Lab 00 00") {
    if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context_) != SCARD_S_SUCCESS) return;
    DWORD protocol = 0;
    connected_ = SCardConnect(context_, reader, SCARD_SHARE_SHARED, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &card_,
                              &protocol) == SCARD_S_SUCCESS;
    pci_ = protocol == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0 : SCARD_PCI_T1;
  }
  ~RawCard() {
    if (connected_) SCardDisconnect(card_, SCARD_RESET_CARD);
    if (context_ != 0) SCardReleaseContext(context_);
  }
  RawCard(const RawCard&) = delete;
  RawCard& operator=(const RawCard&) = delete;
  bool connected() const { return connected_; }

  // The answer, or nothing when the transmission failed.
  std::optional<Bytes> send(const Bytes& command) {
    if (!connected_) return std::nullopt;
    Bytes answer(300);
    DWORD size = static_cast<DWORD>(answer.size());
    if (SCardTransmit(card_, pci_, command.data(), static_cast<DWORD>(command.size()), nullptr, answer.data(), &size) !=
        SCARD_S_SUCCESS)
      return std::nullopt;
    answer.resize(size);
    return answer;
  }
  // The status word, 0 for a failed transmission or an answer without one.
  uint16_t sw(const Bytes& command) {
    const auto answer = send(command);
    if (!answer || answer->size() < 2) return 0;
    return static_cast<uint16_t>((*answer)[answer->size() - 2] << 8 | answer->back());
  }

 private:
  SCARDCONTEXT context_ = 0;
  SCARDHANDLE card_ = 0;
  const SCARD_IO_REQUEST* pci_ = SCARD_PCI_T1;
  bool connected_ = false;
};

const Bytes kGetUid = {0xFF, 0xCA, 0x00, 0x00, 0x00};
const Bytes kLoadPreset = {0xFF, 0x82, 0x00, 0x00, 0x06, 0x3C, 0x8E, 0x51, 0xA9, 0xD2, 0x74};
const Bytes kAuthenticateBlock4 = {0xFF, 0x86, 0x00, 0x00, 0x05, 0x01, 0x00, 0x04, 0x60, 0x00};

// Whether the reader's card answers GET DATA with uid.
bool card_shows(const Bytes& uid, const char* reader = "Kelt Lab 00 00") {
  RawCard card(reader);
  Bytes expected = uid;
  expected.push_back(0x90);
  expected.push_back(0x00);
  return card.send(kGetUid) == expected;
}
const Bytes kDefaultUid = {0x5A, 0xC3, 0x7E, 0x91};

// Puts a card of family with uid in reader 1's field in place of what is
// there, and waits until pcscd shows it.
void swap_field_card(const char* family, const char* uid_text, const Bytes& uid) {
  ASSERT_EQ(kelt_lab_remove_card(kLabReader, "field", nullptr), KELT_OK);
  ASSERT_EQ(kelt_lab_insert_card(kLabReader, "field", family, uid_text), KELT_OK) << kelt_lab_last_error();
  ASSERT_TRUE(eventually([&] { return card_shows(uid); })) << family;
}
void restore_default_card() { swap_field_card("mifare-s50", "5AC37E91", kDefaultUid); }

int select_and_authenticate(int handle, unsigned char sector, const unsigned char* key = kPresetKey) {
  uint32_t serial = 0;
  if (int status = rk_card(handle, 1, &serial)) return status;
  if (int status = rk_load_key(handle, kKeyA, sector, key)) return status;
  return rk_authentication(handle, kKeyA, sector);
}

class Backends : public ::testing::TestWithParam<const char*> {
 protected:
  bool pcsc() const { return std::strcmp(GetParam(), "pcsc") == 0; }
};

TEST_P(Backends, OpensTheReaderAndNamesIt) {
  Handle reader(GetParam());
  ASSERT_GT(reader.get(), 0) << kelt_lab_last_error();
  EXPECT_STREQ(kelt_backend_name(), GetParam());
  char version[KELT_VERSION_SIZE] = {};
  ASSERT_EQ(rk_getver(reader.get(), version), KELT_OK);
  // The PC/SC name is the one pcscd gives the vpcd slot the bridge serves.
  EXPECT_EQ(std::string(version), pcsc() ? "Kelt Lab 00 00" : "KR-U100 V3.12");
}

TEST_P(Backends, SelectsTheS50WithItsTagTypeAndSerial) {
  Handle reader(GetParam());
  ASSERT_GT(reader.get(), 0) << kelt_lab_last_error();
  uint32_t tagtype = 0, serial = 0;
  ASSERT_EQ(rk_request(reader.get(), 1, &tagtype), KELT_OK) << kelt_lab_last_error();
  EXPECT_EQ(tagtype, 0x0004u);
  ASSERT_EQ(rk_card(reader.get(), 1, &serial), KELT_OK) << kelt_lab_last_error();
  EXPECT_EQ(serial, kDefaultS50Serial);
  EXPECT_EQ(rk_halt(reader.get()), KELT_OK);
}

TEST_P(Backends, ReadsWritesAndRefusesAsTheCardDoes) {
  Handle reader(GetParam());
  ASSERT_GT(reader.get(), 0) << kelt_lab_last_error();
  ASSERT_EQ(select_and_authenticate(reader.get(), 0), KELT_OK) << kelt_lab_last_error();
  Block block0{};
  ASSERT_EQ(rk_read(reader.get(), 0, block0.data()), KELT_OK);
  EXPECT_EQ(block0[0], 0x5A);  // the UID leads the manufacturer block
  EXPECT_EQ(block0[3], 0x91);

  Block written{};
  for (size_t i = 0; i < written.size(); ++i) written[i] = static_cast<unsigned char>(std::strlen(GetParam()) * 16 + i);
  ASSERT_EQ(rk_write(reader.get(), 1, written.data()), KELT_OK);
  Block back{};
  ASSERT_EQ(rk_read(reader.get(), 1, back.data()), KELT_OK);
  EXPECT_EQ(back, written);

  // Block 4 lies in sector 1, which is not authenticated.
  Block untouched = back;
  EXPECT_EQ(rk_read(reader.get(), 4, untouched.data()), KELT_E_NOT_AUTHENTICATED);
  EXPECT_EQ(untouched, back);
}

TEST_P(Backends, AWrongKeyIsRefused) {
  Handle reader(GetParam());
  ASSERT_GT(reader.get(), 0) << kelt_lab_last_error();
  EXPECT_EQ(select_and_authenticate(reader.get(), 2, kWrongKey), KELT_E_AUTH_REFUSED);
  // The card must be selected again, and then takes the right key.
  EXPECT_EQ(select_and_authenticate(reader.get(), 2), KELT_OK) << kelt_lab_last_error();
}

TEST_P(Backends, ValueBlocksAreWrittenAndReadButOnlyTheLabChangesThem) {
  Handle reader(GetParam());
  ASSERT_GT(reader.get(), 0) << kelt_lab_last_error();
  ASSERT_EQ(select_and_authenticate(reader.get(), 3), KELT_OK) << kelt_lab_last_error();
  ASSERT_EQ(rk_initval(reader.get(), 12, 1000), KELT_OK);
  int32_t value = 0;
  ASSERT_EQ(rk_readval(reader.get(), 12, &value), KELT_OK);
  EXPECT_EQ(value, 1000);
  // No emulation with plain writes: the reader says it cannot.
  EXPECT_EQ(rk_increment(reader.get(), 12, 5), pcsc() ? KELT_E_NOT_SUPPORTED : KELT_OK);
  EXPECT_EQ(rk_decrement(reader.get(), 12, 5), pcsc() ? KELT_E_NOT_SUPPORTED : KELT_OK);
}

TEST_P(Backends, WhatOneBackendWritesTheOtherReads) {
  Block written{};
  for (size_t i = 0; i < written.size(); ++i) written[i] = static_cast<unsigned char>(0xA0 + i);
  {
    Handle reader(GetParam());
    ASSERT_GT(reader.get(), 0) << kelt_lab_last_error();
    ASSERT_EQ(select_and_authenticate(reader.get(), 1), KELT_OK) << kelt_lab_last_error();
    ASSERT_EQ(rk_write(reader.get(), 5, written.data()), KELT_OK);
  }
  Handle other(pcsc() ? "lab" : "pcsc");
  ASSERT_GT(other.get(), 0) << kelt_lab_last_error();
  ASSERT_EQ(select_and_authenticate(other.get(), 1), KELT_OK) << kelt_lab_last_error();
  Block back{};
  ASSERT_EQ(rk_read(other.get(), 5, back.data()), KELT_OK);
  EXPECT_EQ(back, written);
}

TEST_P(Backends, UltralightPagesAreReadAndWritten) {
  ASSERT_EQ(kelt_lab_remove_card(kLabReader, "field", "mifare-s50"), KELT_OK);
  ASSERT_EQ(kelt_lab_insert_card(kLabReader, "field", "mifare-ultralight", "04A1B2C3D4E5F6"), KELT_OK);
  {
    Handle reader(GetParam());
    ASSERT_GT(reader.get(), 0) << kelt_lab_last_error();
    unsigned char page[5] = {};
    // Through pcscd the new card shows once the reader polled its slot; till
    // then the S50 may answer, so each try starts with a request.
    int status = KELT_OK;
    ASSERT_TRUE(eventually([&] {
      rk_request_ultralt(reader.get(), 1);
      return (status = rk_read_ultralt(reader.get(), 0, page)) == KELT_OK;
    })) << status
        << " " << kelt_lab_last_error();
    EXPECT_EQ(page[0], 0x04);
    EXPECT_EQ(page[1], 0xA1);
    const unsigned char written[4] = {0x12, 0x34, 0x56, static_cast<unsigned char>(std::strlen(GetParam()))};
    ASSERT_EQ(rk_write_ultralt(reader.get(), 6, written), KELT_OK) << kelt_lab_last_error();
    ASSERT_EQ(rk_read_ultralt(reader.get(), 6, page), KELT_OK);
    EXPECT_EQ(std::memcmp(page, written, 4), 0);
    EXPECT_EQ(rk_write_ultralt(reader.get(), 0, written), KELT_E_CARD_REFUSED) << "page 0 is the UID's";
  }
  ASSERT_EQ(kelt_lab_remove_card(kLabReader, "field", "mifare-ultralight"), KELT_OK);
  ASSERT_EQ(kelt_lab_insert_card(kLabReader, "field", "mifare-s50", "5AC37E91"), KELT_OK);
  if (pcsc()) {
    Handle reader(GetParam());
    uint32_t serial = 0;
    EXPECT_TRUE(
        eventually([&] { return rk_card(reader.get(), 1, &serial) == KELT_OK && serial == kDefaultS50Serial; }));
  }
}

// Cards with 7-byte UIDs: the cascade of two levels, whatever connection
// the PC/SC backend let go of between the calls.
TEST_P(Backends, SevenByteUidCardsAreSelectedAtTheirSecondLevel) {
  struct Case {
    const char* family;
    const char* uid;
  };
  for (const Case& c : {Case{"mifare-s50", "04112233445566"}, Case{"mifare-ultralight", "04A1B2C3D4E5F6"}}) {
    SCOPED_TRACE(c.family);
    const std::string text = c.uid;
    Bytes uid;
    for (size_t i = 0; i < text.size(); i += 2)
      uid.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    ASSERT_NO_FATAL_FAILURE(swap_field_card(c.family, c.uid, uid));
    Handle reader(GetParam());
    ASSERT_GT(reader.get(), 0) << kelt_lab_last_error();
    uint32_t serial = 0, serial2 = 0;
    ASSERT_EQ(rk_card(reader.get(), 1, &serial), KELT_OK) << kelt_lab_last_error();
    EXPECT_EQ(serial, 0x88000000u | uint32_t{uid[0]} << 16 | uint32_t{uid[1]} << 8 | uid[2]);
    ASSERT_EQ(rk_anticoll2(reader.get(), 0, &serial2), KELT_OK) << kelt_lab_last_error();
    EXPECT_EQ(serial2, uint32_t{uid[3]} << 24 | uint32_t{uid[4]} << 16 | uint32_t{uid[5]} << 8 | uid[6]);
    ASSERT_EQ(rk_select2(reader.get(), serial2), KELT_OK) << kelt_lab_last_error();
    if (std::strcmp(c.family, "mifare-s50") == 0) {
      ASSERT_EQ(rk_load_key(reader.get(), kKeyA, 1, kPresetKey), KELT_OK);
      ASSERT_EQ(rk_authentication(reader.get(), kKeyA, 1), KELT_OK) << kelt_lab_last_error();
      Block block{};
      EXPECT_EQ(rk_read(reader.get(), 4, block.data()), KELT_OK) << kelt_lab_last_error();
    } else {
      unsigned char page[5] = {};
      ASSERT_EQ(rk_read_ultralt(reader.get(), 0, page), KELT_OK) << kelt_lab_last_error();
      EXPECT_EQ(page[1], uid[1]);
    }
  }
  ASSERT_NO_FATAL_FAILURE(restore_default_card());
}

// A refused read or write: the card answers NAK and falls back to IDLE, on
// either backend; selected and authenticated again it reads.
TEST_P(Backends, ARefusedOperationSendsTheClassicBackToIdle) {
  Handle reader(GetParam());
  ASSERT_GT(reader.get(), 0) << kelt_lab_last_error();
  Block block{};
  ASSERT_EQ(select_and_authenticate(reader.get(), 1), KELT_OK) << kelt_lab_last_error();
  EXPECT_EQ(rk_read(reader.get(), 8, block.data()), KELT_E_NOT_AUTHENTICATED);
  EXPECT_EQ(rk_read(reader.get(), 4, block.data()), KELT_E_NO_CARD) << kelt_lab_last_error();
  ASSERT_EQ(select_and_authenticate(reader.get(), 0), KELT_OK) << kelt_lab_last_error();
  EXPECT_EQ(rk_write(reader.get(), 0, block.data()), KELT_E_ACCESS_DENIED);
  EXPECT_EQ(rk_read(reader.get(), 1, block.data()), KELT_E_NO_CARD) << kelt_lab_last_error();
  ASSERT_EQ(select_and_authenticate(reader.get(), 0), KELT_OK) << kelt_lab_last_error();
  EXPECT_EQ(rk_read(reader.get(), 1, block.data()), KELT_OK) << kelt_lab_last_error();
}

// The default lab's CPU card reader: on COM1 in the lab, vpcd's second slot
// over PC/SC (opened after the first).
class CpuReader {
 public:
  explicit CpuReader(const char* backend) {
    ::setenv("KELT_BACKEND", backend, 1);
    if (std::strcmp(backend, "pcsc") == 0) {
      first_ = rk_init(KELT_PORT_USB, 0);
      handle_ = rk_init(KELT_PORT_USB, 0);
    } else {
      handle_ = rk_init(0, 115200);
    }
  }
  ~CpuReader() {
    if (handle_ > 0) rk_exit(handle_);
    if (first_ > 0) rk_exit(first_);
  }
  int get() const { return handle_; }

 private:
  int first_ = -1;
  int handle_ = -1;
};

TEST_P(Backends, TheContactlessCpuCardTakesApdusUntilItIsHalted) {
  CpuReader reader(GetParam());
  ASSERT_GT(reader.get(), 0) << kelt_lab_last_error();
  unsigned char length = 0, ats[255] = {};
  ASSERT_EQ(rk_reset_mifarepro(reader.get(), &length, ats), KELT_OK) << kelt_lab_last_error();
  ASSERT_GE(length, 2);
  EXPECT_EQ(ats[0], length) << "TL counts the whole ATS";
  const unsigned char select_mf[] = {0x00, 0xA4, 0x00, 0x00, 0x02, 0x3F, 0x00};
  unsigned char answer_length = 0, answer[255] = {};
  ASSERT_EQ(rk_apdu_mifarepro(reader.get(), sizeof select_mf, select_mf, &answer_length, answer), KELT_OK)
      << kelt_lab_last_error();
  ASSERT_GE(answer_length, 2);
  const int sw1 = answer[answer_length - 2];
  EXPECT_TRUE(sw1 == 0x90 || sw1 == 0x61) << sw1;
  EXPECT_EQ(rk_halt_mifarepro(reader.get()), KELT_OK);
  EXPECT_EQ(rk_apdu_mifarepro(reader.get(), sizeof select_mf, select_mf, &answer_length, answer),
            KELT_E_CARD_NOT_RESET);
}

std::vector<unsigned char> hex_bytes(const std::string& text) {
  std::vector<unsigned char> out(text.size() / 2);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<unsigned char>(std::stoi(text.substr(2 * i, 2), nullptr, 16));
  return out;
}

// Corvid's issuance on a blank CPU card: the same calls issue the lab's card
// over either backend.
TEST_P(Backends, TheCardOperatingSystemIssuesABlankCardAndRunsItsPurse) {
  ASSERT_EQ(kelt_lab_remove_card(2, "field", "cpu"), KELT_OK);
  ASSERT_EQ(kelt_lab_insert_card(2, "field", "cpu", "5A1C3E77"), KELT_OK) << kelt_lab_last_error();
  const auto mf_key = hex_bytes("8D3A6E1C9B47F025");
  const auto key = hex_bytes("1B9E4C7A3D6F2085E9C1A47B5D3F8260");
  const auto pin = hex_bytes("5E2A9C7D");
  const auto data = hex_bytes("A7C3E91B5D2F4068B1D9E37C5A2F6084");
  const unsigned char transaction[7] = {0, 0, 0, 0, 0, 1, 0};
  constexpr unsigned short kAdf = 0x00E0;
  CpuReader reader(GetParam());
  const int h = reader.get();
  ASSERT_GT(h, 0) << kelt_lab_last_error();
  unsigned char atr[512] = {};
  int atr_length = 0;
  // Over PC/SC the blank card shows once the reader polled its slot.
  ASSERT_TRUE(eventually([&] {
    return RKCosReset(h, atr, &atr_length) == 0 && RKCosSelectDirectory(h, 0x3F00) == 0 &&
           RKCosVerifyKey(h, mf_key.data(), static_cast<unsigned char>(mf_key.size()), 2) == 0;
  })) << kelt_lab_last_error();
  ASSERT_EQ(RKCosCreateADF(h, kAdf, 0, 0, "ADF12", 5), 0);
  ASSERT_EQ(RKCosReset(h, atr, &atr_length), 0);
  ASSERT_EQ(RKCosSelectDirectory(h, kAdf), 0);
  ASSERT_EQ(RKCosCreateKeyFile(h, 0, 0x0001, 0x0070, 0), 0);
  for (unsigned char type : {2, 1, 5, 7})
    ASSERT_EQ(RKCosAddKey(h, type, key.data(), static_cast<unsigned char>(key.size())), 0) << int{type};
  ASSERT_EQ(RKCosAddKey(h, 3, pin.data(), static_cast<unsigned char>(pin.size())), 0);
  ASSERT_EQ(RKCosCreateBinaryFile(h, 0, 0x0002, 0x0080, 0, 0, 0, 0), 0);
  ASSERT_EQ(RKCosUpdateBinaryFile(h, 0x0002, 1, data.data(), 16, 0, key.data(), 16), 0);
  unsigned char read[16] = {};
  ASSERT_EQ(RKCosReadBinaryFile(h, 0x0002, 1, read, 16, 0, key.data(), 16), 0);
  EXPECT_EQ(std::memcmp(read, data.data(), 16), 0);
  ASSERT_EQ(RKCosVerifyKey(h, pin.data(), static_cast<unsigned char>(pin.size()), 3), 0);
  ASSERT_EQ(RKCosCredit(h, 0, 10000, transaction, key.data(), 16), 0);
  ASSERT_EQ(RKCosPurchase(h, 0, 100, transaction, key.data(), 16), 0);
  int32_t balance = -1;
  ASSERT_EQ(RKCosGetBalance(h, &balance), 0);
  EXPECT_EQ(balance, 9900);
}

std::string backend_name(const ::testing::TestParamInfo<const char*>& backend) { return backend.param; }
INSTANTIATE_TEST_SUITE_P(Both, Backends, ::testing::Values("lab", "pcsc"), backend_name);

TEST(Pcsc, SerialPortsAndABadBackendNameOpenNothing) {
  ::setenv("KELT_BACKEND", "pcsc", 1);
  EXPECT_EQ(rk_init(0, 9600), -1);
  ::setenv("KELT_BACKEND", "smoke-signals", 1);
  EXPECT_EQ(rk_init(KELT_PORT_USB, 0), -1);
  EXPECT_NE(std::string(kelt_lab_last_error()).find("smoke-signals"), std::string::npos) << kelt_lab_last_error();
}

TEST(Pcsc, EachReaderOpensOnceAndTheReaderOwnFunctionsAreNotThere) {
  Handle first("pcsc");
  ASSERT_GT(first.get(), 0) << kelt_lab_last_error();
  Handle second("pcsc");  // vpcd's second slot: the CPU card reader's field
  ASSERT_GT(second.get(), 0) << kelt_lab_last_error();
  char version[KELT_VERSION_SIZE] = {};
  ASSERT_EQ(rk_getver(second.get(), version), KELT_OK);
  EXPECT_STREQ(version, "Kelt Lab 00 01");
  Handle third("pcsc");
  EXPECT_EQ(third.get(), -1);
  // The reader's own functions that PC/SC has no command for.
  const unsigned char time[7] = {0x25, 0x20, 0x12, 0x31, 0x23, 0x59, 0x58};
  const unsigned char digits[2] = {1, 2};
  unsigned char note[4] = {};
  EXPECT_EQ(rk_beep(first.get(), 10), KELT_E_NOT_SUPPORTED);
  EXPECT_EQ(rk_settime(first.get(), time), KELT_E_NOT_SUPPORTED);
  EXPECT_EQ(rk_LED_disp8(first.get(), 2, digits), KELT_E_NOT_SUPPORTED);
  EXPECT_EQ(rk_lcd_dispstr(first.get(), "hello"), KELT_E_NOT_SUPPORTED);
  EXPECT_EQ(rk_srd_eeprom(first.get(), 0, 4, note), KELT_E_NOT_SUPPORTED);
  char result[17] = {};
  EXPECT_EQ(rk_des("0123456789ABCDEF", "0000000000000000", result, 1), KELT_OK) << "no reader needed";
  // SAM slot 1 of the first is the second's PC/SC reader; the device has no third slot.
  EXPECT_EQ(rk_setcpu(first.get(), 0x0D), KELT_OK);
}

TEST(Pcsc, AnIdleReaderIsFreeForAnotherProgram) {
  Handle reader("pcsc");
  ASSERT_GT(reader.get(), 0) << kelt_lab_last_error();
  uint32_t serial = 0;
  ASSERT_EQ(rk_card(reader.get(), 1, &serial), KELT_OK);
  // Nothing is held between calls, so pcsc_scan's kind of program (here a
  // second process's worth: a shell's scriptor) gets the card.
  const int status = std::system("echo 'ff ca 00 00 00' | timeout 10 scriptor -r \"Kelt Lab 00 00\" >/dev/null 2>&1");
  EXPECT_EQ(status, 0);
  // While an authentication is in force the card is ours alone.
  ASSERT_EQ(select_and_authenticate(reader.get(), 0), KELT_OK);
  const auto started = Clock::now();
  EXPECT_NE(std::system("echo 'ff ca 00 00 00' | timeout 10 scriptor -r \"Kelt Lab 00 00\" >/dev/null 2>&1"), 0);
  EXPECT_LT(Clock::now() - started, 8s);
  EXPECT_EQ(rk_halt(reader.get()), KELT_OK);
}

TEST(Pcsc, AReaderAnotherProgramHoldsIsReportedInUseAfterABoundedWait) {
  Handle reader("pcsc");
  ASSERT_GT(reader.get(), 0) << kelt_lab_last_error();
  // scriptor keeps its connection while it waits for its input.
  ASSERT_EQ(std::system("(sleep 4 | timeout 10 scriptor -r \"Kelt Lab 00 00\" >/dev/null 2>&1 &)"), 0);
  uint32_t serial = 0;
  ASSERT_TRUE(eventually([&] { return rk_card(reader.get(), 1, &serial) == KELT_E_SHARING_VIOLATION; }, 3000ms))
      << kelt_lab_last_error();
  EXPECT_NE(std::string(kelt_lab_last_error()).find("SCardConnect"), std::string::npos) << kelt_lab_last_error();
  // Once it has let go, the reader is ours again.
  EXPECT_TRUE(eventually([&] { return rk_card(reader.get(), 1, &serial) == KELT_OK; }, 8000ms));
}

TEST(Pcsc, ACardTakenOutMidSequenceIsReportedAndWorksWhenPutBack) {
  Handle reader("pcsc");
  ASSERT_GT(reader.get(), 0) << kelt_lab_last_error();
  ASSERT_EQ(select_and_authenticate(reader.get(), 0), KELT_OK) << kelt_lab_last_error();
  ASSERT_EQ(kelt_lab_remove_card(kLabReader, "field", "mifare-s50"), KELT_OK);
  Block block{};
  int status = KELT_OK;
  ASSERT_TRUE(eventually([&] {
    status = rk_read(reader.get(), 1, block.data());
    return status != KELT_OK;
  }));
  EXPECT_TRUE(status == KELT_E_CARD_REMOVED || status == KELT_E_NO_CARD) << status << " " << kelt_lab_last_error();
  uint32_t serial = 0;
  EXPECT_TRUE(eventually([&] { return rk_card(reader.get(), 1, &serial) == KELT_E_NO_CARD; }));

  ASSERT_EQ(kelt_lab_insert_card(kLabReader, "field", "mifare-s50", "5AC37E91"), KELT_OK) << kelt_lab_last_error();
  EXPECT_TRUE(eventually([&] { return (status = select_and_authenticate(reader.get(), 0)) == KELT_OK; }))
      << status << " " << kelt_lab_last_error();
  EXPECT_EQ(rk_read(reader.get(), 0, block.data()), KELT_OK);
}

// PC/SC part 3's status words through pcscd, as another program sees them.
TEST(Pcsc, StatusWordsFollowPcscPart3) {
  RawCard card;
  ASSERT_TRUE(card.connected());
  struct Case {
    const char* what;
    Bytes command;
    uint16_t sw;
    size_t length;  // of the whole answer
  };
  const Case cases[] = {
      {"GET DATA, Le 00", kGetUid, 0x9000, 6},
      {"GET DATA, Le longer than the UID", {0xFF, 0xCA, 0x00, 0x00, 0x0A}, 0x6282, 6},
      {"GET DATA, Le shorter than the UID", {0xFF, 0xCA, 0x00, 0x00, 0x02}, 0x6C04, 2},
      {"LOAD KEYS, five bytes", {0xFF, 0x82, 0x00, 0x00, 0x05, 1, 2, 3, 4, 5}, 0x6389, 2},
      {"LOAD KEYS, slot 2", {0xFF, 0x82, 0x00, 0x02, 0x06, 1, 2, 3, 4, 5, 6}, 0x6388, 2},
      {"LOAD KEYS, non-volatile", {0xFF, 0x82, 0x20, 0x00, 0x06, 1, 2, 3, 4, 5, 6}, 0x6387, 2},
      {"LOAD KEYS", kLoadPreset, 0x9000, 2},
      {"GENERAL AUTHENTICATE, key type 62", {0xFF, 0x86, 0x00, 0x00, 0x05, 0x01, 0x00, 0x04, 0x62, 0x00}, 0x6986, 2},
      {"GENERAL AUTHENTICATE, an empty slot", {0xFF, 0x86, 0x00, 0x00, 0x05, 0x01, 0x00, 0x04, 0x60, 0x01}, 0x6988, 2},
      {"the older AUTHENTICATE", {0xFF, 0x88, 0x00, 0x04, 0x02, 0x60, 0x00}, 0x9000, 2},
      {"READ BINARY, Le longer than the block", {0xFF, 0xB0, 0x00, 0x04, 0x20}, 0x6282, 18},
      {"READ BINARY, four bytes", {0xFF, 0xB0, 0x00, 0x04, 0x04}, 0x9000, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto answer = card.send(c.command);
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->size(), c.length);
    EXPECT_EQ((*answer)[c.length - 2] << 8 | (*answer)[c.length - 1], c.sw);
  }
}

// A PC/SC program trying keys one after the other in one connection, as a
// plain key-trying loop does: the reader wakes the card after each refusal.
TEST(Pcsc, AWrongKeyThenTheRightOneInOneConnection) {
  RawCard card;
  ASSERT_TRUE(card.connected());
  const Bytes wrong_key = {0xFF, 0x82, 0x00, 0x00, 0x06, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
  ASSERT_EQ(card.sw(wrong_key), 0x9000);
  EXPECT_EQ(card.sw(kAuthenticateBlock4), 0x6300);
  EXPECT_EQ(card.sw(kAuthenticateBlock4), 0x6300);
  ASSERT_EQ(card.sw(kLoadPreset), 0x9000);
  EXPECT_EQ(card.sw(kAuthenticateBlock4), 0x9000);
  EXPECT_EQ(card.sw({0xFF, 0xB0, 0x00, 0x04, 0x10}), 0x9000);
  EXPECT_EQ(card.sw({0xFF, 0xCA, 0x00, 0x00, 0x00}), 0x9000) << "the card is still the one";
}

// The card taken out while a program holds a connection: its next APDU
// fails or gets an error status word, never an empty success, and GET DATA
// does not answer for it.
TEST(Pcsc, ACardTakenOutDuringAConnectionIsNeverAnsweredFor) {
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    RawCard card;
    ASSERT_TRUE(card.connected());
    ASSERT_EQ(card.sw(kGetUid), 0x9000);
    ASSERT_EQ(kelt_lab_remove_card(kLabReader, "field", "mifare-s50"), KELT_OK);
    const auto read = card.send({0xFF, 0xB0, 0x00, 0x01, 0x10});
    if (read) {
      ASSERT_GE(read->size(), 2u) << "an empty answer passes for success";
      EXPECT_NE((*read)[read->size() - 2] << 8 | read->back(), 0x9000);
    }
    const uint16_t uid_sw = card.sw(kGetUid);
    EXPECT_NE(uid_sw, 0x9000) << "GET DATA answered for a card that left";
    ASSERT_EQ(kelt_lab_insert_card(kLabReader, "field", "mifare-s50", "5AC37E91"), KELT_OK) << kelt_lab_last_error();
    ASSERT_TRUE(eventually([] { return card_shows(kDefaultUid); }));
  }
}

// A lab reader pulled from its port takes its card with it; plugged in
// again, the card is there again.
TEST(Pcsc, AnUnpluggedReaderShowsNoCardUntilItIsBack) {
  ASSERT_TRUE(card_shows(kDefaultUid));
  ASSERT_EQ(kelt_lab_set_plugged(kLabReader, 0), KELT_OK);
  EXPECT_TRUE(eventually([] { return !RawCard().connected(); }, 3000ms)) << "the card still shows";
  std::this_thread::sleep_for(1500ms);
  EXPECT_FALSE(RawCard().connected()) << "and it stays gone";
  ASSERT_EQ(kelt_lab_set_plugged(kLabReader, 1), KELT_OK);
  EXPECT_TRUE(eventually([] { return card_shows(kDefaultUid); }));
}

// run.sh restarts pcscd between the two marker files in KELT_PCSC_MARKERS.
TEST(AcrossRestart, AHandleOpenedBeforeWorksWithTheNewPcscd) {
  const char* markers = std::getenv("KELT_PCSC_MARKERS");
  ASSERT_NE(markers, nullptr) << "run by tests/pcsc/run.sh only";
  Handle reader("pcsc");
  ASSERT_GT(reader.get(), 0) << kelt_lab_last_error();
  uint32_t serial = 0;
  ASSERT_EQ(rk_card(reader.get(), 1, &serial), KELT_OK) << kelt_lab_last_error();
  std::FILE* opened = std::fopen((std::string(markers) + "/opened").c_str(), "w");
  ASSERT_NE(opened, nullptr);
  std::fclose(opened);
  const std::string restarted = std::string(markers) + "/restarted";
  ASSERT_TRUE(eventually([&] { return ::access(restarted.c_str(), F_OK) == 0; }, 30000ms));
  EXPECT_TRUE(eventually([&] { return rk_card(reader.get(), 1, &serial) == KELT_OK; }, 8000ms))
      << kelt_lab_last_error();
  EXPECT_EQ(serial, kDefaultS50Serial);
}

// The PC/SC reader run.sh serves reader 1's contact slot as, opened through
// the library (the reader before it in pcscd's list is opened too).
class ContactReader {
 public:
  ContactReader() {
    ::setenv("KELT_BACKEND", "pcsc", 1);
    for (int i = 0; i < 8; ++i) {
      const int handle = rk_init(KELT_PORT_USB, 0);
      if (handle <= 0) break;
      handles_.push_back(handle);
      char version[KELT_VERSION_SIZE] = {};
      if (rk_getver(handle, version) == KELT_OK && std::string(version) == "Kelt Lab 00 01") {
        handle_ = handle;
        break;
      }
    }
  }
  ~ContactReader() {
    for (int handle : handles_) rk_exit(handle);
  }
  ContactReader(const ContactReader&) = delete;
  ContactReader& operator=(const ContactReader&) = delete;
  int get() const { return handle_; }

 private:
  std::vector<int> handles_;
  int handle_ = -1;
};

// Puts a card of family (preset contents) in reader 1's contact slot and
// waits until the contact reader shows a card again.
void swap_contact_card(const char* family, int handle) {
  ASSERT_EQ(kelt_lab_remove_card(kLabReader, "contact", nullptr), KELT_OK);
  ASSERT_EQ(kelt_lab_insert_card(kLabReader, "contact", family, nullptr), KELT_OK) << kelt_lab_last_error();
  // The bridge shows the old card gone for a moment, then the new one.
  std::this_thread::sleep_for(1500ms);
  unsigned char counter = 0;
  unsigned char byte = 0;
  ASSERT_TRUE(eventually([&] {
    if (std::strcmp(family, "sle4442") == 0) return rk_cntReadError_4442(handle, &counter) == KELT_OK;
    if (std::strcmp(family, "sle4428") == 0) return rk_cntReadError_4428(handle, &counter) == KELT_OK;
    return rk_read_24c64(handle, 0, 1, &byte) == KELT_OK;
  })) << family
      << ": " << kelt_lab_last_error();
}

TEST(Contact, TheSle4442IsVerifiedReadAndWrittenThroughAContactReader) {
  ContactReader reader;
  const int h = reader.get();
  ASSERT_GT(h, 0) << "no \"Kelt Lab 00 01\": " << kelt_lab_last_error();
  unsigned char counter = 0;
  ASSERT_TRUE(eventually([&] { return rk_cntReadError_4442(h, &counter) == KELT_OK; })) << kelt_lab_last_error();
  EXPECT_EQ(counter, 0x07);
  unsigned char text[16] = {};
  ASSERT_EQ(rk_read_4442(h, 0x20, text, 16), KELT_OK) << kelt_lab_last_error();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text), 16), "KELT VIRTUAL LAB");
  const unsigned char data[2] = {0x12, 0x34};
  EXPECT_EQ(rk_write_4442(h, 0x50, data, 2), KELT_E_CODE_NOT_VERIFIED);
  const unsigned char wrong[3] = {0, 0, 0}, right[3] = {0x2E, 0x7B, 0x94};
  EXPECT_EQ(rk_authentikey_4442(h, 0, 3, wrong), KELT_E_AUTH_REFUSED);
  ASSERT_EQ(rk_cntReadError_4442(h, &counter), KELT_OK);
  EXPECT_EQ(counter, 0x03) << "a try spent";
  ASSERT_EQ(rk_authentikey_4442(h, 0, 3, right), KELT_OK) << kelt_lab_last_error();
  ASSERT_EQ(rk_write_4442(h, 0x50, data, 2), KELT_OK) << kelt_lab_last_error();
  unsigned char back[2] = {};
  ASSERT_EQ(rk_read_4442(h, 0x50, back, 2), KELT_OK);
  EXPECT_EQ(std::memcmp(back, data, 2), 0);
  unsigned char protection[4] = {};
  ASSERT_EQ(rk_getProtectData_4442(h, 0, protection, 4), KELT_OK);
  EXPECT_EQ(protection[0], 0xF0);
}

TEST(Contact, TheSle4428AndTheAt24c64ThroughAContactReader) {
  ContactReader reader;
  const int h = reader.get();
  ASSERT_GT(h, 0) << kelt_lab_last_error();
  ASSERT_NO_FATAL_FAILURE(swap_contact_card("sle4428", h));
  const unsigned char code[2] = {0x9C, 0x3D};
  const unsigned char data[3] = {0xA1, 0xB2, 0xC3};
  unsigned char back[3] = {};
  EXPECT_EQ(rk_write_4428(h, 0x100, data, 3), KELT_E_CODE_NOT_VERIFIED);
  ASSERT_EQ(rk_authentikey_4428(h, code), KELT_OK) << kelt_lab_last_error();
  ASSERT_EQ(rk_write_4428(h, 0x100, data, 3), KELT_OK) << kelt_lab_last_error();
  ASSERT_EQ(rk_read_4428(h, 0x100, back, 3), KELT_OK);
  EXPECT_EQ(std::memcmp(back, data, 3), 0);
  unsigned char bits[3] = {};
  ASSERT_EQ(rk_getProtectData_4428(h, 0x100, bits, 3), KELT_OK) << kelt_lab_last_error();
  EXPECT_EQ(bits[0], 0x01) << "unprotected";

  ASSERT_NO_FATAL_FAILURE(swap_contact_card("at24c64", h));
  std::vector<unsigned char> page(40);
  for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<unsigned char>(i * 7);
  ASSERT_EQ(rk_write_24c64(h, 0x1F0, static_cast<unsigned short>(page.size()), page.data()), KELT_OK)
      << kelt_lab_last_error();
  std::vector<unsigned char> read(page.size());
  ASSERT_EQ(rk_read_24c64(h, 0x1F0, static_cast<unsigned short>(read.size()), read.data()), KELT_OK);
  EXPECT_EQ(read, page) << "across a page boundary";
  EXPECT_EQ(rk_check_24c64(h), KELT_OK);

  ASSERT_NO_FATAL_FAILURE(swap_contact_card("sle4442", h));
}

TEST(WithoutService, RkInitSaysTheServiceIsNotRunning) {
  const auto started = Clock::now();
  ::setenv("KELT_BACKEND", "pcsc", 1);
  EXPECT_EQ(rk_init(KELT_PORT_USB, 0), -KELT_E_SERVICE_NOT_RUNNING);
  EXPECT_NE(std::string(kelt_lab_last_error()).find("PC/SC"), std::string::npos) << kelt_lab_last_error();
  EXPECT_LT(Clock::now() - started, 5s);
}

TEST(WithoutBridge, TheReaderIsThereButNoCardAnswers) {
  Handle reader("pcsc");
  ASSERT_GT(reader.get(), 0) << kelt_lab_last_error();
  uint32_t serial = 0;
  const auto started = Clock::now();
  EXPECT_TRUE(eventually([&] { return rk_card(reader.get(), 1, &serial) == KELT_E_NO_CARD; }));
  EXPECT_LT(Clock::now() - started, 6s);
}

}  // namespace
