// CPU cards in the contact slot and the SAM slots for the program: the slot
// it chose, power with the ATR (and a PPS for T=1), APDUs, power down.
#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "call.hpp"
#include "cpu_apdu.hpp"

namespace kelt::api {
namespace {

constexpr unsigned char kFirstSlotCode = 12;  // the contact slot; 13-15 SAM1-3
constexpr size_t kMaxCommand = 261;           // header, Lc, 255 bytes, Le
constexpr size_t kAtrSize = 255;              // rk_cpureset's buffer
constexpr size_t kAnswerSize = 255;           // rk_cpuapdu's buffer
constexpr size_t kLongestAnswer = 258;        // 256 bytes and the status word
constexpr uint8_t kT1 = 1;
constexpr std::string_view kCpuFamily = "cpu";
// PPS choosing T=1 at the default rate: PPSS, PPS0 (no PPS1-3), PCK.
constexpr std::array<uint8_t, 3> kPpsT1 = {0xFF, 0x01, 0xFE};

std::optional<backend::ContactSlot> slot_of(unsigned char code) {
  static constexpr std::array<backend::ContactSlot, kContactSlotCount> kSlots = {
      backend::ContactSlot::Contact, backend::ContactSlot::Sam1, backend::ContactSlot::Sam2,
      backend::ContactSlot::Sam3};
  if (code < kFirstSlotCode || code >= kFirstSlotCode + kSlots.size()) return std::nullopt;
  return kSlots[code - kFirstSlotCode];
}

ContactSlotState& state_of(ReaderCall& call, backend::ContactSlot slot) {
  return call.session.contact_slots[static_cast<size_t>(slot)];
}

// KELT_E_NO_CARD for an empty slot, KELT_E_WRONG_CARD_FAMILY for a memory
// card, which speaks no APDUs.
int check_cpu_card(ReaderCall& call, backend::ContactSlot slot) {
  std::string_view kind;
  if (int status = call.reader.identify_contact(slot, kind)) return status;
  return kind == kCpuFamily ? KELT_OK : KELT_E_WRONG_CARD_FAMILY;
}

int power_on(ReaderCall& call, std::vector<uint8_t>& atr) {
  if (!call.session.cpu_slot) return KELT_E_NO_SLOT_SELECTED;
  const backend::ContactSlot slot = *call.session.cpu_slot;
  ContactSlotState& state = state_of(call, slot);
  state.powered = false;
  if (int status = check_cpu_card(call, slot)) return status;
  std::array<uint8_t, kAtrSize> buffer{};
  size_t length = 0;
  if (int status = call.reader.power_on(slot, buffer, length)) return status;
  if (state.protocol == kT1) {
    // The card takes a PPS only right after its ATR, and confirms it by echoing it.
    std::array<uint8_t, kPpsT1.size()> echo{};
    size_t echoed = 0;
    const int status = call.reader.exchange_contact(slot, kPpsT1, echo, echoed);
    if (status != KELT_OK || echoed != kPpsT1.size() || echo != kPpsT1) {
      call.reader.power_off(slot);
      return status == KELT_OK || status == KELT_E_NO_CARD ? KELT_E_TRANSMISSION : status;
    }
  }
  state.powered = true;
  atr.assign(buffer.begin(), buffer.begin() + static_cast<long>(length));
  return KELT_OK;
}

}  // namespace
}  // namespace kelt::api

using namespace kelt::api;
namespace backend = kelt::backend;

extern "C" {

KELT_API int rk_setcpu(int handle, unsigned char slot) {
  return reader_call(
      "rk_setcpu", handle,
      [&](ReaderCall& call) {
        const auto chosen = slot_of(slot);
        if (!chosen) return int{KELT_E_BAD_ARGUMENT};
        if (int status = check_cpu_card(call, *chosen)) return status;
        call.session.cpu_slot = chosen;
        return int{KELT_OK};
      },
      slot);
}

KELT_API int rk_cpureset(int handle, unsigned char* len, unsigned char* info) {
  std::vector<uint8_t> atr;
  return reader_call(
      "rk_cpureset", handle,
      [&](ReaderCall& call) {
        if (len == nullptr || info == nullptr) return int{KELT_E_BAD_ARGUMENT};
        if (int status = power_on(call, atr)) return status;
        return deliver(atr, kAtrSize, len, info);
      },
      trace::Out{"len"}, ApduAnswer{"info", &atr});
}

KELT_API int rk_setcpupara(int handle, unsigned char slot, unsigned char protocol, unsigned char time_parameter) {
  return reader_call(
      "rk_setcpupara", handle,
      [&](ReaderCall& call) {
        const auto chosen = slot_of(slot);
        if (!chosen || protocol > kT1) return int{KELT_E_BAD_ARGUMENT};
        ContactSlotState& state = state_of(call, *chosen);
        state.protocol = protocol;
        state.time_parameter = time_parameter;
        return int{KELT_OK};
      },
      slot, protocol, time_parameter);
}

KELT_API int rk_cpuapdu(int handle, unsigned short n, const unsigned char* command, unsigned char* resp_len,
                        unsigned char* resp) {
  std::vector<uint8_t> answer;
  return reader_call(
      "rk_cpuapdu", handle,
      [&](ReaderCall& call) {
        if (n == 0 || n > kMaxCommand || command == nullptr || resp_len == nullptr || resp == nullptr)
          return int{KELT_E_BAD_ARGUMENT};
        if (!call.session.cpu_slot) return int{KELT_E_NO_SLOT_SELECTED};
        const backend::ContactSlot slot = *call.session.cpu_slot;
        if (int status = check_cpu_card(call, slot)) return status;
        if (!state_of(call, slot).powered) return int{KELT_E_CARD_NOT_RESET};
        std::array<uint8_t, kLongestAnswer> buffer{};
        size_t length = 0;
        if (int status = call.reader.exchange_contact(slot, std::span(command, n), buffer, length)) return status;
        const auto got = std::span(buffer).first(length);
        if (int status = deliver(got, kAnswerSize, resp_len, resp)) return status;
        answer.assign(got.begin(), got.end());
        return int{KELT_OK};
      },
      n, ApduCommand{command, command == nullptr ? 0 : std::min<size_t>(n, kMaxCommand)}, trace::Out{"resp_len"},
      ApduAnswer{"resp", &answer});
}

KELT_API int rk_cpudown(int handle, unsigned char slot) {
  return reader_call(
      "rk_cpudown", handle,
      [&](ReaderCall& call) {
        const auto chosen = slot_of(slot);
        if (!chosen) return int{KELT_E_BAD_ARGUMENT};
        // Switching a slot's power off is the reader's work whatever card is
        // there: a memory card loses its code verification with it.
        if (int status = check_cpu_card(call, *chosen); status != KELT_OK && status != KELT_E_WRONG_CARD_FAMILY)
          return status;
        state_of(call, *chosen).powered = false;
        return call.reader.power_off(*chosen);
      },
      slot);
}

}  // extern "C"
