#include "pcsc_reader.hpp"

#include <winscard.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../../lab/iso14443a.hpp"
#include "../../lab/last_error.hpp"
#include "memory_card.hpp"
#include "memory_card_link.hpp"
#include "pcsc_api.hpp"
#include "storage_card.hpp"

namespace kelt::backend::pcsc_reader {

namespace {
constexpr PcscApi kPcscLite = {SCardEstablishContext, SCardReleaseContext, SCardIsValidContext,
                               SCardListReaders,      SCardConnect,        SCardReconnect,
                               SCardDisconnect,       SCardStatus,         SCardTransmit};
std::atomic<const PcscApi*> installed_api{nullptr};
}  // namespace

const PcscApi& pcsc_api() {
  const PcscApi* api = installed_api.load();
  return api != nullptr ? *api : kPcscLite;
}

void install_pcsc_api(const PcscApi* api) { installed_api = api; }

namespace {

namespace sc = kelt::pcsc;
namespace a = kelt::iso14443a;

// How long a call waits for another program to let go of the reader before
// it says the reader is in use.
constexpr auto kSharingWait = std::chrono::milliseconds(1500);
constexpr auto kSharingRetry = std::chrono::milliseconds(20);
// How long a failed transmission waits for the reader to tell a card that
// left from a garbled answer.
constexpr auto kRemovalNoticeWait = std::chrono::milliseconds(1000);
constexpr DWORD kProtocols = SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1;
// Longest answer: 256 bytes of data and the status word of a short APDU,
// with room for an extended one's chunk.
constexpr size_t kMaxResponse = 258 + 256;
constexpr size_t kPlaces = 4;  // the field and contact slot, then SAM slots 1-3
constexpr size_t kLevels4 = 1, kLevels7 = 2, kLevels10 = 3;
constexpr uint8_t kCascadeTag = 0x88;
constexpr uint8_t kSakCascade = 0x04;
constexpr uint8_t kSakIso14443_4 = 0x20;
constexpr uint8_t kAtsFormatFsci8 = 0x08;

// What a pcsc-lite result means for the caller.
int status_of(LONG rv) {
  switch (rv) {
    case SCARD_S_SUCCESS:
      return KELT_OK;
    case SCARD_E_NO_SERVICE:
    case SCARD_E_SERVICE_STOPPED:
    case SCARD_E_NO_READERS_AVAILABLE:
      return rv == SCARD_E_NO_READERS_AVAILABLE ? KELT_E_READER_NOT_ANSWERING : KELT_E_SERVICE_NOT_RUNNING;
    case SCARD_E_UNKNOWN_READER:
    case SCARD_E_READER_UNAVAILABLE:
    case SCARD_E_TIMEOUT:
      return KELT_E_READER_NOT_ANSWERING;
    case SCARD_E_NO_SMARTCARD:
    case SCARD_W_UNRESPONSIVE_CARD:
    case SCARD_W_UNPOWERED_CARD:
      return KELT_E_NO_CARD;
    case SCARD_W_REMOVED_CARD:
    case SCARD_W_RESET_CARD:
      return KELT_E_CARD_REMOVED;
    case SCARD_E_SHARING_VIOLATION:
      return KELT_E_SHARING_VIOLATION;
    case SCARD_E_INSUFFICIENT_BUFFER:
      return KELT_E_BUFFER_TOO_SMALL;
    case SCARD_E_PROTO_MISMATCH:
    case SCARD_W_UNSUPPORTED_CARD:
    case SCARD_E_NOT_TRANSACTED:
      return KELT_E_TRANSMISSION;
    case SCARD_E_NO_MEMORY:
      return KELT_E_INTERNAL;
    default:
      return KELT_E_PCSC_FAILED;
  }
}

// The status of rv, with what pcsc-lite said kept for kelt_lab_last_error.
int failed(LONG rv, const char* call, const std::string& reader) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(rv));
  std::string text = std::string("PC/SC: ") + call;
  if (!reader.empty()) text += " on \"" + reader + "\"";
  text += ": " + std::string(pcsc_stringify_error(rv)) + " (" + code + ")";
  return fail(status_of(rv), std::move(text));
}

// The PC/SC readers this process opened, so each is opened once at a time.
struct OpenNames {
  std::mutex mutex;
  std::set<std::string> names;
};
OpenNames& open_names() {
  static OpenNames open;
  return open;
}

// The key store of each reader, by name: a PC/SC reader holds only a few
// volatile keys, so the backend keeps the program's key sets and loads the
// one an authentication needs just before it.
using KeyStore = std::array<MifareKey, kKeySets * kKeySlots * 2>;
struct KeyStores {
  std::mutex mutex;
  std::map<std::string, KeyStore> stores;
};
KeyStores& key_stores() {
  static KeyStores stores;
  return stores;
}
size_t key_index(KeySlot where) {
  return (where.set * kKeySlots + where.slot) * 2 + (where.type == KeyType::A ? 0 : 1);
}

// pcscd names a reader's slots "NAME dd ss" (two hex digits each); the
// device is the name without its slot number.
struct SlotName {
  std::string device;
  unsigned slot = 0;
};
std::optional<SlotName> split_slot(const std::string& name) {
  if (name.size() < 3 || name[name.size() - 3] != ' ') return std::nullopt;
  unsigned slot = 0;
  for (size_t i = name.size() - 2; i < name.size(); ++i) {
    const char c = name[i];
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return std::nullopt;
    slot = slot * 16 + static_cast<unsigned>(digit);
  }
  return SlotName{name.substr(0, name.size() - 3), slot};
}

std::string slot_name(const SlotName& name, unsigned slot) {
  char digits[8];
  std::snprintf(digits, sizeof digits, " %02X", slot & 0xFF);
  return name.device + digits;
}

class PcscReader final : public Reader {
 public:
  PcscReader(SCARDCONTEXT context, std::string name, std::array<std::string, kPlaces> places)
      : context_(context), name_(std::move(name)), places_(std::move(places)) {}

  ~PcscReader() override {
    for (size_t i = 0; i < kPlaces; ++i) release(i, SCARD_LEAVE_CARD);
    pcsc_api().release_context(context_);
    OpenNames& open = open_names();
    std::lock_guard lock(open.mutex);
    open.names.erase(name_);
  }

  int transaction(Body body, void* context) override {
    if (int status = ensure_context()) return status;
    const int status = body(context, *this);
    // Let go of every card whose state the program does not rely on.
    for (size_t i = 0; i < kPlaces; ++i) {
      Connection& c = connections_[i];
      if (c.open && !c.held) release(i, c.disturbed ? SCARD_RESET_CARD : SCARD_LEAVE_CARD);
    }
    return status;
  }

  int version(std::span<char, KELT_VERSION_SIZE> text) override {
    const size_t size = std::min(name_.size(), text.size() - 1);
    std::copy_n(name_.begin(), size, text.begin());
    text[size] = '\0';
    return KELT_OK;
  }

  int beep(unsigned) override { return unsupported("a buzzer"); }

  // A PC/SC reader polls every protocol itself: choosing one resets the field.
  int set_protocol(Protocol) override { return reset_field(); }

  int reset_field() override {
    forget_field_card();
    Connection& c = connections_[0];
    if (!c.open) {
      const int status = connect(0);
      if (status == KELT_E_NO_CARD) return KELT_OK;
      if (status != KELT_OK) return status;
    }
    release(0, SCARD_UNPOWER_CARD);
    return KELT_OK;
  }

  // The reader activates the card itself; the program's request, anticollision
  // and select are answered from what it found (the card name of the ATR, the
  // UID of GET DATA). A card that had state is reset first, as a request
  // starts the card afresh.
  int request_a(bool, uint16_t& atqa) override {
    const bool had_state = field_.authenticated || field_.iso14443_4 || connections_[0].disturbed;
    forget_field_card();
    if (int status = connect(0)) return status;
    if (had_state) {
      if (int status = reconnect(0, SCARD_RESET_CARD)) return status;
    }
    std::array<uint8_t, MAX_ATR_SIZE> atr{};
    size_t atr_size = 0;
    if (int status = read_atr(0, atr, atr_size)) return status;
    std::vector<uint8_t> uid;
    if (int status = read_uid(uid)) return status;
    const size_t uid_size = uid.size();
    field_.uid = std::move(uid);
    field_.name = sc::card_name_of_atr(std::span(atr).first(atr_size));
    const auto known = field_.name ? sc::storage_card_name(*field_.name) : std::nullopt;
    if (known) {
      atqa = known->atqa;
      field_.sak = known->sak;
    } else {
      // An ISO 14443-4 card: its ATQA is the reader's; the UID size shows in it.
      atqa = uid_size == 4 ? 0x0004 : 0x0044;
      field_.sak = kSakIso14443_4;
    }
    return KELT_OK;
  }

  int anticollision_a(int level, UidPart& part) override {
    if (int status = same_field_card()) return status;
    if (!uid_part(level, part)) return KELT_E_NO_CARD;
    return KELT_OK;
  }

  int select_a(int level, const UidPart& part, uint8_t& sak) override {
    if (int status = same_field_card()) return status;
    UidPart expected{};
    if (!uid_part(level, expected) || expected != part) return KELT_E_NO_CARD;
    sak = static_cast<size_t>(level) == levels() ? field_.sak : kSakCascade;
    return KELT_OK;
  }

  // The reader cannot halt the card it activated: it lets go of it and
  // resets it, so the next request finds it afresh.
  int halt_a() override {
    forget_field_card();
    if (connections_[0].open) release(0, SCARD_RESET_CARD);
    return KELT_OK;
  }

  int request_b(bool, uint8_t, uint8_t, Atqb&) override { return unsupported("Type B requests"); }
  int attrib_b(const Pupi&, uint8_t) override { return unsupported("ATTRIB"); }

  int load_key(KeySlot where, const MifareKey& key) override {
    KeyStores& stores = key_stores();
    std::lock_guard lock(stores.mutex);
    stores.stores[name_][key_index(where)] = key;
    return KELT_OK;
  }

  int mifare_authenticate(KeySlot where, uint8_t block) override {
    MifareKey key{};
    {
      KeyStores& stores = key_stores();
      std::lock_guard lock(stores.mutex);
      key = stores.stores[name_][key_index(where)];
    }
    return mifare_authenticate_key(where.type, key, block);
  }

  int mifare_authenticate_key(KeyType type, const MifareKey& key, uint8_t block) override {
    if (field_.fell_back) return fell_back();
    field_.authenticated = false;
    connections_[0].held = false;
    std::array<uint8_t, 5 + sc::kKeySize> load{sc::kReaderClass, sc::kLoadKeys, 0x00, 0x00, sc::kKeySize};
    std::copy(key.begin(), key.end(), load.begin() + 5);
    uint16_t sw = 0;
    if (int status = pseudo_apdu(load, nullptr, sw)) return status;
    // A reader that did not take the key must not authenticate with
    // whatever its key slot held before.
    if (sw != sc::kSwDone) return load_keys_refused(sw);
    const std::array<uint8_t, 10> authenticate = {sc::kReaderClass,
                                                  sc::kGeneralAuthenticate,
                                                  0x00,
                                                  0x00,
                                                  0x05,
                                                  sc::kAuthenticateVersion,
                                                  0x00,
                                                  block,
                                                  type == KeyType::A ? sc::kKeyTypeA : sc::kKeyTypeB,
                                                  0x00};
    if (int status = pseudo_apdu(authenticate, nullptr, sw)) return status;
    connections_[0].disturbed = true;
    return authentication_status(sw);
  }

  int mifare_read(uint8_t block, MifareBlock& data) override {
    if (field_.fell_back) return fell_back();
    const std::array<uint8_t, 5> read = {sc::kReaderClass, sc::kReadBinary, 0x00, block, sc::kBlockSize};
    std::array<uint8_t, kMaxResponse> answer{};
    size_t length = 0;
    uint16_t sw = 0;
    if (int status = pseudo_apdu(read, &answer, sw, &length)) return status;
    if (sw == sc::kSwDone) {
      if (length != sc::kBlockSize + 2) return KELT_E_TRANSMISSION;
      std::copy_n(answer.begin(), sc::kBlockSize, data.begin());
      return KELT_OK;
    }
    return refused(sw);
  }

  int mifare_write(uint8_t block, const MifareBlock& data) override {
    if (field_.fell_back) return fell_back();
    std::array<uint8_t, 5 + sc::kBlockSize> write{sc::kReaderClass, sc::kUpdateBinary, 0x00, block, sc::kBlockSize};
    std::copy(data.begin(), data.end(), write.begin() + 5);
    uint16_t sw = 0;
    if (int status = pseudo_apdu(write, nullptr, sw)) return status;
    return sw == sc::kSwDone ? KELT_OK : refused(sw);
  }

  // The standard pseudo-APDUs have no value operations; a plain write would
  // be judged by other access conditions than an increment, so none is faked.
  int mifare_value(ValueOperation, uint8_t, int32_t) override { return unsupported("Mifare value operations"); }
  int mifare_transfer(uint8_t) override { return unsupported("the Mifare transfer"); }

  // Ultralight pages: the card's READ and WRITE frames become READ BINARY
  // and UPDATE BINARY of the page, and the reader's answer the card's (the
  // 16 bytes with their CRC_A, an ACK or a NAK). Nothing else passes: the
  // pseudo-APDUs have no transparent mode.
  int transceive(Protocol protocol, std::span<const uint8_t> frame, uint8_t last_bits, std::span<uint8_t> answer,
                 size_t& length, uint8_t& answer_last_bits) override {
    constexpr uint8_t kRead = 0x30, kWrite = 0xA2, kAck = 0x0A, kNak = 0x00;
    constexpr size_t kCrc = a::kCrcSize, kPage = 4;
    const bool crc_frame =
        protocol == Protocol::Iso14443A && last_bits == 8 && frame.size() > kCrc && a::crc_a_ok(frame);
    if (crc_frame && frame[0] == kRead && frame.size() == 2 + kCrc) {
      MifareBlock data{};
      const int status = mifare_read(frame[1], data);
      if (status == KELT_E_CARD_REFUSED) return four_bit_answer(kNak, answer, length, answer_last_bits);
      if (status != KELT_OK) return status;
      if (answer.size() < data.size() + kCrc) return KELT_E_BUFFER_TOO_SMALL;
      std::copy(data.begin(), data.end(), answer.begin());
      a::put_crc_a(answer.first(data.size() + kCrc));
      length = data.size() + kCrc;
      answer_last_bits = 8;
      return KELT_OK;
    }
    if (crc_frame && frame[0] == kWrite && frame.size() == 2 + kPage + kCrc) {
      std::array<uint8_t, 5 + kPage> write{sc::kReaderClass, sc::kUpdateBinary, 0x00, frame[1], kPage};
      std::copy_n(frame.begin() + 2, kPage, write.begin() + 5);
      uint16_t sw = 0;
      if (int status = pseudo_apdu(write, nullptr, sw)) return status;
      if (sw != sc::kSwDone) {
        const int status = refused(sw);
        if (status != KELT_E_CARD_REFUSED) return status;
      }
      return four_bit_answer(sw == sc::kSwDone ? kAck : kNak, answer, length, answer_last_bits);
    }
    return unsupported("transparent frames but Ultralight page reads and writes");
  }

  // The reader did the RATS when it activated the card; the ATS is built
  // from the historical bytes its ATR carries (3B 8n 80 01 ... TCK), with
  // the frame size the reader takes (FSCI 8, 256 bytes) and no TA, TB or TC.
  int activate_iso14443_4_a(std::span<uint8_t> ats, size_t& length) override {
    if (field_.uid.empty()) return KELT_E_NO_CARD;
    if (field_.name) return KELT_E_NOT_ISO14443_4;
    if (int status = connect(0)) return status;
    std::array<uint8_t, MAX_ATR_SIZE> atr{};
    size_t atr_size = 0;
    if (int status = read_atr(0, atr, atr_size)) return status;
    const size_t historical = atr_size >= 5 && atr[0] == 0x3B && (atr[1] & 0xF0) == 0x80 ? atr[1] & 0x0F : 0;
    if (4 + historical + 1 > atr_size) return KELT_E_TRANSMISSION;
    const size_t size = 2 + historical;
    if (size > ats.size()) return KELT_E_BUFFER_TOO_SMALL;
    ats[0] = static_cast<uint8_t>(size);
    ats[1] = kAtsFormatFsci8;
    std::copy_n(atr.begin() + 4, historical, ats.begin() + 2);
    length = size;
    field_.iso14443_4 = true;
    connections_[0].held = true;  // the card's session (a selected DF) lives on the connection
    return KELT_OK;
  }

  int exchange_apdu_field(std::span<const uint8_t> command, std::span<uint8_t> response, size_t& length) override {
    if (!field_.iso14443_4) return KELT_E_CARD_NOT_RESET;
    return exchange(0, command, response, length);
  }

  // The reader deselects the card when it lets go of it with a reset.
  int deselect_field() override {
    forget_field_card();
    if (connections_[0].open) release(0, SCARD_RESET_CARD);
    return KELT_OK;
  }

  // A card in a PC/SC slot is named by its ATR: a memory card's is the one
  // contact readers build for it (memory_card.hpp), which the reader is then
  // told to drive as that chip; any other that starts with TS is a CPU card's.
  int identify_contact(ContactSlot slot, std::string_view& kind) override {
    const size_t place = place_of(slot);
    if (int status = connect(place)) return status;
    std::array<uint8_t, MAX_ATR_SIZE> atr{};
    size_t size = 0;
    if (int status = read_atr(place, atr, size)) return status;
    if (const auto chip = pcsc::memory::chip_of_atr(std::span(atr).first(size))) {
      Connection& c = connections_[place];
      if (!c.memory || c.memory->chip().chip != chip->chip) {
        c.memory.emplace(*chip);
        PlaceTransport transport(*this, place);
        c.disturbed = true;
        if (int status = c.memory->select(transport)) {
          c.memory.reset();
          return status;
        }
      }
      kind = chip->family;
      return KELT_OK;
    }
    if (size == 0 || (atr[0] != 0x3B && atr[0] != 0x3F)) return unsupported("cards without an ISO 7816-3 ATR");
    if (sc::card_name_of_atr(std::span(atr).first(size))) return unsupported("storage cards in a contact slot");
    kind = "cpu";
    return KELT_OK;
  }

  int power_on(ContactSlot slot, std::span<uint8_t> atr, size_t& length) override {
    const size_t place = place_of(slot);
    const bool was_open = connections_[place].open;
    if (int status = connect(place)) return status;
    if (was_open) {
      if (int status = reconnect(place, SCARD_RESET_CARD)) return status;
    }
    std::array<uint8_t, MAX_ATR_SIZE> bytes{};
    size_t size = 0;
    if (int status = read_atr(place, bytes, size)) return status;
    if (size > atr.size()) return KELT_E_BUFFER_TOO_SMALL;
    std::copy_n(bytes.begin(), size, atr.begin());
    length = size;
    connections_[place].held = true;  // powered until power_off
    return KELT_OK;
  }

  int exchange_contact(ContactSlot slot, std::span<const uint8_t> command, std::span<uint8_t> response,
                       size_t& length) override {
    // A PPS: the PC/SC reader chose the protocol itself when it powered the
    // card, so it is confirmed as the card would, by its echo.
    if (is_pps(command)) {
      if (command.size() > response.size()) return KELT_E_BUFFER_TOO_SMALL;
      std::copy(command.begin(), command.end(), response.begin());
      length = command.size();
      return KELT_OK;
    }
    const size_t place = place_of(slot);
    Connection& c = connections_[place];
    if (c.open && c.memory) {
      PlaceTransport transport(*this, place);
      c.disturbed = true;
      bool verified = false;
      const int status = c.memory->exchange(transport, command, response, length, verified);
      // A verified card stays so only while it stays powered: the program
      // writes with later calls.
      if (verified) connections_[place].held = true;
      return status;
    }
    return exchange(place, command, response, length);
  }

  int power_off(ContactSlot slot) override {
    const size_t place = place_of(slot);
    if (connections_[place].open) release(place, SCARD_UNPOWER_CARD);
    return KELT_OK;
  }

 private:
  struct Connection {
    SCARDHANDLE handle = 0;
    DWORD protocol = 0;
    bool open = false;
    bool held = false;                     // the card keeps state the program relies on
    bool disturbed = false;                // commands changed the card's state since the reader activated it
    std::optional<MemoryCardLink> memory;  // a memory card the reader was told to drive
  };

  // The memory card link's commands to the reader of a place.
  class PlaceTransport final : public MemoryCardLink::Transport {
   public:
    PlaceTransport(PcscReader& reader, size_t place) : reader_(reader), place_(place) {}
    int transmit(std::span<const uint8_t> command, std::vector<uint8_t>& answer) override {
      std::array<uint8_t, kMaxResponse> bytes{};
      size_t length = 0;
      if (int status = reader_.transmit(place_, command, bytes, length)) return status;
      answer.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
      return KELT_OK;
    }

   private:
    PcscReader& reader_;
    size_t place_;
  };
  struct FieldCard {
    std::vector<uint8_t> uid;
    std::optional<uint16_t> name;
    uint8_t sak = 0;
    bool authenticated = false;
    bool iso14443_4 = false;  // activated for APDUs
    // The card refused an authentication or a memory operation and fell
    // back to IDLE: it answers nothing until the program selects it again
    // (a request), as the lab's card does. The reader may wake it for the
    // next command on its own; the program must not rely on that.
    bool fell_back = false;
  };

  static size_t place_of(ContactSlot slot) {
    switch (slot) {
      case ContactSlot::Contact:
        return 0;
      case ContactSlot::Sam1:
        return 1;
      case ContactSlot::Sam2:
        return 2;
      case ContactSlot::Sam3:
        break;
    }
    return 3;
  }

  // PPSS FF, PPS0, up to three parameters, PCK making the whole XOR to 0.
  static bool is_pps(std::span<const uint8_t> command) {
    if (command.size() < 3 || command.size() > 6 || command[0] != 0xFF) return false;
    uint8_t check = 0;
    for (uint8_t byte : command) check ^= byte;
    return check == 0;
  }

  static int four_bit_answer(uint8_t code, std::span<uint8_t> answer, size_t& length, uint8_t& last_bits) {
    if (answer.empty()) return KELT_E_BUFFER_TOO_SMALL;
    answer[0] = code;
    length = 1;
    last_bits = 4;
    return KELT_OK;
  }

  int fell_back() const {
    return fail(KELT_E_NO_CARD,
                "the card in \"" + name_ + "\" refused the last command and waits to be selected again");
  }

  int unsupported(const char* what) const {
    return fail(KELT_E_NOT_SUPPORTED, "PC/SC readers offer no " + std::string(what));
  }

  void forget_field_card() {
    field_ = {};
    connections_[0].held = false;
  }

  int ensure_context() {
    if (pcsc_api().is_valid_context(context_) == SCARD_S_SUCCESS) return KELT_OK;
    return renew_context();
  }

  // pcscd restarted: the context and every connection of it are gone.
  int renew_context() {
    pcsc_api().release_context(context_);
    context_ = 0;
    const bool held = std::any_of(connections_.begin(), connections_.end(), [](const Connection& c) { return c.held; });
    connections_ = {};
    field_ = {};
    const LONG rv = pcsc_api().establish_context(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context_);
    if (rv != SCARD_S_SUCCESS) return failed(rv, "SCardEstablishContext", name_);
    // A card whose state the program relied on was lost with the old pcscd.
    return held ? fail(KELT_E_CARD_REMOVED, "PC/SC: pcscd restarted; the card of \"" + name_ + "\" starts afresh")
                : KELT_OK;
  }

  int connect(size_t place) {
    Connection& c = connections_[place];
    if (c.open) return KELT_OK;
    if (places_[place].empty()) return fail(KELT_E_NO_CARD, "the PC/SC device of \"" + name_ + "\" has no such slot");
    const auto deadline = std::chrono::steady_clock::now() + kSharingWait;
    LONG rv = SCARD_S_SUCCESS;
    bool context_renewed = false;
    for (;;) {
      rv = pcsc_api().connect(context_, places_[place].c_str(), SCARD_SHARE_EXCLUSIVE, kProtocols, &c.handle,
                              &c.protocol);
      // pcscd restarted since the context was made: the context is stale
      // (the library only finds out now), so one new context is tried.
      if (!context_renewed && (rv == SCARD_E_NO_SERVICE || rv == SCARD_E_SERVICE_STOPPED ||
                               rv == SCARD_E_INVALID_HANDLE || rv == SCARD_E_UNKNOWN_READER)) {
        context_renewed = true;
        const int renewed = renew_context();
        if (renewed == KELT_OK) continue;
        c = {};
        return renewed;
      }
      if (rv != SCARD_E_SHARING_VIOLATION || std::chrono::steady_clock::now() >= deadline) break;
      std::this_thread::sleep_for(kSharingRetry);
    }
    if (rv != SCARD_S_SUCCESS) {
      c = {};
      // A card that is not there is no card for the caller, not a removal.
      if (rv == SCARD_W_REMOVED_CARD) rv = SCARD_E_NO_SMARTCARD;
      return failed(rv, "SCardConnect", places_[place]);
    }
    c.open = true;
    c.held = false;
    c.disturbed = false;
    return KELT_OK;
  }

  int reconnect(size_t place, DWORD initialization) {
    Connection& c = connections_[place];
    const LONG rv = pcsc_api().reconnect(c.handle, SCARD_SHARE_EXCLUSIVE, kProtocols, initialization, &c.protocol);
    if (rv != SCARD_S_SUCCESS) {
      drop(place);
      return failed(rv, "SCardReconnect", places_[place]);
    }
    c.disturbed = false;
    return KELT_OK;
  }

  // Lets go of the card. What the card keeps only while it is connected
  // (an authentication, an ISO 14443-4 session) ends; what the reader found
  // when it activated the card (its UID, name and SAK) stays, so that the
  // program's anticollision and select of the next levels still get their
  // parts of the UID.
  void release(size_t place, DWORD disposition) {
    Connection& c = connections_[place];
    if (c.open) pcsc_api().disconnect(c.handle, disposition);
    c = {};
    if (place == 0) {
      field_.authenticated = false;
      field_.iso14443_4 = false;
    }
  }

  // The card went away under a held connection: forget it and its state.
  void drop(size_t place) {
    release(place, SCARD_LEAVE_CARD);
    if (place == 0) field_ = {};
  }

  int read_atr(size_t place, std::span<uint8_t, MAX_ATR_SIZE> atr, size_t& size) {
    Connection& c = connections_[place];
    std::array<char, MAX_READERNAME + 1> reader{};
    DWORD reader_size = reader.size();
    DWORD state = 0, protocol = 0, atr_size = atr.size();
    const LONG rv = pcsc_api().status(c.handle, reader.data(), &reader_size, &state, &protocol, atr.data(), &atr_size);
    if (rv != SCARD_S_SUCCESS) {
      drop(place);
      return failed(rv, "SCardStatus", places_[place]);
    }
    size = std::min<size_t>(atr_size, atr.size());
    return KELT_OK;
  }

  int transmit(size_t place, std::span<const uint8_t> command, std::span<uint8_t> answer, size_t& length) {
    Connection& c = connections_[place];
    const SCARD_IO_REQUEST* pci = c.protocol == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0 : SCARD_PCI_T1;
    DWORD size = answer.size();
    const LONG rv = pcsc_api().transmit(c.handle, pci, command.data(), command.size(), nullptr, answer.data(), &size);
    if (rv != SCARD_S_SUCCESS) {
      if (rv == SCARD_E_NOT_TRANSACTED && card_left(place)) {
        drop(place);
        return failed(SCARD_W_REMOVED_CARD, "SCardTransmit", places_[place]);
      }
      if (rv == SCARD_W_REMOVED_CARD || rv == SCARD_W_RESET_CARD || rv == SCARD_E_NO_SMARTCARD) drop(place);
      return failed(rv, "SCardTransmit", places_[place]);
    }
    // No answer at all: the reader lost the card (vpcd says so this way).
    if (size == 0) {
      if (card_left(place)) {
        drop(place);
        return failed(SCARD_W_REMOVED_CARD, "SCardTransmit", places_[place]);
      }
      return fail(KELT_E_TRANSMISSION, "PC/SC: the card in \"" + places_[place] + "\" gave no answer");
    }
    length = std::min<size_t>(size, answer.size());
    return KELT_OK;
  }

  // A transmission that failed because the card went: the reader says so at
  // its next poll of the slot, which this waits for a little.
  bool card_left(size_t place) {
    const auto deadline = std::chrono::steady_clock::now() + kRemovalNoticeWait;
    for (;;) {
      std::array<char, MAX_READERNAME + 1> reader{};
      std::array<uint8_t, MAX_ATR_SIZE> atr{};
      DWORD reader_size = reader.size(), state = 0, protocol = 0, atr_size = atr.size();
      const LONG rv = pcsc_api().status(connections_[place].handle, reader.data(), &reader_size, &state, &protocol,
                                        atr.data(), &atr_size);
      if (rv == SCARD_W_REMOVED_CARD || rv == SCARD_E_NO_SMARTCARD || (rv == SCARD_S_SUCCESS && (state & SCARD_ABSENT)))
        return true;
      if (rv != SCARD_S_SUCCESS || std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(kSharingRetry);
    }
  }

  // A pseudo-APDU to the field's reader; sw is what it answered, answer (when
  // given) the whole answer.
  int pseudo_apdu(std::span<const uint8_t> command, std::array<uint8_t, kMaxResponse>* answer, uint16_t& sw,
                  size_t* length = nullptr) {
    if (int status = connect(0)) return status;
    std::array<uint8_t, kMaxResponse> local{};
    std::array<uint8_t, kMaxResponse>& into = answer != nullptr ? *answer : local;
    size_t size = 0;
    if (int status = transmit(0, command, into, size)) return status;
    if (size < 2) return KELT_E_TRANSMISSION;
    sw = sc::status_word(std::span(into).first(size));
    // A reader answers for a card that left without a precise diagnosis;
    // the slot tells which it was.
    if (sw == sc::kSwNoPreciseDiagnosis && card_left(0)) {
      drop(0);
      return failed(SCARD_W_REMOVED_CARD, "SCardTransmit", places_[0]);
    }
    if (length != nullptr) *length = size;
    return KELT_OK;
  }

  // GENERAL AUTHENTICATE's status words (PC/SC part 3, 3.2.2.1.6): the card
  // did not take the key (and must be selected again), the block is not the
  // card's, or the reader cannot authenticate this card or with that key.
  int authentication_status(uint16_t sw) {
    switch (sw) {
      case sc::kSwDone:
        field_.authenticated = true;
        connections_[0].held = true;
        return KELT_OK;
      case sc::kSwFailed:
      case sc::kSwSecurityNotSatisfied:
        field_.fell_back = true;
        return KELT_E_AUTH_REFUSED;
      case sc::kSwBlockNotFound:
      case sc::kSwAddressNotFound:
      case sc::kSwWrongParameters:
        return KELT_E_CARD_REFUSED;
      case sc::kSwNotSupported:
      case sc::kSwCommandIncompatible:
      case sc::kSwAuthenticationImpossible:
      case sc::kSwKeyTypeUnknown:
        return fail(KELT_E_NOT_SUPPORTED, reader_said("GENERAL AUTHENTICATE", sw));
      default:
        return fail(KELT_E_TRANSMISSION, reader_said("GENERAL AUTHENTICATE", sw));
    }
  }

  // LOAD KEYS refused (PC/SC part 3, 3.2.2.1.4): the reader cannot keep such
  // a key where it was asked to; anything else is an answer out of place.
  int load_keys_refused(uint16_t sw) {
    const bool cannot = (sw >= sc::kSwCardKeyNotSupported && sw <= sc::kSwLoadKeyLengthWrong) ||
                        sw == sc::kSwNotSupported || sw == sc::kSwCommandIncompatible;
    return fail(cannot ? KELT_E_NOT_SUPPORTED : KELT_E_TRANSMISSION, reader_said("LOAD KEYS", sw));
  }

  std::string reader_said(const char* command, uint16_t sw) const {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", sw);
    return "PC/SC: \"" + name_ + "\" answered " + command + " with " + text;
  }

  // A read or write the reader did not get done: the card refused it (and
  // fell out of its authentication), or the reader could not do it.
  int refused(uint16_t sw) {
    field_.fell_back = true;
    field_.authenticated = false;
    connections_[0].held = false;
    connections_[0].disturbed = true;
    switch (sw) {
      case sc::kSwNotSupported:
        return KELT_E_NOT_SUPPORTED;
      case sc::kSwNoPreciseDiagnosis:
        return KELT_E_TRANSMISSION;
      default:
        return KELT_E_CARD_REFUSED;
    }
  }

  int exchange(size_t place, std::span<const uint8_t> command, std::span<uint8_t> response, size_t& length) {
    if (int status = connect(place)) return status;
    std::array<uint8_t, kMaxResponse> answer{};
    size_t size = 0;
    connections_[place].disturbed = true;
    if (int status = transmit(place, command, answer, size)) return status;
    if (size > response.size()) return KELT_E_BUFFER_TOO_SMALL;
    std::copy_n(answer.begin(), size, response.begin());
    length = size;
    return KELT_OK;
  }

  // The UID the reader found, by GET DATA.
  int read_uid(std::vector<uint8_t>& uid) {
    std::array<uint8_t, kMaxResponse> answer{};
    size_t length = 0;
    const std::array<uint8_t, 5> get_uid = {sc::kReaderClass, sc::kGetData, sc::kGetDataUid, 0x00, 0x00};
    if (int status = transmit(0, get_uid, answer, length)) return status;
    if (sc::status_word(std::span(answer).first(length)) != sc::kSwDone) return KELT_E_TRANSMISSION;
    const size_t uid_size = length - 2;
    if (uid_size != 4 && uid_size != 7 && uid_size != 10) return KELT_E_TRANSMISSION;
    uid.assign(answer.begin(), answer.begin() + static_cast<std::ptrdiff_t>(uid_size));
    return KELT_OK;
  }

  // Between the program's request and its last select the connection may
  // have been let go: the card the reader finds now must be the one it
  // found then, or there is no card for this cascade.
  int same_field_card() {
    if (field_.uid.empty()) return KELT_E_NO_CARD;
    if (connections_[0].open) return KELT_OK;
    if (int status = connect(0)) {
      forget_field_card();
      return status;
    }
    std::vector<uint8_t> uid;
    const int status = read_uid(uid);
    if (status == KELT_OK && uid == field_.uid) return KELT_OK;
    forget_field_card();
    return status == KELT_OK ? int{KELT_E_NO_CARD} : status;
  }

  size_t levels() const { return field_.uid.size() == 10 ? kLevels10 : field_.uid.size() == 7 ? kLevels7 : kLevels4; }

  // The four bytes of a cascade level, CT first where a level follows.
  bool uid_part(int level, UidPart& part) const {
    if (field_.uid.empty() || level < 1 || static_cast<size_t>(level) > levels()) return false;
    const size_t at = static_cast<size_t>(level - 1) * 3;
    if (static_cast<size_t>(level) < levels()) {
      part = {kCascadeTag, field_.uid[at], field_.uid[at + 1], field_.uid[at + 2]};
    } else {
      std::copy_n(field_.uid.begin() + static_cast<std::ptrdiff_t>(at), 4, part.begin());
    }
    return true;
  }

  SCARDCONTEXT context_;
  const std::string name_;
  const std::array<std::string, kPlaces> places_;
  std::array<Connection, kPlaces> connections_{};
  FieldCard field_;
};

// The reader names pcscd lists, in its order.
int list_readers(SCARDCONTEXT context, std::vector<std::string>& names) {
  DWORD size = 0;
  LONG rv = pcsc_api().list_readers(context, nullptr, nullptr, &size);
  if (rv == SCARD_E_NO_READERS_AVAILABLE) return fail(KELT_E_NO_READER, "PC/SC: pcscd knows no reader");
  if (rv != SCARD_S_SUCCESS) return failed(rv, "SCardListReaders", "");
  std::vector<char> text(size + 1, '\0');
  rv = pcsc_api().list_readers(context, nullptr, text.data(), &size);
  if (rv == SCARD_E_NO_READERS_AVAILABLE) return fail(KELT_E_NO_READER, "PC/SC: pcscd knows no reader");
  if (rv != SCARD_S_SUCCESS) return failed(rv, "SCardListReaders", "");
  for (size_t at = 0; at < size && text[at] != '\0';) {
    std::string name(&text[at]);
    at += name.size() + 1;
    names.push_back(std::move(name));
  }
  return KELT_OK;
}

}  // namespace

PcscBackend& PcscBackend::instance() {
  static PcscBackend backend;
  return backend;
}

int PcscBackend::open(int port, int baud, std::unique_ptr<Reader>& reader) {
  if (port != KELT_PORT_USB) return fail(KELT_E_NO_READER, "PC/SC readers are opened at port 100 (USB) only");
  if (baud != 0) return fail(KELT_E_NO_READER, "PC/SC readers are opened with rate 0");
  SCARDCONTEXT context = 0;
  LONG rv = pcsc_api().establish_context(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context);
  if (rv != SCARD_S_SUCCESS) return failed(rv, "SCardEstablishContext", "");
  std::vector<std::string> names;
  if (int status = list_readers(context, names)) {
    pcsc_api().release_context(context);
    return status;
  }
  OpenNames& open = open_names();
  std::lock_guard lock(open.mutex);
  for (const std::string& name : names) {
    if (open.names.count(name) != 0) continue;
    std::array<std::string, kPlaces> places{name};
    if (const auto split = split_slot(name)) {
      for (unsigned n = 1; n < kPlaces; ++n) {
        const std::string sam = slot_name(*split, split->slot + n);
        if (std::find(names.begin(), names.end(), sam) != names.end()) places[n] = sam;
      }
    }
    reader = std::make_unique<PcscReader>(context, name, std::move(places));
    open.names.insert(name);
    return KELT_OK;
  }
  pcsc_api().release_context(context);
  return fail(KELT_E_NO_READER, "PC/SC: every reader pcscd knows is open in this process already");
}

}  // namespace kelt::backend::pcsc_reader
