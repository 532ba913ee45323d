// The lab as this process sees it: the description of readers and card places
// loaded from the lab folder, and a live model for every card. Card memory
// lasts in the folder; the cards' volatile state (RF state, selection) lives
// here and survives reloads as long as the same card stays in its place.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "card.hpp"
#include "lab_folder.hpp"
#include "lab_format.hpp"

namespace kelt::lab {

// Every change is one transaction: take the exclusive lock, bring this
// process's view up to date, apply the change to that current state, write
// it durably, then publish it in memory; a change that fails leaves the view
// and the files as they were. Reads cost no file access while the mapped
// generation counter stays the same.
class Lab : private ChangeGuard {
 public:
  static Lab& instance();

  // Every member below expects the caller to hold mutex().
  std::mutex& mutex() { return mutex_; }

  // Follows KELT_LAB (and the XDG fallbacks) and refreshes; folder_changed
  // tells that a folder was open before and another one is now (also when
  // the same path now names a folder made anew). With load false only the
  // folder is bound (reset works on a damaged lab).
  int open_from_environment(bool& folder_changed, bool load = true);
  // The same at the start of a library call on a reader, cheaper: KELT_LAB
  // is compared without building the path (the XDG fallbacks are followed
  // by open_from_environment only).
  int refresh_for_call(bool& folder_changed);
  // Reloads what another process changed; costs one load of the generation
  // counter when nothing did. Creates the default lab in an empty folder.
  // KELT_E_LAB_REPLACED when the folder was deleted or made anew: this
  // process then reads the new one afresh.
  int refresh();
  // True once after the folder was found replaced: open handles belong to
  // the old one.
  bool take_replaced() { return std::exchange(replaced_, false); }

  const std::string& folder() const { return folder_.path(); }
  const LabDescription& description() const { return description_; }

  // The card at a place: in the field the first one of that protocol.
  Card* card_at(int reader_id, Slot slot, FieldProtocol protocol);
  // Every card of that protocol in the reader's field, in the order they
  // were put there: at most out.size() of them written, their number returned.
  size_t field_cards(int reader_id, FieldProtocol protocol, std::span<Card*> out);
  // The cards in a slot with their places, in description order.
  std::vector<std::pair<const CardPlacement*, const Card*>> cards_in(int reader_id, Slot slot) const;
  // RF off and on: every card in the reader's field starts afresh.
  void reset_field(int reader_id);
  // Ends the library call's transaction: a card model that changed its
  // memory took the exclusive lock and the current image first (memory());
  // here the change goes to disk, or, when that fails, every card the call
  // touched gets its memory back.
  int save_changed_cards(int reader_id);
  // For a library call that ends without save_changed_cards (an exception):
  // the cards it touched get their memory back and the lock goes.
  void abandon_transaction();

  // The reader's key store (its file, or zeros for a reader that never
  // loaded a key). The pointer is valid until the next call on the lab.
  int reader_keys(int reader_id, const ReaderKeys*& keys);
  // Stores one key durably; other processes see it at their next call.
  int store_reader_key(int reader_id, KeySlot where, const StoredKey& key);
  // A reader's own file beside its key store (its panel, panel-ID.txt): read
  // without the lock, as files are replaced whole; changed under the
  // exclusive lock on its current text ("" with exists false for a missing
  // file), durably. An edit that fails, or keeps the text, writes nothing.
  using ReaderFileEdit = std::function<int(std::string& text, bool exists)>;
  int read_reader_file(const std::string& name, std::string& text, bool& exists) const;
  int change_reader_file(int reader_id, const std::string& name, const ReaderFileEdit& edit);

  // Changes: each is validated first, then written durably under the
  // exclusive lock; a refused change leaves the lab as it was. Reset checks
  // the presets before anything else, replaces a damaged presets file by the
  // defaults (notice says so) and deletes only files the lab made.
  int reset(std::string& notice);
  int clear();
  int add_reader(ReaderDesc reader, int& id);
  int remove_reader(int id);
  int set_plugged(int id, bool plugged);
  // uid empty: a random one of the family's default size.
  int insert_card(int reader_id, Slot slot, const CardFamily& family, std::span<const uint8_t> uid, bool factory);
  int remove_cards(int reader_id, Slot slot, const CardFamily* family_or_null);
  // The one card with that UID, where a place holds several of a family.
  int remove_card_with_uid(int reader_id, Slot slot, std::span<const uint8_t> uid);
  // Takes a card with its memory to another place, as a hand moves it from
  // one reader to another: it arrives unpowered and unselected. By family
  // the first card of it there; by UID the card with that UID.
  int move_card(int reader_id, Slot slot, const CardFamily& family, int to_reader_id, Slot to_slot);
  int move_card_with_uid(int reader_id, Slot slot, std::span<const uint8_t> uid, int to_reader_id, Slot to_slot);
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
  // What a library call that changes card memory holds until it ends.
  struct Transaction {
    struct Touched {
      uint64_t card_id;
      CardImage before;  // for putting the memory back
      uint64_t revision_before;
    };
    bool open = false;
    std::optional<LabFolder::Lock> lock;
    int status = 0;  // a failure met on the way, reported at the end
    std::string why;
    std::optional<LabDescription> on_disk;  // lab.txt under the lock, when this view was behind
    std::vector<Touched> touched;
  };

  Lab();
  ~Lab() = default;
  void before_change(Card& card) override;
  void roll_back(Transaction& transaction);
  LiveCard* live(uint64_t card_id);
  LiveCard* live(const Card& card);
  bool has_uid(const CardPlacement& place, std::span<const uint8_t> uid);
  using CardChoice = std::function<bool(const CardPlacement&)>;
  int move_chosen(int reader_id, Slot slot, const CardChoice& chosen, const std::string& what, int to_reader_id,
                  Slot to_slot);
  int load_locked(bool& absent);
  // Takes the exclusive lock (unless this call's transaction holds it) and
  // brings the lab up to date under it.
  int lock_current(std::optional<LabFolder::Lock>& exclusive);
  int create_default_locked();
  // The presets file; when missing the defaults, and the file to write with them.
  int presets_locked(Presets& presets, std::vector<FileWrite>& writes);
  int fail_again() const;
  // True at most once a second (and at the first call).
  bool identity_check_due();
  // The folder was found deleted or made anew: opened again, view dropped.
  int reopen_replaced();
  void drop_view();
  template <class Edit>
  int change(Edit&& edit);
  int write_change(const LabDescription& next, const CardFiles& files, std::vector<FileWrite> extra = {});
  void adopt(LabDescription next, CardFiles files);

  std::mutex mutex_;
  LabFolder folder_;
  bool loaded_ = false;
  bool replaced_ = false;
  bool named_by_kelt_lab_ = false;  // the folder open is the one KELT_LAB named
  long identity_checked_at_ = 0;    // second of the last look at the folder's identity
  unsigned calls_since_look_ = 0;
  bool adopting_ = false;
  uint64_t loaded_generation_ = 0;
  std::optional<uint64_t> failed_generation_;  // load failed at this generation
  std::string failure_;                        // and why
  int failure_status_ = 0;
  LabDescription description_;
  std::vector<LiveCard> live_;
  std::map<int, ReaderKeys> keys_;  // key stores read since the last reload
  Transaction transaction_;
  std::mt19937_64 random_;
};

// A hex dump of a card's memory: a header line, then 16 bytes a line.
std::string dump_card(const CardImage& card);

}  // namespace kelt::lab
