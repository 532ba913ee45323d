// kelt-vpcd's reader firmware in front of the default lab's S50, without
// sockets: the ATR it builds, and its answers to the class-FF pseudo-APDUs
// as a PC/SC host sends them.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "../../kelt/backend/lab/lab_reader.hpp"
#include "../../kelt/backend/pcsc/storage_card.hpp"
#include "../../tools/vpcd/firmware.hpp"
#include "../kelt/lab_fixture.h"

namespace {

using kelt::backend::Reader;
using kelt::vpcd::Firmware;
using kelt::vpcd::Place;
using Bytes = std::vector<uint8_t>;
namespace sc = kelt::pcsc;

template <class Function>
int in_transaction(Reader& reader, Function function) {
  return reader.transaction([](void* context, Reader& r) { return (*static_cast<Function*>(context))(r); }, &function);
}

class FirmwareTest : public kelt_test::LabFixture {
 protected:
  void SetUp() override {
    LabFixture::SetUp();
    ASSERT_EQ(kelt::backend::lab_reader::open_reader_by_id(1, reader_), KELT_OK) << kelt_lab_last_error();
    ASSERT_EQ(in_transaction(*reader_, [&](Reader& r) { return firmware_.power_on(r); }), KELT_OK);
  }

  Bytes send(const Bytes& command) {
    Bytes answer;
    EXPECT_EQ(in_transaction(*reader_,
                             [&](Reader& r) {
                               answer = firmware_.apdu(r, command);
                               return int{KELT_OK};
                             }),
              KELT_OK);
    return answer;
  }

  static uint16_t sw(const Bytes& answer) { return sc::status_word(answer); }

  std::unique_ptr<Reader> reader_;
  Firmware firmware_{Place::Field};
};

const Bytes kLoadPresetKey = {0xFF, 0x82, 0x00, 0x00, 0x06, 0x3C, 0x8E, 0x51, 0xA9, 0xD2, 0x74};
const Bytes kAuthenticateBlock0 = {0xFF, 0x86, 0x00, 0x00, 0x05, 0x01, 0x00, 0x00, 0x60, 0x00};

TEST_F(FirmwareTest, TheAtrNamesA1kStorageCardAndGetDataGivesItsUid) {
  const auto atr = firmware_.atr();
  EXPECT_EQ(sc::card_name_of_atr(atr), sc::kCardNameClassic1k);
  EXPECT_EQ(send({0xFF, 0xCA, 0x00, 0x00, 0x00}), (Bytes{0x5A, 0xC3, 0x7E, 0x91, 0x90, 0x00}));
}

// PC/SC part 3's status words for what a host may well send: an Le other
// than the data's length, a key type or block the card has none of, a page
// past an Ultralight's end. Each case on a card powered afresh.
TEST_F(FirmwareTest, StatusWordsFollowPcscPart3) {
  struct Case {
    const char* what;
    const char* family;  // the field's card, nullptr for the default S50
    bool authenticated;  // sector 0 with the preset key first
    Bytes command;
    Bytes answer;  // whole, or only the status word when it is 2 bytes
  };
  const Bytes uid = {0x5A, 0xC3, 0x7E, 0x91};
  const Bytes ul_uid = {0x04, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6};
  auto then = [](Bytes data, uint16_t sw) {
    data.push_back(static_cast<uint8_t>(sw >> 8));
    data.push_back(static_cast<uint8_t>(sw));
    return data;
  };
  const Case cases[] = {
      {"GET DATA, Le 00", nullptr, false, {0xFF, 0xCA, 0x00, 0x00, 0x00}, then(uid, 0x9000)},
      {"GET DATA, Le longer than the UID", nullptr, false, {0xFF, 0xCA, 0x00, 0x00, 0x0A}, then(uid, 0x6282)},
      {"GET DATA, Le shorter than the UID", nullptr, false, {0xFF, 0xCA, 0x00, 0x00, 0x02}, {0x6C, 0x04}},
      {"GET DATA of a 7-byte UID", "mifare-ultralight", false, {0xFF, 0xCA, 0x00, 0x00, 0x00}, then(ul_uid, 0x9000)},
      {"READ BINARY, Le longer than the block", nullptr, true, {0xFF, 0xB0, 0x00, 0x01, 0x20}, {}},
      {"the older AUTHENTICATE", nullptr, false, {0xFF, 0x88, 0x00, 0x04, 0x02, 0x60, 0x00}, {0x90, 0x00}},
      {"GENERAL AUTHENTICATE, key type 62",
       nullptr,
       false,
       {0xFF, 0x86, 0x00, 0x00, 0x05, 0x01, 0x00, 0x00, 0x62, 0x00},
       {0x69, 0x86}},
      {"GENERAL AUTHENTICATE, block 0100",
       nullptr,
       false,
       {0xFF, 0x86, 0x00, 0x00, 0x05, 0x01, 0x01, 0x00, 0x60, 0x00},
       {0x65, 0x81}},
      {"GENERAL AUTHENTICATE, a wrong key",
       nullptr,
       false,
       {0xFF, 0x86, 0x00, 0x00, 0x05, 0x01, 0x00, 0x00, 0x60, 0x01},
       {0x63, 0x00}},
      {"Ultralight page 16 read", "mifare-ultralight", false, {0xFF, 0xB0, 0x00, 0x10, 0x04}, {0x6A, 0x82}},
      {"Ultralight page 16 written",
       "mifare-ultralight",
       false,
       {0xFF, 0xD6, 0x00, 0x10, 0x04, 1, 2, 3, 4},
       {0x6A, 0x82}},
      {"Ultralight C page 32 read", "mifare-ultralight-c", false, {0xFF, 0xB0, 0x00, 0x20, 0x04}, {}},
      {"Ultralight C page 48 read", "mifare-ultralight-c", false, {0xFF, 0xB0, 0x00, 0x30, 0x04}, {0x6A, 0x82}},
      {"an Ultralight authenticated as a Classic",
       "mifare-ultralight",
       false,
       {0xFF, 0x86, 0x00, 0x00, 0x05, 0x01, 0x00, 0x04, 0x60, 0x00},
       {0x69, 0x83}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.family != nullptr) {
      ASSERT_EQ(kelt_lab_remove_card(1, "field", nullptr), KELT_OK);
      ASSERT_EQ(kelt_lab_insert_card(1, "field", c.family,
                                     c.family == std::string("mifare-ultralight") ? "04A1B2C3D4E5F6" : nullptr),
                KELT_OK)
          << kelt_lab_last_error();
    }
    ASSERT_EQ(in_transaction(*reader_, [&](Reader& r) { return firmware_.power_on(r); }), KELT_OK);
    ASSERT_EQ(sw(send({0xFF, 0x82, 0x00, 0x01, 0x06, 0, 0, 0, 0, 0, 0})), sc::kSwDone);  // a wrong key in slot 1
    if (c.authenticated) {
      ASSERT_EQ(sw(send(kLoadPresetKey)), sc::kSwDone);
      ASSERT_EQ(sw(send(kAuthenticateBlock0)), sc::kSwDone);
    }
    const Bytes answer = send(c.command);
    if (c.answer.size() == 2) {
      EXPECT_EQ(Bytes(answer.end() - 2, answer.end()), c.answer);
    } else if (!c.answer.empty()) {
      EXPECT_EQ(answer, c.answer);
    } else {
      ASSERT_GE(answer.size(), 2u);
      EXPECT_EQ(answer.size(), c.command[4] == 0x20 ? 18u : 6u);
      EXPECT_EQ(sw(answer), c.command[4] == 0x20 ? sc::kSwEndOfData : sc::kSwDone);
    }
    if (c.family != nullptr) {
      ASSERT_EQ(kelt_lab_remove_card(1, "field", nullptr), KELT_OK);
      ASSERT_EQ(kelt_lab_insert_card(1, "field", "mifare-s50", "5AC37E91"), KELT_OK) << kelt_lab_last_error();
    }
  }
}

TEST_F(FirmwareTest, AuthenticatesReadsAndWritesWithALoadedKey) {
  ASSERT_EQ(sw(send(kLoadPresetKey)), sc::kSwDone);
  ASSERT_EQ(sw(send(kAuthenticateBlock0)), sc::kSwDone);
  const Bytes block0 = send({0xFF, 0xB0, 0x00, 0x00, 0x10});
  ASSERT_EQ(block0.size(), 18u);
  EXPECT_EQ(Bytes(block0.begin(), block0.begin() + 4), (Bytes{0x5A, 0xC3, 0x7E, 0x91}));
  Bytes write = {0xFF, 0xD6, 0x00, 0x02, 0x10};
  for (uint8_t i = 0; i < 16; ++i) write.push_back(static_cast<uint8_t>(0xF0 ^ i));
  ASSERT_EQ(sw(send(write)), sc::kSwDone);
  const Bytes back = send({0xFF, 0xB0, 0x00, 0x02, 0x04});  // the first four bytes only
  EXPECT_EQ(back, (Bytes{0xF0, 0xF1, 0xF2, 0xF3, 0x90, 0x00}));
  // The obsolete AUTHENTICATE form reaches the same card.
  EXPECT_EQ(sw(send({0xFF, 0x88, 0x00, 0x04, 0x02, 0x60, 0x00})), sc::kSwDone);
  EXPECT_EQ(sw(send({0xFF, 0xB0, 0x00, 0x04, 0x10})), sc::kSwDone);
}

TEST_F(FirmwareTest, RefusalsAndMalformedCommandsGetTheirStatusWords) {
  struct Case {
    const char* what;
    Bytes command;
    uint16_t sw;
  };
  const Case cases[] = {
      {"no key in slot 1", {0xFF, 0x86, 0x00, 0x00, 0x05, 0x01, 0x00, 0x00, 0x60, 0x01}, 0x6988},
      {"key slot out of range", {0xFF, 0x82, 0x00, 0x02, 0x06, 1, 2, 3, 4, 5, 6}, 0x6388},
      {"five-byte key", {0xFF, 0x82, 0x00, 0x00, 0x05, 1, 2, 3, 4, 5}, 0x6389},
      {"non-volatile key", {0xFF, 0x82, 0x20, 0x00, 0x06, 1, 2, 3, 4, 5, 6}, 0x6387},
      {"Lc disagrees", {0xFF, 0x82, 0x00, 0x00, 0x06, 1, 2}, sc::kSwWrongLength},
      {"read before authentication", {0xFF, 0xB0, 0x00, 0x01, 0x10}, sc::kSwSecurityNotSatisfied},
      {"write of 15 bytes",
       {0xFF, 0xD6, 0x00, 0x01, 0x0F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       sc::kSwWrongLength},
      {"key type C", {0xFF, 0x86, 0x00, 0x00, 0x05, 0x01, 0x00, 0x00, 0x62, 0x00}, 0x6986},
      {"an APDU for a CPU card", {0x00, 0xA4, 0x00, 0x00, 0x02, 0x3F, 0x00}, sc::kSwClassNotSupported},
      {"three bytes", {0xFF, 0xCA, 0x00}, sc::kSwWrongLength},
      {"unknown instruction", {0xFF, 0x44, 0x00, 0x00, 0x00}, 0x6D00},
  };
  for (const auto& c : cases) EXPECT_EQ(sw(send(c.command)), c.sw) << c.what;
}

// A host trying keys one after the other: the card fell back to IDLE after
// each refusal, and the reader wakes it before the next authentication.
TEST_F(FirmwareTest, AWrongKeyThenTheRightOneInOneConnection) {
  ASSERT_EQ(sw(send({0xFF, 0x82, 0x00, 0x01, 0x06, 0, 0, 0, 0, 0, 0})), sc::kSwDone);
  const Bytes wrong = {0xFF, 0x86, 0x00, 0x00, 0x05, 0x01, 0x00, 0x00, 0x60, 0x01};
  EXPECT_EQ(sw(send(wrong)), sc::kSwFailed);
  EXPECT_EQ(sw(send(wrong)), sc::kSwFailed);
  ASSERT_EQ(sw(send(kLoadPresetKey)), sc::kSwDone);
  EXPECT_EQ(sw(send(kAuthenticateBlock0)), sc::kSwDone);
  EXPECT_EQ(sw(send({0xFF, 0xB0, 0x00, 0x01, 0x10})), sc::kSwDone);
  ASSERT_EQ(in_transaction(*reader_, [&](Reader& r) { return firmware_.power_on(r); }), KELT_OK);
  EXPECT_EQ(sw(send(kAuthenticateBlock0)), sc::kSwDone) << "keys stay in the reader across a power cycle";
}

// After a refused read the card is in IDLE: it answers nothing until the
// next authentication, for which the reader wakes it.
TEST_F(FirmwareTest, ARefusedReadEndsTheAuthentication) {
  ASSERT_EQ(sw(send(kLoadPresetKey)), sc::kSwDone);
  ASSERT_EQ(sw(send(kAuthenticateBlock0)), sc::kSwDone);
  EXPECT_EQ(sw(send({0xFF, 0xB0, 0x00, 0x04, 0x10})), sc::kSwSecurityNotSatisfied) << "sector 1";
  EXPECT_NE(sw(send({0xFF, 0xB0, 0x00, 0x01, 0x10})), sc::kSwDone) << "sector 0 no longer";
  ASSERT_EQ(sw(send(kAuthenticateBlock0)), sc::kSwDone);
  EXPECT_EQ(sw(send({0xFF, 0xB0, 0x00, 0x01, 0x10})), sc::kSwDone);
}

TEST_F(FirmwareTest, AnUltralightIsNamedInItsAtrAndItsPagesReadAndWritten) {
  ASSERT_EQ(kelt_lab_remove_card(1, "field", nullptr), KELT_OK);
  ASSERT_EQ(kelt_lab_insert_card(1, "field", "mifare-ultralight", "04A1B2C3D4E5F6"), KELT_OK) << kelt_lab_last_error();
  ASSERT_EQ(in_transaction(*reader_, [&](Reader& r) { return firmware_.power_on(r); }), KELT_OK);
  EXPECT_EQ(sc::card_name_of_atr(firmware_.atr()), sc::kCardNameUltralight);
  EXPECT_EQ(send({0xFF, 0xCA, 0x00, 0x00, 0x00}), (Bytes{0x04, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6, 0x90, 0x00}));
  ASSERT_EQ(sw(send({0xFF, 0xD6, 0x00, 0x05, 0x04, 0xCA, 0xFE, 0xBA, 0xBE})), sc::kSwDone);
  EXPECT_EQ(send({0xFF, 0xB0, 0x00, 0x05, 0x04}), (Bytes{0xCA, 0xFE, 0xBA, 0xBE, 0x90, 0x00}));
  // A 16-byte write is the card's compatibility write: the first page only.
  Bytes compatibility = {0xFF, 0xD6, 0x00, 0x06, 0x10};
  for (uint8_t i = 0; i < 16; ++i) compatibility.push_back(static_cast<uint8_t>(0x10 + i));
  ASSERT_EQ(sw(send(compatibility)), sc::kSwDone);
  const Bytes pages = send({0xFF, 0xB0, 0x00, 0x06, 0x08});
  EXPECT_EQ(Bytes(pages.begin(), pages.begin() + 4), (Bytes{0x10, 0x11, 0x12, 0x13}));
  EXPECT_NE(Bytes(pages.begin() + 4, pages.begin() + 8), (Bytes{0x14, 0x15, 0x16, 0x17})) << "page 7 untouched";
  // Page 0 holds the UID: the card refuses the write, and the reader wakes
  // it for the next command.
  EXPECT_EQ(sw(send({0xFF, 0xD6, 0x00, 0x00, 0x04, 1, 2, 3, 4})), sc::kSwSecurityNotSatisfied);
  EXPECT_EQ(send({0xFF, 0xB0, 0x00, 0x05, 0x04}), (Bytes{0xCA, 0xFE, 0xBA, 0xBE, 0x90, 0x00}));
}

TEST_F(FirmwareTest, AnUltralightCIsNamedAsSuch) {
  ASSERT_EQ(kelt_lab_remove_card(1, "field", nullptr), KELT_OK);
  ASSERT_EQ(kelt_lab_insert_card(1, "field", "mifare-ultralight-c", nullptr), KELT_OK) << kelt_lab_last_error();
  ASSERT_EQ(in_transaction(*reader_, [&](Reader& r) { return firmware_.power_on(r); }), KELT_OK);
  EXPECT_EQ(sc::card_name_of_atr(firmware_.atr()), sc::kCardNameUltralightC);
  EXPECT_EQ(send({0xFF, 0xB0, 0x00, 0x00, 0x04}).size(), 6u) << "activated afresh after the probe";
}

// The default lab's SLE4442 in reader 1's contact slot, as a contact reader
// drives it: the ATR readers build for it and the class-FF memory card
// commands, played with the chip's own commands.
TEST_F(FirmwareTest, TheContactSlotsSle4442TakesTheMemoryCardCommands) {
  Firmware contact(Place::Contact);
  auto send_contact = [&](const Bytes& command) {
    Bytes answer;
    EXPECT_EQ(in_transaction(*reader_,
                             [&](Reader& r) {
                               answer = contact.apdu(r, command);
                               return int{KELT_OK};
                             }),
              KELT_OK);
    return answer;
  };
  ASSERT_EQ(in_transaction(*reader_, [&](Reader& r) { return contact.power_on(r); }), KELT_OK);
  EXPECT_EQ(Bytes(contact.atr().begin(), contact.atr().end()), (Bytes{0x3B, 0x04, 0xA2, 0x13, 0x10, 0x91}));
  EXPECT_EQ(send_contact({0xFF, 0xA4, 0x00, 0x00, 0x01, 0x06}), (Bytes{0x90, 0x00}));
  EXPECT_EQ(sw(send_contact({0xFF, 0xA4, 0x00, 0x00, 0x01, 0x05})), sc::kSwCommandIncompatible) << "not an SLE4428";
  EXPECT_EQ(send_contact({0xFF, 0xB1, 0x00, 0x00, 0x04}), (Bytes{0x07, 0x00, 0x00, 0x00, 0x90, 0x00}))
      << "three tries, the code unreadable";
  const Bytes text = send_contact({0xFF, 0xB0, 0x00, 0x20, 0x10});
  EXPECT_EQ(std::string(text.begin(), text.end() - 2), "KELT VIRTUAL LAB");
  EXPECT_EQ(sw(send_contact({0xFF, 0xB0, 0x00, 0xF8, 0x10})), sc::kSwWrongParameters) << "past the end";

  // Writes before the code is presented: the reader clocks them, the chip ignores them.
  EXPECT_EQ(sw(send_contact({0xFF, 0xD0, 0x00, 0x40, 0x02, 0x12, 0x34})), sc::kSwDone);
  EXPECT_EQ(send_contact({0xFF, 0xB0, 0x00, 0x40, 0x02}), (Bytes{0xFF, 0xFF, 0x90, 0x00}));
  EXPECT_EQ(send_contact({0xFF, 0x20, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00}), (Bytes{0x90, 0x03})) << "a try spent";
  EXPECT_EQ(send_contact({0xFF, 0x20, 0x00, 0x00, 0x03, 0x2E, 0x7B, 0x94}), (Bytes{0x90, 0x07})) << "all back";
  EXPECT_EQ(sw(send_contact({0xFF, 0xD0, 0x00, 0x40, 0x02, 0x12, 0x34})), sc::kSwDone);
  EXPECT_EQ(send_contact({0xFF, 0xB0, 0x00, 0x40, 0x02}), (Bytes{0x12, 0x34, 0x90, 0x00}));
  EXPECT_EQ(send_contact({0xFF, 0xB1, 0x00, 0x00, 0x04}), (Bytes{0x07, 0x2E, 0x7B, 0x94, 0x90, 0x00}));
  EXPECT_EQ(send_contact({0xFF, 0xB2, 0x00, 0x00, 0x04}), (Bytes{0xF0, 0xFF, 0xFF, 0xFF, 0x90, 0x00}));
  // Byte 4 (FF) is protected by giving its value; its bit then reads 0.
  EXPECT_EQ(sw(send_contact({0xFF, 0xD1, 0x00, 0x04, 0x01, 0xFF})), sc::kSwDone);
  EXPECT_EQ(send_contact({0xFF, 0xB2, 0x00, 0x00, 0x04}), (Bytes{0xE0, 0xFF, 0xFF, 0xFF, 0x90, 0x00}));
  EXPECT_EQ(sw(send_contact({0xFF, 0xD2, 0x00, 0x01, 0x03, 0x01, 0x02, 0x03})), sc::kSwDone);
  EXPECT_EQ(send_contact({0xFF, 0xB1, 0x00, 0x00, 0x04}), (Bytes{0x07, 0x01, 0x02, 0x03, 0x90, 0x00}));
  EXPECT_EQ(sw(send_contact({0xFF, 0xD0, 0x00, 0xFF, 0x02, 0x00, 0x00})), sc::kSwWrongParameters);
  EXPECT_EQ(sw(send_contact({0xFF, 0xD0, 0x00, 0x40, 0x03, 0x00})), sc::kSwWrongLength);
}

// The default lab's second reader holds CPU cards in its field and slots.
TEST_F(FirmwareTest, CpuCardsGetTheirAtrAndTheirApdus) {
  const Bytes select_mf = {0x00, 0xA4, 0x00, 0x00, 0x02, 0x3F, 0x00};
  std::unique_ptr<Reader> cpu_reader;
  ASSERT_EQ(kelt::backend::lab_reader::open_reader_by_id(2, cpu_reader), KELT_OK) << kelt_lab_last_error();
  for (const Place place : {Place::Field, Place::Contact}) {
    SCOPED_TRACE(place == Place::Field ? "field" : "contact");
    Firmware firmware(place);
    ASSERT_EQ(in_transaction(*cpu_reader, [&](Reader& r) { return firmware.power_on(r); }), KELT_OK);
    const auto atr = firmware.atr();
    ASSERT_GE(atr.size(), 2u);
    EXPECT_EQ(atr[0], 0x3B);
    EXPECT_FALSE(sc::card_name_of_atr(atr));
    Bytes answer;
    ASSERT_EQ(in_transaction(*cpu_reader,
                             [&](Reader& r) {
                               answer = firmware.apdu(r, select_mf);
                               return int{KELT_OK};
                             }),
              KELT_OK);
    // The card answers itself: 9000, or 61xx with the FCI waiting.
    const uint16_t status = sc::status_word(answer);
    EXPECT_TRUE(status == 0x9000 || (status >> 8) == 0x61) << std::hex << status;
  }
}

// With no Type A card in the field the firmware polls Type B, as a reader
// does; the next power-on finds a Type A card again.
TEST_F(FirmwareTest, ATypeBCpuCardGetsTheAtrOfItsAtqbAndItsApdus) {
  std::unique_ptr<Reader> cpu_reader;
  ASSERT_EQ(kelt::backend::lab_reader::open_reader_by_id(2, cpu_reader), KELT_OK) << kelt_lab_last_error();
  ASSERT_EQ(kelt_lab_remove_card(2, "field", "cpu"), KELT_OK) << kelt_lab_last_error();
  Firmware firmware(Place::Field);
  auto run = [&](auto function) { return in_transaction(*cpu_reader, function); };
  ASSERT_EQ(run([&](Reader& r) { return firmware.power_on(r); }), KELT_OK);
  const Bytes atr(firmware.atr().begin(), firmware.atr().end());
  // 3B 88 80 01, application data (4), protocol info (3), MBLI 0, TCK.
  ASSERT_EQ(atr.size(), 4u + 8u + 1u);
  EXPECT_EQ(Bytes(atr.begin(), atr.begin() + 4), (Bytes{0x3B, 0x88, 0x80, 0x01}));
  EXPECT_EQ(atr[9] & 0x01, 0x01) << "the protocol info says ISO 14443-4";
  EXPECT_EQ(atr[11], 0x00);
  uint8_t check = 0;
  for (size_t i = 1; i < atr.size(); ++i) check ^= atr[i];
  EXPECT_EQ(check, 0x00) << "TCK";
  Bytes answer;
  auto send_b = [&](const Bytes& command) {
    EXPECT_EQ(run([&](Reader& r) {
                answer = firmware.apdu(r, command);
                return int{KELT_OK};
              }),
              KELT_OK);
    return answer;
  };
  EXPECT_EQ(send_b({0xFF, 0xCA, 0x00, 0x00, 0x00}), (Bytes{0xB2, 0xF4, 0x09, 0x16, 0x90, 0x00})) << "the PUPI";
  const uint16_t status = sc::status_word(send_b({0x00, 0xA4, 0x00, 0x00, 0x02, 0x3F, 0x00}));
  EXPECT_TRUE(status == 0x9000 || (status >> 8) == 0x61) << std::hex << status;

  ASSERT_EQ(kelt_lab_insert_card(2, "field", "cpu", "5A1C3E77"), KELT_OK) << kelt_lab_last_error();
  ASSERT_EQ(run([&](Reader& r) { return firmware.power_on(r); }), KELT_OK);
  EXPECT_EQ(send_b({0xFF, 0xCA, 0x00, 0x00, 0x00}), (Bytes{0x5A, 0x1C, 0x3E, 0x77, 0x90, 0x00})) << "Type A first";

  // A Type B card that speaks no ISO 14443-4 (the AT88RF020) is no card to a PC/SC host.
  ASSERT_EQ(kelt_lab_remove_card(2, "field", nullptr), KELT_OK);
  ASSERT_EQ(kelt_lab_insert_card(2, "field", "at88rf020", nullptr), KELT_OK) << kelt_lab_last_error();
  EXPECT_EQ(run([&](Reader& r) { return firmware.power_on(r); }), KELT_E_NO_CARD);
}

TEST(StorageCardAtr, BuiltAndReadBackAndAnythingElseIsNoStorageCard) {
  auto atr = sc::storage_card_atr(sc::kCardNameClassic4k);
  EXPECT_EQ(atr[0], 0x3B);
  EXPECT_EQ(sc::card_name_of_atr(atr), sc::kCardNameClassic4k);
  atr[19] ^= 1;  // the check byte
  EXPECT_FALSE(sc::card_name_of_atr(atr));
  const std::array<uint8_t, 5> iso14443_4 = {0x3B, 0x80, 0x80, 0x01, 0x01};
  EXPECT_FALSE(sc::card_name_of_atr(iso14443_4));
  std::array<uint8_t, sc::kMaxContactlessAtr> built{};
  const std::array<uint8_t, 3> historical = {0x11, 0x22, 0x33};
  const size_t size = sc::iso14443_4_atr(historical, built);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(built[1], 0x83);
  EXPECT_EQ(sc::atr_check_byte(std::span(built).first(size)), 0) << "TCK makes the ATR after TS XOR to zero";
}

}  // namespace
