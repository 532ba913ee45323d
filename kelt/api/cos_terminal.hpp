// The terminal side of the card operating system: each operation of the
// RKCos functions as the APDUs the card answers, over any link that carries
// APDUs (the lab's contactless card, a real card behind another backend).
// kelt.h documents what each operation sends; this file knows nothing of
// readers or handles.
//
// Results: KELT_OK when the card answered 9000 to every command; the card's
// status word (0x6A82, 0x9302, ...) when it refused one, the later commands
// then not sent; KELT_E_BAD_ARGUMENT for arguments no command can carry;
// KELT_E_TRANSMISSION for an answer whose length or MAC is not what the
// command asks for; a link failure as the link returned it. Outputs are
// written only on success.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace kelt::cos_terminal {

// Sends one command APDU and collects the whole answer, data and status word.
// Returns KELT_OK when the card answered.
using Link = std::function<int(std::span<const uint8_t> command, std::vector<uint8_t>& answer)>;

// What the library chooses where the calls give no value (kelt.h).
inline constexpr uint16_t kMainAppId = 0x3F01;
inline constexpr std::array<uint8_t, 13> kMainAppName = {'K', 'E', 'L', 'T', '.', 'M', 'A',
                                                         'I', 'N', '.', 'A', 'P', 'P'};
inline constexpr uint16_t kDirectorySpaceOfApplications = 0x0800;  // bytes, main and financial
inline constexpr uint16_t kPurseId = 0x0018;
inline constexpr uint8_t kKeyId = 0x00;  // every key the library installs
inline constexpr size_t kTransactionSize = 7;
// Longest read or write the calls accept (a 16-bit length).
inline constexpr size_t kMaxFileData = 0xFFFF;

// The library's key type numbers (RKCosAddKey).
enum KeyKind : uint8_t {
  kLineProtection = 1,
  kExternal = 2,
  kUserPin = 3,
  kLoad = 5,
  kPurchase = 7,
};

int select_main_app(const Link& link);
int select_directory(const Link& link, uint16_t fid);
int verify_key(const Link& link, std::span<const uint8_t> key, uint8_t key_type);
int delete_file_system(const Link& link);
int create_directory(const Link& link, uint16_t fid, uint16_t space, uint8_t create_right);
int create_adf(const Link& link, uint16_t fid, uint8_t create_right, std::span<const uint8_t> name);
int create_main_app(const Link& link);
int create_key_file(const Link& link, uint16_t fid, uint16_t size);
int add_key(const Link& link, uint8_t key_type, std::span<const uint8_t> key);
int update_key(const Link& link, std::span<const uint8_t> external_key, std::span<const uint8_t> new_key,
               uint8_t key_type);
int update_pin(const Link& link, std::span<const uint8_t> old_pin, std::span<const uint8_t> new_pin);
int create_binary_file(const Link& link, uint16_t fid, uint16_t length, uint8_t enc_type, uint8_t read_right,
                       uint8_t write_right);
int create_record_file(const Link& link, uint8_t file_type, uint16_t fid, uint8_t count, uint8_t length,
                       uint8_t enc_type, uint8_t read_right, uint8_t write_right);
int read_binary(const Link& link, uint16_t fid, uint16_t offset, std::span<uint8_t> out, uint8_t enc_type,
                std::span<const uint8_t> key);
int read_record(const Link& link, uint8_t file_type, uint16_t fid, uint8_t record, std::span<uint8_t> out);
int update_binary(const Link& link, uint16_t fid, uint16_t offset, std::span<const uint8_t> data, uint8_t enc_type,
                  std::span<const uint8_t> key);
int update_record(const Link& link, uint8_t record_type, uint16_t fid, uint8_t record, std::span<const uint8_t> data,
                  uint8_t enc_type, std::span<const uint8_t> key);
int append_record(const Link& link, uint16_t fid, std::span<const uint8_t> data, uint8_t enc_type,
                  std::span<const uint8_t> key);
// date_time: BCD yyyymmdd hhmmss (7 bytes), the moment of the transaction.
int credit(const Link& link, int32_t amount, std::span<const uint8_t, kTransactionSize> transaction,
           std::span<const uint8_t> key, std::span<const uint8_t, 7> date_time);
int purchase(const Link& link, int32_t amount, std::span<const uint8_t, kTransactionSize> transaction,
             std::span<const uint8_t> key, std::span<const uint8_t, 7> date_time);
int get_balance(const Link& link, int32_t& balance);

// The host's local time as BCD yyyymmdd hhmmss.
std::array<uint8_t, 7> now_bcd();

}  // namespace kelt::cos_terminal
