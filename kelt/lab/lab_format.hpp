// The lab's files: the description of readers and card places (lab.txt) and
// one file per card (card-<id>.txt). Both are strict line-based texts that
// begin with a version line; docs/lab.md describes them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "card.hpp"

namespace kelt::lab {

inline constexpr size_t kMaxVersionLength = 254;  // characters, so 255 bytes with the terminator
inline constexpr int kSerialPortCount = 6;        // COM1 to COM6 are ports 0 to 5

enum class Attachment : uint8_t { Usb, Serial };

struct ReaderDesc {
  int id = 0;
  Attachment attachment = Attachment::Usb;
  int port = 0;  // serial only
  int rate = 0;  // serial only, bits per second
  bool plugged = true;
  // Counts the times the reader was plugged in; a handle opened before an
  // unplug stays dead after the reader comes back.
  uint32_t connection = 1;
  std::string version;
};

struct CardPlacement {
  uint64_t id = 0;  // names the card file
  int reader_id = 0;
  Slot slot = Slot::Field;
  const CardFamily* family = nullptr;
  uint64_t revision = 0;  // bumped at every change of the card's memory
};

struct LabDescription {
  int next_reader = 1;
  uint64_t next_card = 1;
  std::vector<ReaderDesc> readers;
  std::vector<CardPlacement> cards;

  ReaderDesc* reader(int id);
  const ReaderDesc* reader(int id) const;
};

bool version_acceptable(std::string_view version);
bool serial_rate_acceptable(int rate);
std::string card_file_name(uint64_t card_id);

// Where a card of that family would sit in that slot, or an error status
// (wrong slot, place taken).
int check_place(const LabDescription& lab, int reader_id, Slot slot, const CardFamily& family);

std::string format_lab(const LabDescription& lab);
// Parses and checks lab.txt; why tells the line and the fault.
bool parse_lab(std::string_view text, LabDescription& lab, std::string& why);

std::string format_card(const CardImage& card);
bool parse_card(std::string_view text, CardImage& card, std::string& why);

}  // namespace kelt::lab
