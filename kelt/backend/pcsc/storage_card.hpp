// What a PC/SC contactless reader and its host agree on for storage cards
// (cards without ISO 14443-4 that the reader's firmware drives itself): the
// class-FF pseudo-APDUs, their status words, and the ATR the reader builds
// for such a card, which names it with two card-name bytes. The PC/SC
// backend reads these; kelt-vpcd, which plays a reader's firmware in front
// of the lab's cards, writes them. Kept in one place so the two cannot drift.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace kelt::pcsc {

// Pseudo-APDUs: CLA FF, the reader answers them itself.
inline constexpr uint8_t kReaderClass = 0xFF;
inline constexpr uint8_t kGetData = 0xCA;               // P1 00: UID, P1 01: historical bytes of the ATS
inline constexpr uint8_t kLoadKeys = 0x82;              // P1 key structure, P2 key number, 6 key bytes
inline constexpr uint8_t kGeneralAuthenticate = 0x86;   // 5 bytes: version 01, block MSB, LSB, key type, key number
inline constexpr uint8_t kAuthenticateObsolete = 0x88;  // P2 block, 2 bytes: key type, key number
inline constexpr uint8_t kReadBinary = 0xB0;            // P1 P2 block, Le bytes
inline constexpr uint8_t kUpdateBinary = 0xD6;          // P1 P2 block, Lc bytes

inline constexpr uint8_t kGetDataUid = 0x00;
inline constexpr uint8_t kGetDataHistoricalBytes = 0x01;
inline constexpr uint8_t kAuthenticateVersion = 0x01;
inline constexpr uint8_t kKeyTypeA = 0x60;
inline constexpr uint8_t kKeyTypeB = 0x61;
inline constexpr size_t kKeySize = 6;
inline constexpr size_t kBlockSize = 16;
// Key structure bit 5: the key goes into the reader's non-volatile memory,
// which the backend never asks for (keys stay in volatile slots).
inline constexpr uint8_t kKeyStructureNonVolatile = 0x20;

// Status words, as PC/SC part 3 gives them for its storage card commands
// (version 2.01.09: 3.2.2.1.3 GET DATA, 3.2.2.1.4 LOAD KEYS, 3.2.2.1.5 the
// older AUTHENTICATE, 3.2.2.1.6 GENERAL AUTHENTICATE, 3.2.2.1.8 READ
// BINARY, 3.2.2.1.9 UPDATE BINARY; docs/pcsc.md says which codes are unsure).
inline constexpr uint16_t kSwDone = 0x9000;
inline constexpr uint16_t kSwEndOfData = 0x6282;  // the data, shorter than Le asked for
inline constexpr uint16_t kSwFailed = 0x6300;     // no information given (an authentication refused)
inline constexpr uint16_t kSwWrongLength = 0x6700;
inline constexpr uint16_t kSwCommandIncompatible = 0x6981;   // a card that does not take that command
inline constexpr uint16_t kSwSecurityNotSatisfied = 0x6982;  // the card refused: no authentication, access conditions
inline constexpr uint16_t kSwNotSupported = 0x6A81;
inline constexpr uint16_t kSwAddressNotFound = 0x6A82;  // a block or page the card does not have
inline constexpr uint16_t kSwWrongParameters = 0x6B00;
inline constexpr uint16_t kSwClassNotSupported = 0x6E00;
inline constexpr uint16_t kSwNoPreciseDiagnosis = 0x6F00;  // garbled or no answer from the card
inline constexpr uint8_t kSwWrongLe = 0x6C;                // 6Cxx: Le should have been xx
// LOAD KEYS.
inline constexpr uint16_t kSwCardKeyNotSupported = 0x6382;
inline constexpr uint16_t kSwReaderKeyNotSupported = 0x6383;
inline constexpr uint16_t kSwPlainTransmissionNotSupported = 0x6384;
inline constexpr uint16_t kSwSecuredTransmissionNotSupported = 0x6385;
inline constexpr uint16_t kSwVolatileMemoryUnavailable = 0x6386;
inline constexpr uint16_t kSwNonVolatileMemoryUnavailable = 0x6387;
inline constexpr uint16_t kSwLoadKeyNumberInvalid = 0x6388;
inline constexpr uint16_t kSwLoadKeyLengthWrong = 0x6389;
// GENERAL AUTHENTICATE.
inline constexpr uint16_t kSwBlockNotFound = 0x6581;  // "memory failure": the block does not exist
inline constexpr uint16_t kSwAuthenticationImpossible = 0x6983;
inline constexpr uint16_t kSwReferenceKeyUnusable = 0x6984;
inline constexpr uint16_t kSwKeyTypeUnknown = 0x6986;
inline constexpr uint16_t kSwKeyNumberInvalid = 0x6988;

// Card names (the two bytes the reader puts into a storage card's ATR) and
// the ISO 14443-3 answers the reader saw from such a card, which the
// backend gives the program back as tag type and SAK.
struct StorageCardName {
  uint16_t code;
  uint16_t atqa;
  uint8_t sak;
};
inline constexpr std::array<StorageCardName, 5> kStorageCardNames = {{
    {0x0001, 0x0004, 0x08},  // Mifare Classic 1K
    {0x0002, 0x0002, 0x18},  // Mifare Classic 4K
    {0x0003, 0x0044, 0x00},  // Mifare Ultralight
    {0x0026, 0x0004, 0x09},  // Mifare Mini
    {0x003A, 0x0044, 0x00},  // Mifare Ultralight C
}};
inline constexpr uint16_t kCardNameClassic1k = 0x0001;
inline constexpr uint16_t kCardNameClassic4k = 0x0002;
inline constexpr uint16_t kCardNameUltralight = 0x0003;
inline constexpr uint16_t kCardNameMini = 0x0026;
inline constexpr uint16_t kCardNameUltralightC = 0x003A;

inline std::optional<StorageCardName> storage_card_name(uint16_t code) {
  for (const auto& name : kStorageCardNames)
    if (name.code == code) return name;
  return std::nullopt;
}

// The card name a reader gives a Type A storage card from its SAK. SAK 00
// is an Ultralight of some kind: the reader tells an Ultralight C by its
// answer to the first pass of its authentication.
inline std::optional<uint16_t> card_name_for_sak(uint8_t sak) {
  switch (sak) {
    case 0x08:
      return kCardNameClassic1k;
    case 0x18:
      return kCardNameClassic4k;
    case 0x09:
      return kCardNameMini;
    case 0x00:
      return kCardNameUltralight;
    default:
      return std::nullopt;
  }
}

// The storage card ATR: 3B 8F 80 01 80 4F 0C, the registered application
// provider A0 00 00 03 06, the standard (03: ISO 14443 A part 3), the card
// name, four bytes for future use, and TCK.
inline constexpr size_t kStorageAtrSize = 20;
inline constexpr uint8_t kStandardIso14443A3 = 0x03;
inline constexpr std::array<uint8_t, 12> kStorageAtrPrefix = {0x3B, 0x8F, 0x80, 0x01, 0x80, 0x4F,
                                                              0x0C, 0xA0, 0x00, 0x00, 0x03, 0x06};
inline constexpr size_t kCardNameAt = 13;

// XOR of every byte after TS: makes the whole ATR after TS XOR to zero.
inline uint8_t atr_check_byte(std::span<const uint8_t> atr_without_tck) {
  uint8_t check = 0;
  for (size_t i = 1; i < atr_without_tck.size(); ++i) check ^= atr_without_tck[i];
  return check;
}

inline std::array<uint8_t, kStorageAtrSize> storage_card_atr(uint16_t card_name) {
  std::array<uint8_t, kStorageAtrSize> atr{};
  std::copy(kStorageAtrPrefix.begin(), kStorageAtrPrefix.end(), atr.begin());
  atr[kStorageAtrPrefix.size()] = kStandardIso14443A3;
  atr[kCardNameAt] = static_cast<uint8_t>(card_name >> 8);
  atr[kCardNameAt + 1] = static_cast<uint8_t>(card_name);
  atr[kStorageAtrSize - 1] = atr_check_byte(std::span(atr).first(kStorageAtrSize - 1));
  return atr;
}

// The card name of a storage card ATR; nothing for any other ATR (an ISO
// 14443-4 card's, a contact card's, one with a wrong check byte).
inline std::optional<uint16_t> card_name_of_atr(std::span<const uint8_t> atr) {
  if (atr.size() != kStorageAtrSize) return std::nullopt;
  if (!std::equal(kStorageAtrPrefix.begin(), kStorageAtrPrefix.end(), atr.begin())) return std::nullopt;
  if (atr_check_byte(atr.first(kStorageAtrSize - 1)) != atr[kStorageAtrSize - 1]) return std::nullopt;
  return static_cast<uint16_t>(atr[kCardNameAt] << 8 | atr[kCardNameAt + 1]);
}

// An ISO 14443-4 Type A card's ATR: 3B 8n 80 01, the historical bytes of its
// ATS (at most 15), TCK.
inline constexpr size_t kMaxHistoricalBytes = 15;
inline constexpr size_t kMaxContactlessAtr = 4 + kMaxHistoricalBytes + 1;

inline size_t iso14443_4_atr(std::span<const uint8_t> historical, std::span<uint8_t, kMaxContactlessAtr> atr) {
  const size_t count = std::min(historical.size(), kMaxHistoricalBytes);
  atr[0] = 0x3B;
  atr[1] = static_cast<uint8_t>(0x80 | count);
  atr[2] = 0x80;
  atr[3] = 0x01;
  std::copy_n(historical.begin(), count, atr.begin() + 4);
  atr[4 + count] = atr_check_byte(atr.first(4 + count));
  return 5 + count;
}

inline uint16_t status_word(std::span<const uint8_t> response) {
  if (response.size() < 2) return 0;
  return static_cast<uint16_t>(response[response.size() - 2] << 8 | response[response.size() - 1]);
}

}  // namespace kelt::pcsc
