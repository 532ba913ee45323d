// What a PC/SC reader's firmware does in front of one place of a lab
// reader: it powers the card (activates it in the field, Type A first and
// Type B when no Type A card answers, as a reader polls; resets it in a
// contact slot), builds the ATR a PC/SC reader builds, and answers APDUs:
// the class-FF pseudo-APDUs of storage cards it plays itself with the
// reader's Mifare operations, the class-FF memory card commands of a contact
// slot (kelt/backend/pcsc/memory_card.hpp) with the chip's own commands,
// every other APDU goes to the card.
//
// A Mifare card that refused an authentication or a memory operation fell
// back to IDLE; the firmware activates it again before the next
// authentication, as a reader's firmware does, so that a host trying keys
// one after the other needs no reset between them.
//
// Every call expects to run inside a transaction of the reader.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "../../kelt/backend/pcsc/memory_card.hpp"
#include "../../kelt/backend/pcsc/storage_card.hpp"
#include "../../kelt/backend/reader.hpp"

namespace kelt::vpcd {

enum class Place : uint8_t { Field, Contact, Sam1, Sam2, Sam3 };

class Firmware {
 public:
  explicit Firmware(Place place) : place_(place) {}

  // Powers the card and builds its ATR; KELT_E_NO_CARD when none answers.
  int power_on(backend::Reader& reader);
  void power_off(backend::Reader& reader);
  // The ATR of the last power_on (empty before one succeeded).
  std::span<const uint8_t> atr() const { return std::span(atr_).first(atr_size_); }
  // The answer to one APDU, status word included; never empty.
  std::vector<uint8_t> apdu(backend::Reader& reader, std::span<const uint8_t> command);

  // Volatile key slots a PC/SC host loads keys into.
  static constexpr size_t kKeySlots = 2;

 private:
  std::vector<uint8_t> pseudo_apdu(backend::Reader& reader, std::span<const uint8_t> command);
  std::vector<uint8_t> get_data(std::span<const uint8_t> command) const;
  std::vector<uint8_t> load_keys(std::span<const uint8_t> command);
  std::vector<uint8_t> authenticate(backend::Reader& reader, uint16_t block, uint8_t key_type, uint8_t key_number);
  std::vector<uint8_t> read_binary(backend::Reader& reader, std::span<const uint8_t> command);
  std::vector<uint8_t> update_binary(backend::Reader& reader, std::span<const uint8_t> command);
  std::vector<uint8_t> write_page(backend::Reader& reader, uint8_t page, std::span<const uint8_t> data);
  std::optional<uint16_t> refused_page(uint8_t msb, uint8_t page) const;
  int activate_field(backend::Reader& reader);
  int activate_type_b(backend::Reader& reader);
  bool is_ultralight_c(backend::Reader& reader);
  bool is_ultralight() const;
  bool wake_if_fell_back(backend::Reader& reader);
  int power_on_contact(backend::Reader& reader);
  std::vector<uint8_t> memory_apdu(backend::Reader& reader, std::span<const uint8_t> command);
  int chip(backend::Reader& reader, std::span<const uint8_t> command, std::span<uint8_t> answer, size_t expected);
  std::vector<uint8_t> present_code(backend::Reader& reader, std::span<const uint8_t> code);

  const Place place_;
  std::array<uint8_t, 33> atr_{};
  size_t atr_size_ = 0;
  // The field card the reader activated.
  std::vector<uint8_t> uid_;
  uint8_t sak_ = 0;
  std::optional<uint16_t> card_name_;  // a storage card
  std::vector<uint8_t> historical_;    // of an ISO 14443-4 card's ATS, or a Type B card's ATQB
  bool type_b_ = false;
  bool fell_back_ = false;  // the card refused something and waits in IDLE
  std::array<std::optional<backend::MifareKey>, kKeySlots> keys_{};
  // The memory card of a contact place.
  std::optional<pcsc::memory::ChipInfo> chip_;
};

}  // namespace kelt::vpcd
