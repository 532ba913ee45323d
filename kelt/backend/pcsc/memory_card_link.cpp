#include "memory_card_link.hpp"

#include <algorithm>

#include "../../include/kelt.h"
#include "../../lab/cards/at24c64.hpp"
#include "../../lab/cards/sle4428.hpp"
#include "../../lab/cards/sle4442.hpp"
#include "storage_card.hpp"

namespace kelt::backend::pcsc_reader {
namespace {

namespace mc = kelt::pcsc::memory;
namespace s42 = kelt::sle4442;
namespace s28 = kelt::sle4428;
namespace e64 = kelt::at24c64;

constexpr uint8_t kSw1Done = 0x90;

// What a memory card command's status word means for the caller. The
// library checks ranges before it sends anything, so an address the
// reader refuses is the reader's disagreement, not the program's mistake.
int status_of_sw(uint16_t sw) {
  switch (sw) {
    case kelt::pcsc::kSwDone:
      return KELT_OK;
    case kelt::pcsc::kSwNotSupported:
    case kelt::pcsc::kSwCommandIncompatible:
      return KELT_E_NOT_SUPPORTED;
    case kelt::pcsc::kSwNoPreciseDiagnosis:
      return KELT_E_TRANSMISSION;
    default:
      return KELT_E_CARD_REFUSED;
  }
}

}  // namespace

int MemoryCardLink::command(Transport& reader, uint8_t ins, size_t address, std::span<const uint8_t> data,
                            size_t length, std::vector<uint8_t>& answer) {
  std::vector<uint8_t> apdu = {kelt::pcsc::kReaderClass, ins, static_cast<uint8_t>(address >> 8),
                               static_cast<uint8_t>(address), static_cast<uint8_t>(length)};
  apdu.insert(apdu.end(), data.begin(), data.end());
  if (int status = reader.transmit(apdu, answer)) return status;
  if (answer.size() < 2) return KELT_E_TRANSMISSION;
  return KELT_OK;
}

int MemoryCardLink::select(Transport& reader) {
  std::vector<uint8_t> answer;
  const uint8_t type = chip_.card_type;
  if (int status = command(reader, mc::kSelectCardType, 0, std::span(&type, 1), 1, answer)) return status;
  armed_ = false;
  address_ = 0;
  return status_of_sw(kelt::pcsc::status_word(answer));
}

// count bytes from address (at most 256 per command).
int MemoryCardLink::read(Transport& reader, size_t address, size_t count, std::vector<uint8_t>& bytes) {
  bytes.clear();
  for (size_t done = 0; done < count;) {
    const size_t part = std::min(count - done, mc::kMaxRead);
    std::vector<uint8_t> answer;
    if (int status = command(reader, mc::kReadMemory, address + done, {}, part & 0xFF, answer)) return status;
    if (int status = status_of_sw(kelt::pcsc::status_word(answer))) return status;
    if (answer.size() != part + 2) return KELT_E_TRANSMISSION;
    bytes.insert(bytes.end(), answer.begin(), answer.end() - 2);
    done += part;
  }
  return KELT_OK;
}

int MemoryCardLink::write(Transport& reader, uint8_t ins, size_t address, std::span<const uint8_t> data) {
  std::vector<uint8_t> answer;
  if (int status = command(reader, ins, address, data, data.size(), answer)) return status;
  return status_of_sw(kelt::pcsc::status_word(answer));
}

// A write of the error counter: one that clears a bit starts a code check,
// one that sets bits again ends it with PRESENT CODE of the bytes compared.
int MemoryCardLink::counter_write(Transport& reader, uint8_t data, uint8_t full, size_t code_size, bool& verified) {
  if ((data & full) != full) {
    armed_ = true;
    compared_ = 0;
    return KELT_OK;
  }
  const bool complete = armed_ && compared_ == (1u << code_size) - 1;
  armed_ = false;
  if (!complete) return KELT_OK;  // the chip ignores an erase without a whole comparison
  std::vector<uint8_t> answer;
  if (int status = command(reader, mc::kPresentCode, 0, std::span(code_).first(code_size), code_size, answer))
    return status;
  if (answer.size() != 2 || answer[0] != kSw1Done) return status_of_sw(kelt::pcsc::status_word(answer));
  verified = answer[1] == full;
  return KELT_OK;
}

int MemoryCardLink::exchange_4442(Transport& reader, std::span<const uint8_t> command, std::vector<uint8_t>& out,
                                  bool& verified) {
  if (command.size() != s42::kCommandSize) return KELT_E_NOT_SUPPORTED;
  const uint8_t address = command[1];
  const uint8_t data = command[2];
  std::vector<uint8_t> answer;
  switch (command[0]) {
    case s42::kReadMain:
      return read(reader, address, s42::kMainSize - address, out);
    case s42::kReadSecurity:
    case s42::kReadProtection: {
      const uint8_t ins = command[0] == s42::kReadSecurity ? mc::kReadErrorCounter : mc::kReadProtection;
      const size_t size = command[0] == s42::kReadSecurity ? s42::kSecuritySize : s42::kProtectionSize;
      if (int status = this->command(reader, ins, 0, {}, size, answer)) return status;
      if (int status = status_of_sw(kelt::pcsc::status_word(answer))) return status;
      if (answer.size() != size + 2) return KELT_E_TRANSMISSION;
      out.assign(answer.begin(), answer.end() - 2);
      return KELT_OK;
    }
    case s42::kUpdateMain:
      return write(reader, mc::kWriteMemory, address, std::span(&data, 1));
    case s42::kWriteProtection:
      return write(reader, mc::kWriteProtection, address, std::span(&data, 1));
    case s42::kCompare:
      if (armed_ && address >= 1 && address <= s42::kCodeSize) {
        code_[address - 1] = data;
        compared_ |= 1u << (address - 1);
      }
      return KELT_OK;
    case s42::kUpdateSecurity: {
      if (address == 0) return counter_write(reader, data, s42::kFullCounter, s42::kCodeSize, verified);
      if (address > s42::kCodeSize) return KELT_E_NOT_SUPPORTED;
      // CHANGE CODE takes the whole code: the other bytes as the card has
      // them (readable while it is verified).
      if (int status = this->command(reader, mc::kReadErrorCounter, 0, {}, s42::kSecuritySize, answer)) return status;
      if (int status = status_of_sw(kelt::pcsc::status_word(answer))) return status;
      if (answer.size() != s42::kSecuritySize + 2) return KELT_E_TRANSMISSION;
      std::array<uint8_t, s42::kCodeSize> code{};
      std::copy_n(answer.begin() + 1, s42::kCodeSize, code.begin());
      code[address - 1] = data;
      std::vector<uint8_t> changed;
      if (int status = this->command(reader, mc::kChangeCode, 1, code, code.size(), changed)) return status;
      return status_of_sw(kelt::pcsc::status_word(changed));
    }
    default:
      return KELT_E_NOT_SUPPORTED;
  }
}

int MemoryCardLink::exchange_4428(Transport& reader, std::span<const uint8_t> command, std::vector<uint8_t>& out,
                                  bool& verified) {
  if (command.size() != s28::kCommandSize) return KELT_E_NOT_SUPPORTED;
  const size_t address = (size_t{command[1]} << 8 | command[2]) & (s28::kMemorySize - 1);
  const uint8_t data = command[3];
  switch (command[0]) {
    case s28::kRead:
      return read(reader, address, std::min<size_t>(data, s28::kMemorySize - address), out);
    case s28::kReadWithProtection: {
      const size_t count = std::min<size_t>(data, s28::kMemorySize - address);
      std::vector<uint8_t> bytes, bits;
      if (int status = read(reader, address, count, bytes)) return status;
      if (count == 0) {
        out.clear();
        return KELT_OK;
      }
      if (int status = this->command(reader, mc::kReadProtection, address, {}, count, bits)) return status;
      if (int status = status_of_sw(kelt::pcsc::status_word(bits))) return status;
      if (bits.size() != (count + 7) / 8 + 2) return KELT_E_TRANSMISSION;
      out.clear();
      for (size_t i = 0; i < count; ++i) {
        out.push_back(bytes[i]);
        const bool writable = (bits[i / 8] >> (i % 8) & 1u) != 0;
        out.push_back(writable ? s28::kUnprotectedBit : s28::kProtectedBit);
      }
      return KELT_OK;
    }
    case s28::kWrite:
      return write(reader, mc::kWriteMemory, address, std::span(&data, 1));
    case s28::kWriteAndProtect:
      if (int status = write(reader, mc::kWriteMemory, address, std::span(&data, 1))) return status;
      return write(reader, mc::kWriteProtection, address, std::span(&data, 1));
    case s28::kWriteProtection:
      return write(reader, mc::kWriteProtection, address, std::span(&data, 1));
    case s28::kWriteCounter:
      if (address != s28::kCounterAt) return KELT_E_NOT_SUPPORTED;
      return counter_write(reader, data, s28::kFullCounter, s28::kCodeSize, verified);
    case s28::kCompare:
      if (armed_ && address >= s28::kCodeAt) {
        code_[address - s28::kCodeAt] = data;
        compared_ |= 1u << (address - s28::kCodeAt);
      }
      return KELT_OK;
    default:
      return KELT_E_NOT_SUPPORTED;
  }
}

int MemoryCardLink::exchange_24c64(Transport& reader, std::span<const uint8_t> command, std::vector<uint8_t>& out) {
  if (command.size() == 2 && command[0] == e64::kDeviceRead) {
    // The chip's counter runs on and wraps at the end of memory.
    const size_t count = command[1];
    out.clear();
    for (size_t done = 0; done < count;) {
      const size_t part = std::min(count - done, e64::kMemorySize - address_);
      std::vector<uint8_t> bytes;
      if (int status = read(reader, address_, part, bytes)) return status;
      out.insert(out.end(), bytes.begin(), bytes.end());
      address_ = (address_ + part) % e64::kMemorySize;
      done += part;
    }
    return KELT_OK;
  }
  if (command.empty() || command[0] != e64::kDeviceWrite || command.size() == 2) return KELT_E_NOT_SUPPORTED;
  if (command.size() == 1) return KELT_OK;  // the acknowledge poll: the reader has the card
  const size_t address = (size_t{command[1]} << 8 | command[2]) & (e64::kMemorySize - 1);
  const auto data = command.subspan(1 + e64::kAddressSize);
  address_ = address;
  if (data.empty()) return KELT_OK;
  // The library writes within one page; the reader's write takes it as it is.
  if (data.size() > e64::kPageSize - address % e64::kPageSize) return KELT_E_NOT_SUPPORTED;
  if (int status = write(reader, mc::kWriteMemory, address, data)) return status;
  address_ = (address + data.size()) % e64::kMemorySize;
  return KELT_OK;
}

int MemoryCardLink::exchange(Transport& reader, std::span<const uint8_t> command, std::span<uint8_t> response,
                             size_t& length, bool& verified) {
  verified = false;
  std::vector<uint8_t> out;
  int status = KELT_E_NOT_SUPPORTED;
  switch (chip_.chip) {
    case mc::Chip::Sle4442:
      status = exchange_4442(reader, command, out, verified);
      break;
    case mc::Chip::Sle4428:
      status = exchange_4428(reader, command, out, verified);
      break;
    case mc::Chip::At24c64:
      status = exchange_24c64(reader, command, out);
      break;
  }
  if (status != KELT_OK) return status;
  if (out.size() > response.size()) return KELT_E_BUFFER_TOO_SMALL;
  std::copy(out.begin(), out.end(), response.begin());
  length = out.size();
  return KELT_OK;
}

}  // namespace kelt::backend::pcsc_reader
