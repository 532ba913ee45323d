// The reader's side of the contact memory cards SLE4442, SLE4428 and AT24C64:
// each function becomes the chip's own commands (kelt/lab/cards/sle4442.hpp,
// sle4428.hpp, at24c64.hpp), which the reader passes to the card in the
// contact slot. The chips
// acknowledge writes without telling whether they took them, so the reader
// checks what it can before it writes (ranges, protected bytes) and reads the
// bytes back afterwards, as a reader's firmware does.
#include <algorithm>
#include <array>
#include <bit>
#include <string_view>

#include "../lab/cards/at24c64.hpp"
#include "../lab/cards/sle4428.hpp"
#include "../lab/cards/sle4442.hpp"
#include "call.hpp"

namespace kelt::api {
namespace {

namespace s42 = kelt::sle4442;
namespace s28 = kelt::sle4428;
namespace e64 = kelt::at24c64;

// --- The link to the contact slot: all card traffic goes through these two ---

// Room for the longest answer: the SLE chips' 256-byte main memory.
constexpr size_t kReplyRoom = 260;

struct Reply {
  std::array<uint8_t, kReplyRoom> bytes{};
  size_t length = 0;
};

// Whether the reader's contact slot holds a card of family.
int memory_card(ReaderCall& call, std::string_view family) {
  std::string_view kind;
  if (int status = call.reader.identify_contact(backend::ContactSlot::Contact, kind)) return status;
  return kind == family ? int{KELT_OK} : int{KELT_E_WRONG_CARD_FAMILY};
}

// One command to the chip; expected_length is what a good answer holds. A
// chip that stays silent clocked out nothing the reader could read.
int send(backend::Reader& card, std::span<const uint8_t> command, Reply& reply, size_t expected_length = 0) {
  size_t length = 0;
  const int status = card.exchange_contact(backend::ContactSlot::Contact, command, reply.bytes, length);
  if (status == KELT_E_NO_CARD) return KELT_E_TRANSMISSION;
  if (status != KELT_OK) return status;
  if (length != expected_length) return KELT_E_TRANSMISSION;
  reply.length = length;
  return KELT_OK;
}

// --- What both SLE chips share ------------------------------------------------

// The code check: spend a try, compare the code bytes, erase the counter; a
// full counter afterwards means the code was right.
template <class Chip>
int verify_code(Chip& chip, std::span<const uint8_t> code) {
  uint8_t counter = 0;
  if (int status = chip.read_counter(counter)) return status;
  if (counter == 0) return KELT_E_CARD_LOCKED;
  const auto spent = static_cast<uint8_t>(counter & ~std::bit_floor(counter));
  if (int status = chip.write_counter(spent)) return status;
  for (size_t i = 0; i < code.size(); ++i) {
    if (int status = chip.compare(i, code[i])) return status;
  }
  if (int status = chip.write_counter(Chip::kFullCounter)) return status;
  if (int status = chip.read_counter(counter)) return status;
  return counter == Chip::kFullCounter ? int{KELT_OK} : int{KELT_E_AUTH_REFUSED};
}

// Why the card did not take a write: no try left, or no verification.
template <class Chip>
int refusal(Chip& chip) {
  uint8_t counter = 0;
  if (int status = chip.read_counter(counter)) return status;
  return counter == 0 ? int{KELT_E_CARD_LOCKED} : int{KELT_E_CODE_NOT_VERIFIED};
}

bool fits(size_t start, size_t length, size_t size) { return start <= size && length <= size - start; }
bool all_zero(std::span<const uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

// --- SLE4442 --------------------------------------------------------------------

class Sle4442Chip {
 public:
  static constexpr uint8_t kFullCounter = s42::kFullCounter;
  explicit Sle4442Chip(backend::Reader& card) : card_(card) {}

  int command(uint8_t control, size_t address, uint8_t data, size_t expected = 0) {
    const std::array<uint8_t, s42::kCommandSize> bytes = {control, static_cast<uint8_t>(address), data};
    return send(card_, bytes, reply_, expected);
  }
  std::span<const uint8_t> answer() const { return std::span(reply_.bytes).first(reply_.length); }

  int read_main(std::array<uint8_t, s42::kMainSize>& main) {
    if (int status = command(s42::kReadMain, 0, 0, s42::kMainSize)) return status;
    std::copy_n(reply_.bytes.begin(), s42::kMainSize, main.begin());
    return KELT_OK;
  }
  int read_protection(std::array<uint8_t, s42::kProtectionSize>& protection) {
    if (int status = command(s42::kReadProtection, 0, 0, s42::kProtectionSize)) return status;
    std::copy_n(reply_.bytes.begin(), s42::kProtectionSize, protection.begin());
    return KELT_OK;
  }
  int read_security(std::array<uint8_t, s42::kSecuritySize>& security) {
    if (int status = command(s42::kReadSecurity, 0, 0, s42::kSecuritySize)) return status;
    std::copy_n(reply_.bytes.begin(), s42::kSecuritySize, security.begin());
    return KELT_OK;
  }
  int read_counter(uint8_t& counter) {
    std::array<uint8_t, s42::kSecuritySize> security{};
    if (int status = read_security(security)) return status;
    counter = security[0];
    return KELT_OK;
  }
  int write_counter(uint8_t value) { return command(s42::kUpdateSecurity, 0, value); }
  int compare(size_t index, uint8_t byte) { return command(s42::kCompare, 1 + index, byte); }

 private:
  backend::Reader& card_;
  Reply reply_;
};

int write_4442(Sle4442Chip& chip, size_t start, std::span<const uint8_t> data) {
  std::array<uint8_t, s42::kMainSize> main{};
  std::array<uint8_t, s42::kProtectionSize> protection{};
  if (int status = chip.read_main(main)) return status;
  if (int status = chip.read_protection(protection)) return status;
  for (size_t i = 0; i < data.size(); ++i) {
    if (s42::is_protected(protection.data(), start + i) && main[start + i] != data[i]) return KELT_E_ACCESS_DENIED;
  }
  for (size_t i = 0; i < data.size(); ++i) {
    if (main[start + i] == data[i]) continue;
    if (int status = chip.command(s42::kUpdateMain, start + i, data[i])) return status;
  }
  if (int status = chip.read_main(main)) return status;
  return std::equal(data.begin(), data.end(), main.begin() + static_cast<long>(start)) ? int{KELT_OK} : refusal(chip);
}

int protect_4442(Sle4442Chip& chip, size_t start, std::span<const uint8_t> data) {
  std::array<uint8_t, s42::kMainSize> main{};
  std::array<uint8_t, s42::kProtectionSize> protection{};
  if (int status = chip.read_main(main)) return status;
  if (!std::equal(data.begin(), data.end(), main.begin() + static_cast<long>(start))) return KELT_E_COMPARE_FAILED;
  if (int status = chip.read_protection(protection)) return status;
  for (size_t i = 0; i < data.size(); ++i) {
    if (s42::is_protected(protection.data(), start + i)) continue;
    if (int status = chip.command(s42::kWriteProtection, start + i, data[i])) return status;
  }
  if (int status = chip.read_protection(protection)) return status;
  for (size_t i = 0; i < data.size(); ++i) {
    if (!s42::is_protected(protection.data(), start + i)) return refusal(chip);
  }
  return KELT_OK;
}

int change_code_4442(Sle4442Chip& chip, size_t start, std::span<const uint8_t> code) {
  for (size_t i = 0; i < code.size(); ++i) {
    if (int status = chip.command(s42::kUpdateSecurity, 1 + start + i, code[i])) return status;
  }
  std::array<uint8_t, s42::kSecuritySize> security{};
  if (int status = chip.read_security(security)) return status;
  if (!std::equal(code.begin(), code.end(), security.begin() + 1 + static_cast<long>(start))) return refusal(chip);
  if (!all_zero(code)) return KELT_OK;
  // A card that was not verified reads its code as zeros, so a new code of
  // zeros read back proves nothing: try one byte with FF, then put it back.
  const size_t probe = 1 + start;
  if (int status = chip.command(s42::kUpdateSecurity, probe, 0xFF)) return status;
  if (int status = chip.read_security(security)) return status;
  if (security[probe] != 0xFF) return refusal(chip);
  return chip.command(s42::kUpdateSecurity, probe, 0x00);
}

// --- SLE4428 --------------------------------------------------------------------

class Sle4428Chip {
 public:
  static constexpr uint8_t kFullCounter = s28::kFullCounter;
  explicit Sle4428Chip(backend::Reader& card) : card_(card) {}

  int command(uint8_t control, size_t address, uint8_t data, size_t expected = 0) {
    const std::array<uint8_t, s28::kCommandSize> bytes = {control, static_cast<uint8_t>(address >> 8),
                                                          static_cast<uint8_t>(address), data};
    return send(card_, bytes, reply_, expected);
  }

  // count bytes from address, and with bits their protection bits (01 free, 00 protected).
  int read(size_t address, std::span<uint8_t> bytes, std::span<uint8_t> bits = {}) {
    const bool with_bits = !bits.empty();
    for (size_t done = 0; done < bytes.size();) {
      const size_t count = std::min(bytes.size() - done, s28::kMaxReadCount);
      const uint8_t control = with_bits ? s28::kReadWithProtection : s28::kRead;
      if (int status = command(control, address + done, static_cast<uint8_t>(count), with_bits ? 2 * count : count))
        return status;
      for (size_t i = 0; i < count; ++i) {
        if (with_bits) {
          bytes[done + i] = reply_.bytes[2 * i];
          bits[done + i] = reply_.bytes[2 * i + 1];
        } else {
          bytes[done + i] = reply_.bytes[i];
        }
      }
      done += count;
    }
    return KELT_OK;
  }
  int read_counter(uint8_t& counter) { return read(s28::kCounterAt, std::span(&counter, 1)); }
  int write_counter(uint8_t value) { return command(s28::kWriteCounter, s28::kCounterAt, value); }
  int compare(size_t index, uint8_t byte) { return command(s28::kCompare, s28::kCodeAt + index, byte); }

 private:
  backend::Reader& card_;
  Reply reply_;
};

int write_4428(Sle4428Chip& chip, size_t address, std::span<const uint8_t> data) {
  std::array<uint8_t, s28::kMemorySize> current{};
  std::array<uint8_t, s28::kMemorySize> bits{};
  const auto range = std::span(current).first(data.size());
  if (int status = chip.read(address, range, std::span(bits).first(data.size()))) return status;
  for (size_t i = 0; i < data.size(); ++i) {
    if (bits[i] == s28::kProtectedBit && current[i] != data[i]) return KELT_E_ACCESS_DENIED;
  }
  for (size_t i = 0; i < data.size(); ++i) {
    if (current[i] == data[i]) continue;
    if (int status = chip.command(s28::kWrite, address + i, data[i])) return status;
  }
  if (int status = chip.read(address, range)) return status;
  if (!std::equal(data.begin(), data.end(), range.begin())) return refusal(chip);
  if (address + data.size() <= s28::kCodeAt || !all_zero(data.subspan(s28::kCodeAt - std::min(address, s28::kCodeAt))))
    return KELT_OK;
  // The code bytes read as zeros on a card that was not verified: a write of
  // zeros there proves itself only by a byte that takes FF and is put back.
  const size_t probe = std::max(address, s28::kCodeAt);
  uint8_t probed = 0;
  if (int status = chip.command(s28::kWrite, probe, 0xFF)) return status;
  if (int status = chip.read(probe, std::span(&probed, 1))) return status;
  if (probed != 0xFF) return refusal(chip);
  return chip.command(s28::kWrite, probe, 0x00);
}

int protect_4428(Sle4428Chip& chip, size_t address, std::span<const uint8_t> data) {
  std::array<uint8_t, s28::kMemorySize> current{};
  std::array<uint8_t, s28::kMemorySize> bits{};
  const auto range = std::span(current).first(data.size());
  const auto range_bits = std::span(bits).first(data.size());
  if (int status = chip.read(address, range, range_bits)) return status;
  if (!std::equal(data.begin(), data.end(), range.begin())) return KELT_E_COMPARE_FAILED;
  for (size_t i = 0; i < data.size(); ++i) {
    if (bits[i] == s28::kProtectedBit) continue;
    if (int status = chip.command(s28::kWriteProtection, address + i, data[i])) return status;
  }
  if (int status = chip.read(address, range, range_bits)) return status;
  const bool all = std::all_of(range_bits.begin(), range_bits.end(), [](uint8_t b) { return b == s28::kProtectedBit; });
  return all ? int{KELT_OK} : refusal(chip);
}

// --- AT24C64 --------------------------------------------------------------------

int read_24c64(backend::Reader& card, size_t address, std::span<uint8_t> data) {
  constexpr size_t kChunk = 128;  // bytes clocked out per read transaction
  Reply reply;
  const std::array<uint8_t, 1 + e64::kAddressSize> set_address = {e64::kDeviceWrite, static_cast<uint8_t>(address >> 8),
                                                                  static_cast<uint8_t>(address)};
  if (int status = send(card, set_address, reply)) return status;
  for (size_t done = 0; done < data.size();) {
    const size_t count = std::min(kChunk, data.size() - done);
    const std::array<uint8_t, 2> read = {e64::kDeviceRead, static_cast<uint8_t>(count)};
    if (int status = send(card, read, reply, count)) return status;
    std::copy_n(reply.bytes.begin(), count, data.begin() + static_cast<long>(done));
    done += count;
  }
  return KELT_OK;
}

// One page write per page the bytes reach, so that none wraps inside its page.
int write_24c64(backend::Reader& card, size_t address, std::span<const uint8_t> data) {
  Reply reply;
  std::array<uint8_t, 1 + e64::kAddressSize + e64::kPageSize> frame{};
  for (size_t done = 0; done < data.size();) {
    const size_t at = address + done;
    const size_t count = std::min(e64::kPageSize - at % e64::kPageSize, data.size() - done);
    frame[0] = e64::kDeviceWrite;
    frame[1] = static_cast<uint8_t>(at >> 8);
    frame[2] = static_cast<uint8_t>(at);
    std::copy_n(data.begin() + static_cast<long>(done), count, frame.begin() + 1 + e64::kAddressSize);
    if (int status = send(card, std::span(frame).first(1 + e64::kAddressSize + count), reply)) return status;
    done += count;
  }
  return KELT_OK;
}

// --- The C entries' common shape --------------------------------------------------

// Runs body(card) on the card of family in the contact slot.
template <class Body>
int on_memory_card(ReaderCall& call, std::string_view family, Body&& body) {
  if (int status = memory_card(call, family)) return status;
  return body(call.reader);
}

constexpr std::string_view kSle4442 = "sle4442";
constexpr std::string_view kSle4428 = "sle4428";
constexpr std::string_view kAt24c64 = "at24c64";

// Bytes 0x3FE-0x3FF of an SLE4428 are its code: a write over them is traced masked.
bool touches_4428_code(size_t address, size_t count) { return count > 0 && address + count > s28::kCodeAt; }

}  // namespace
}  // namespace kelt::api

using namespace kelt::api;
using trace::Bytes;
using trace::Out;

extern "C" {

KELT_API int rk_cntReadError_4442(int handle, unsigned char* counter) {
  return reader_call(
      "rk_cntReadError_4442", handle,
      [&](ReaderCall& call) {
        if (counter == nullptr) return int{KELT_E_BAD_ARGUMENT};
        return on_memory_card(call, kSle4442, [&](kelt::backend::Reader& card) {
          Sle4442Chip chip(card);
          uint8_t value = 0;
          const int status = chip.read_counter(value);
          if (status == KELT_OK) *counter = value;
          return status;
        });
      },
      Out{"counter"});
}

KELT_API int rk_authentikey_4442(int handle, unsigned char start, unsigned char len, const unsigned char* code) {
  return reader_call(
      "rk_authentikey_4442", handle,
      [&](ReaderCall& call) {
        if (code == nullptr || start != 0 || len != s42::kCodeSize) return int{KELT_E_BAD_ARGUMENT};
        return on_memory_card(call, kSle4442, [&](kelt::backend::Reader& card) {
          Sle4442Chip chip(card);
          return verify_code(chip, std::span(code, s42::kCodeSize));
        });
      },
      start, len, trace::Secret{});
}

KELT_API int rk_changkey_4442(int handle, unsigned char start, unsigned char len, const unsigned char* code) {
  return reader_call(
      "rk_changkey_4442", handle,
      [&](ReaderCall& call) {
        if (code == nullptr) return int{KELT_E_BAD_ARGUMENT};
        if (!fits(start, len, s42::kCodeSize)) return int{KELT_E_OUT_OF_RANGE};
        return on_memory_card(call, kSle4442, [&](kelt::backend::Reader& card) {
          Sle4442Chip chip(card);
          return len == 0 ? int{KELT_OK} : change_code_4442(chip, start, std::span(code, len));
        });
      },
      start, len, trace::Secret{});
}

KELT_API int rk_read_4442(int handle, unsigned char start, unsigned char* data, unsigned short len) {
  return reader_call(
      "rk_read_4442", handle,
      [&](ReaderCall& call) {
        if (data == nullptr) return int{KELT_E_BAD_ARGUMENT};
        if (!fits(start, len, s42::kMainSize)) return int{KELT_E_OUT_OF_RANGE};
        return on_memory_card(call, kSle4442, [&](kelt::backend::Reader& card) {
          Sle4442Chip chip(card);
          std::array<uint8_t, s42::kMainSize> main{};
          const int status = chip.read_main(main);
          if (status == KELT_OK) std::copy_n(main.begin() + start, len, data);
          return status;
        });
      },
      start, Out{"data"}, len);
}

KELT_API int rk_write_4442(int handle, unsigned char start, const unsigned char* data, unsigned short len) {
  return reader_call(
      "rk_write_4442", handle,
      [&](ReaderCall& call) {
        if (data == nullptr) return int{KELT_E_BAD_ARGUMENT};
        if (!fits(start, len, s42::kMainSize)) return int{KELT_E_OUT_OF_RANGE};
        return on_memory_card(call, kSle4442, [&](kelt::backend::Reader& card) {
          Sle4442Chip chip(card);
          return len == 0 ? int{KELT_OK} : write_4442(chip, start, std::span(data, len));
        });
      },
      start, Bytes{data, len}, len);
}

KELT_API int rk_getProtectData_4442(int handle, unsigned char start, unsigned char* data, unsigned char len) {
  return reader_call(
      "rk_getProtectData_4442", handle,
      [&](ReaderCall& call) {
        if (data == nullptr) return int{KELT_E_BAD_ARGUMENT};
        if (!fits(start, len, s42::kProtectionSize)) return int{KELT_E_OUT_OF_RANGE};
        return on_memory_card(call, kSle4442, [&](kelt::backend::Reader& card) {
          Sle4442Chip chip(card);
          std::array<uint8_t, s42::kProtectionSize> protection{};
          const int status = chip.read_protection(protection);
          if (status == KELT_OK) std::copy_n(protection.begin() + start, len, data);
          return status;
        });
      },
      start, Out{"data"}, len);
}

KELT_API int rk_setProtectData_4442(int handle, unsigned char start, const unsigned char* data, unsigned char len) {
  return reader_call(
      "rk_setProtectData_4442", handle,
      [&](ReaderCall& call) {
        if (data == nullptr) return int{KELT_E_BAD_ARGUMENT};
        if (!fits(start, len, s42::kProtectedBytes)) return int{KELT_E_OUT_OF_RANGE};
        return on_memory_card(call, kSle4442, [&](kelt::backend::Reader& card) {
          Sle4442Chip chip(card);
          return len == 0 ? int{KELT_OK} : protect_4442(chip, start, std::span(data, len));
        });
      },
      start, Bytes{data, len}, len);
}

KELT_API int rk_cntReadError_4428(int handle, unsigned char* counter) {
  return reader_call(
      "rk_cntReadError_4428", handle,
      [&](ReaderCall& call) {
        if (counter == nullptr) return int{KELT_E_BAD_ARGUMENT};
        return on_memory_card(call, kSle4428, [&](kelt::backend::Reader& card) {
          Sle4428Chip chip(card);
          uint8_t value = 0;
          const int status = chip.read_counter(value);
          if (status == KELT_OK) *counter = value;
          return status;
        });
      },
      Out{"counter"});
}

KELT_API int rk_authentikey_4428(int handle, const unsigned char* code) {
  return reader_call(
      "rk_authentikey_4428", handle,
      [&](ReaderCall& call) {
        if (code == nullptr) return int{KELT_E_BAD_ARGUMENT};
        return on_memory_card(call, kSle4428, [&](kelt::backend::Reader& card) {
          Sle4428Chip chip(card);
          return verify_code(chip, std::span(code, s28::kCodeSize));
        });
      },
      trace::Secret{});
}

KELT_API int rk_changkey_4428(int handle, const unsigned char* code) {
  return reader_call(
      "rk_changkey_4428", handle,
      [&](ReaderCall& call) {
        if (code == nullptr) return int{KELT_E_BAD_ARGUMENT};
        return on_memory_card(call, kSle4428, [&](kelt::backend::Reader& card) {
          Sle4428Chip chip(card);
          return write_4428(chip, s28::kCodeAt, std::span(code, s28::kCodeSize));
        });
      },
      trace::Secret{});
}

KELT_API int rk_read_4428(int handle, unsigned short address, unsigned char* data, unsigned short count) {
  return reader_call(
      "rk_read_4428", handle,
      [&](ReaderCall& call) {
        if (data == nullptr) return int{KELT_E_BAD_ARGUMENT};
        if (!fits(address, count, s28::kMemorySize)) return int{KELT_E_OUT_OF_RANGE};
        return on_memory_card(call, kSle4428, [&](kelt::backend::Reader& card) {
          Sle4428Chip chip(card);
          std::array<uint8_t, s28::kMemorySize> bytes{};
          const int status = chip.read(address, std::span(bytes).first(count));
          if (status == KELT_OK) std::copy_n(bytes.begin(), count, data);
          return status;
        });
      },
      address, Out{"data"}, count);
}

KELT_API int rk_write_4428(int handle, unsigned short address, const unsigned char* data, unsigned short count) {
  auto body = [&](ReaderCall& call) {
    if (data == nullptr) return int{KELT_E_BAD_ARGUMENT};
    if (!fits(address, count, s28::kMemorySize)) return int{KELT_E_OUT_OF_RANGE};
    return on_memory_card(call, kSle4428, [&](kelt::backend::Reader& card) {
      Sle4428Chip chip(card);
      return count == 0 ? int{KELT_OK} : write_4428(chip, address, std::span(data, count));
    });
  };
  if (touches_4428_code(address, count))
    return reader_call("rk_write_4428", handle, body, address, trace::Secret{}, count);
  return reader_call("rk_write_4428", handle, body, address, Bytes{data, count}, count);
}

KELT_API int rk_getProtectData_4428(int handle, unsigned short address, unsigned char* data, unsigned short count) {
  return reader_call(
      "rk_getProtectData_4428", handle,
      [&](ReaderCall& call) {
        if (data == nullptr) return int{KELT_E_BAD_ARGUMENT};
        if (!fits(address, count, s28::kMemorySize)) return int{KELT_E_OUT_OF_RANGE};
        return on_memory_card(call, kSle4428, [&](kelt::backend::Reader& card) {
          Sle4428Chip chip(card);
          std::array<uint8_t, s28::kMemorySize> bytes{};
          std::array<uint8_t, s28::kMemorySize> bits{};
          const int status = chip.read(address, std::span(bytes).first(count), std::span(bits).first(count));
          if (status == KELT_OK) std::copy_n(bits.begin(), count, data);
          return status;
        });
      },
      address, Out{"data"}, count);
}

KELT_API int rk_setProtectData_4428(int handle, unsigned short address, const unsigned char* data,
                                    unsigned short count) {
  auto body = [&](ReaderCall& call) {
    if (data == nullptr) return int{KELT_E_BAD_ARGUMENT};
    if (!fits(address, count, s28::kMemorySize)) return int{KELT_E_OUT_OF_RANGE};
    return on_memory_card(call, kSle4428, [&](kelt::backend::Reader& card) {
      Sle4428Chip chip(card);
      return count == 0 ? int{KELT_OK} : protect_4428(chip, address, std::span(data, count));
    });
  };
  if (touches_4428_code(address, count))
    return reader_call("rk_setProtectData_4428", handle, body, address, trace::Secret{}, count);
  return reader_call("rk_setProtectData_4428", handle, body, address, Bytes{data, count}, count);
}

KELT_API int rk_check_24c64(int handle) {
  return reader_call("rk_check_24c64", handle, [](ReaderCall& call) {
    return on_memory_card(call, kAt24c64, [](kelt::backend::Reader& card) {
      Reply reply;
      const uint8_t poll = e64::kDeviceWrite;
      return send(card, std::span(&poll, 1), reply);
    });
  });
}

KELT_API int rk_read_24c64(int handle, unsigned short address, unsigned short count, unsigned char* data) {
  return reader_call(
      "rk_read_24c64", handle,
      [&](ReaderCall& call) {
        if (data == nullptr) return int{KELT_E_BAD_ARGUMENT};
        if (!fits(address, count, e64::kMemorySize)) return int{KELT_E_OUT_OF_RANGE};
        return on_memory_card(call, kAt24c64, [&](kelt::backend::Reader& card) {
          std::array<uint8_t, e64::kMemorySize> bytes{};
          const int status = count == 0 ? int{KELT_OK} : read_24c64(card, address, std::span(bytes).first(count));
          if (status == KELT_OK) std::copy_n(bytes.begin(), count, data);
          return status;
        });
      },
      address, count, Out{"data"});
}

KELT_API int rk_write_24c64(int handle, unsigned short address, unsigned short count, const unsigned char* data) {
  return reader_call(
      "rk_write_24c64", handle,
      [&](ReaderCall& call) {
        if (data == nullptr) return int{KELT_E_BAD_ARGUMENT};
        if (!fits(address, count, e64::kMemorySize)) return int{KELT_E_OUT_OF_RANGE};
        return on_memory_card(call, kAt24c64, [&](kelt::backend::Reader& card) {
          return write_24c64(card, address, std::span(data, count));
        });
      },
      address, count, Bytes{data, count});
}

}  // extern "C"
