// The reader's side of CPU cards in the contact slot and the SAM slots: slot
// selection, power with the ATR (and a PPS for T=1), APDUs, power down.
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "call.hpp"
#include "cpu_apdu.hpp"

namespace kelt::api {
namespace {

constexpr unsigned char kFirstSlotCode = 12;  // the contact slot; 13-15 SAM1-3
constexpr size_t kMaxCommand = 261;           // header, Lc, 255 bytes, Le
constexpr size_t kAtrSize = 255;              // rk_cpureset's buffer
constexpr size_t kAnswerSize = 255;           // rk_cpuapdu's buffer
constexpr uint8_t kT1 = 1;
// PPS choosing T=1 at the default rate: PPSS, PPS0 (no PPS1-3), PCK.
constexpr std::array<uint8_t, 3> kPpsT1 = {0xFF, 0x01, 0xFE};

std::optional<lab::Slot> slot_of(unsigned char code) {
  static constexpr std::array<lab::Slot, kContactSlots> kSlots = {lab::Slot::Contact, lab::Slot::Sam1,
                                                                  lab::Slot::Sam2, lab::Slot::Sam3};
  if (code < kFirstSlotCode || code >= kFirstSlotCode + kSlots.size()) return std::nullopt;
  return kSlots[code - kFirstSlotCode];
}

size_t index_of(lab::Slot slot) { return static_cast<size_t>(slot) - static_cast<size_t>(lab::Slot::Contact); }

lab::Card* card_in(ReaderCall& call, lab::Slot slot) {
  return call.lab.card_at(call.reader.id, slot, lab::FieldProtocol::Iso14443A);  // the protocol counts in the field only
}

int power_on(ReaderCall& call, std::vector<uint8_t>& atr) {
  if (!call.session.cpu_slot) return KELT_E_NO_SLOT_SELECTED;
  const lab::Slot slot = *call.session.cpu_slot;
  ContactSlot& settings = call.session.contact_slots[index_of(slot)];
  settings.powered = false;
  lab::Card* card = card_in(call, slot);
  if (card == nullptr) return KELT_E_NO_CARD;
  std::array<uint8_t, lab::kMaxAnswer> buffer{};
  const size_t size = card->power_on(buffer);
  if (size == 0) return KELT_E_NO_CARD;
  atr.assign(buffer.begin(), buffer.begin() + static_cast<long>(size));
  if (settings.protocol == kT1) {
    // The card takes a PPS only right after its ATR, and confirms it by echoing it.
    const lab::Answer echo = card->exchange(kPpsT1, buffer);
    const auto echoed = std::span(buffer).first(echo.answered ? echo.length : 0);
    if (!std::equal(kPpsT1.begin(), kPpsT1.end(), echoed.begin(), echoed.end())) {
      card->power_off();
      atr.clear();
      return KELT_E_TRANSMISSION;
    }
  }
  settings.powered = true;
  return KELT_OK;
}

}  // namespace
}  // namespace kelt::api

using namespace kelt::api;
namespace lab = kelt::lab;

extern "C" {

KELT_API int rk_setcpu(int handle, unsigned char slot) {
  return reader_call(
      "rk_setcpu", handle,
      [&](ReaderCall& call) {
        const auto chosen = slot_of(slot);
        if (!chosen) return int{KELT_E_BAD_ARGUMENT};
        if (card_in(call, *chosen) == nullptr) return int{KELT_E_NO_CARD};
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
        ContactSlot& settings = call.session.contact_slots[index_of(*chosen)];
        settings.protocol = protocol;
        settings.time_parameter = time_parameter;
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
        const lab::Slot slot = *call.session.cpu_slot;
        lab::Card* card = card_in(call, slot);
        if (card == nullptr) return int{KELT_E_NO_CARD};
        if (!call.session.contact_slots[index_of(slot)].powered) return int{KELT_E_CARD_NOT_RESET};
        std::array<uint8_t, lab::kMaxAnswer> buffer{};
        const lab::Answer got = card->exchange(std::span(command, n), buffer);
        if (!got.answered) return int{KELT_E_NO_CARD};
        const int status = deliver(std::span(buffer).first(got.length), kAnswerSize, resp_len, resp);
        if (status == KELT_OK) answer.assign(buffer.begin(), buffer.begin() + static_cast<long>(got.length));
        return status;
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
        lab::Card* card = card_in(call, *chosen);
        if (card == nullptr) return int{KELT_E_NO_CARD};
        card->power_off();
        call.session.contact_slots[index_of(*chosen)].powered = false;
        return int{KELT_OK};
      },
      slot);
}

}  // extern "C"
