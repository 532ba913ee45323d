#include "firmware.hpp"

#include <algorithm>
#include <bit>
#include <string_view>

#include "../../kelt/lab/cards/at24c64.hpp"
#include "../../kelt/lab/cards/mifare_ultralight.hpp"
#include "../../kelt/lab/cards/sle4428.hpp"
#include "../../kelt/lab/cards/sle4442.hpp"
#include "../../kelt/lab/iso14443a.hpp"
#include "../../kelt/lab/iso14443b.hpp"

namespace kelt::vpcd {
namespace {

namespace sc = kelt::pcsc;
namespace mc = kelt::pcsc::memory;
namespace a = kelt::iso14443a;
namespace ul = kelt::mifare_ultralight;

constexpr size_t kHeaderSize = 4;
constexpr size_t kLcAt = 4;
constexpr size_t kDataAt = 5;
constexpr uint16_t kSwInsNotSupported = 0x6D00;
constexpr size_t kMaxApduAnswer = 258;
constexpr size_t kPageSize = ul::kPageSize;

std::vector<uint8_t> sw_only(uint16_t sw) { return {static_cast<uint8_t>(sw >> 8), static_cast<uint8_t>(sw)}; }

std::vector<uint8_t> with_sw(std::span<const uint8_t> data, uint16_t sw) {
  std::vector<uint8_t> answer(data.begin(), data.end());
  answer.push_back(static_cast<uint8_t>(sw >> 8));
  answer.push_back(static_cast<uint8_t>(sw));
  return answer;
}

// Lc and the data of a case 3 command; nothing when the lengths disagree.
std::optional<std::span<const uint8_t>> command_data(std::span<const uint8_t> command) {
  if (command.size() < kDataAt) return std::nullopt;
  const size_t lc = command[kLcAt];
  if (command.size() != kDataAt + lc) return std::nullopt;
  return command.subspan(kDataAt, lc);
}

backend::ContactSlot contact_slot(Place place) {
  switch (place) {
    case Place::Sam1:
      return backend::ContactSlot::Sam1;
    case Place::Sam2:
      return backend::ContactSlot::Sam2;
    case Place::Sam3:
      return backend::ContactSlot::Sam3;
    default:
      return backend::ContactSlot::Contact;
  }
}

// The data a read found, cut to what Le asked for: Le 0 asks for all of it,
// a longer Le gets all there is with 6282, a shorter one is told the length.
std::vector<uint8_t> data_for_le(std::span<const uint8_t> data, size_t le) {
  if (le == 0 || le == data.size()) return with_sw(data, sc::kSwDone);
  if (le > data.size()) return with_sw(data, sc::kSwEndOfData);
  return {sc::kSwWrongLe, static_cast<uint8_t>(data.size())};
}

// The status word of a block read or write the card did not carry out.
uint16_t memory_failure(int status) {
  switch (status) {
    case KELT_E_CARD_REFUSED:
      return sc::kSwSecurityNotSatisfied;
    case KELT_E_NO_CARD:
      return sc::kSwFailed;
    default:
      return sc::kSwNoPreciseDiagnosis;
  }
}

}  // namespace

int Firmware::power_on(backend::Reader& reader) {
  atr_size_ = 0;
  fell_back_ = false;
  if (place_ != Place::Field) return power_on_contact(reader);
  type_b_ = false;
  if (int status = activate_field(reader)) {
    if (status != KELT_E_NO_CARD) return status;
    return activate_type_b(reader);
  }
  card_name_ = sc::card_name_for_sak(sak_);
  if (card_name_ == sc::kCardNameUltralight && is_ultralight_c(reader)) card_name_ = sc::kCardNameUltralightC;
  if (card_name_) {
    const auto atr = sc::storage_card_atr(*card_name_);
    std::copy(atr.begin(), atr.end(), atr_.begin());
    atr_size_ = atr.size();
    return KELT_OK;
  }
  // An ISO 14443-4 card: the reader sends RATS, and the ATR carries the
  // historical bytes of the ATS (after TL, T0 and the TA, TB, TC that T0 names).
  std::array<uint8_t, 256> ats{};
  size_t ats_size = 0;
  if (int status = reader.activate_iso14443_4_a(ats, ats_size)) return status;
  historical_.clear();
  if (ats_size >= 2) {
    size_t at = 2;
    for (uint8_t present : {0x10, 0x20, 0x40})
      if ((ats[1] & present) != 0) ++at;
    if (at < ats_size)
      historical_.assign(ats.begin() + static_cast<std::ptrdiff_t>(at),
                         ats.begin() + static_cast<std::ptrdiff_t>(ats_size));
  }
  std::array<uint8_t, sc::kMaxContactlessAtr> atr{};
  atr_size_ = sc::iso14443_4_atr(historical_, atr);
  std::copy_n(atr.begin(), atr_size_, atr_.begin());
  return KELT_OK;
}

// A CPU card gives its own ATR; a memory card is presented with the ATR
// readers build for it (memory_card.hpp), its chip's answer to reset as the
// historical bytes where it has one.
int Firmware::power_on_contact(backend::Reader& reader) {
  const backend::ContactSlot slot = contact_slot(place_);
  std::string_view kind;
  if (int status = reader.identify_contact(slot, kind)) return status;
  chip_ = mc::chip_named(kind);
  size_t length = 0;
  const int status = reader.power_on(slot, atr_, length);
  if (!chip_) {
    if (status == KELT_OK) atr_size_ = length;
    return status;
  }
  // A chip without an answer to reset is powered all the same.
  if (status != KELT_OK && status != KELT_E_NO_CARD) return status;
  std::array<uint8_t, 4> historical = chip_->historical;
  if (status == KELT_OK && length == historical.size())
    std::copy_n(atr_.begin(), historical.size(), historical.begin());
  const auto atr = mc::memory_card_atr(historical);
  std::copy(atr.begin(), atr.end(), atr_.begin());
  atr_size_ = atr.size();
  return KELT_OK;
}

// The first pass of the Ultralight C's authentication: only it answers (AF
// and its encrypted challenge); a plain Ultralight refuses and falls back to
// IDLE. Either way the card is activated afresh afterwards.
bool Firmware::is_ultralight_c(backend::Reader& reader) {
  std::array<uint8_t, 2 + a::kCrcSize> frame{ul::kAuthenticate, ul::kAuthenticateKeyNumber};
  a::put_crc_a(frame);
  std::array<uint8_t, 16> answer{};
  size_t length = 0;
  uint8_t last_bits = 0;
  const int status = reader.transceive(backend::Protocol::Iso14443A, frame, 8, answer, length, last_bits);
  const bool answered =
      status == KELT_OK && length == 1 + ul::kDesBlock + a::kCrcSize && answer[0] == ul::kAuthContinue;
  const uint8_t sak = sak_;
  if (activate_field(reader) != KELT_OK) return false;
  sak_ = sak;
  return answered;
}

void Firmware::power_off(backend::Reader& reader) {
  fell_back_ = false;
  if (place_ == Place::Field) {
    reader.reset_field();
    uid_.clear();
  } else {
    reader.power_off(contact_slot(place_));
  }
}

// Request, then anticollision and select down the cascade levels. Choosing
// Type A also turns the field off and on (the last card may have been Type B).
int Firmware::activate_field(backend::Reader& reader) {
  uid_.clear();
  if (int status = reader.set_protocol(backend::Protocol::Iso14443A)) return status;
  uint16_t atqa = 0;
  if (int status = reader.request_a(true, atqa)) return status;
  for (int level = 1; level <= static_cast<int>(a::kMaxCascadeLevels); ++level) {
    backend::UidPart part{};
    if (int status = reader.anticollision_a(level, part)) return status;
    if (int status = reader.select_a(level, part, sak_)) return status;
    if ((sak_ & a::kSakCascadeBit) == 0) {
      uid_.insert(uid_.end(), part.begin(), part.end());
      return KELT_OK;
    }
    uid_.insert(uid_.end(), part.begin() + 1, part.end());  // after the cascade tag
  }
  return KELT_E_TRANSMISSION;
}

// WUPB for every application family in one slot, then ATTRIB with CID 0.
// Only a card whose protocol info says it speaks ISO 14443-4 takes APDUs;
// any other Type B card is none to a PC/SC host. Its ATR carries, as the
// PC/SC specification builds it, the ATQB's application data and protocol
// info and a last byte whose high nibble is the MBLI (0: not told, as the
// reader keeps the ATTRIB answer to itself).
int Firmware::activate_type_b(backend::Reader& reader) {
  namespace b = kelt::iso14443b;
  constexpr size_t kPupiAt = 1;
  constexpr size_t kApplicationDataAt = kPupiAt + b::kPupiSize;
  constexpr size_t kProtocolInfoAt = kApplicationDataAt + b::kApplicationDataSize;
  constexpr uint8_t kSpeaksIso14443_4 = 0x01;  // protocol info byte 2, bit 1
  constexpr uint8_t kAllFamilies = 0x00, kOneSlot = 0x00, kCid = 0x00;
  if (int status = reader.set_protocol(backend::Protocol::Iso14443B)) return status;
  backend::Atqb atqb{};
  if (int status = reader.request_b(true, kAllFamilies, kOneSlot, atqb)) return status;
  if ((atqb[kProtocolInfoAt + 1] & kSpeaksIso14443_4) == 0) return KELT_E_NO_CARD;
  backend::Pupi pupi{};
  std::copy_n(atqb.begin() + kPupiAt, pupi.size(), pupi.begin());
  if (int status = reader.attrib_b(pupi, kCid)) return status;
  uid_.assign(pupi.begin(), pupi.end());
  card_name_.reset();
  type_b_ = true;
  historical_.assign(atqb.begin() + kApplicationDataAt, atqb.begin() + kProtocolInfoAt + b::kProtocolInfoSize);
  historical_.push_back(0x00);
  std::array<uint8_t, sc::kMaxContactlessAtr> atr{};
  atr_size_ = sc::iso14443_4_atr(historical_, atr);
  std::copy_n(atr.begin(), atr_size_, atr_.begin());
  return KELT_OK;
}

std::vector<uint8_t> Firmware::apdu(backend::Reader& reader, std::span<const uint8_t> command) {
  if (command.size() < kHeaderSize) return sw_only(sc::kSwWrongLength);
  if (place_ == Place::Field && command[0] == sc::kReaderClass) return pseudo_apdu(reader, command);
  if (chip_) return memory_apdu(reader, command);
  if (place_ == Place::Field && card_name_) return sw_only(sc::kSwClassNotSupported);
  std::array<uint8_t, kMaxApduAnswer> answer{};
  size_t length = 0;
  const int status = place_ == Place::Field ? reader.exchange_apdu_field(command, answer, length)
                                            : reader.exchange_contact(contact_slot(place_), command, answer, length);
  if (status == KELT_E_NOT_SUPPORTED) return sw_only(sc::kSwNotSupported);
  if (status != KELT_OK || length < 2) return sw_only(sc::kSwNoPreciseDiagnosis);
  return {answer.begin(), answer.begin() + static_cast<std::ptrdiff_t>(length)};
}

std::vector<uint8_t> Firmware::pseudo_apdu(backend::Reader& reader, std::span<const uint8_t> command) {
  switch (command[1]) {
    case sc::kGetData:
      return get_data(command);
    case sc::kLoadKeys:
      return load_keys(command);
    case sc::kGeneralAuthenticate: {
      const auto data = command_data(command);
      if (!data || data->size() != 5) return sw_only(sc::kSwWrongLength);
      if ((*data)[0] != sc::kAuthenticateVersion) return sw_only(sc::kSwWrongParameters);
      return authenticate(reader, static_cast<uint16_t>((*data)[1] << 8 | (*data)[2]), (*data)[3], (*data)[4]);
    }
    case sc::kAuthenticateObsolete: {
      const auto data = command_data(command);
      if (!data || data->size() != 2) return sw_only(sc::kSwWrongLength);
      return authenticate(reader, static_cast<uint16_t>(command[2] << 8 | command[3]), (*data)[0], (*data)[1]);
    }
    case sc::kReadBinary:
      return read_binary(reader, command);
    case sc::kUpdateBinary:
      return update_binary(reader, command);
    default:
      return sw_only(kSwInsNotSupported);
  }
}

std::vector<uint8_t> Firmware::get_data(std::span<const uint8_t> command) const {
  if (command[3] != 0x00) return sw_only(sc::kSwWrongParameters);
  if (command.size() > kDataAt) return sw_only(sc::kSwWrongLength);
  const size_t le = command.size() == kDataAt ? command[kLcAt] : 0;
  if (command[2] == sc::kGetDataUid) {
    if (uid_.empty()) return sw_only(sc::kSwNoPreciseDiagnosis);
    return data_for_le(uid_, le);
  }
  if (command[2] == sc::kGetDataHistoricalBytes) {
    if (card_name_) return sw_only(sc::kSwNotSupported);  // storage cards have no ATS
    // A Type B card's counterpart is the higher-layer answer to ATTRIB, which the lab's cards leave empty.
    if (type_b_) return sw_only(sc::kSwDone);
    return data_for_le(historical_, le);
  }
  return sw_only(sc::kSwWrongParameters);
}

std::vector<uint8_t> Firmware::load_keys(std::span<const uint8_t> command) {
  const auto data = command_data(command);
  if (!data) return sw_only(sc::kSwWrongLength);
  if (data->size() != sc::kKeySize) return sw_only(sc::kSwLoadKeyLengthWrong);
  if ((command[2] & sc::kKeyStructureNonVolatile) != 0) return sw_only(sc::kSwNonVolatileMemoryUnavailable);
  if (command[3] >= kKeySlots) return sw_only(sc::kSwLoadKeyNumberInvalid);
  backend::MifareKey key{};
  std::copy(data->begin(), data->end(), key.begin());
  keys_[command[3]] = key;
  return sw_only(sc::kSwDone);
}

std::vector<uint8_t> Firmware::authenticate(backend::Reader& reader, uint16_t block, uint8_t key_type,
                                            uint8_t key_number) {
  if (!card_name_) return sw_only(sc::kSwAuthenticationImpossible);
  if (is_ultralight()) return sw_only(sc::kSwAuthenticationImpossible);
  if (key_type != sc::kKeyTypeA && key_type != sc::kKeyTypeB) return sw_only(sc::kSwKeyTypeUnknown);
  if (key_number >= kKeySlots || !keys_[key_number]) return sw_only(sc::kSwKeyNumberInvalid);
  if (block > 0xFF) return sw_only(sc::kSwBlockNotFound);
  if (!wake_if_fell_back(reader)) return sw_only(sc::kSwFailed);
  const auto type = key_type == sc::kKeyTypeA ? backend::KeyType::A : backend::KeyType::B;
  const int status = reader.mifare_authenticate_key(type, *keys_[key_number], static_cast<uint8_t>(block));
  if (status != KELT_OK) fell_back_ = true;
  switch (status) {
    case KELT_OK:
      return sw_only(sc::kSwDone);
    case KELT_E_AUTH_REFUSED:
    case KELT_E_NO_CARD:
      return sw_only(sc::kSwFailed);
    case KELT_E_CARD_REFUSED:
      return sw_only(sc::kSwBlockNotFound);
    default:
      return sw_only(sc::kSwNoPreciseDiagnosis);
  }
}

// The card that refused the last command waits in IDLE: the reader wakes
// and selects it again. False when that card does not answer (another card
// found there is not it).
bool Firmware::wake_if_fell_back(backend::Reader& reader) {
  if (!fell_back_) return true;
  const std::vector<uint8_t> uid = uid_;
  const uint8_t sak = sak_;
  if (activate_field(reader) != KELT_OK || uid_ != uid) {
    uid_ = uid;
    sak_ = sak;
    return false;
  }
  fell_back_ = false;
  return true;
}

bool Firmware::is_ultralight() const {
  return card_name_ == sc::kCardNameUltralight || card_name_ == sc::kCardNameUltralightC;
}

// An Ultralight page the card does not have, or an address byte P1 that no
// storage card has: the status word, before anything goes to the card.
std::optional<uint16_t> Firmware::refused_page(uint8_t msb, uint8_t page) const {
  if (msb != 0x00) return sc::kSwAddressNotFound;
  const size_t pages = card_name_ == sc::kCardNameUltralight    ? ul::kUltralightPages
                       : card_name_ == sc::kCardNameUltralightC ? ul::kUltralightCPages
                                                                : 0x100;
  if (page >= pages) return sc::kSwAddressNotFound;
  return std::nullopt;
}

std::vector<uint8_t> Firmware::read_binary(backend::Reader& reader, std::span<const uint8_t> command) {
  if (!card_name_) return sw_only(sc::kSwCommandIncompatible);
  if (command.size() != kDataAt) return sw_only(sc::kSwWrongLength);
  if (const auto refused = refused_page(command[2], command[3])) return sw_only(*refused);
  // An Ultralight needs no authentication: after a refusal the reader wakes it for the next command.
  if (is_ultralight() && !wake_if_fell_back(reader)) return sw_only(sc::kSwFailed);
  backend::MifareBlock block{};
  if (int status = reader.mifare_read(command[3], block)) {
    fell_back_ = true;
    return sw_only(memory_failure(status));
  }
  // A Classic block or four Ultralight pages; a shorter Le reads the first
  // bytes (an Ultralight page: Le 4), a longer one gets the block with 6282.
  const size_t le = command[kLcAt];
  if (le == 0 || le > block.size()) return with_sw(block, le == 0 ? sc::kSwDone : sc::kSwEndOfData);
  return with_sw(std::span(block).first(le), sc::kSwDone);
}

std::vector<uint8_t> Firmware::update_binary(backend::Reader& reader, std::span<const uint8_t> command) {
  if (!card_name_) return sw_only(sc::kSwCommandIncompatible);
  const auto data = command_data(command);
  if (!data) return sw_only(sc::kSwWrongLength);
  if (const auto refused = refused_page(command[2], command[3])) return sw_only(*refused);
  // A 16-byte write to an Ultralight is the card's COMPATIBILITY WRITE:
  // only the first four bytes reach the page.
  if (is_ultralight() && (data->size() == kPageSize || data->size() == sc::kBlockSize)) {
    if (!wake_if_fell_back(reader)) return sw_only(sc::kSwFailed);
    return write_page(reader, command[3], data->first(kPageSize));
  }
  if (data->size() != sc::kBlockSize) return sw_only(sc::kSwWrongLength);
  backend::MifareBlock block{};
  std::copy(data->begin(), data->end(), block.begin());
  if (int status = reader.mifare_write(command[3], block)) {
    fell_back_ = true;
    return sw_only(memory_failure(status));
  }
  return sw_only(sc::kSwDone);
}

// An Ultralight page: the card's own WRITE, which the reader has no
// operation of its own for.
std::vector<uint8_t> Firmware::write_page(backend::Reader& reader, uint8_t page, std::span<const uint8_t> data) {
  constexpr uint8_t kWrite = 0xA2, kAck = 0x0A, kAckBits = 4;
  std::array<uint8_t, 2 + kPageSize + a::kCrcSize> frame{kWrite, page};
  std::copy(data.begin(), data.end(), frame.begin() + 2);
  a::put_crc_a(frame);
  std::array<uint8_t, 4> answer{};
  size_t length = 0;
  uint8_t last_bits = 0;
  switch (reader.transceive(backend::Protocol::Iso14443A, frame, 8, answer, length, last_bits)) {
    case KELT_OK:
      if (length == 1 && last_bits == kAckBits) {
        if (answer[0] == kAck) return sw_only(sc::kSwDone);
        fell_back_ = true;
        return sw_only(sc::kSwSecurityNotSatisfied);
      }
      return sw_only(sc::kSwNoPreciseDiagnosis);
    case KELT_E_NO_CARD:
      return sw_only(sc::kSwFailed);
    default:
      return sw_only(sc::kSwNoPreciseDiagnosis);
  }
}

// --- Contact memory cards ---------------------------------------------------

// One command to the chip; a good answer holds expected bytes.
int Firmware::chip(backend::Reader& reader, std::span<const uint8_t> command, std::span<uint8_t> answer,
                   size_t expected) {
  size_t length = 0;
  if (int status = reader.exchange_contact(contact_slot(place_), command, answer, length)) return status;
  return length == expected ? int{KELT_OK} : int{KELT_E_TRANSMISSION};
}

// The chip's code check: spend a try, compare each code byte, erase the
// counter; answered with the counter afterwards, full when the code was right.
std::vector<uint8_t> Firmware::present_code(backend::Reader& reader, std::span<const uint8_t> code) {
  std::array<uint8_t, 256> answer{};
  const bool sle4442 = chip_->chip == mc::Chip::Sle4442;
  auto read_counter = [&](uint8_t& counter) {
    const int status =
        sle4442 ? chip(reader, std::array<uint8_t, 3>{sle4442::kReadSecurity, 0, 0}, answer, sle4442::kSecuritySize)
                : chip(reader,
                       std::array<uint8_t, 4>{sle4428::kRead, sle4428::kCounterAt >> 8, sle4428::kCounterAt & 0xFF, 1},
                       answer, 1);
    counter = answer[0];
    return status;
  };
  auto write_counter = [&](uint8_t value) {
    return sle4442 ? chip(reader, std::array<uint8_t, 3>{sle4442::kUpdateSecurity, 0, value}, answer, 0)
                   : chip(reader,
                          std::array<uint8_t, 4>{sle4428::kWriteCounter, sle4428::kCounterAt >> 8,
                                                 sle4428::kCounterAt & 0xFF, value},
                          answer, 0);
  };
  uint8_t counter = 0;
  if (read_counter(counter) != KELT_OK) return sw_only(sc::kSwNoPreciseDiagnosis);
  if (counter != 0) {
    const auto spent = static_cast<uint8_t>(counter & ~std::bit_floor(counter));
    const uint8_t full = sle4442 ? sle4442::kFullCounter : sle4428::kFullCounter;
    int status = write_counter(spent);
    for (size_t i = 0; i < code.size() && status == KELT_OK; ++i) {
      status = sle4442 ? chip(reader, std::array<uint8_t, 3>{sle4442::kCompare, static_cast<uint8_t>(1 + i), code[i]},
                              answer, 0)
                       : chip(reader,
                              std::array<uint8_t, 4>{sle4428::kCompare, sle4428::kCodeAt >> 8,
                                                     static_cast<uint8_t>((sle4428::kCodeAt + i) & 0xFF), code[i]},
                              answer, 0);
    }
    if (status == KELT_OK) status = write_counter(full);
    if (status != KELT_OK || read_counter(counter) != KELT_OK) return sw_only(sc::kSwNoPreciseDiagnosis);
  }
  return {0x90, counter};
}

std::vector<uint8_t> Firmware::memory_apdu(backend::Reader& reader, std::span<const uint8_t> command) {
  if (command[0] != sc::kReaderClass) return sw_only(sc::kSwClassNotSupported);
  if (command.size() < mc::kHeaderSize) return sw_only(sc::kSwWrongLength);
  const uint8_t ins = command[1];
  const size_t address = size_t{command[2]} << 8 | command[3];
  const size_t length = command[4];
  const bool writes = ins == mc::kWriteMemory || ins == mc::kWriteProtection || ins == mc::kPresentCode ||
                      ins == mc::kChangeCode || ins == mc::kSelectCardType;
  // The data of a write, or nothing after LEN for a read.
  if (writes ? command.size() != mc::kHeaderSize + length : command.size() != mc::kHeaderSize)
    return sw_only(sc::kSwWrongLength);
  const auto data = command.subspan(mc::kHeaderSize);
  const size_t count = length == 0 ? mc::kMaxRead : length;
  const size_t memory_size = chip_->chip == mc::Chip::Sle4442   ? sle4442::kMainSize
                             : chip_->chip == mc::Chip::Sle4428 ? sle4428::kMemorySize
                                                                : at24c64::kMemorySize;
  const backend::ContactSlot slot = contact_slot(place_);
  std::array<uint8_t, 256> answer{};

  switch (ins) {
    case mc::kSelectCardType: {
      if (length != 1) return sw_only(sc::kSwWrongLength);
      const bool known = std::any_of(mc::kChips.begin(), mc::kChips.end(),
                                     [&](const mc::ChipInfo& info) { return info.card_type == data[0]; });
      if (!known) return sw_only(sc::kSwNotSupported);
      if (data[0] != chip_->card_type) return sw_only(sc::kSwCommandIncompatible);
      // The reader powers the card down and up as that type.
      reader.power_off(slot);
      size_t atr_length = 0;
      const int status = reader.power_on(slot, answer, atr_length);
      return sw_only(status == KELT_OK || status == KELT_E_NO_CARD ? sc::kSwDone : sc::kSwNoPreciseDiagnosis);
    }
    case mc::kReadMemory: {
      if (address > memory_size || count > memory_size - address) return sw_only(sc::kSwWrongParameters);
      std::vector<uint8_t> bytes;
      if (chip_->chip == mc::Chip::Sle4442) {
        if (chip(reader, std::array<uint8_t, 3>{sle4442::kReadMain, static_cast<uint8_t>(address), 0}, answer,
                 sle4442::kMainSize - address) != KELT_OK)
          return sw_only(sc::kSwNoPreciseDiagnosis);
        bytes.assign(answer.begin(), answer.begin() + static_cast<std::ptrdiff_t>(count));
      } else if (chip_->chip == mc::Chip::Sle4428) {
        for (size_t done = 0; done < count;) {
          const size_t part = std::min(count - done, sle4428::kMaxReadCount);
          const size_t at = address + done;
          if (chip(reader,
                   std::array<uint8_t, 4>{sle4428::kRead, static_cast<uint8_t>(at >> 8), static_cast<uint8_t>(at),
                                          static_cast<uint8_t>(part)},
                   answer, part) != KELT_OK)
            return sw_only(sc::kSwNoPreciseDiagnosis);
          bytes.insert(bytes.end(), answer.begin(), answer.begin() + static_cast<std::ptrdiff_t>(part));
          done += part;
        }
      } else {
        const std::array<uint8_t, 3> set_address = {at24c64::kDeviceWrite, static_cast<uint8_t>(address >> 8),
                                                    static_cast<uint8_t>(address)};
        // COUNT 0 clocks out nothing, so 256 bytes are read as two halves.
        for (size_t done = 0; done < count;) {
          const size_t part = std::min<size_t>(count - done, 128);
          if ((done == 0 && chip(reader, set_address, answer, 0) != KELT_OK) ||
              chip(reader, std::array<uint8_t, 2>{at24c64::kDeviceRead, static_cast<uint8_t>(part)}, answer, part) !=
                  KELT_OK)
            return sw_only(sc::kSwNoPreciseDiagnosis);
          bytes.insert(bytes.end(), answer.begin(), answer.begin() + static_cast<std::ptrdiff_t>(part));
          done += part;
        }
      }
      return with_sw(bytes, sc::kSwDone);
    }
    case mc::kReadErrorCounter: {
      if (chip_->counter_answer == 0) return sw_only(sc::kSwCommandIncompatible);
      if (length != 0 && length != chip_->counter_answer)
        return {sc::kSwWrongLe, static_cast<uint8_t>(chip_->counter_answer)};
      const int status =
          chip_->chip == mc::Chip::Sle4442
              ? chip(reader, std::array<uint8_t, 3>{sle4442::kReadSecurity, 0, 0}, answer, sle4442::kSecuritySize)
              : chip(reader,
                     std::array<uint8_t, 4>{sle4428::kRead, sle4428::kCounterAt >> 8, sle4428::kCounterAt & 0xFF, 3},
                     answer, 3);
      if (status != KELT_OK) return sw_only(sc::kSwNoPreciseDiagnosis);
      return with_sw(std::span(answer).first(chip_->counter_answer), sc::kSwDone);
    }
    case mc::kReadProtection: {
      if (chip_->chip == mc::Chip::Sle4442) {
        if (address != 0 || (length != 0 && length != sle4442::kProtectionSize)) return sw_only(sc::kSwWrongParameters);
        if (chip(reader, std::array<uint8_t, 3>{sle4442::kReadProtection, 0, 0}, answer, sle4442::kProtectionSize) !=
            KELT_OK)
          return sw_only(sc::kSwNoPreciseDiagnosis);
        return with_sw(std::span(answer).first(sle4442::kProtectionSize), sc::kSwDone);
      }
      if (chip_->chip != mc::Chip::Sle4428) return sw_only(sc::kSwCommandIncompatible);
      if (address > memory_size || count > memory_size - address) return sw_only(sc::kSwWrongParameters);
      std::vector<uint8_t> bits((count + 7) / 8, 0);
      for (size_t done = 0; done < count;) {
        const size_t part = std::min(count - done, sle4428::kMaxReadCount);
        const size_t at = address + done;
        if (chip(reader,
                 std::array<uint8_t, 4>{sle4428::kReadWithProtection, static_cast<uint8_t>(at >> 8),
                                        static_cast<uint8_t>(at), static_cast<uint8_t>(part)},
                 answer, 2 * part) != KELT_OK)
          return sw_only(sc::kSwNoPreciseDiagnosis);
        for (size_t i = 0; i < part; ++i)
          if (answer[2 * i + 1] == sle4428::kUnprotectedBit)
            bits[(done + i) / 8] |= static_cast<uint8_t>(1u << ((done + i) % 8));
        done += part;
      }
      return with_sw(bits, sc::kSwDone);
    }
    case mc::kWriteMemory:
    case mc::kWriteProtection: {
      const bool protection = ins == mc::kWriteProtection;
      const size_t limit = protection && chip_->chip == mc::Chip::Sle4442 ? sle4442::kProtectedBytes : memory_size;
      if (length == 0 || address > limit || length > limit - address) return sw_only(sc::kSwWrongParameters);
      if (protection && chip_->chip == mc::Chip::At24c64) return sw_only(sc::kSwCommandIncompatible);
      if (chip_->chip == mc::Chip::At24c64) {
        // One page write per 32-byte page the bytes reach.
        for (size_t done = 0; done < length;) {
          const size_t at = address + done;
          const size_t part = std::min(at24c64::kPageSize - at % at24c64::kPageSize, length - done);
          std::vector<uint8_t> frame = {at24c64::kDeviceWrite, static_cast<uint8_t>(at >> 8), static_cast<uint8_t>(at)};
          frame.insert(frame.end(), data.begin() + static_cast<std::ptrdiff_t>(done),
                       data.begin() + static_cast<std::ptrdiff_t>(done + part));
          if (chip(reader, frame, answer, 0) != KELT_OK) return sw_only(sc::kSwNoPreciseDiagnosis);
          done += part;
        }
        return sw_only(sc::kSwDone);
      }
      for (size_t i = 0; i < length; ++i) {
        const size_t at = address + i;
        const int status =
            chip_->chip == mc::Chip::Sle4442
                ? chip(reader,
                       std::array<uint8_t, 3>{protection ? sle4442::kWriteProtection : sle4442::kUpdateMain,
                                              static_cast<uint8_t>(at), data[i]},
                       answer, 0)
                : chip(reader,
                       std::array<uint8_t, 4>{protection ? sle4428::kWriteProtection : sle4428::kWrite,
                                              static_cast<uint8_t>(at >> 8), static_cast<uint8_t>(at), data[i]},
                       answer, 0);
        if (status != KELT_OK) return sw_only(sc::kSwNoPreciseDiagnosis);
      }
      return sw_only(sc::kSwDone);
    }
    case mc::kPresentCode: {
      if (chip_->chip == mc::Chip::At24c64) return sw_only(sc::kSwCommandIncompatible);
      const size_t code_size = chip_->chip == mc::Chip::Sle4442 ? sle4442::kCodeSize : sle4428::kCodeSize;
      if (address != 0) return sw_only(sc::kSwWrongParameters);
      if (length != code_size) return sw_only(sc::kSwWrongLength);
      return present_code(reader, data);
    }
    case mc::kChangeCode: {
      if (chip_->chip != mc::Chip::Sle4442) return sw_only(sc::kSwCommandIncompatible);
      if (address != 1) return sw_only(sc::kSwWrongParameters);
      if (length != sle4442::kCodeSize) return sw_only(sc::kSwWrongLength);
      for (size_t i = 0; i < sle4442::kCodeSize; ++i) {
        if (chip(reader, std::array<uint8_t, 3>{sle4442::kUpdateSecurity, static_cast<uint8_t>(1 + i), data[i]}, answer,
                 0) != KELT_OK)
          return sw_only(sc::kSwNoPreciseDiagnosis);
      }
      return sw_only(sc::kSwDone);
    }
    default:
      return sw_only(kSwInsNotSupported);
  }
}

}  // namespace kelt::vpcd
