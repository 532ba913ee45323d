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
#include "lab_format.hpp"
#include "lab_store.hpp"

namespace kelt::lab {

// Every change is one transaction of the lab's database: open it (the write
// lock), bring this process's view up to date inside it, apply the change to
// that current state, commit it durably, then publish it in memory; a change
// that fails leaves the view and the database as they were. A library call
// that changes the lab is one such transaction from its first change to its
// end. Reads take no write lock and reload only what others committed.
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
  // Reloads what another process changed; costs a look at the database's
  // change detection when nothing did. Creates the default lab in an empty
  // folder. KELT_E_LAB_REPLACED when the folder was deleted or made anew, or
  // another process reset or cleared the lab: this process then reads it
  // afresh.
  int refresh();
  // True once after the folder was found replaced, or the lab reset by
  // another process: open handles belong to the old lab.
  bool take_replaced() { return std::exchange(replaced_, false); }

  const std::string& folder() const { return store_.path(); }
  // How messages name a row: "card 3 in /path/lab.db".
  std::string where(Row row) const { return store_.where(row); }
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
  // memory opened it and took the current image first (memory()); here the
  // change is committed, or, when that fails, every card the call touched
  // gets its memory back. A card taken out by another process before the
  // change was kept answers KELT_E_NO_CARD.
  int save_changed_cards(int reader_id);
  // For a library call that ends without save_changed_cards (an exception):
  // the cards it touched get their memory back and the lock goes.
  void abandon_transaction();

  // The reader's key store (its file, or zeros for a reader that never
  // loaded a key). The pointer is valid until the next call on the lab.
  int reader_keys(int reader_id, const ReaderKeys*& keys);
  // Stores one key in the call's transaction; other processes see it at
  // their next call.
  int store_reader_key(int reader_id, KeySlot where, const StoredKey& key);
  // A reader's panel beside its key store: read as last committed; changed
  // in the call's transaction on its current text ("" with exists false
  // for a reader that never used it). An edit that fails, or keeps the
  // text, writes nothing.
  using ReaderFileEdit = std::function<int(std::string& text, bool exists)>;
  int read_reader_panel(int reader_id, std::string& text, bool& exists);
  int change_reader_panel(int reader_id, const ReaderFileEdit& edit);

  // Changes: each is validated first, then committed durably in one
  // transaction; a refused change leaves the lab as it was. Reset checks
  // the presets before anything else and replaces damaged presets by the
  // defaults (notice says so); it touches nothing but the lab's database.
  int reset(std::string& notice);
  int clear();
  // The presets as text (the defaults' text when none were written yet),
  // and their replacement by a checked text.
  int presets_text(std::string& text);
  int set_presets(const std::string& text);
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
  // Card rows an edit writes: new cards and cards whose memory changed.
  using CardFiles = std::vector<std::pair<uint64_t, CardImage>>;
  struct RowWrite {
    Row row;
    std::string text;
  };
  // What a library call that changes card memory holds until it ends.
  struct Transaction {
    struct Touched {
      uint64_t card_id;
      CardImage before;  // for putting the memory back
      uint64_t revision_before;
    };
    bool open = false;
    int status = 0;  // a failure met on the way, reported at the end
    std::string why;
    Counters counters;                      // as read inside the transaction
    std::optional<LabDescription> on_disk;  // the lab as committed, when this view was behind
    std::vector<Touched> touched;
    bool rows_written = false;  // a key store or panel changed in this call
  };

  Lab();
  ~Lab() = default;
  void before_change(Card& card) override;
  // Opens the library call's transaction when it is not open yet.
  int open_call_transaction();
  void close_call_transaction();
  void roll_back(Transaction& transaction);
  LiveCard* live(uint64_t card_id);
  LiveCard* live(const Card& card);
  bool has_uid(const CardPlacement& place, std::span<const uint8_t> uid);
  using CardChoice = std::function<bool(const CardPlacement&)>;
  int move_chosen(int reader_id, Slot slot, const CardChoice& chosen, const std::string& what, int to_reader_id,
                  Slot to_slot);
  int load_locked(bool& absent);
  // Opens a change and brings the lab up to date inside it (creating the
  // default lab in an empty database).
  int lock_current();
  int create_default_locked();
  // The presets; when missing the defaults, and the row to write with them.
  int presets_locked(Presets& presets, std::vector<RowWrite>& writes);
  int fail_again() const;
  // True at the first call and then at most every few milliseconds.
  bool identity_check_due();
  // The folder was found deleted or made anew: opened again, view dropped.
  int reopen_replaced();
  void drop_view();
  template <class Edit>
  int change(Edit&& edit);
  // Writes the rows of a change in the open transaction and commits it.
  int write_change(LabDescription& next, const CardFiles& files, std::vector<RowWrite> extra = {});
  void adopt(LabDescription next, CardFiles files);

  std::mutex mutex_;
  LabStore store_;
  bool loaded_ = false;
  bool replaced_ = false;
  bool named_by_kelt_lab_ = false;  // the folder open is the one KELT_LAB named
  bool adopting_ = false;
  long identity_checked_ms_ = 0;  // coarse clock at the last look at the folder's identity
  Counters loaded_counters_;
  std::optional<uint64_t> resets_seen_;      // the lab this view belongs to
  std::optional<Counters> failed_counters_;  // load failed at these counters
  std::string failure_;                      // and why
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
