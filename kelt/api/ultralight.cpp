// The reader's side of the Mifare Ultralight and Ultralight C: activation of
// the double-size UID, page reads and writes, halt, and on the Ultralight C
// the three-pass 3DES authentication, page locks, AUTH0/AUTH1 and the key.
// The card enforces its own rules (kelt/lab/cards/mifare_ultralight.cpp) and
// answers data, ACK, NAK or nothing; the reader tells the caller why from
// what it sent. After a NAK or silence the card is idle (or gone), so the
// reader forgets its selection and the next call activates the card afresh.
#include <algorithm>
#include <array>

#include "../lab/cards/mifare_ultralight.hpp"
#include "../lab/cards/mifare_ultralight_crypto.hpp"
#include "../lab/iso14443a.hpp"
#include "call.hpp"

namespace kelt::api {
namespace {

namespace a = kelt::iso14443a;
namespace u = kelt::mifare_ultralight;

constexpr size_t kLongestFrame = 1 + 2 * u::kDesBlock + a::kCrcSize;  // AF ek(RndA | RndB')
constexpr size_t kReadAnswer = u::kReadAnswer + a::kCrcSize;
constexpr size_t kAuthAnswer = 1 + u::kDesBlock + a::kCrcSize;  // AF ek(RndB), 00 ek(RndA')
constexpr unsigned char kLastSafePage = u::kNoProtection;       // AUTH0 0x30 protects nothing
constexpr size_t kLockPageSplit = 16;                           // lock word bits 0-15 in page 2, 16-31 in page 0x28

// The card's answer to one of its own commands, as the reader passed it on.
struct Reply {
  int status = KELT_E_NO_CARD;  // of the reader: KELT_E_NO_CARD for silence
  std::array<uint8_t, kReadAnswer> bytes{};
  size_t length = 0;
  uint8_t last_bits = 8;

  bool silent() const { return status == KELT_E_NO_CARD; }
  bool four_bits() const { return status == KELT_OK && length == 1 && last_bits == u::kAnswerBits; }
  bool ack() const { return four_bits() && bytes[0] == u::kAck; }
  bool nak() const { return four_bits() && bytes[0] != u::kAck; }
  bool frame(size_t size) const {
    return status == KELT_OK && last_bits == 8 && length == size && a::crc_a_ok(std::span(bytes).first(size));
  }
};

// The card fell back to idle (a NAK) or is gone (silence): what the reader
// selected no longer holds.
void forget_card(ReaderCall& call) { call.session.type_a = {}; }

// One command with its CRC_A, through the reader's transparent mode.
Reply command(ReaderCall& call, std::span<const uint8_t> payload) {
  std::array<uint8_t, kLongestFrame> frame{};
  const size_t size = payload.size() + a::kCrcSize;
  std::copy(payload.begin(), payload.end(), frame.begin());
  a::put_crc_a(std::span(frame).first(size));
  Reply reply;
  reply.status = call.reader.transceive(backend::Protocol::Iso14443A, std::span(frame).first(size), 8, reply.bytes,
                                        reply.length, reply.last_bits);
  return reply;
}

// Why a command did not get the answer it needed; refused is the status of a NAK.
int failure(ReaderCall& call, const Reply& reply, int refused) {
  if (reply.silent() || reply.nak()) forget_card(call);
  if (reply.nak()) return refused;
  // An answer longer than any of the card's is garbled too.
  if (reply.status == KELT_OK || reply.status == KELT_E_BUFFER_TOO_SMALL) return KELT_E_TRANSMISSION;
  return reply.status;  // silence, or the reader's own failure
}

// --- Activation -------------------------------------------------------------------

int request(ReaderCall& call, bool wakeup) {
  forget_card(call);
  uint16_t atqa = 0;
  return call.reader.request_a(wakeup, atqa);
}

// Cascade level 1 of a card that must have a second one: a 4-byte UID (no
// cascade tag, or a final SAK at level 1) is not an Ultralight.
int select_level_1(ReaderCall& call) {
  backend::UidPart part{};
  if (int status = call.reader.anticollision_a(1, part)) return status;
  uint8_t sak = 0;
  if (int status = call.reader.select_a(1, part, sak)) return status;
  call.session.type_a.cl1_sak = sak;
  if ((sak & a::kSakCascadeBit) == 0) {
    call.session.type_a.sak = sak;
    return KELT_E_NOT_ULTRALIGHT;
  }
  return part[0] == a::kCascadeTag ? KELT_OK : KELT_E_NOT_ULTRALIGHT;
}

int select_level_2(ReaderCall& call, const backend::UidPart& part) {
  uint8_t sak = 0;
  if (int status = call.reader.select_a(2, part, sak)) return status;
  call.session.type_a.sak = sak;
  return sak == u::kSak ? KELT_OK : KELT_E_NOT_ULTRALIGHT;
}

// The first UID byte is the most significant, so "%08X" shows them in order.
uint32_t word_of(const backend::UidPart& part) {
  return uint32_t{part[0]} << 24 | uint32_t{part[1]} << 16 | uint32_t{part[2]} << 8 | part[3];
}

backend::UidPart part_of(uint32_t word) {
  return {static_cast<uint8_t>(word >> 24), static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 8),
          static_cast<uint8_t>(word)};
}

// The card the page functions work on: the one selected last, or, when the
// reader has none selected, the card in the field activated afresh (REQA, so
// a halted card stays asleep).
int selected_ultralight(ReaderCall& call) {
  const auto& type_a = call.session.type_a;
  if (type_a.sak) return *type_a.sak == u::kSak ? KELT_OK : KELT_E_NOT_ULTRALIGHT;
  if (int status = request(call, false)) return status;
  if (int status = select_level_1(call)) return status;
  backend::UidPart part{};
  if (int status = call.reader.anticollision_a(2, part)) return status;
  return select_level_2(call, part);
}

// The first command of a call to the card the page functions work on. A card
// selected earlier that no longer answers (it was reset, or swapped for
// another) is activated once more and asked again.
int exchange(ReaderCall& call, std::span<const uint8_t> payload, Reply& reply) {
  const bool was_selected = call.session.type_a.sak.has_value();
  if (int status = selected_ultralight(call)) return status;
  reply = command(call, payload);
  if (!reply.silent() || !was_selected) return KELT_OK;
  forget_card(call);
  if (int status = selected_ultralight(call)) return status;
  reply = command(call, payload);
  return KELT_OK;
}

// --- Pages ------------------------------------------------------------------------

int check_page(unsigned char page) { return page < u::kUltralightCPages ? KELT_OK : KELT_E_OUT_OF_RANGE; }

// The four pages a READ of page answers.
int read_pages(ReaderCall& call, unsigned char page, std::array<uint8_t, u::kReadAnswer>& pages) {
  if (int status = check_page(page)) return status;
  const std::array<uint8_t, 2> payload = {u::kRead, page};
  Reply reply;
  if (int status = exchange(call, payload, reply)) return status;
  if (!reply.frame(kReadAnswer)) return failure(call, reply, KELT_E_CARD_REFUSED);
  std::copy_n(reply.bytes.begin(), pages.size(), pages.begin());
  return KELT_OK;
}

int write_page(ReaderCall& call, unsigned char page, std::span<const uint8_t, u::kPageSize> data) {
  if (int status = check_page(page)) return status;
  std::array<uint8_t, 2 + u::kPageSize> payload = {u::kWrite, page};
  std::copy(data.begin(), data.end(), payload.begin() + 2);
  Reply reply;
  if (int status = exchange(call, payload, reply)) return status;
  return reply.ack() ? KELT_OK : failure(call, reply, KELT_E_CARD_REFUSED);
}

// Lock bits as the card's one lock word (lock 0-1 of page 2 in bits 0-15,
// lock 2-3 of page 0x28 in bits 16-31).
uint32_t lock_word(std::span<const uint8_t, u::kPageSize> page2, std::span<const uint8_t, u::kPageSize> page28) {
  return uint32_t{page2[2]} | uint32_t{page2[3]} << 8 | uint32_t{page28[0]} << 16 | uint32_t{page28[1]} << 24;
}

// The lock bits that lock page: its own bit, or for a lock page the
// block-locking bits that freeze its lock bits. 0 for pages 0 and 1, which
// are read-only from the factory.
uint32_t lock_bits_of(unsigned char page) {
  const bool page2 = page == u::kLockPage;
  if (page2 || page == u::kLock23Page) {
    uint32_t bits = 0;
    for (const u::Freeze& freeze : u::kFreezes)
      if ((freeze.bit < kLockPageSplit) == page2) bits |= 1u << freeze.bit;
    return bits;
  }
  const u::PageLock* lock = u::page_lock(page);
  return lock == nullptr ? 0 : 1u << lock->bit;
}

// Sets lock bits in the lock page that holds them (the card ORs them in),
// then reads the page back: a frozen bit stays clear.
int set_lock_bits(ReaderCall& call, uint32_t bits) {
  const bool in_page2 = bits < (1u << kLockPageSplit);
  const unsigned char lock_page = in_page2 ? u::kLockPage : u::kLock23Page;
  const uint32_t bytes = in_page2 ? bits : bits >> kLockPageSplit;
  const size_t first = in_page2 ? 2 : 0;  // lock bytes 0-1 are bytes 2-3 of page 2, 2-3 bytes 0-1 of page 0x28
  std::array<uint8_t, u::kPageSize> data{};
  data[first] = static_cast<uint8_t>(bytes & 0xFF);
  data[first + 1] = static_cast<uint8_t>(bytes >> 8);
  if (int status = write_page(call, lock_page, data)) return status;
  std::array<uint8_t, u::kReadAnswer> back{};
  if (int status = read_pages(call, lock_page, back)) return status;
  const bool all_set =
      (back[first] & data[first]) == data[first] && (back[first + 1] & data[first + 1]) == data[first + 1];
  return all_set ? KELT_OK : KELT_E_CARD_REFUSED;
}

// Pages 0x28-0x2B in one READ: the lock bytes 2-3, the counter, AUTH0, AUTH1.
struct Configuration {
  std::array<uint8_t, u::kReadAnswer> pages{};

  std::span<const uint8_t, u::kPageSize> page(unsigned char number) const {
    return std::span(pages).subspan(static_cast<size_t>(number - u::kLock23Page) * u::kPageSize).first<u::kPageSize>();
  }
  // Locked now or from the next activation: either way no longer to be written.
  bool locked(unsigned char number) const {
    constexpr std::array<uint8_t, u::kPageSize> kNoPage2Locks{};
    const u::PageLock* lock = u::page_lock(number);
    return lock != nullptr && (lock_word(kNoPage2Locks, page(u::kLock23Page)) >> lock->bit & 1u) != 0;
  }
};

int read_configuration(ReaderCall& call, Configuration& configuration) {
  return read_pages(call, u::kLock23Page, configuration.pages);
}

// --- Ultralight C authentication ----------------------------------------------

// Reader 1A 00; card AF ek(RndB); reader AF ek(RndA | RndB'); card 00 ek(RndA'),
// in 3DES CBC with the IV chained from the last ciphertext block.
int authenticate(ReaderCall& call, std::span<const uint8_t, u::kKeySize> key) {
  const std::array<uint8_t, 2> start = {u::kAuthenticate, u::kAuthenticateKeyNumber};
  Reply challenge;
  if (int status = exchange(call, start, challenge)) return status;
  // A plain Ultralight does not know the command.
  if (!challenge.frame(kAuthAnswer)) return failure(call, challenge, KELT_E_NOT_ULTRALIGHT_C);
  if (challenge.bytes[0] != u::kAuthContinue) return KELT_E_TRANSMISSION;

  u::DesBlock iv{};
  u::DesBlock rnd_b{};
  std::copy_n(challenge.bytes.begin() + 1, u::kDesBlock, rnd_b.begin());
  if (!u::des3_cbc(key, iv, rnd_b, false)) return KELT_E_INTERNAL;
  u::DesBlock rnd_a{};
  if (!u::random_bytes(rnd_a)) return KELT_E_INTERNAL;
  std::array<uint8_t, 1 + 2 * u::kDesBlock> answer{u::kAuthContinue};
  const u::DesBlock rotated_b = u::rotate_left(rnd_b);
  std::copy(rnd_a.begin(), rnd_a.end(), answer.begin() + 1);
  std::copy(rotated_b.begin(), rotated_b.end(), answer.begin() + 1 + u::kDesBlock);
  if (!u::des3_cbc(key, iv, std::span(answer).subspan(1), true)) return KELT_E_INTERNAL;

  const Reply proof = command(call, answer);
  if (!proof.frame(kAuthAnswer)) return failure(call, proof, KELT_E_AUTH_REFUSED);
  if (proof.bytes[0] != u::kAuthDone) return KELT_E_TRANSMISSION;
  u::DesBlock rotated_a{};
  std::copy_n(proof.bytes.begin() + 1, u::kDesBlock, rotated_a.begin());
  if (!u::des3_cbc(key, iv, rotated_a, false)) return KELT_E_INTERNAL;
  // A card that cannot show RndA' does not hold the key either.
  if (rotated_a != u::rotate_left(rnd_a)) {
    forget_card(call);
    return KELT_E_AUTH_REFUSED;
  }
  return KELT_OK;
}

}  // namespace
}  // namespace kelt::api

using namespace kelt::api;
using trace::Bytes;
using trace::Out;
using trace::Secret;

extern "C" {

KELT_API int rk_request_ultralt(int handle, unsigned char mode) {
  return reader_call(
      "rk_request_ultralt", handle,
      [&](ReaderCall& call) {
        if (mode > 1) return int{KELT_E_BAD_ARGUMENT};
        return request(call, mode == 1);
      },
      mode);
}

KELT_API int rk_anticall_ultralt(int handle, uint32_t* card_number) {
  return reader_call(
      "rk_anticall_ultralt", handle,
      [&](ReaderCall& call) {
        if (card_number == nullptr) return int{KELT_E_BAD_ARGUMENT};
        if (int status = select_level_1(call)) return status;
        kelt::backend::UidPart part{};
        if (int status = call.reader.anticollision_a(2, part)) return status;
        *card_number = word_of(part);
        return int{KELT_OK};
      },
      Out{"card_number"});
}

KELT_API int rk_select_ultralt(int handle, uint32_t card_number) {
  return reader_call(
      "rk_select_ultralt", handle, [&](ReaderCall& call) { return select_level_2(call, part_of(card_number)); },
      card_number);
}

KELT_API int rk_read_ultralt(int handle, unsigned char page, unsigned char* data) {
  return reader_call(
      "rk_read_ultralt", handle,
      [&](ReaderCall& call) {
        if (data == nullptr) return int{KELT_E_BAD_ARGUMENT};
        std::array<uint8_t, u::kReadAnswer> pages{};
        const int status = read_pages(call, page, pages);
        if (status == KELT_OK) std::copy_n(pages.begin(), u::kPageSize, data);
        return status;
      },
      page, Out{"data"});
}

KELT_API int rk_write_ultralt(int handle, unsigned char page, const unsigned char* data) {
  auto body = [&](ReaderCall& call) {
    if (data == nullptr) return int{KELT_E_BAD_ARGUMENT};
    return write_page(call, page, std::span<const uint8_t, u::kPageSize>(data, u::kPageSize));
  };
  // The Ultralight C's key pages hold its key: the trace shows them masked.
  if (page >= u::kFirstKeyPage && page < u::kFirstKeyPage + u::kKeyPages)
    return reader_call("rk_write_ultralt", handle, body, page, Secret{});
  return reader_call("rk_write_ultralt", handle, body, page, Bytes{data, u::kPageSize});
}

KELT_API int rk_halt_ultralt(int handle) {
  return reader_call("rk_halt_ultralt", handle, [](ReaderCall& call) {
    if (!call.session.type_a.sak) return int{KELT_E_NO_CARD};
    forget_card(call);
    return call.reader.halt_a();  // a halted card never answers
  });
}

KELT_API int rk_ultralt_C_authen(int handle, const unsigned char* key) {
  return reader_call(
      "rk_ultralt_C_authen", handle,
      [&](ReaderCall& call) {
        if (key == nullptr) return int{KELT_E_BAD_ARGUMENT};
        return authenticate(call, std::span<const uint8_t, u::kKeySize>(key, u::kKeySize));
      },
      Secret{});
}

KELT_API int rk_ultralt_C_lockPage(int handle, unsigned char page) {
  return reader_call(
      "rk_ultralt_C_lockPage", handle,
      [&](ReaderCall& call) {
        if (int status = check_page(page)) return status;
        const uint32_t bits = lock_bits_of(page);
        if (bits == 0) return int{KELT_OK};
        // The card takes the lock at its next activation. None is made here:
        // that would end an authentication, which locking does not on the
        // card, and the program's next page operations would be refused.
        return set_lock_bits(call, bits);
      },
      page);
}

KELT_API int rk_ultralt_C_setSafePage(int handle, unsigned char page, unsigned char read_protect) {
  return reader_call(
      "rk_ultralt_C_setSafePage", handle,
      [&](ReaderCall& call) {
        if (read_protect > 1) return int{KELT_E_BAD_ARGUMENT};
        if (page < u::kFirstAuth0 || page > kLastSafePage) return int{KELT_E_OUT_OF_RANGE};
        Configuration configuration;
        if (int status = read_configuration(call, configuration)) return status;
        // Refused before anything is written, so that a failure changes nothing.
        if (configuration.locked(u::kAuth0Page) || configuration.locked(u::kAuth1Page)) return int{KELT_E_CARD_REFUSED};
        std::array<uint8_t, u::kPageSize> auth1{};
        std::array<uint8_t, u::kPageSize> auth0{};
        std::ranges::copy(configuration.page(u::kAuth1Page), auth1.begin());
        std::ranges::copy(configuration.page(u::kAuth0Page), auth0.begin());
        auth1[0] = static_cast<uint8_t>((auth1[0] & ~u::kAuth1WritesOnly) | (read_protect ? 0 : u::kAuth1WritesOnly));
        auth0[0] = page;
        // AUTH1 first: a new AUTH0 may protect AUTH1 from the write after it.
        if (int status = write_page(call, u::kAuth1Page, auth1)) return status;
        return write_page(call, u::kAuth0Page, auth0);
      },
      page, read_protect);
}

KELT_API int rk_ultralt_C_changePwd(int handle, const unsigned char* current_key, const unsigned char* new_key) {
  return reader_call(
      "rk_ultralt_C_changePwd", handle,
      [&](ReaderCall& call) {
        if (current_key == nullptr || new_key == nullptr) return int{KELT_E_BAD_ARGUMENT};
        if (int status = authenticate(call, std::span<const uint8_t, u::kKeySize>(current_key, u::kKeySize)))
          return status;
        Configuration configuration;
        if (int status = read_configuration(call, configuration)) return status;
        if (configuration.locked(u::kFirstKeyPage)) return int{KELT_E_CARD_REFUSED};
        const auto pages = u::key_pages(std::span<const uint8_t, u::kKeySize>(new_key, u::kKeySize));
        for (size_t i = 0; i < u::kKeyPages; ++i) {
          const auto data = std::span(pages).subspan(i * u::kPageSize).first<u::kPageSize>();
          if (int status = write_page(call, static_cast<unsigned char>(u::kFirstKeyPage + i), data)) return status;
        }
        // The card takes the new key at its next activation: the next call makes it.
        forget_card(call);
        return int{KELT_OK};
      },
      Secret{}, Secret{});
}

}  // extern "C"
