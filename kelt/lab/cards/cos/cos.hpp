// The card operating system of the lab's CPU cards: an ISO 7816-4 file system
// with keys, security states, secure messaging and an electronic purse. One
// engine, APDU in and answer out, serves every form of the card (Type A and
// Type B in the field, contact slot and SAM slots).
//
// Commands (CLA 00 or 80 as listed; CLA | 04 adds secure messaging):
//   00 A4 00 00 02 FID          SELECT by file identifier (3F00 the MF); a DF
//                               is searched among the current DF's children,
//                               then among its siblings
//   00 A4 04 00 Lc NAME         SELECT a DF by its name (5-16 bytes)
//   00 84 00 00 04|08           GET CHALLENGE
//   00 82 00 ID 08 CRYPTOGRAM   EXTERNAL AUTHENTICATE: cryptogram = E(key,
//                               challenge), a 4-byte challenge padded with
//                               00 00 00 00; DES for 8-byte keys, 2-key 3DES
//                               for 16
//   00 20 00 ID Lc PIN          VERIFY
//   80 5E 01 ID Lc OLD FF NEW   CHANGE PIN
//   80 0E 00 00 [00]            ERASE DF: the current DF's contents
//   80 E0 FID(P1 P2) Lc DATA    CREATE FILE (layouts below)
//   80 D4 01 ID Lc TYPE ...     WRITE KEY (layout below)
//   00 B0/D6 P1 P2              READ/UPDATE BINARY (P1 bit 8: SFI in bits 5-1
//                               and P2 the offset; else a 15-bit offset into
//                               the current file)
//   00 B2/DC REC SFI<<3|4       READ/UPDATE RECORD; 00 E2 00 SFI<<3 APPEND
//                               RECORD (SFI 0: the current file)
//   00 C0 00 00 Le              GET RESPONSE (after 61xx in T=0)
//   80 50 00 0X 0B / 80 52 00 00 0B   INITIALIZE FOR LOAD / CREDIT FOR LOAD
//   80 50 01 0X 0B / 80 54 01 00 0F   INITIALIZE FOR PURCHASE / DEBIT FOR PURCHASE
//                               (X: 1 the electronic deposit, 2 the purse;
//                               both draw on the card's one balance)
//   80 5C 00 02 04              GET BALANCE
//
// CREATE FILE data (the first byte is the type; type | 80: every access needs
// a MAC, | C0: a MAC and enciphered data):
//   38 DF:           38 SPACE(2) CREATE ERASE SFI FF FF [NAME 5-16]
//   3F key file:     3F SPACE(2) SFI ADD-KEY FF FF
//   28 binary:       28 SIZE(2) READ WRITE FF FF
//   2A/2C/2E records (fixed, variable, cyclic): 2A COUNT LENGTH READ WRITE FF FF
//   2F purse:        2F FF FF READ USE FF FF   (READ: GET BALANCE; USE: the
//                    INITIALIZE commands)
// An elementary file's SFI is the low 5 bits of its identifier. A created
// file becomes the current one (a created DF the current DF, with its
// security state 0). A file costs its size from its DF's space (6A84 when it
// does not fit): a DF its space, a key file its space, records count x length,
// the purse 16 bytes. Until a DF holds a key file, its create and erase rights
// are not enforced, so a new DF can be given its keys (unsure: the lab's
// reading of how such cards are personalised).
//
// WRITE KEY data: TYPE USE CHANGE B3 B4 KEY, where B3 is the follow-up state
// (low nibble) for external authentication keys and PINs, the key version
// for purse keys; B4 the error counter (high nibble tries allowed, low nibble
// tries left) for external keys, PINs and the PIN unblock and reload keys, the
// algorithm identifier for purse keys. A key is named by its type and its ID;
// writing an existing one replaces it and needs its CHANGE right, a new one
// needs the key file's ADD-KEY right and costs 5 + its length from the key
// file's space (unsure: the lab's layout of a key record).
//
// Access bytes: XY is met when Y <= state <= X (F0 always, EF never). The
// state of the current DF is checked; it starts at 0 at card reset and at
// every DF selection, and a verified PIN or external key sets it to the key's
// follow-up state.
//
// Secure messaging (line protection key: the first key of type 36 in the
// current DF): the MAC is computed over CLA INS P1 P2 Lc DATA (Lc counting the
// MAC's 4 bytes), padded 80 00.., IV = the 4-byte challenge ‖ 00 00 00 00,
// DES-CBC for an 8-byte key, the retail MAC for 16; its first 4 bytes end the
// data. Enciphered data is E(Ld ‖ DATA padded 80 00..) in ECB. A read of a
// protected file answers DATA ‖ MAC(DATA), enciphered files E(Ld ‖ DATA
// padded) ‖ MAC, with the same IV. A challenge serves one command.
//
// The purse (session keys, MAC1, MAC2 of the purse's usual scheme), with
// the transaction types 01 deposit load, 02 purse load, 05 deposit purchase
// and 06 purse purchase in the MACs (unsure: one balance for both). The TAC is the DES MAC,
// IV zero, under the XOR of the two halves of the DF's first internal key
// (type 34), over the data of MAC2 (load) or MAC1 (purchase); 00000000
// without such a key (unsure). INITIALIZE must be followed by its CREDIT or
// DEBIT (GET RESPONSE in between allowed).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "../../card.hpp"

namespace kelt::cos {

// Status words of the card (ISO 7816-4 and the purse's own).
enum Sw : uint16_t {
  kSwOk = 0x9000,
  kSwEndOfFile = 0x6282,
  kSwVerifyFailed = 0x63C0,  // | tries left
  kSwMemoryFailure = 0x6581,
  kSwWrongLength = 0x6700,
  kSwIncompatibleFile = 0x6981,
  kSwSecurityNotSatisfied = 0x6982,
  kSwBlocked = 0x6983,
  kSwReferenceInvalid = 0x6984,
  kSwConditionsNotSatisfied = 0x6985,
  kSwWrongMac = 0x6988,
  kSwBadData = 0x6A80,
  kSwFunctionNotSupported = 0x6A81,
  kSwFileNotFound = 0x6A82,
  kSwRecordNotFound = 0x6A83,
  kSwNotEnoughSpace = 0x6A84,
  kSwBadP1P2 = 0x6A86,
  kSwDataNotFound = 0x6A88,
  kSwFileExists = 0x6A89,
  kSwNameExists = 0x6A8A,
  kSwWrongOffset = 0x6B00,
  kSwInsNotSupported = 0x6D00,
  kSwClaNotSupported = 0x6E00,
  kSwPurseMacInvalid = 0x9302,
  kSwInsufficientBalance = 0x9401,
  kSwKeyIndexNotSupported = 0x9403,
};

// The longest command: header, Lc, 255 bytes, Le.
inline constexpr size_t kMaxCommand = 261;
// The longest answer: 256 bytes and the status word.
inline constexpr size_t kMaxResponse = 258;
inline constexpr uint16_t kMfId = 0x3F00;

// File types of CREATE FILE.
inline constexpr uint8_t kTypeDf = 0x38;
inline constexpr uint8_t kTypeKeyFile = 0x3F;
inline constexpr uint8_t kTypeBinary = 0x28;
inline constexpr uint8_t kTypeFixedRecords = 0x2A;
inline constexpr uint8_t kTypeVariableRecords = 0x2C;
inline constexpr uint8_t kTypeCyclicRecords = 0x2E;
inline constexpr uint8_t kTypePurse = 0x2F;
inline constexpr uint8_t kNeedsMac = 0x80;
inline constexpr uint8_t kNeedsEncryption = 0x40;  // with kNeedsMac

// Key types of WRITE KEY.
inline constexpr uint8_t kKeyExternal = 0x39;
inline constexpr uint8_t kKeyPin = 0x3A;
inline constexpr uint8_t kKeyLineProtection = 0x36;
inline constexpr uint8_t kKeyPinUnblock = 0x37;
inline constexpr uint8_t kKeyPinReload = 0x38;
inline constexpr uint8_t kKeyInternal = 0x34;
inline constexpr uint8_t kKeyPurchase = 0x3E;
inline constexpr uint8_t kKeyLoad = 0x3F;
inline constexpr uint8_t kKeyDesEncrypt = 0x30;
inline constexpr uint8_t kKeyDesDecrypt = 0x31;
inline constexpr uint8_t kKeyDesMac = 0x32;

// The space of the MF: the card's EEPROM less what the system keeps (unsure:
// the lab's figure for an 8 KB card).
inline constexpr uint16_t kMfSpace = 0x1E00;

struct FileSystem;  // cos.cpp

class Os {
 public:
  // A card with its file system as saved by save() (the file tree of its lab
  // file); nullptr with why set when the files are not a tree this engine
  // could have written.
  static std::unique_ptr<Os> load(std::span<const lab::CardFile> saved, std::string& why);
  // The saved form of a card holding only its MF, with a key file whose
  // external authentication key 00 (8 or 16 bytes) guards creating and
  // erasing in the MF.
  static std::vector<lab::CardFile> blank(std::span<const uint8_t> external_key);

  ~Os();
  Os(const Os&) = delete;
  Os& operator=(const Os&) = delete;

  // One command: writes the answer (data and status word) and returns its
  // length, at least 2. Never reads past command.
  size_t process(std::span<const uint8_t> command, std::span<uint8_t, kMaxResponse> response);
  // Power-on or activation: MF selected, security states 0, nothing pending.
  void reset();
  // Data the transport holds back after 61xx (T=0): served by GET RESPONSE.
  void hold_response(std::span<const uint8_t> data);
  // Where the card's challenges and purse randoms come from (tests, benches);
  // an empty function restores the card's own generator.
  void use_random(std::function<uint8_t()> source);

  std::vector<lab::CardFile> save() const;
  // True once after a command changed the lasting state.
  bool take_changed();

 private:
  explicit Os(std::unique_ptr<FileSystem> files);
  std::unique_ptr<FileSystem> files_;
};

}  // namespace kelt::cos
