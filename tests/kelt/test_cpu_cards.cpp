// CPU cards through the library: the default lab's serial reader on COM1
// holds the same card operating system as a Type A and a Type B card in its
// field and as contact cards in its contact slot and SAM1.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "kelt.h"
#include "lab_fixture.h"

namespace {

using kelt_test::LabFixture;

constexpr int kCom1 = 0;
constexpr int kRate = 115200;
constexpr unsigned char kContactSlot = 12;
constexpr unsigned char kSam1 = 13;

std::vector<uint8_t> bytes(std::string text) {
  std::erase(text, ' ');
  std::vector<uint8_t> out(text.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(std::stoi(text.substr(2 * i, 2), nullptr, 16));
  return out;
}

std::string hex(const unsigned char* data, size_t size) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 0x0F];
  }
  return text;
}

std::vector<std::string> trace_lines() {
  std::vector<std::string> lines;
  std::array<char, 1024> buffer{};
  for (int i = 0; i < kelt_lab_trace_count(); ++i)
    if (kelt_lab_trace_line(i, buffer.data(), static_cast<int>(buffer.size())) == KELT_OK)
      lines.emplace_back(buffer.data());
  return lines;
}

enum class Form { TypeA, TypeB, Contact, Sam1 };

class CpuCards : public LabFixture, public ::testing::WithParamInterface<Form> {
 protected:
  void SetUp() override {
    LabFixture::SetUp();
    handle_ = rk_init(kCom1, kRate);
    ASSERT_GT(handle_, 0);
  }
  void TearDown() override {
    rk_exit(handle_);
    LabFixture::TearDown();
  }

  // Activation or power-on; the reset information as hex ("" on failure).
  std::string reset(Form form) {
    std::array<unsigned char, 256> info{};
    unsigned char length = 0;
    switch (form) {
      case Form::TypeA:
        if (rk_reset_mifarepro(handle_, &length, info.data()) != KELT_OK) return "";
        break;
      case Form::TypeB: {
        if (rk_config_card(handle_, 'B') != KELT_OK) return "";
        if (rk_request_b(handle_, 0, 0, 0, info.data()) != KELT_OK) return "";
        if (rk_attrib(handle_, info.data() + 1, 0) != KELT_OK) return "";
        length = 14;
        break;
      }
      case Form::Contact:
      case Form::Sam1:
        if (rk_setcpu(handle_, form == Form::Contact ? kContactSlot : kSam1) != KELT_OK) return "";
        if (rk_cpureset(handle_, &length, info.data()) != KELT_OK) return "";
        break;
    }
    return hex(info.data(), length);
  }

  // The answer as hex, or "error N".
  std::string send(Form form, const std::string& command) {
    const auto c = bytes(command);
    std::array<unsigned char, 256> answer{};
    unsigned char length = 0;
    int status = KELT_OK;
    if (form == Form::Contact || form == Form::Sam1) {
      status = rk_cpuapdu(handle_, static_cast<unsigned short>(c.size()), c.data(), &length, answer.data());
    } else {
      status =
          rk_pro_commandlink(handle_, static_cast<unsigned char>(c.size()), c.data(), &length, answer.data(), 7, 52);
    }
    if (status != KELT_OK) return "error " + std::to_string(status);
    return hex(answer.data(), length);
  }

  int handle_ = 0;
};

TEST_P(CpuCards, EveryFormAnswersTheSameOperatingSystem) {
  ASSERT_NE(reset(GetParam()), "");
  EXPECT_EQ(send(GetParam(), "00A40000023F00"), "9000");
  EXPECT_EQ(send(GetParam(), "00A40000021234"), "6A82");
  // Creating in the MF needs the preset external key.
  EXPECT_EQ(send(GetParam(), "80E0000107280010F0F0FFFF"), "6982");
  const std::string challenge = send(GetParam(), "0084000004");
  ASSERT_EQ(challenge.size(), 12u) << challenge;
  EXPECT_EQ(challenge.substr(8), "9000");
}

INSTANTIATE_TEST_SUITE_P(Forms, CpuCards, ::testing::Values(Form::TypeA, Form::TypeB, Form::Contact, Form::Sam1));

using CpuCard = CpuCards;

TEST_F(CpuCard, ResetInformationHasTheStandardForms) {
  EXPECT_EQ(reset(Form::TypeA), "067577810280");  // the ATS
  const std::string atr = reset(Form::Contact);
  EXPECT_EQ(atr.substr(0, 8), "3B888001");  // TS, T0, TD1 (T=0), TD2 (T=1)
  EXPECT_EQ(atr.size(), 2u * 13);
  const std::string atqb = reset(Form::TypeB);
  EXPECT_EQ(atqb.substr(0, 10), "50B2F40916");  // the PUPI of the default Type B card
}

TEST_F(CpuCard, TraceShowsCommandsAndAnswersButNoKeyData) {
  ASSERT_NE(reset(Form::Contact), "");
  kelt_lab_trace_enable(1);
  send(Form::Contact, "00A40000023F00");
  send(Form::Contact, "0020000003123456");
  send(Form::Contact, "80D4010015390F0F0133112233445566778899AABBCCDDEEFF00");
  const std::string h = std::to_string(handle_);
  EXPECT_EQ(trace_lines(), (std::vector<std::string>{
                               "rk_cpuapdu(" + h + ", 7, 00A40000023F00, resp_len, 9000) = 0",
                               "rk_cpuapdu(" + h + ", 8, 0020000003 ******, resp_len, 6A88) = 0",
                               "rk_cpuapdu(" + h + ", 26, 80D4010015 ******, resp_len, 6982) = 0",
                           }));
}

TEST_F(CpuCard, ACommandBeforeResetOrAfterPowerDownFails) {
  const auto select = bytes("00A40000023F00");
  std::array<unsigned char, 256> answer{};
  unsigned char length = 0;
  EXPECT_EQ(rk_cpuapdu(handle_, 7, select.data(), &length, answer.data()), KELT_E_NO_SLOT_SELECTED);
  ASSERT_EQ(rk_setcpu(handle_, kSam1), KELT_OK);
  EXPECT_EQ(rk_cpuapdu(handle_, 7, select.data(), &length, answer.data()), KELT_E_CARD_NOT_RESET);
  ASSERT_NE(reset(Form::Sam1), "");
  EXPECT_EQ(send(Form::Sam1, "00A40000023F00"), "9000");
  EXPECT_EQ(rk_cpudown(handle_, kSam1), KELT_OK);
  EXPECT_EQ(rk_cpuapdu(handle_, 7, select.data(), &length, answer.data()), KELT_E_CARD_NOT_RESET);
  // Slots without a card or with a memory card, and codes that name no slot.
  EXPECT_EQ(rk_setcpu(handle_, 14), KELT_E_NO_CARD);
  const int usb = rk_init(KELT_PORT_USB, 0);
  ASSERT_GT(usb, 0);
  EXPECT_EQ(rk_setcpu(usb, kContactSlot), KELT_E_WRONG_CARD_FAMILY) << "the USB reader's SLE4442";
  rk_exit(usb);
  for (unsigned char code : {0, 11, 16}) EXPECT_EQ(rk_setcpu(handle_, code), KELT_E_BAD_ARGUMENT) << int{code};
  EXPECT_EQ(rk_setcpupara(handle_, kSam1, 2, 92), KELT_E_BAD_ARGUMENT);
  // Contactless: nothing activated yet.
  EXPECT_EQ(rk_apdu_mifarepro(handle_, 7, select.data(), &length, answer.data()), KELT_E_CARD_NOT_RESET);
  EXPECT_EQ(rk_halt_mifarepro(handle_), KELT_E_CARD_NOT_RESET);
}

}  // namespace
