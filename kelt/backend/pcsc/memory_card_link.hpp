// The PC/SC backend's side of a memory card in a contact reader: the
// library plays the reader of SLE4442, SLE4428 and AT24C64 cards with the
// chips' own commands (kelt/api/memory_cards.cpp, the commands in
// kelt/lab/cards/sle4442.hpp, sle4428.hpp, at24c64.hpp), while a PC/SC
// contact reader clocks the chip itself and takes the class-FF memory card
// commands of memory_card.hpp. The link turns each chip command into those
// commands and their answers into the chip's.
//
// The code check is the one place where the two differ in shape: the chip
// takes it as a sequence (spend a try, compare each byte, erase the
// counter), the reader as one PRESENT CODE. The link gathers the compared
// bytes and presents them when the sequence erases the counter; the try is
// spent then, by the reader (a sequence that stops before its erase spends
// nothing, where the chip would have spent one).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "memory_card.hpp"

namespace kelt::backend::pcsc_reader {

class MemoryCardLink {
 public:
  // Sends one command to the reader and gives its whole answer, status word
  // included; a status of kelt.h when the transmission failed.
  class Transport {
   public:
    Transport() = default;
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;
    virtual ~Transport() = default;
    virtual int transmit(std::span<const uint8_t> command, std::vector<uint8_t>& answer) = 0;
  };

  explicit MemoryCardLink(pcsc::memory::ChipInfo chip) : chip_(chip) {}
  const pcsc::memory::ChipInfo& chip() const { return chip_; }

  // SELECT CARD TYPE: the reader powers the card afresh as this chip.
  int select(Transport& reader);
  // One chip command; response gets the chip's answer. verified tells
  // whether the command ended a code check that the card passed.
  int exchange(Transport& reader, std::span<const uint8_t> command, std::span<uint8_t> response, size_t& length,
               bool& verified);

 private:
  int command(Transport& reader, uint8_t ins, size_t address, std::span<const uint8_t> data, size_t length,
              std::vector<uint8_t>& answer);
  int read(Transport& reader, size_t address, size_t count, std::vector<uint8_t>& bytes);
  int write(Transport& reader, uint8_t ins, size_t address, std::span<const uint8_t> data);
  int exchange_4442(Transport& reader, std::span<const uint8_t> command, std::vector<uint8_t>& out, bool& verified);
  int exchange_4428(Transport& reader, std::span<const uint8_t> command, std::vector<uint8_t>& out, bool& verified);
  int exchange_24c64(Transport& reader, std::span<const uint8_t> command, std::vector<uint8_t>& out);
  int counter_write(Transport& reader, uint8_t data, uint8_t full, size_t code_size, bool& verified);

  pcsc::memory::ChipInfo chip_;
  // The code check under way: a try was spent, these bytes compared.
  bool armed_ = false;
  std::array<uint8_t, 3> code_{};
  unsigned compared_ = 0;
  // The AT24C64's address counter.
  size_t address_ = 0;
};

}  // namespace kelt::backend::pcsc_reader
