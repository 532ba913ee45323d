#include "cos_terminal.hpp"

#include <algorithm>
#include <ctime>
#include <limits>

#include "../include/kelt.h"
#include "../lab/cards/cos/des.hpp"

namespace kelt::cos_terminal {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kHeaderSize = 4;
constexpr size_t kMacSize = 4;
constexpr size_t kMaxLc = 255;
constexpr size_t kChallengeSize = 4;
// Data of one read or write: what an enciphered block of Ld, data and padding
// plus its MAC still fits into one command or answer of 256 bytes.
constexpr size_t kChunk = 240;
constexpr uint16_t kSwOk = 0x9000;
constexpr uint8_t kSw1MoreData = 0x61;
constexpr uint8_t kClaSecure = 0x04;

// Card file and key types.
constexpr uint8_t kFileDf = 0x38;
constexpr uint8_t kFileKeys = 0x3F;
constexpr uint8_t kFileBinary = 0x28;
constexpr uint8_t kFileFixed = 0x2A;
constexpr uint8_t kFileVariable = 0x2C;
constexpr uint8_t kFileCyclic = 0x2E;
constexpr uint8_t kFilePurse = 0x2F;
constexpr uint8_t kModeMac = 0x80;
constexpr uint8_t kModeEnciphered = 0xC0;

// Access bytes: F0 always; Fx once the security state is x or above.
constexpr uint8_t kAlways = 0xF0;
constexpr uint8_t kExternalState = 0x0A;  // what a verified external key sets
constexpr uint8_t kPinState = 0x01;       // what a verified PIN sets
constexpr uint8_t kAfterExternalKey = 0xF0 | kExternalState;
constexpr uint8_t kAfterPin = 0xF0 | kPinState;
constexpr uint8_t kThreeTries = 0x33;
constexpr uint8_t kKeyVersion = 0x01;
constexpr uint8_t kAlgorithm3Des = 0x00;

constexpr uint8_t kPursePurse = 0x02;
constexpr uint8_t kTypeLoad = 0x02;
constexpr uint8_t kTypePurchase = 0x06;
constexpr size_t kTerminalSize = 6;

bool is_key_length(size_t n) { return n == 8 || n == 16; }
bool is_pin_length(size_t n) { return n >= 2 && n <= 6; }

void put16(Bytes& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}
void put32(Bytes& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}
uint32_t be32(std::span<const uint8_t> b) {
  return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
}

// A right of the calls (0 none, 1 user PIN, 10 external key; any state up to
// 15) as an access byte.
bool access_byte(uint8_t right, uint8_t& byte) {
  if (right > 0x0F) return false;
  byte = static_cast<uint8_t>(0xF0 | right);
  return true;
}

bool mode_bits(uint8_t enc_type, uint8_t& bits) {
  static constexpr uint8_t kBits[] = {0x00, kModeMac, kModeEnciphered};
  if (enc_type >= std::size(kBits)) return false;
  bits = kBits[enc_type];
  return true;
}

Bytes apdu(uint8_t cla, uint8_t ins, uint8_t p1, uint8_t p2, std::span<const uint8_t> data = {}, int le = -1) {
  Bytes command = {cla, ins, p1, p2};
  if (!data.empty()) {
    command.push_back(static_cast<uint8_t>(data.size()));
    command.insert(command.end(), data.begin(), data.end());
  }
  if (le >= 0) command.push_back(static_cast<uint8_t>(le));
  return command;
}

// Sends a command; data receives the answer's data. 61xx (data waiting, as
// T=0 cards say) is collected with GET RESPONSE.
int transmit(const Link& link, std::span<const uint8_t> command, Bytes& data) {
  data.clear();
  Bytes answer;
  Bytes next(command.begin(), command.end());
  for (;;) {
    if (const int status = link(next, answer); status != KELT_OK) return status;
    if (answer.size() < 2) return KELT_E_TRANSMISSION;
    const uint8_t sw1 = answer[answer.size() - 2];
    const uint8_t sw2 = answer[answer.size() - 1];
    data.insert(data.end(), answer.begin(), answer.end() - 2);
    if (sw1 != kSw1MoreData) {
      const auto sw = static_cast<uint16_t>(sw1 << 8 | sw2);
      return sw == kSwOk ? int{KELT_OK} : int{sw};
    }
    next = apdu(0x00, 0xC0, 0x00, 0x00, {}, sw2);
  }
}

int transmit(const Link& link, std::span<const uint8_t> command) {
  Bytes ignored;
  return transmit(link, command, ignored);
}

// Sends a command whose answer must hold exactly size data bytes.
int transmit_expecting(const Link& link, std::span<const uint8_t> command, size_t size, Bytes& data) {
  const int status = transmit(link, command, data);
  if (status == KELT_OK && data.size() != size) return KELT_E_TRANSMISSION;
  return status;
}

// --- Secure messaging ------------------------------------------------------------

int challenge_iv(const Link& link, des::Block& iv) {
  Bytes challenge;
  const int status =
      transmit_expecting(link, apdu(0x00, 0x84, 0x00, 0x00, {}, kChallengeSize), kChallengeSize, challenge);
  if (status != KELT_OK) return status;
  iv = {};
  std::copy(challenge.begin(), challenge.end(), iv.begin());
  return KELT_OK;
}

// A command in the mode of enc_type: plain as it is; with MAC (CLA | 04, the
// MAC over CLA INS P1 P2 Lc DATA under the line protection key, IV from a
// fresh challenge); enciphered, DATA as E(Ld ‖ DATA padded) with the MAC
// over it. iv receives the IV for checking the answer.
int protect(const Link& link, uint8_t enc_type, std::span<const uint8_t> key, Bytes& command, des::Block& iv,
            int le = -1) {
  if (enc_type == 0) return KELT_OK;
  if (!is_key_length(key.size())) return KELT_E_BAD_ARGUMENT;
  const std::span<const uint8_t> plain =
      std::span(command).subspan(command.size() > kHeaderSize ? kHeaderSize + 1 : kHeaderSize);
  Bytes body(plain.begin(), plain.end());
  if (enc_type == 2 && !body.empty()) {
    Bytes clear{static_cast<uint8_t>(body.size())};
    clear.insert(clear.end(), body.begin(), body.end());
    body = des::encrypt_ecb(key, des::pad(clear));
  }
  if (body.size() + kMacSize > kMaxLc) return KELT_E_BAD_ARGUMENT;
  if (const int status = challenge_iv(link, iv); status != KELT_OK) return status;
  Bytes secured = {static_cast<uint8_t>(command[0] | kClaSecure), command[1], command[2], command[3],
                   static_cast<uint8_t>(body.size() + kMacSize)};
  secured.insert(secured.end(), body.begin(), body.end());
  const des::Block mac = des::mac(key, iv, secured);
  secured.insert(secured.end(), mac.begin(), mac.begin() + kMacSize);
  if (le >= 0) secured.push_back(static_cast<uint8_t>(le));
  command = std::move(secured);
  return KELT_OK;
}

// The data of a protected answer: its MAC checked, deciphered when enciphered.
int unprotect(uint8_t enc_type, std::span<const uint8_t> key, const des::Block& iv, Bytes& data) {
  if (enc_type == 0) return KELT_OK;
  if (data.size() < kMacSize) return KELT_E_TRANSMISSION;
  const auto body = std::span(data).first(data.size() - kMacSize);
  const des::Block mac = des::mac(key, iv, body);
  if (!std::equal(mac.begin(), mac.begin() + kMacSize, data.end() - kMacSize)) return KELT_E_TRANSMISSION;
  if (enc_type == 1) {
    data.resize(body.size());
    return KELT_OK;
  }
  if (body.empty() || body.size() % des::kBlockSize != 0) return KELT_E_TRANSMISSION;
  const Bytes clear = des::decrypt_ecb(key, body);
  if (size_t{clear[0]} + 1 > clear.size()) return KELT_E_TRANSMISSION;
  data.assign(clear.begin() + 1, clear.begin() + 1 + clear[0]);
  return KELT_OK;
}

int select_file(const Link& link, uint16_t fid) {
  Bytes id;
  put16(id, fid);
  return transmit(link, apdu(0x00, 0xA4, 0x00, 0x00, id));
}

int create_file(const Link& link, uint16_t fid, std::span<const uint8_t> data) {
  return transmit(link, apdu(0x80, 0xE0, static_cast<uint8_t>(fid >> 8), static_cast<uint8_t>(fid), data));
}

int create_df(const Link& link, uint16_t fid, uint16_t space, uint8_t create, std::span<const uint8_t> name) {
  Bytes data = {kFileDf};
  put16(data, space);
  data.insert(data.end(), {create, kAfterExternalKey, 0x00, 0xFF, 0xFF});
  data.insert(data.end(), name.begin(), name.end());
  return create_file(link, fid, data);
}

struct KeyLayout {
  uint8_t kind;
  uint8_t card_type;
  uint8_t b3;  // follow-up state, or the key version of purse keys
  uint8_t b4;  // error counter, or the algorithm of purse keys
};
constexpr KeyLayout kKeyLayouts[] = {
    {kLineProtection, 0x36, 0x00, 0x00},
    {kExternal, 0x39, kExternalState, kThreeTries},
    {kUserPin, 0x3A, kPinState, kThreeTries},
    {kLoad, 0x3F, kKeyVersion, kAlgorithm3Des},
    {kPurchase, 0x3E, kKeyVersion, kAlgorithm3Des},
};

int write_key(const Link& link, uint8_t key_type, std::span<const uint8_t> key) {
  const auto layout = std::find_if(std::begin(kKeyLayouts), std::end(kKeyLayouts),
                                   [key_type](const KeyLayout& l) { return l.kind == key_type; });
  if (layout == std::end(kKeyLayouts)) return KELT_E_BAD_ARGUMENT;
  if (key_type == kUserPin ? !is_pin_length(key.size()) : !is_key_length(key.size())) return KELT_E_BAD_ARGUMENT;
  Bytes data = {layout->card_type, kAlways, kAfterExternalKey, layout->b3, layout->b4};
  data.insert(data.end(), key.begin(), key.end());
  return transmit(link, apdu(0x80, 0xD4, 0x01, kKeyId, data));
}

int external_authenticate(const Link& link, std::span<const uint8_t> key) {
  if (!is_key_length(key.size())) return KELT_E_BAD_ARGUMENT;
  des::Block challenge{};
  if (const int status = challenge_iv(link, challenge); status != KELT_OK) return status;
  const des::Block cryptogram = des::encrypt(key, challenge);
  return transmit(link, apdu(0x00, 0x82, 0x00, kKeyId, cryptogram));
}

int check_record_data(std::span<const uint8_t> data, uint8_t enc_type) {
  if (data.empty() || data.size() > kMaxLc) return KELT_E_BAD_ARGUMENT;
  uint8_t bits = 0;
  return mode_bits(enc_type, bits) ? KELT_OK : KELT_E_BAD_ARGUMENT;
}

// One write command in its mode.
int send_write(const Link& link, Bytes command, uint8_t enc_type, std::span<const uint8_t> key) {
  des::Block iv{};
  if (const int status = protect(link, enc_type, key, command, iv); status != KELT_OK) return status;
  if (command.size() > kHeaderSize + 1 + kMaxLc) return KELT_E_BAD_ARGUMENT;
  return transmit(link, command);
}

// --- The purse --------------------------------------------------------------------

std::array<uint8_t, kMacSize> mac4(std::span<const uint8_t> key, std::span<const uint8_t> data) {
  const des::Block full = des::mac(key, des::Block{}, data);
  return {full[0], full[1], full[2], full[3]};
}

Bytes session_key(std::span<const uint8_t> key, std::span<const uint8_t> random, std::span<const uint8_t> counter,
                  std::span<const uint8_t> tail) {
  des::Block input{};
  std::copy(random.begin(), random.end(), input.begin());
  std::copy(counter.begin(), counter.end(), input.begin() + 4);
  std::copy(tail.begin(), tail.end(), input.begin() + 6);
  const des::Block session = des::encrypt(key, input);
  return {session.begin(), session.end()};
}

Bytes initialize_data(int32_t amount, std::span<const uint8_t, kTransactionSize> transaction) {
  Bytes data = {transaction[kTerminalSize]};
  put32(data, static_cast<uint32_t>(amount));
  data.insert(data.end(), transaction.begin(), transaction.begin() + kTerminalSize);
  return data;
}

// amount ‖ transaction type ‖ terminal ‖ date ‖ time: what the purchase MAC1
// and the load MAC2 cover.
Bytes transaction_data(int32_t amount, uint8_t type, std::span<const uint8_t, kTransactionSize> transaction,
                       std::span<const uint8_t, 7> date_time) {
  Bytes data;
  put32(data, static_cast<uint32_t>(amount));
  data.push_back(type);
  data.insert(data.end(), transaction.begin(), transaction.begin() + kTerminalSize);
  data.insert(data.end(), date_time.begin(), date_time.end());
  return data;
}

}  // namespace

int select_main_app(const Link& link) { return transmit(link, apdu(0x00, 0xA4, 0x04, 0x00, kMainAppName)); }

int select_directory(const Link& link, uint16_t fid) { return select_file(link, fid); }

int verify_key(const Link& link, std::span<const uint8_t> key, uint8_t key_type) {
  if (key_type == kExternal) return external_authenticate(link, key);
  if (key_type != kUserPin || !is_pin_length(key.size())) return KELT_E_BAD_ARGUMENT;
  return transmit(link, apdu(0x00, 0x20, 0x00, kKeyId, key));
}

int delete_file_system(const Link& link) { return transmit(link, apdu(0x80, 0x0E, 0x00, 0x00, {}, 0)); }

int create_directory(const Link& link, uint16_t fid, uint16_t space, uint8_t create_right) {
  uint8_t create = 0;
  if (!access_byte(create_right, create)) return KELT_E_BAD_ARGUMENT;
  return create_df(link, fid, space, create, {});
}

int create_adf(const Link& link, uint16_t fid, uint8_t create_right, std::span<const uint8_t> name) {
  uint8_t create = 0;
  if (!access_byte(create_right, create) || name.size() < 5 || name.size() > 16) return KELT_E_BAD_ARGUMENT;
  if (const int status = create_df(link, fid, kDirectorySpaceOfApplications, create, name); status != KELT_OK)
    return status;
  // The new directory is the current one: its purse goes into it.
  const uint8_t purse[] = {kFilePurse, 0xFF, 0xFF, kAlways, kAfterPin, 0xFF, 0xFF};
  return create_file(link, kPurseId, purse);
}

int create_main_app(const Link& link) {
  return create_df(link, kMainAppId, kDirectorySpaceOfApplications, kAlways, kMainAppName);
}

int create_key_file(const Link& link, uint16_t fid, uint16_t size) {
  Bytes data = {kFileKeys};
  put16(data, size);
  data.insert(data.end(), {static_cast<uint8_t>(fid & 0x1F), kAlways, 0xFF, 0xFF});
  return create_file(link, fid, data);
}

int add_key(const Link& link, uint8_t key_type, std::span<const uint8_t> key) { return write_key(link, key_type, key); }

int update_key(const Link& link, std::span<const uint8_t> external_key, std::span<const uint8_t> new_key,
               uint8_t key_type) {
  if (!is_key_length(external_key.size())) return KELT_E_BAD_ARGUMENT;
  if (const int status = external_authenticate(link, external_key); status != KELT_OK) return status;
  return write_key(link, key_type, new_key);
}

int update_pin(const Link& link, std::span<const uint8_t> old_pin, std::span<const uint8_t> new_pin) {
  if (!is_pin_length(old_pin.size()) || !is_pin_length(new_pin.size())) return KELT_E_BAD_ARGUMENT;
  Bytes data(old_pin.begin(), old_pin.end());
  data.push_back(0xFF);
  data.insert(data.end(), new_pin.begin(), new_pin.end());
  return transmit(link, apdu(0x80, 0x5E, 0x01, kKeyId, data));
}

int create_binary_file(const Link& link, uint16_t fid, uint16_t length, uint8_t enc_type, uint8_t read_right,
                       uint8_t write_right) {
  uint8_t bits = 0, read = 0, write = 0;
  if (!mode_bits(enc_type, bits) || !access_byte(read_right, read) || !access_byte(write_right, write))
    return KELT_E_BAD_ARGUMENT;
  Bytes data = {static_cast<uint8_t>(kFileBinary | bits)};
  put16(data, length);
  data.insert(data.end(), {read, write, 0xFF, 0xFF});
  return create_file(link, fid, data);
}

int create_record_file(const Link& link, uint8_t file_type, uint16_t fid, uint8_t count, uint8_t length,
                       uint8_t enc_type, uint8_t read_right, uint8_t write_right) {
  static constexpr uint8_t kRecordTypes[] = {kFileFixed, kFileCyclic, kFileVariable};  // by file_type
  uint8_t bits = 0, read = 0, write = 0;
  if (file_type >= std::size(kRecordTypes) || !mode_bits(enc_type, bits) || !access_byte(read_right, read) ||
      !access_byte(write_right, write))
    return KELT_E_BAD_ARGUMENT;
  const uint8_t data[] = {static_cast<uint8_t>(kRecordTypes[file_type] | bits), count, length, read, write, 0xFF, 0xFF};
  return create_file(link, fid, data);
}

int read_binary(const Link& link, uint16_t fid, uint16_t offset, std::span<uint8_t> out, uint8_t enc_type,
                std::span<const uint8_t> key) {
  uint8_t bits = 0;
  if (out.empty() || !mode_bits(enc_type, bits) || size_t{offset} + out.size() > 0x8000) return KELT_E_BAD_ARGUMENT;
  if (enc_type != 0 && !is_key_length(key.size())) return KELT_E_BAD_ARGUMENT;
  if (const int status = select_file(link, fid); status != KELT_OK) return status;
  Bytes read;
  read.reserve(out.size());
  while (read.size() < out.size()) {
    const size_t at = offset + read.size();
    const size_t count = std::min(kChunk, out.size() - read.size());
    Bytes command =
        apdu(0x00, 0xB0, static_cast<uint8_t>(at >> 8), static_cast<uint8_t>(at), {}, static_cast<int>(count));
    des::Block iv{};
    if (enc_type != 0) {
      command.pop_back();  // Le follows the MAC
      if (const int status = protect(link, enc_type, key, command, iv, static_cast<int>(count)); status != KELT_OK)
        return status;
    }
    Bytes data;
    if (const int status = transmit(link, command, data); status != KELT_OK) return status;
    if (const int status = unprotect(enc_type, key, iv, data); status != KELT_OK) return status;
    if (data.size() != count) return KELT_E_TRANSMISSION;
    read.insert(read.end(), data.begin(), data.end());
  }
  std::copy(read.begin(), read.end(), out.begin());
  return KELT_OK;
}

int read_record(const Link& link, uint8_t file_type, uint16_t fid, uint8_t record, std::span<uint8_t> out) {
  if (file_type > 2 || out.empty() || out.size() > 256) return KELT_E_BAD_ARGUMENT;
  if (const int status = select_file(link, fid); status != KELT_OK) return status;
  Bytes data;
  // Le 00 asks for 256 bytes.
  const int status = transmit(link, apdu(0x00, 0xB2, record, 0x04, {}, static_cast<int>(out.size() & 0xFF)), data);
  if (status != KELT_OK) return status;
  if (data.size() > out.size()) return KELT_E_TRANSMISSION;
  // A record shorter than asked for (variable records) reads as its bytes and zeros.
  std::fill(std::copy(data.begin(), data.end(), out.begin()), out.end(), 0);
  return KELT_OK;
}

int update_binary(const Link& link, uint16_t fid, uint16_t offset, std::span<const uint8_t> data, uint8_t enc_type,
                  std::span<const uint8_t> key) {
  uint8_t bits = 0;
  if (data.empty() || !mode_bits(enc_type, bits) || size_t{offset} + data.size() > 0x8000) return KELT_E_BAD_ARGUMENT;
  if (enc_type != 0 && !is_key_length(key.size())) return KELT_E_BAD_ARGUMENT;
  if (const int status = select_file(link, fid); status != KELT_OK) return status;
  for (size_t done = 0; done < data.size();) {
    const size_t at = offset + done;
    const size_t count = std::min(kChunk, data.size() - done);
    const int status = send_write(
        link, apdu(0x00, 0xD6, static_cast<uint8_t>(at >> 8), static_cast<uint8_t>(at), data.subspan(done, count)),
        enc_type, key);
    if (status != KELT_OK) return status;
    done += count;
  }
  return KELT_OK;
}

int update_record(const Link& link, uint8_t record_type, uint16_t fid, uint8_t record, std::span<const uint8_t> data,
                  uint8_t enc_type, std::span<const uint8_t> key) {
  if (record_type > 1) return KELT_E_BAD_ARGUMENT;
  if (const int status = check_record_data(data, enc_type); status != KELT_OK) return status;
  if (enc_type != 0 && !is_key_length(key.size())) return KELT_E_BAD_ARGUMENT;
  if (const int status = select_file(link, fid); status != KELT_OK) return status;
  return send_write(link, apdu(0x00, 0xDC, record, 0x04, data), enc_type, key);
}

int append_record(const Link& link, uint16_t fid, std::span<const uint8_t> data, uint8_t enc_type,
                  std::span<const uint8_t> key) {
  if (const int status = check_record_data(data, enc_type); status != KELT_OK) return status;
  if (enc_type != 0 && !is_key_length(key.size())) return KELT_E_BAD_ARGUMENT;
  if (const int status = select_file(link, fid); status != KELT_OK) return status;
  return send_write(link, apdu(0x00, 0xE2, 0x00, 0x00, data), enc_type, key);
}

int credit(const Link& link, int32_t amount, std::span<const uint8_t, kTransactionSize> transaction,
           std::span<const uint8_t> key, std::span<const uint8_t, 7> date_time) {
  if (amount < 0 || !is_key_length(key.size())) return KELT_E_BAD_ARGUMENT;
  // balance(4) online counter(2) key version algorithm random(4) MAC1(4)
  Bytes init;
  int status = transmit_expecting(link, apdu(0x80, 0x50, 0x00, kPursePurse, initialize_data(amount, transaction), 0x10),
                                  16, init);
  if (status != KELT_OK) return status;
  const auto answer = std::span(init);
  static constexpr uint8_t kLoadTail[] = {0x80, 0x00};
  const Bytes session = session_key(key, answer.subspan(8, 4), answer.subspan(4, 2), kLoadTail);
  const uint32_t balance = be32(answer.first(4));
  Bytes mac1_data;
  put32(mac1_data, balance);
  put32(mac1_data, static_cast<uint32_t>(amount));
  mac1_data.push_back(kTypeLoad);
  mac1_data.insert(mac1_data.end(), transaction.begin(), transaction.begin() + kTerminalSize);
  const auto mac1 = mac4(session, mac1_data);
  // The card proves it holds the same load key before the terminal gives MAC2.
  if (!std::equal(mac1.begin(), mac1.end(), answer.begin() + 12)) return 0x9302;
  if (uint64_t{balance} + static_cast<uint32_t>(amount) > uint64_t{std::numeric_limits<int32_t>::max()})
    return KELT_E_VALUE_OVERFLOW;
  Bytes credit_data(date_time.begin(), date_time.end());
  const auto mac2 = mac4(session, transaction_data(amount, kTypeLoad, transaction, date_time));
  credit_data.insert(credit_data.end(), mac2.begin(), mac2.end());
  Bytes tac;
  return transmit_expecting(link, apdu(0x80, 0x52, 0x00, 0x00, credit_data, 0x04), kMacSize, tac);
}

int purchase(const Link& link, int32_t amount, std::span<const uint8_t, kTransactionSize> transaction,
             std::span<const uint8_t> key, std::span<const uint8_t, 7> date_time) {
  if (amount < 0 || !is_key_length(key.size())) return KELT_E_BAD_ARGUMENT;
  // balance(4) offline counter(2) overdraft(3) key version algorithm random(4)
  Bytes init;
  int status = transmit_expecting(link, apdu(0x80, 0x50, 0x01, kPursePurse, initialize_data(amount, transaction), 0x0F),
                                  15, init);
  if (status != KELT_OK) return status;
  const auto answer = std::span(init);
  // The terminal's transaction serial follows the card's offline counter.
  const uint32_t serial = (uint32_t{answer[4]} << 8 | answer[5]) + 1u;
  Bytes debit_data;
  put32(debit_data, serial);
  const Bytes session =
      session_key(key, answer.subspan(11, 4), answer.subspan(4, 2), std::span(debit_data).subspan(2, 2));
  debit_data.insert(debit_data.end(), date_time.begin(), date_time.end());
  const auto mac1 = mac4(session, transaction_data(amount, kTypePurchase, transaction, date_time));
  debit_data.insert(debit_data.end(), mac1.begin(), mac1.end());
  Bytes tac_mac2;
  return transmit_expecting(link, apdu(0x80, 0x54, 0x01, 0x00, debit_data, 0x08), 2 * kMacSize, tac_mac2);
}

int get_balance(const Link& link, int32_t& balance) {
  Bytes data;
  const int status = transmit_expecting(link, apdu(0x80, 0x5C, 0x00, kPursePurse, {}, 0x04), 4, data);
  if (status != KELT_OK) return status;
  const uint32_t value = be32(data);
  if (value > uint32_t{std::numeric_limits<int32_t>::max()}) return KELT_E_VALUE_OVERFLOW;
  balance = static_cast<int32_t>(value);
  return KELT_OK;
}

std::array<uint8_t, 7> now_bcd() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  auto bcd = [](int value) { return static_cast<uint8_t>((value / 10) << 4 | (value % 10)); };
  const int year = local.tm_year + 1900;
  return {bcd(year / 100),    bcd(year % 100),   bcd(local.tm_mon + 1), bcd(local.tm_mday),
          bcd(local.tm_hour), bcd(local.tm_min), bcd(local.tm_sec)};
}

}  // namespace kelt::cos_terminal
