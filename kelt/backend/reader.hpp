// The seam of the library: the operations of one opened reader, as the C
// entry (kelt/api/) calls them, and the backend that opens readers.
//
//   rk_* (kelt/api/)                   checks arguments, maps key modes to key
//     |                                slots, keeps what the program selected,
//     |                                turns outcomes into the caller's
//     |                                statuses, injects faults, traces
//     v
//   backend::Reader (this file)        one reader's operations, in terms any
//     |                                reader can offer: a PC/SC reader does
//     |                                them with its own commands (load key,
//     |                                authenticate, read and update binary)
//     v
//   backend/lab/LabReader              the virtual lab: frames to lab cards
//
// Every operation runs inside transaction() and returns a status of kelt.h.
// Operations answer with the neutral statuses below and leave the
// caller-facing ones (access denied or not authenticated, out of range) to
// the C entry, which knows what the program selected and authenticated:
//   KELT_OK                      done
//   KELT_E_NO_CARD               no card answered
//   KELT_E_CARD_REFUSED          the card said no (a NAK, an error status)
//   KELT_E_TRANSMISSION          an answer that makes no sense
//   KELT_E_NOT_SUPPORTED         this reader cannot do it
// plus the statuses an operation names itself, and failures of the reader
// (KELT_E_READER_NOT_ANSWERING, KELT_E_LAB_IO ...), which pass through.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "../include/kelt.h"

namespace kelt::backend {

// The protocols the contactless front end can be set to.
enum class Protocol : uint8_t { Iso14443A, Iso14443B, Iso15693 };
// The contact side: the user slot and the three SAM slots.
enum class ContactSlot : uint8_t { Contact, Sam1, Sam2, Sam3 };

// The reader's Mifare key store: three sets of 16 slots, each with a key A
// and a key B. A reader keeps it across handles and power cycles.
inline constexpr size_t kKeySets = 3;
inline constexpr size_t kKeySlots = 16;
enum class KeyType : uint8_t { A, B };
struct KeySlot {
  size_t set = 0;   // 0-2
  size_t slot = 0;  // 0-15
  KeyType type = KeyType::A;
};
using MifareKey = std::array<uint8_t, 6>;
using MifareBlock = std::array<uint8_t, 16>;
enum class ValueOperation : uint8_t { Increment, Decrement, Restore };

// The reader's panel and memories: the size of the note memory, the LCD's
// characters, the entries of the key register's EEPROM; a clock time.
inline constexpr size_t kNoteMemorySize = 2048;
inline constexpr size_t kLcdCharacters = 32;  // two lines of 16
inline constexpr size_t kLcdLineCharacters = 16;

// What the LCD shows for a text, as its 32 character cells hold it: a text
// without a line break fills the first line and runs on into the second; a
// line break ("\n" or "\r\n", as a multi-line edit gives it) moves to the
// second line, so the first is filled with blanks. Nothing when the text does
// not fit (more than 32 characters, a first line over 16, a second line over 16
// or a third line) or holds a byte the LCD cannot show (only 0x20-0x7E).
inline std::optional<std::string> lcd_cells(std::string_view text) {
  auto printable = [](std::string_view part) {
    for (char c : part) {
      const auto u = static_cast<unsigned char>(c);
      if (u < 0x20 || u > 0x7E) return false;
    }
    return true;
  };
  const size_t lf = text.find('\n');
  if (lf == std::string_view::npos) {
    if (text.size() > kLcdCharacters || !printable(text)) return std::nullopt;
    return std::string(text);
  }
  std::string_view first = text.substr(0, lf);
  if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
  const std::string_view second = text.substr(lf + 1);
  if (first.size() > kLcdLineCharacters || second.size() > kLcdLineCharacters || !printable(first) ||
      !printable(second))
    return std::nullopt;
  std::string cells(first);
  cells.resize(kLcdLineCharacters, ' ');
  cells += second;
  return cells;
}
inline constexpr size_t kLedDigitBytes = 8;
inline constexpr size_t kKeyEepromEntries = 64;
struct ClockTime {
  int year = 2000;  // the full year, 0-9999 as the BCD century allows
  int month = 1;    // 1-12
  int day = 1;      // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// ISO 14443-3: the four UID bytes of a cascade level (CT first where one
// follows); the ATQB without its CRC_B; the PUPI it carries.
using UidPart = std::array<uint8_t, 4>;
using Atqb = std::array<uint8_t, 12>;
using Pupi = std::array<uint8_t, 4>;

class Reader {
 public:
  Reader() = default;
  virtual ~Reader() = default;
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Runs body as one transaction: the reader is this caller's alone, sees
  // the current state of its cards, and keeps what body changed once it
  // returns. Returns body's status, or the status that kept it from running
  // (KELT_E_BAD_HANDLE for a reader that no longer exists for this process,
  // KELT_E_READER_NOT_ANSWERING for one unplugged since it was opened).
  using Body = int (*)(void* context, Reader& reader);
  virtual int transaction(Body body, void* context) = 0;
  // A call of the program that an injected fault stopped before it reached
  // the reader. The lab counts these towards the card removals it was told
  // to make; a real reader has nothing to do. May run outside transaction().
  virtual void count_skipped_call() noexcept {}

  // The reader itself.
  // Writes the version, zero-terminated, cut to fit text.
  virtual int version(std::span<char, KELT_VERSION_SIZE> text) = 0;
  virtual int beep(unsigned milliseconds) = 0;
  // Switches the front end to protocol, which turns the field off and on.
  virtual int set_protocol(Protocol protocol) = 0;
  // Field off and on: every card in it starts from its power-on state.
  virtual int reset_field() = 0;

  // ISO 14443-3 Type A. request_a asks until a card answers or none is there
  // (a card that was selected falls silent at the first request).
  virtual int request_a(bool wakeup, uint16_t& atqa) = 0;
  virtual int anticollision_a(int level, UidPart& part) = 0;  // level 1 to 3
  virtual int select_a(int level, const UidPart& part, uint8_t& sak) = 0;
  virtual int halt_a() = 0;  // never answered, so KELT_OK whether a card heard it or not

  // ISO 14443-3 Type B. slot_code: 0-4 for 1 to 16 slots. attrib_b checks
  // that the card took cid.
  virtual int request_b(bool wakeup, uint8_t afi, uint8_t slot_code, Atqb& atqb) = 0;
  virtual int attrib_b(const Pupi& pupi, uint8_t cid) = 0;

  // Mifare Classic memory. The key lives in the reader (load_key), as in a
  // PC/SC reader's key slots. Read and write are the 16-byte READ and WRITE
  // that Ultralight cards take too (four pages read, the compatibility write). mifare_authenticate answers
  // KELT_E_CARD_REFUSED when the card has no such block, KELT_E_AUTH_REFUSED
  // when it did not accept the key (and then must be selected again).
  // mifare_value answers KELT_E_VALUE_OVERFLOW when the card took the
  // command but refused the operand.
  virtual int load_key(KeySlot where, const MifareKey& key) = 0;
  virtual int mifare_authenticate(KeySlot where, uint8_t block) = 0;
  // The same with a key the caller gives rather than one of the key store,
  // as a reader's firmware does for the key a PC/SC host loaded into its
  // volatile key slots.
  virtual int mifare_authenticate_key(KeyType type, const MifareKey& key, uint8_t block) {
    (void)type, (void)key, (void)block;
    return KELT_E_NOT_SUPPORTED;
  }
  virtual int mifare_read(uint8_t block, MifareBlock& data) = 0;
  virtual int mifare_write(uint8_t block, const MifareBlock& data) = 0;
  virtual int mifare_value(ValueOperation operation, uint8_t block, int32_t operand) = 0;
  virtual int mifare_transfer(uint8_t block) = 0;

  // A card's own frame as on air, CRC included, for the commands the reader
  // has no operation of its own for (Ultralight pages, ISO 15693 commands).
  // A reader without a transparent mode answers KELT_E_NOT_SUPPORTED.
  virtual int transceive(Protocol protocol, std::span<const uint8_t> frame, uint8_t last_bits,
                         std::span<uint8_t> answer, size_t& length, uint8_t& answer_last_bits) {
    (void)protocol, (void)frame, (void)last_bits, (void)answer, (void)length, (void)answer_last_bits;
    return KELT_E_NOT_SUPPORTED;
  }

  // ISO 15693 inventory over every label in the field: the reader's
  // anticollision (one slot and a mask one bit longer at each collision, the
  // 0 first, or 16 slots with an EOF between them and a mask 4 bits longer
  // into each slot that collided) until one label answers alone. flags as
  // on air (inventory flag set; with kFlagAfi afi is sent). answer: the
  // label's flags, DSFID and UID. KELT_E_NO_CARD when no label answers.
  // A reader without it answers KELT_E_NOT_SUPPORTED.
  virtual int inventory_15693(uint8_t flags, uint8_t afi, std::span<uint8_t, 10> answer) {
    (void)flags, (void)afi, (void)answer;
    return KELT_E_NOT_SUPPORTED;
  }

  // The 125 kHz front end, an antenna of its own whatever protocol is set:
  // one frame of what the card there keeps sending (an EM4100: 64 bits,
  // most significant first, in 8 bytes). KELT_E_NO_CARD when none answers.
  virtual int read_125k(std::span<uint8_t> frame, size_t& length) {
    (void)frame, (void)length;
    return KELT_E_NOT_SUPPORTED;
  }

  // ISO 14443-4 in the field. activate_iso14443_4_a sends RATS to the Type A
  // card select_a selected and writes its ATS; attrib_b does the same for a
  // Type B card whose ATQB says it speaks ISO 14443-4. From then on
  // exchange_apdu_field carries APDUs to it in blocks (KELT_E_CARD_NOT_RESET
  // before an activation, KELT_E_BUFFER_TOO_SMALL for an answer longer than
  // response) until deselect_field, a request or a field reset ends it.
  virtual int activate_iso14443_4_a(std::span<uint8_t> ats, size_t& length) {
    (void)ats, (void)length;
    return KELT_E_NOT_SUPPORTED;
  }
  virtual int exchange_apdu_field(std::span<const uint8_t> command, std::span<uint8_t> response, size_t& length) {
    (void)command, (void)response, (void)length;
    return KELT_E_NOT_SUPPORTED;
  }
  virtual int deselect_field() { return KELT_E_NOT_SUPPORTED; }
  // The contact side. identify_contact names the kind of card in the slot
  // as the family table does ("sle4442"); a reader tells it from the ATR or
  // from its own card detection. KELT_E_NO_CARD for an empty slot.
  // exchange_contact takes a command to the card: an APDU to a CPU card, the
  // chip's own command to a memory card (which PC/SC readers carry in their
  // pseudo-APDUs). KELT_E_NO_CARD when the card did not answer.
  virtual int identify_contact(ContactSlot slot, std::string_view& kind) = 0;
  virtual int power_on(ContactSlot slot, std::span<uint8_t> atr, size_t& length) = 0;
  virtual int exchange_contact(ContactSlot slot, std::span<const uint8_t> command, std::span<uint8_t> response,
                               size_t& length) = 0;
  virtual int power_off(ContactSlot slot) = 0;

  // The reader's own memory and panel. Its note memory (user EEPROM) takes
  // reads and writes that lie wholly inside it; one that runs past its end
  // is KELT_E_OUT_OF_RANGE and changes nothing.
  virtual int read_memory(size_t offset, std::span<uint8_t> bytes) {
    (void)offset, (void)bytes;
    return KELT_E_NOT_SUPPORTED;
  }
  virtual int write_memory(size_t offset, std::span<const uint8_t> bytes) {
    (void)offset, (void)bytes;
    return KELT_E_NOT_SUPPORTED;
  }
  // The clock, which runs on from the time set.
  virtual int set_clock(const ClockTime& time) {
    (void)time;
    return KELT_E_NOT_SUPPORTED;
  }
  // The LED display: the reader drives it (showing its clock's time or
  // date) or shows the digit bytes the host sends.
  virtual int set_led_driven_by_reader(bool by_reader) {
    (void)by_reader;
    return KELT_E_NOT_SUPPORTED;
  }
  virtual int set_led_shows_time(bool time) {
    (void)time;
    return KELT_E_NOT_SUPPORTED;
  }
  virtual int show_led_digits(std::span<const uint8_t> digits) {
    (void)digits;
    return KELT_E_NOT_SUPPORTED;
  }
  // The LCD: backlight 0-15, a text that fits it, cleared.
  virtual int set_lcd_backlight(uint8_t level) {
    (void)level;
    return KELT_E_NOT_SUPPORTED;
  }
  virtual int show_text(std::string_view text) {
    (void)text;
    return KELT_E_NOT_SUPPORTED;
  }
  virtual int clear_lcd() { return KELT_E_NOT_SUPPORTED; }
  // The key register and its EEPROM of kKeyEepromEntries entries: the
  // register to entry address, or entry address to the register.
  virtual int store_key_register(uint8_t address) {
    (void)address;
    return KELT_E_NOT_SUPPORTED;
  }
  virtual int load_key_register(uint8_t address) {
    (void)address;
    return KELT_E_NOT_SUPPORTED;
  }
};

// Opens readers. Which one serves a program is chosen when it opens a reader
// (rk_init): the handle keeps that reader for its whole life.
class Backend {
 public:
  Backend() = default;
  virtual ~Backend() = default;
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  // The reader at port (KELT_PORT_USB, or serial port 0-5) and baud. Else
  // KELT_E_NO_READER when there is none free there, or the status that kept
  // the backend from looking; kelt_lab_last_error says why.
  virtual int open(int port, int baud, std::unique_ptr<Reader>& reader) = 0;
};

// The backend rk_init opens readers with: the one installed, else the one
// KELT_BACKEND names ("lab", the default, or "pcsc"), read at every rk_init.
Backend& current_backend();
// The name KELT_BACKEND gives ("lab" when it is unset or empty).
std::string_view chosen_backend_name();
// Installs another backend (the tests' double); nullptr brings the lab back.
// Handles already open keep the reader they were opened with.
void install_backend(Backend* backend);

}  // namespace kelt::backend
