#include "firmware.hpp"

#include <algorithm>

#include "../../kelt/lab/iso14443a.hpp"
#include "../../kelt/lab/iso14443b.hpp"

namespace kelt::vpcd {
namespace {

namespace sc = kelt::pcsc;
namespace a = kelt::iso14443a;

constexpr size_t kHeaderSize = 4;
constexpr size_t kLcAt = 4;
constexpr size_t kDataAt = 5;
constexpr uint16_t kSwInsNotSupported = 0x6D00;
constexpr uint16_t kSwNonVolatileUnavailable = 0x6988;
constexpr size_t kMaxApduAnswer = 258;
constexpr size_t kPageSize = 4;  // an Ultralight page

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
  if (place_ != Place::Field) {
    size_t length = 0;
    if (int status = reader.power_on(contact_slot(place_), atr_, length)) return status;
    atr_size_ = length;
    return KELT_OK;
  }
  type_b_ = false;
  if (int status = activate_field(reader)) {
    if (status != KELT_E_NO_CARD) return status;
    return activate_type_b(reader);
  }
  card_name_ = sc::card_name_for_sak(sak_);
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

void Firmware::power_off(backend::Reader& reader) {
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
    // Le 0 asks for all of it; a shorter Le is told the right one.
    if (le != 0 && le != uid_.size()) return {sc::kSwWrongLe, static_cast<uint8_t>(uid_.size())};
    return with_sw(uid_, sc::kSwDone);
  }
  if (command[2] == sc::kGetDataHistoricalBytes) {
    if (card_name_) return sw_only(sc::kSwNotSupported);  // storage cards have no ATS
    // A Type B card's counterpart is the higher-layer answer to ATTRIB, which the lab's cards leave empty.
    if (type_b_) return sw_only(sc::kSwDone);
    return with_sw(historical_, sc::kSwDone);
  }
  return sw_only(sc::kSwWrongParameters);
}

std::vector<uint8_t> Firmware::load_keys(std::span<const uint8_t> command) {
  const auto data = command_data(command);
  if (!data) return sw_only(sc::kSwWrongLength);
  if (data->size() != sc::kKeySize) return sw_only(sc::kSwKeyLengthWrong);
  if ((command[2] & sc::kKeyStructureNonVolatile) != 0) return sw_only(kSwNonVolatileUnavailable);
  if (command[3] >= kKeySlots) return sw_only(sc::kSwKeyNumberInvalid);
  backend::MifareKey key{};
  std::copy(data->begin(), data->end(), key.begin());
  keys_[command[3]] = key;
  return sw_only(sc::kSwDone);
}

std::vector<uint8_t> Firmware::authenticate(backend::Reader& reader, uint16_t block, uint8_t key_type,
                                            uint8_t key_number) {
  if (!card_name_) return sw_only(sc::kSwCommandIncompatible);
  if (key_type != sc::kKeyTypeA && key_type != sc::kKeyTypeB) return sw_only(sc::kSwWrongParameters);
  if (key_number >= kKeySlots || !keys_[key_number]) return sw_only(sc::kSwKeyNumberInvalid);
  if (block > 0xFF) return sw_only(sc::kSwAddressNotFound);
  const auto type = key_type == sc::kKeyTypeA ? backend::KeyType::A : backend::KeyType::B;
  switch (reader.mifare_authenticate_key(type, *keys_[key_number], static_cast<uint8_t>(block))) {
    case KELT_OK:
      return sw_only(sc::kSwDone);
    case KELT_E_AUTH_REFUSED:
    case KELT_E_NO_CARD:
      return sw_only(sc::kSwFailed);
    case KELT_E_CARD_REFUSED:
      return sw_only(sc::kSwAddressNotFound);
    default:
      return sw_only(sc::kSwNoPreciseDiagnosis);
  }
}

std::vector<uint8_t> Firmware::read_binary(backend::Reader& reader, std::span<const uint8_t> command) {
  if (!card_name_) return sw_only(sc::kSwCommandIncompatible);
  if (command.size() != kDataAt) return sw_only(sc::kSwWrongLength);
  if (command[2] != 0x00) return sw_only(sc::kSwAddressNotFound);
  // Le 0 reads the whole block; a smaller one its first bytes (an Ultralight page).
  const size_t le = command[kLcAt] == 0 ? sc::kBlockSize : command[kLcAt];
  if (le > sc::kBlockSize) return {sc::kSwWrongLe, static_cast<uint8_t>(sc::kBlockSize)};
  backend::MifareBlock block{};
  if (int status = reader.mifare_read(command[3], block)) return sw_only(memory_failure(status));
  return with_sw(std::span(block).first(le), sc::kSwDone);
}

std::vector<uint8_t> Firmware::update_binary(backend::Reader& reader, std::span<const uint8_t> command) {
  if (!card_name_) return sw_only(sc::kSwCommandIncompatible);
  const auto data = command_data(command);
  if (data && data->size() == kPageSize && card_name_ == sc::kCardNameUltralight)
    return write_page(reader, command[2], command[3], *data);
  if (!data || data->size() != sc::kBlockSize) return sw_only(sc::kSwWrongLength);
  if (command[2] != 0x00) return sw_only(sc::kSwAddressNotFound);
  backend::MifareBlock block{};
  std::copy(data->begin(), data->end(), block.begin());
  if (int status = reader.mifare_write(command[3], block)) return sw_only(memory_failure(status));
  return sw_only(sc::kSwDone);
}

// An Ultralight page: the card's own WRITE, which the reader has no
// operation of its own for.
std::vector<uint8_t> Firmware::write_page(backend::Reader& reader, uint8_t msb, uint8_t page,
                                          std::span<const uint8_t> data) {
  if (msb != 0x00) return sw_only(sc::kSwAddressNotFound);
  constexpr uint8_t kWrite = 0xA2, kAck = 0x0A, kAckBits = 4;
  std::array<uint8_t, 2 + kPageSize + a::kCrcSize> frame{kWrite, page};
  std::copy(data.begin(), data.end(), frame.begin() + 2);
  a::put_crc_a(frame);
  std::array<uint8_t, 4> answer{};
  size_t length = 0;
  uint8_t last_bits = 0;
  switch (reader.transceive(backend::Protocol::Iso14443A, frame, 8, answer, length, last_bits)) {
    case KELT_OK:
      if (length == 1 && last_bits == kAckBits)
        return sw_only(answer[0] == kAck ? sc::kSwDone : sc::kSwSecurityNotSatisfied);
      return sw_only(sc::kSwNoPreciseDiagnosis);
    case KELT_E_NO_CARD:
      return sw_only(sc::kSwFailed);
    default:
      return sw_only(sc::kSwNoPreciseDiagnosis);
  }
}

}  // namespace kelt::vpcd
