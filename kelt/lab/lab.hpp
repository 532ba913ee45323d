// The lab as this process sees it: the description of readers and card places
// loaded from the lab folder, and a live model for every card. Card memory
// lasts in the folder; the cards' volatile state (RF state, selection) lives
// here and survives reloads as long as the same card stays in its place.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "card.hpp"
#include "lab_folder.hpp"
#include "lab_format.hpp"

namespace kelt::lab {

class Lab {
 public:
  static Lab& instance();

  // Every member below expects the caller to hold mutex().
  std::mutex& mutex() { return mutex_; }

  // Follows KELT_LAB (and the XDG fallbacks) and refreshes; folder_changed
  // tells that a folder was open before and another one is now. With load
  // false only the folder is bound (reset works on a damaged lab).
  int open_from_environment(bool& folder_changed, bool load = true);
  // Reloads what another process changed; costs one load of the generation
  // counter when nothing did. Creates the default lab in an empty folder.
  int refresh();

  const std::string& folder() const { return folder_.path(); }
  const LabDescription& description() const { return description_; }

  // The card at a place: in the field the one of that protocol.
  Card* card_at(int reader_id, Slot slot, FieldProtocol protocol);
  // The cards in a slot with their places, in description order.
  std::vector<std::pair<const CardPlacement*, const Card*>> cards_in(int reader_id, Slot slot) const;
  // RF off and on: every card in the reader's field starts afresh.
  void reset_field(int reader_id);
  // Writes the memory of the reader's cards that a command changed.
  int save_changed_cards(int reader_id);

  // The reader's key store (its file, or zeros for a reader that never
  // loaded a key). The pointer is valid until the next call on the lab.
  int reader_keys(int reader_id, const ReaderKeys*& keys);
  // Stores one key durably; other processes see it at their next call.
  int store_reader_key(int reader_id, KeySlot where, const StoredKey& key);

  // Changes: each is validated first, then written durably under the
  // exclusive lock; a refused change leaves the lab as it was.
  int reset();
  int clear();
  int add_reader(ReaderDesc reader, int& id);
  int remove_reader(int id);
  int set_plugged(int id, bool plugged);
  // uid empty: a random one of the family's default size.
  int insert_card(int reader_id, Slot slot, const CardFamily& family, std::span<const uint8_t> uid, bool factory);
  int remove_cards(int reader_id, Slot slot, const CardFamily* family_or_null);
  // Takes a card with its memory to another place, as a hand moves it from
  // one reader to another: it arrives unpowered and unselected.
  int move_card(int reader_id, Slot slot, const CardFamily& family, int to_reader_id, Slot to_slot);
  // Puts a card image's memory (its "main" area) on the card of that family
  // at a place, keeping the card's other state, or on a new card there when
  // the place holds none. uid empty: the card keeps its own (a new card gets
  // a random one); a UID unlike the card's needs force. replaced tells which.
  int put_card_memory(int reader_id, Slot slot, const CardFamily& family, std::span<const uint8_t> uid,
                      const std::vector<uint8_t>& memory, bool force, bool& replaced);

 private:
  struct LiveCard {
    CardPlacement place;
    std::unique_ptr<Card> card;
  };
  // Card files an edit writes: new cards and cards whose memory changed.
  using CardFiles = std::vector<std::pair<uint64_t, CardImage>>;

  Lab();
  LiveCard* live(uint64_t card_id);
  int load_locked(bool& absent);
  // Takes the exclusive lock and brings the lab up to date under it.
  int lock_current(LabFolder::Lock& exclusive);
  int create_default_locked();
  static void add_default_cpu_reader(LabDescription& lab, CardFiles& files, const Presets& presets);
  // The presets file, created with the defaults when missing.
  int presets_locked(Presets& presets);
  int fail_again() const;
  template <class Edit>
  int change(Edit&& edit);
  int write_change(const LabDescription& next, const CardFiles& files);
  void adopt(LabDescription next, CardFiles files);

  std::mutex mutex_;
  LabFolder folder_;
  bool loaded_ = false;
  uint64_t loaded_generation_ = 0;
  std::optional<uint64_t> failed_generation_;  // load failed at this generation
  std::string failure_;                          // and why
  int failure_status_ = 0;
  LabDescription description_;
  std::vector<LiveCard> live_;
  std::map<int, ReaderKeys> keys_;  // key stores read since the last reload
  std::mt19937_64 random_;
};

// A hex dump of a card's memory: a header line, then 16 bytes a line.
std::string dump_card(const CardImage& card);

}  // namespace kelt::lab
