// The interface every card model of the lab implements, and the registry of
// card families. A card model knows its own command set only: frames or APDUs
// in, answers out. It knows nothing of the library's functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "presets.hpp"

namespace kelt::lab {

// The protocols of a reader's contactless field; the field holds any
// number of cards of each (up to kFieldCardLimit in all), which all hear
// every frame of their protocol.
enum class FieldProtocol : uint8_t { Iso14443A, Iso14443B, Iso15693, Lf125k };
inline constexpr size_t kFieldProtocolCount = 4;
// A stack of cards on a reader, and a bound for the reader's buffers.
inline constexpr size_t kFieldCardLimit = 64;

// Where a card can sit in a reader.
enum class Slot : uint8_t { Field, Contact, Sam1, Sam2, Sam3 };
inline constexpr size_t kSlotCount = 5;

std::string_view slot_name(Slot slot);
bool parse_slot(std::string_view name, Slot& slot);

// A card's lasting state: what survives in its row of the lab. Memory areas are
// named ("main", later "protection", "security" ...); values hold small
// family-specific settings (counters, security levels) as text.
struct MemoryArea {
  std::string name;
  std::vector<uint8_t> bytes;
};

// One file of a card's file tree (a CPU card's operating system): its path
// of 2-byte file ids in hex from the root ("3F00", "3F00/DF01/0005"), its
// attributes as the family defines them (type, size, access rights, key
// usage, counters: NAME=VALUE words), its records (record files, key
// entries, purse) and its bytes (binary files). A file's parent comes before
// it.
struct CardFile {
  std::string path;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<std::vector<uint8_t>> records;
  std::vector<uint8_t> data;

  const std::string* attribute(std::string_view name) const;
};

struct CardImage {
  std::string family;
  std::vector<uint8_t> uid;
  std::vector<MemoryArea> areas;
  std::vector<std::pair<std::string, std::string>> values;
  std::vector<CardFile> files;

  MemoryArea* area(std::string_view name);
  const MemoryArea* area(std::string_view name) const;
  CardFile* file(std::string_view path);
  const CardFile* file(std::string_view path) const;
};

// A contactless frame as on air, without parity bits. last_bits counts the
// valid bits of the last byte (REQA is a 7-bit short frame).
struct Frame {
  std::span<const uint8_t> bytes;
  uint8_t last_bits = 8;
};

// Room for the longest answer (ISO 14443-4 frame of 256 bytes plus CRC).
inline constexpr size_t kMaxAnswer = 260;

struct Answer {
  bool answered = false;  // false: the card stayed silent
  size_t length = 0;      // bytes written to the answer buffer
  uint8_t last_bits = 8;  // Mifare ACK/NAK are 4-bit answers
  // Bits of the first byte the card does not send: an anticollision answer
  // completes the reader's partial byte, so its first byte starts at the
  // bit after the reader's last (those low bits hold zeros).
  uint8_t first_bit = 0;
};

inline Answer silence() { return {}; }

class Card;

// Told before a card model changes its lasting state, so that the change is
// made to the card's current memory: the lab takes its exclusive lock and
// brings the card's image up to date in place (same areas, same sizes), so
// spans a model holds into image() stay valid.
class ChangeGuard {
 public:
  virtual void before_change(Card& card) = 0;

 protected:
  ~ChangeGuard() = default;
};

class Card {
 public:
  explicit Card(CardImage image) : image_(std::move(image)) {}
  virtual ~Card() = default;
  Card(const Card&) = delete;
  Card& operator=(const Card&) = delete;

  const CardImage& image() const { return image_; }
  // Another process changed the card's memory; the volatile state stays.
  void replace_image(CardImage image) { image_ = std::move(image); }
  // The same in place: assignment keeps the buffers of areas of equal size.
  void refresh_image(const CardImage& image) { image_ = image; }
  void set_change_guard(ChangeGuard* guard) { guard_ = guard; }
  // True once after a command changed the lasting state.
  bool take_dirty() { return std::exchange(dirty_, false); }

  // Contactless side. The default card answers nothing.
  virtual Answer transceive(Frame frame, std::span<uint8_t, kMaxAnswer> answer);
  // The field was switched off (RF reset, protocol change, reader unplugged)
  // or the card left it: back to the power-on state.
  virtual void field_reset() {}

  // Contact side (contact slot, SAM slots). power_on writes the ATR and
  // returns its length, 0 for a mute card.
  virtual size_t power_on(std::span<uint8_t, kMaxAnswer> atr);
  virtual Answer exchange(std::span<const uint8_t> command, std::span<uint8_t, kMaxAnswer> answer);
  virtual void power_off() {}

 protected:
  // For changes only (read through image()): the first call in a library
  // call takes the lab's exclusive lock until the change is on disk.
  CardImage& memory() {
    if (guard_ != nullptr) guard_->before_change(*this);
    return image_;
  }
  void mark_dirty() { dirty_ = true; }

 private:
  CardImage image_;
  ChangeGuard* guard_ = nullptr;
  bool dirty_ = false;
};

// One family of cards: a row of the family table (cards/families.hpp).
struct CardFamily {
  std::string_view name;  // as in lab files and keltlab: "mifare-s50"
  std::string_view description;
  bool contactless;  // fits the field; otherwise the contact and SAM slots
  FieldProtocol protocol;
  std::span<const size_t> uid_sizes;  // allowed UID lengths; the first is the default
  bool (*uid_acceptable)(std::span<const uint8_t> uid);
  std::vector<uint8_t> (*random_uid)(std::mt19937_64& random, size_t size);
  // A card fresh from the factory with that UID.
  CardImage (*blank)(std::span<const uint8_t> uid);
  // A card as the lab hands it out by default: like blank, but answering to
  // the programs' preset keys, codes and PINs (the lab's presets file).
  CardImage (*preset)(std::span<const uint8_t> uid, const Presets& presets);
  // A model for a loaded image; nullptr with why set when the image does not
  // fit the family (wrong sizes, inconsistent manufacturer data).
  std::unique_ptr<Card> (*make)(CardImage image, std::string& why);
  // A contact card goes in the contact slot and, unless this is false, in the
  // SAM slots too (a SAM is a CPU card; a memory card has no place there).
  bool fits_sam_slots = true;
  // The family's own view of its memory in a dump (pages, secrets masked);
  // nullptr: every area 16 bytes a line.
  std::string (*dump_memory)(const CardImage& image) = nullptr;
  // A contactless card that also has contacts (a dual-interface CPU card)
  // fits the contact slot and the SAM slots as well.
  bool fits_contact_slots = false;
};

const CardFamily* find_family(std::string_view name);
// In the order of the family table.
std::span<const CardFamily* const> all_families();
// Whether a card of the family fits the slot, and every slot it fits by name
// ("field", or "contact sam1 sam2 sam3").
bool fits(const CardFamily& family, Slot slot);
std::string fitting_slots(const CardFamily& family);

}  // namespace kelt::lab
