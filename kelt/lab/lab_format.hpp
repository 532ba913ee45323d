// The lab's texts, each the value of a row of the lab's database: the
// description of readers and card places and one text per card, key store
// and presets. All are strict line-based texts that begin with a version
// line; docs/lab.md describes them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "card.hpp"
#include "presets.hpp"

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
  uint64_t id = 0;  // names the card's row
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

// Counters are refused when read at their limit, so that giving out the
// next id or connection can never overflow; a change that would reach the
// limit is refused too.
inline constexpr int kReaderIdLimit = INT32_MAX;
inline constexpr uint64_t kCardIdLimit = UINT64_MAX;
inline constexpr uint32_t kConnectionLimit = UINT32_MAX;
inline constexpr uint64_t kRevisionLimit = UINT64_MAX;

bool version_acceptable(std::string_view version);
bool serial_rate_acceptable(int rate);

// Where a card of that family would sit in that slot, or an error status
// (wrong slot, place taken).
int check_place(const LabDescription& lab, int reader_id, Slot slot, const CardFamily& family);

std::string format_lab(const LabDescription& lab);
// Parses and checks the lab's description; why tells the line and the fault.
bool parse_lab(std::string_view text, LabDescription& lab, std::string& why);

// A card's text: version 1 for a card of memory areas and values, version 2
// when it holds a file tree. Both versions read.
std::string format_card(const CardImage& card);
bool parse_card(std::string_view text, CardImage& card, std::string& why);

// The key store of a reader: three key sets of 16 slots, each slot with a
// key A and a key B. Slots never loaded hold zeros.
inline constexpr size_t kKeySets = 3;
inline constexpr size_t kKeySlots = 16;
inline constexpr size_t kStoredKeySize = 6;  // bytes
enum class KeyType : uint8_t { A, B };
using StoredKey = std::array<uint8_t, kStoredKeySize>;

struct KeySlot {
  size_t set = 0;   // 0-2 (key sets 1-3)
  size_t slot = 0;  // 0-15
  KeyType type = KeyType::A;
};

struct ReaderKeys {
  std::array<StoredKey, kKeySets * kKeySlots * 2> keys{};

  StoredKey& at(KeySlot where) {
    return keys[(where.set * kKeySlots + where.slot) * 2 + static_cast<size_t>(where.type)];
  }
  const StoredKey& at(KeySlot where) const { return const_cast<ReaderKeys*>(this)->at(where); }
};

// A reader's key store, written only when a key is loaded.
std::string format_keys(const ReaderKeys& keys);
bool parse_keys(std::string_view text, ReaderKeys& keys, std::string& why);

// The presets: the values the lab's default cards answer to.
std::string format_presets(const Presets& presets);
bool parse_presets(std::string_view text, Presets& presets, std::string& why);

}  // namespace kelt::lab
