#include "lab.hpp"

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "../include/kelt.h"
#include "../include/kelt_lab.h"
#include "hex.hpp"
#include "last_error.hpp"
#include "reader_panel.hpp"

namespace kelt::lab {
namespace {

// The lab's serial of the default lab's SLE4442 (contact memory cards send none).
constexpr std::string_view kDefaultSle4442Serial = "44420001";

// The database names a version of a card by its change number, which never
// goes back (a reset moves it on too), so a card id and revision seen
// before always mean the same memory.
bool counter_at_limit(const Counters& counters) { return counters.changes + 1 >= kRevisionLimit; }

}  // namespace

Lab& Lab::instance() {
  static Lab lab;
  return lab;
}

Lab::Lab() : random_(std::random_device{}()) {}

Lab::LiveCard* Lab::live(uint64_t card_id) {
  for (auto& l : live_) {
    if (l.place.id == card_id) return &l;
  }
  return nullptr;
}

Lab::LiveCard* Lab::live(const Card& card) {
  for (auto& l : live_) {
    if (l.card.get() == &card) return &l;
  }
  return nullptr;
}

void Lab::drop_view() {
  abandon_transaction();
  loaded_ = false;
  failed_counters_.reset();
  resets_seen_.reset();
  description_ = {};
  live_.clear();
  keys_.clear();
}

int Lab::open_from_environment(bool& folder_changed, bool load) {
  folder_changed = false;
  std::string why;
  std::string path = lab_folder_from_environment(why);
  if (path.empty()) return fail(KELT_E_LAB_IO, why);
  if (!store_.is_open() || store_.path() != path) {
    folder_changed = !store_.path().empty() || replaced_;
    store_.close();
    drop_view();
    // Reset is the way out of a damaged database: it may set it aside.
    if (int status = store_.open(std::move(path), !load)) return status;
  }
  const char* named = std::getenv("KELT_LAB");
  named_by_kelt_lab_ = named != nullptr && *named != '\0';
  if (!load) return KELT_OK;
  int status = refresh();
  if (status == KELT_E_LAB_REPLACED) status = refresh();  // the new folder, read afresh
  if (take_replaced()) folder_changed = true;
  return status;
}

namespace {

// Whether the environment may have changed since the last look, in a few
// loads instead of a getenv at every call: setenv and unsetenv replace the
// entry, move the end of the list or the list itself.
class EnvironmentWatch {
 public:
  bool unchanged() const {
    char** now = environ;
    if (now == nullptr || now != list_ || now[count_] != nullptr) return false;
    if (count_ > 0 && now[count_ - 1] != last_) return false;
    return entry_ == nullptr || now[index_] == entry_;
  }
  void look() {
    list_ = environ;
    count_ = 0;
    entry_ = nullptr;
    if (list_ == nullptr) return;
    constexpr std::string_view kName = "KELT_LAB=";
    for (; list_[count_] != nullptr; ++count_) {
      if (std::string_view(list_[count_]).starts_with(kName)) {
        entry_ = list_[count_];
        index_ = count_;
      }
    }
    last_ = count_ > 0 ? list_[count_ - 1] : nullptr;
  }

 private:
  char** list_ = nullptr;
  size_t count_ = 0;
  char* last_ = nullptr;
  char* entry_ = nullptr;
  size_t index_ = 0;
};

EnvironmentWatch g_environment;

}  // namespace

int Lab::refresh_for_call(bool& folder_changed) {
  folder_changed = false;
  if (store_.is_open() && g_environment.unchanged()) {
    const int status = refresh();
    if (status == KELT_E_LAB_REPLACED) folder_changed = true;
    return status;
  }
  g_environment.look();
  const char* named = std::getenv("KELT_LAB");
  const bool by_kelt_lab = named != nullptr && *named != '\0';
  if (!store_.is_open() || by_kelt_lab != named_by_kelt_lab_ || (by_kelt_lab && store_.path() != named))
    return open_from_environment(folder_changed);
  int status = refresh();
  if (status == KELT_E_LAB_REPLACED) folder_changed = true;
  return status;
}

int Lab::reopen_replaced() {
  const std::string why = last_error();
  std::string path = store_.path();
  store_.close();
  drop_view();
  replaced_ = true;
  if (int status = store_.open(std::move(path))) return status;
  return fail(KELT_E_LAB_REPLACED, why);
}

int Lab::fail_again() const { return fail(failure_status_, failure_); }

bool Lab::identity_check_due() {
  // The coarse clock costs no system call: a program that reads less often
  // than every kIdentityInterval looks at each call, a busy one that often.
  constexpr long kIdentityIntervalMs = 20;
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  const long ms = now.tv_sec * 1000L + now.tv_nsec / 1'000'000L;
  if (identity_checked_ms_ != 0 && ms - identity_checked_ms_ < kIdentityIntervalMs) return false;
  identity_checked_ms_ = ms;
  return true;
}

int Lab::refresh() {
  if (transaction_.open) abandon_transaction();
  if (!store_.is_open()) return fail(KELT_E_LAB_IO, "the lab folder is not open");
  // A folder deleted or made anew is looked for at every call that comes a
  // while after the last look (one stat), and at every change.
  if (identity_check_due() && !store_.same_database()) {
    fail(KELT_E_LAB_REPLACED,
         "the lab folder " + store_.path() + " was deleted or replaced since this process read it");
    return reopen_replaced();
  }
  bool changed = true;
  if (int status = store_.look_for_changes(changed)) return status;
  if (!changed && failed_counters_) return fail_again();
  if (loaded_ && !changed) return KELT_OK;
  bool absent = false;
  if (int status = store_.begin_read()) return status;
  const int status = load_locked(absent);
  store_.end();
  if (status) return status;
  if (!absent) return KELT_OK;
  const int created = lock_current();
  store_.end();
  return created;
}

int Lab::load_locked(bool& absent) {
  absent = false;
  Counters counters;
  if (int status = store_.counters(counters)) return status;
  if (resets_seen_ && *resets_seen_ != counters.resets) {
    // Another process reset or cleared the lab: its readers and cards are
    // new ones, whatever their ids; open handles belong to the old lab.
    loaded_ = false;
    description_ = {};
    live_.clear();
    keys_.clear();
    replaced_ = true;
  }
  if (loaded_ && counters == loaded_counters_) return KELT_OK;
  if (failed_counters_ && *failed_counters_ == counters) return fail_again();
  auto damaged = [&](int status) {
    failed_counters_ = counters;
    failure_ = last_error();
    failure_status_ = status;
    return status;
  };
  std::string text;
  bool exists = false;
  if (int status = store_.read(Row::lab(), text, exists)) return damaged(status);
  if (!exists) {
    absent = true;
    return KELT_OK;
  }
  LabDescription parsed;
  std::string why;
  if (!parse_lab(text, parsed, why))
    return damaged(fail(KELT_E_LAB_DAMAGED, "lab damaged: " + store_.where(Row::lab()) + ": " + why));
  CardFiles files;
  for (const auto& place : parsed.cards) {
    const LiveCard* known = live(place.id);
    if (known != nullptr && known->place.revision == place.revision && known->place.family == place.family) continue;
    const Row row = Row::card(place.id);
    if (int status = store_.read(row, text, exists)) return damaged(status);
    if (!exists) return damaged(fail(KELT_E_LAB_DAMAGED, "lab damaged: " + store_.where(row) + " is missing"));
    CardImage image;
    if (!parse_card(text, image, why))
      return damaged(fail(KELT_E_LAB_DAMAGED, "lab damaged: " + store_.where(row) + ": " + why));
    if (image.family != place.family->name)
      return damaged(fail(KELT_E_LAB_DAMAGED,
                          "lab damaged: " + store_.where(row) + ": its family differs from the lab's list of cards"));
    if (!place.family->make(image, why))
      return damaged(fail(KELT_E_LAB_DAMAGED, "lab damaged: " + store_.where(row) + ": " + why));
    files.emplace_back(place.id, std::move(image));
  }
  adopt(std::move(parsed), std::move(files));
  keys_.clear();  // another process may have loaded keys
  loaded_ = true;
  loaded_counters_ = counters;
  resets_seen_ = counters.resets;
  failed_counters_.reset();
  return KELT_OK;
}

void Lab::adopt(LabDescription next, CardFiles files) {
  adopting_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{adopting_};
  // A reader that lost power, or came back, powers its cards up afresh.
  for (const auto& reader : next.readers) {
    const ReaderDesc* before = description_.reader(reader.id);
    if (before == nullptr || (before->plugged == reader.plugged && before->connection == reader.connection)) continue;
    for (auto& l : live_) {
      if (l.place.reader_id != reader.id || !l.card) continue;
      l.card->field_reset();
      l.card->power_off();
    }
  }
  // Cards no longer placed leave; a new card in a place starts with fresh volatile state.
  std::erase_if(live_, [&](const LiveCard& l) {
    return std::none_of(next.cards.begin(), next.cards.end(),
                        [&](const CardPlacement& p) { return p.id == l.place.id; });
  });
  for (auto& [id, image] : files) {
    const CardPlacement* place = nullptr;
    for (const auto& p : next.cards) {
      if (p.id == id) place = &p;
    }
    if (place == nullptr) continue;
    if (LiveCard* known = live(id)) {
      known->card->replace_image(std::move(image));
      continue;
    }
    std::string why;
    auto card = place->family->make(std::move(image), why);
    if (!card) continue;
    card->set_change_guard(this);
    live_.push_back({*place, std::move(card)});
  }
  for (auto& l : live_) {
    for (const auto& p : next.cards) {
      if (p.id != l.place.id) continue;
      // A card taken to another place arrives as a card newly put there.
      if ((p.reader_id != l.place.reader_id || p.slot != l.place.slot) && l.card) {
        l.card->field_reset();
        l.card->power_off();
      }
      l.place = p;
    }
  }
  description_ = std::move(next);
}

// --- Transactions of library calls ------------------------------------------------

int Lab::open_call_transaction() {
  Transaction& t = transaction_;
  if (t.open) return t.status;
  t.open = true;
  auto note = [&](int status) {
    t.status = status;
    t.why = last_error();
    return status;
  };
  if (!store_.same_database())
    return note(fail(KELT_E_LAB_REPLACED,
                     "the lab folder " + store_.path() + " was deleted or replaced since this process read it"));
  if (int opened = store_.begin_change()) return note(opened);
  if (int counted = store_.counters(t.counters)) return note(counted);
  if (resets_seen_ && *resets_seen_ != t.counters.resets)
    return note(fail(KELT_E_LAB_REPLACED, "another process reset or cleared the lab since this call began"));
  if (loaded_ && t.counters == loaded_counters_) return KELT_OK;
  // Another process changed the lab since this call began: what the call
  // changes is read again inside the transaction before it is changed.
  std::string text;
  bool exists = false;
  std::string why;
  LabDescription on_disk;
  if (int read = store_.read(Row::lab(), text, exists)) return note(read);
  if (!exists || !parse_lab(text, on_disk, why))
    return note(fail(KELT_E_LAB_DAMAGED,
                     "lab damaged: " + store_.where(Row::lab()) + ": " + (exists ? why : std::string("missing"))));
  t.on_disk = std::move(on_disk);
  return KELT_OK;
}

void Lab::before_change(Card& card) {
  // A model that touches memory() while the lab adopts what it loaded (an RF
  // reset of a reader plugged anew) changes nothing lasting: no transaction.
  if (adopting_) return;
  LiveCard* changing = live(card);
  if (changing == nullptr) return;
  Transaction& t = transaction_;
  auto note = [&](int status) {
    if (t.status == KELT_OK) {
      t.status = status;
      t.why = last_error();
    }
  };
  open_call_transaction();
  const uint64_t id = changing->place.id;
  for (const auto& touched : t.touched) {
    if (touched.card_id == id) return;
  }
  t.touched.push_back({id, card.image(), changing->place.revision});
  if (t.status != KELT_OK || !t.on_disk) return;
  const CardPlacement* place = nullptr;
  for (const auto& p : t.on_disk->cards) {
    if (p.id == id) place = &p;
  }
  // A card another process took out: the call answers that the card left.
  if (place == nullptr || place->revision == changing->place.revision) return;
  const Row row = Row::card(id);
  std::string text;
  bool exists = false;
  std::string why;
  CardImage image;
  if (int status = store_.read(row, text, exists)) return note(status);
  const bool fits = exists && parse_card(text, image, why) && image.family == place->family->name &&
                    place->family->make(image, why) != nullptr && image.uid == card.image().uid &&
                    image.areas.size() == card.image().areas.size();
  if (!fits) {
    note(fail(KELT_E_LAB_DAMAGED, "lab damaged: " + store_.where(row) + ": " + (exists ? why : "missing")));
    return;
  }
  for (size_t i = 0; i < image.areas.size(); ++i) {
    const auto& area = card.image().areas[i];
    if (image.areas[i].name != area.name || image.areas[i].bytes.size() != area.bytes.size()) {
      note(fail(KELT_E_LAB_DAMAGED, "lab damaged: " + store_.where(row) + ": its areas changed"));
      return;
    }
  }
  card.refresh_image(image);
  changing->place.revision = place->revision;
}

void Lab::roll_back(Transaction& t) {
  for (auto it = t.touched.rbegin(); it != t.touched.rend(); ++it) {
    LiveCard* l = live(it->card_id);
    if (l == nullptr) continue;
    l->card->refresh_image(it->before);
    l->card->take_dirty();
    l->place.revision = it->revision_before;
  }
  if (t.rows_written) keys_.clear();
  // The view may now be behind the database: the next call reads it again.
  loaded_ = false;
}

void Lab::close_call_transaction() {
  store_.end();
  transaction_.open = false;
  transaction_.status = KELT_OK;
  transaction_.why.clear();
  transaction_.on_disk.reset();
  transaction_.touched.clear();
  transaction_.rows_written = false;
  transaction_.counters = {};
}

void Lab::abandon_transaction() {
  if (!transaction_.open) return;
  roll_back(transaction_);
  close_call_transaction();
}

int Lab::save_changed_cards(int) {
  if (!transaction_.open) {
    // Memory changes only through memory(), which opens the transaction.
    for (auto& l : live_) l.card->take_dirty();
    return KELT_OK;
  }
  // The transaction ends with this call, whatever happens below.
  struct Close {
    Lab& lab;
    ~Close() { lab.close_call_transaction(); }
  } close{*this};
  Transaction& t = transaction_;
  std::vector<uint64_t> dirty;
  for (const auto& touched : t.touched) {
    LiveCard* l = live(touched.card_id);
    if (l != nullptr && l->card->take_dirty()) dirty.push_back(touched.card_id);
  }
  auto give_up = [&](int status) {
    roll_back(t);
    store_.end();
    if (status == KELT_E_LAB_REPLACED) {
      // A folder made anew is opened again; a lab reset by another process
      // is read afresh: this view and its handles are the old lab's.
      if (!store_.same_database()) return reopen_replaced();
      drop_view();
      replaced_ = true;
    }
    return status;
  };
  if (t.status != KELT_OK) return give_up(fail(t.status, t.why));
  if (dirty.empty() && !t.rows_written) return KELT_OK;
  if (t.on_disk) {
    // The rest of the view catches up inside the same transaction; the
    // touched cards already hold their current memory with the change made to it.
    bool absent = false;
    if (int status = load_locked(absent)) return give_up(status);
    if (absent) return give_up(fail(KELT_E_LAB_DAMAGED, "lab damaged: " + store_.where(Row::lab()) + " is missing"));
  }
  LabDescription next = description_;
  CardFiles files;
  for (const uint64_t id : dirty) {
    LiveCard* l = live(id);
    const bool placed = l != nullptr && std::any_of(next.cards.begin(), next.cards.end(),
                                                    [&](const CardPlacement& p) { return p.id == id; });
    if (!placed)
      return give_up(fail(KELT_E_NO_CARD,
                          "the card left its place (another process took it out) before its "
                          "change was kept: nothing was written"));
    files.emplace_back(id, l->card->image());
  }
  if (int status = write_change(next, files)) return give_up(status);
  adopt(std::move(next), {});
  return KELT_OK;
}

// --- Changes of the lab ---------------------------------------------------------

int Lab::write_change(LabDescription& next, const CardFiles& files, std::vector<RowWrite> extra) {
  Counters counters;
  if (int status = store_.counters(counters)) return status;
  if (counter_at_limit(counters))
    return fail(KELT_E_LAB_DAMAGED, "lab damaged: " + store_.database_path() + " ran out of change numbers");
  ++counters.changes;
  // Every card this change writes gets the change's number as its revision.
  for (const auto& [id, image] : files) {
    for (auto& place : next.cards) {
      if (place.id == id) place.revision = counters.changes;
    }
  }
  for (const auto& w : extra) {
    if (int status = store_.write(w.row, w.text)) return status;
  }
  for (const auto& [id, image] : files) {
    if (int status = store_.write(Row::card(id), format_card(image))) return status;
  }
  if (int status = store_.write(Row::lab(), format_lab(next))) return status;
  for (const auto& before : description_.cards) {
    const bool kept =
        std::any_of(next.cards.begin(), next.cards.end(), [&](const auto& p) { return p.id == before.id; });
    if (!kept) {
      if (int status = store_.remove(Row::card(before.id))) return status;
    }
  }
  for (const auto& before : description_.readers) {
    if (next.reader(before.id) != nullptr) continue;
    // A reader's key store and panel go with it.
    if (int status = store_.remove(Row::keys(before.id))) return status;
    if (int status = store_.remove(Row::panel(before.id))) return status;
  }
  if (int status = store_.set_counters(counters)) return status;
  if (int status = store_.commit()) return status;
  for (const auto& before : description_.readers) {
    if (next.reader(before.id) == nullptr) keys_.erase(before.id);
  }
  loaded_counters_ = counters;
  resets_seen_ = counters.resets;
  loaded_ = true;
  return KELT_OK;
}

int Lab::lock_current() {
  if (!store_.is_open()) return fail(KELT_E_LAB_IO, "the lab folder is not open");
  if (!store_.same_database()) {
    fail(KELT_E_LAB_REPLACED,
         "the lab folder " + store_.path() + " was deleted or replaced since this process read it");
    if (int status = reopen_replaced(); status != KELT_E_LAB_REPLACED) return status;
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (int status = store_.begin_change()) return status;
    bool absent = false;
    if (int status = load_locked(absent)) {
      store_.end();
      return status;
    }
    if (!absent) return KELT_OK;
    // An empty database gets the default lab, committed on its own; the
    // change then opens again on it.
    if (int status = create_default_locked()) {
      store_.end();
      return status;
    }
  }
  return fail(KELT_E_LAB_DAMAGED, "lab damaged: " + store_.where(Row::lab()) + " is missing");
}

template <class Edit>
int Lab::change(Edit&& edit) {
  abandon_transaction();
  if (int status = lock_current()) return status;
  LabDescription next = description_;
  CardFiles files;
  std::vector<RowWrite> extra;
  if (int refused = edit(next, files, extra)) {
    store_.end();
    return refused;
  }
  if (files.empty() && extra.empty() && format_lab(next) == format_lab(description_)) {
    store_.end();
    return KELT_OK;  // nothing to write
  }
  if (int failed = write_change(next, files, std::move(extra))) {
    store_.end();
    loaded_ = false;
    return failed;
  }
  adopt(std::move(next), std::move(files));
  return KELT_OK;
}

namespace {

// The default lab's second reader, on COM1 at 115200 baud, holds the CPU
// cards: Type A and Type B in its field, contact cards in its contact slot
// and in SAM1, each with only its MF, guarded by the preset external key.
void add_default_cpu_reader(LabDescription& lab, std::vector<std::pair<uint64_t, CardImage>>& files,
                            const Presets& presets) {
  constexpr int kCom1 = 0;
  constexpr int kRate = 115200;  // bits per second
  struct DefaultCard {
    Slot slot;
    std::string_view family;
    std::string_view uid;
  };
  static constexpr DefaultCard kCards[] = {
      {Slot::Field, "cpu", "5A1C3E77"},
      {Slot::Field, "cpu-b", "B2F40916"},
      {Slot::Contact, "cpu", "C0A1E5D2"},
      {Slot::Sam1, "cpu", "5A4D0001"},
  };
  ReaderDesc reader;
  reader.id = lab.next_reader++;
  reader.attachment = Attachment::Serial;
  reader.port = kCom1;
  reader.rate = kRate;
  reader.version = KELT_LAB_DEFAULT_SERIAL_VERSION;
  lab.readers.push_back(reader);
  for (const DefaultCard& card : kCards) {
    const CardFamily& family = *find_family(card.family);
    CardPlacement place{lab.next_card++, reader.id, card.slot, &family, 0};
    lab.cards.push_back(place);
    files.emplace_back(place.id, family.preset(*parse_hex(card.uid), presets));
  }
}

// The default lab: one USB reader with the default S50 in its field, ids from 1.
LabDescription default_lab(const Presets& presets, std::vector<std::pair<uint64_t, CardImage>>& files) {
  LabDescription lab;
  ReaderDesc reader;
  reader.id = lab.next_reader++;
  reader.version = KELT_LAB_DEFAULT_USB_VERSION;
  lab.readers.push_back(reader);
  const CardFamily& family = *find_family("mifare-s50");
  const auto uid = parse_hex(KELT_LAB_DEFAULT_UID);
  CardPlacement place{lab.next_card++, reader.id, Slot::Field, &family, 0};
  lab.cards.push_back(place);
  // An SLE4442 in the contact slot, so that its dialog works out of the box.
  const CardFamily& sle4442 = *find_family("sle4442");
  const auto sle4442_serial = parse_hex(kDefaultSle4442Serial);
  const CardPlacement contact{lab.next_card++, reader.id, Slot::Contact, &sle4442, 0};
  lab.cards.push_back(contact);
  files.emplace_back(place.id, family.preset(*uid, presets));
  files.emplace_back(contact.id, sle4442.preset(*sle4442_serial, presets));
  // The field holds one card of each protocol, so that every contactless
  // dialog finds its card at first start.
  struct DefaultCard {
    const char* family;
    const char* uid;
  };
  constexpr DefaultCard kMoreFieldCards[] = {
      {"icode-sli", KELT_LAB_DEFAULT_LABEL_UID},
      {"em4100", KELT_LAB_DEFAULT_ID_CARD_UID},
      {"at88rf020", KELT_LAB_DEFAULT_AT88RF020_PUPI},
  };
  for (const DefaultCard& card : kMoreFieldCards) {
    const CardFamily& more = *find_family(card.family);
    const auto more_uid = parse_hex(card.uid);
    const CardPlacement field{lab.next_card++, reader.id, Slot::Field, &more, 0};
    lab.cards.push_back(field);
    files.emplace_back(field.id, more.preset(*more_uid, presets));
  }
  add_default_cpu_reader(lab, files, presets);
  return lab;
}

}  // namespace

int Lab::create_default_locked() {
  Presets presets;
  std::vector<RowWrite> writes;
  if (int status = presets_locked(presets, writes)) return status;
  CardFiles files;
  LabDescription lab = default_lab(presets, files);
  description_ = {};
  live_.clear();
  if (int status = write_change(lab, files, std::move(writes))) return status;
  adopt(std::move(lab), std::move(files));
  return KELT_OK;
}

int Lab::reset(std::string& notice) {
  notice.clear();
  if (!store_.is_open()) return fail(KELT_E_LAB_IO, "the lab folder is not open");
  abandon_transaction();
  if (!store_.same_database()) {
    fail(KELT_E_LAB_REPLACED, "the lab folder " + store_.path() + " was deleted or replaced");
    if (int status = reopen_replaced(); status != KELT_E_LAB_REPLACED) return status;
  }
  if (int status = store_.begin_change()) return status;
  struct End {
    LabStore& store;
    ~End() { store.end(); }
  } end{store_};
  // What reset needs is checked before anything changes.
  Presets presets;
  std::vector<RowWrite> writes;
  std::string text;
  bool exists = false;
  if (int read = store_.read(Row::presets(), text, exists)) return read;
  std::string why;
  if (!exists) {
    writes.push_back({Row::presets(), format_presets(presets)});
  } else if (!parse_presets(text, presets, why)) {
    presets = Presets{};
    writes.push_back({Row::presets(), format_presets(presets)});
    notice = "the presets in " + store_.database_path() + " were damaged (" + why + "): replaced by the defaults";
  }
  Counters counters;
  if (int status = store_.counters(counters)) return status;
  // One transaction: every process sees the old lab or the new one, and
  // the reset count tells them the lab was made anew.
  CardFiles files;
  LabDescription lab = default_lab(presets, files);
  for (const RowKind kind : {RowKind::Card, RowKind::Keys, RowKind::Panel}) {
    if (int status = store_.remove_all(kind)) {
      notice.clear();
      return status;
    }
  }
  ++counters.resets;
  if (int status = store_.set_counters(counters)) {
    notice.clear();
    return status;
  }
  drop_view();
  if (int status = write_change(lab, files, std::move(writes))) {
    notice.clear();
    return status;
  }
  adopt(std::move(lab), std::move(files));
  return KELT_OK;
}

int Lab::presets_locked(Presets& presets, std::vector<RowWrite>& writes) {
  std::string text;
  bool exists = false;
  if (int status = store_.read(Row::presets(), text, exists)) return status;
  if (!exists) {
    presets = Presets{};
    writes.push_back({Row::presets(), format_presets(presets)});
    return KELT_OK;
  }
  std::string why;
  if (!parse_presets(text, presets, why))
    return fail(KELT_E_LAB_DAMAGED, "lab damaged: " + store_.where(Row::presets()) + ": " + why);
  return KELT_OK;
}

int Lab::presets_text(std::string& text) {
  Presets presets;
  std::vector<RowWrite> unused;
  if (int status = store_.begin_read()) return status;
  const int status = presets_locked(presets, unused);
  store_.end();
  if (status) return status;
  text = format_presets(presets);
  return KELT_OK;
}

int Lab::set_presets(const std::string& text) {
  Presets presets;
  std::string why;
  if (!parse_presets(text, presets, why)) return fail(KELT_E_BAD_ARGUMENT, "presets: " + why);
  return change([&](LabDescription&, CardFiles&, std::vector<RowWrite>& extra) -> int {
    extra.push_back({Row::presets(), format_presets(presets)});
    return KELT_OK;
  });
}

int Lab::clear() {
  return change([](LabDescription& next, CardFiles&, std::vector<RowWrite>&) -> int {
    next.readers.clear();
    next.cards.clear();
    return KELT_OK;
  });
}

int Lab::add_reader(ReaderDesc reader, int& id) {
  if (!version_acceptable(reader.version))
    return fail(KELT_E_BAD_ARGUMENT, "a version must be 1 to 254 printable characters");
  if (reader.attachment == Attachment::Serial) {
    if (reader.port < 0 || reader.port >= kSerialPortCount)
      return fail(KELT_E_BAD_ARGUMENT, "serial ports are 0 to 5 (COM1 to COM6)");
    if (!serial_rate_acceptable(reader.rate))
      return fail(KELT_E_BAD_ARGUMENT, "rates are 1200 2400 4800 9600 14400 19200 28800 38400 57600 115200");
  }
  return change([&](LabDescription& next, CardFiles&, std::vector<RowWrite>&) -> int {
    for (const auto& other : next.readers) {
      if (reader.attachment == Attachment::Serial && other.attachment == Attachment::Serial &&
          other.port == reader.port)
        return fail(KELT_E_LAB_PORT_TAKEN,
                    "reader " + std::to_string(other.id) + " is attached to COM" + std::to_string(reader.port + 1));
    }
    if (next.next_reader + 1 >= kReaderIdLimit)
      return fail(KELT_E_LAB_DAMAGED, "the lab ran out of reader ids (keltlab reset starts again)");
    reader.id = next.next_reader++;
    reader.plugged = true;
    reader.connection = 1;
    id = reader.id;
    next.readers.push_back(reader);
    return KELT_OK;
  });
}

int Lab::remove_reader(int id) {
  return change([&](LabDescription& next, CardFiles&, std::vector<RowWrite>&) -> int {
    if (next.reader(id) == nullptr)
      return fail(KELT_E_LAB_NO_SUCH_READER, "no reader " + std::to_string(id) + " in the lab");
    std::erase_if(next.readers, [&](const ReaderDesc& r) { return r.id == id; });
    std::erase_if(next.cards, [&](const CardPlacement& c) { return c.reader_id == id; });
    return KELT_OK;
  });
}

int Lab::set_plugged(int id, bool plugged) {
  return change([&](LabDescription& next, CardFiles&, std::vector<RowWrite>&) -> int {
    ReaderDesc* reader = next.reader(id);
    if (reader == nullptr) return fail(KELT_E_LAB_NO_SUCH_READER, "no reader " + std::to_string(id) + " in the lab");
    if (reader->plugged != plugged && plugged) {
      if (reader->connection + 1 >= kConnectionLimit)
        return fail(KELT_E_LAB_DAMAGED, "reader " + std::to_string(id) + " was plugged in too often (remove it)");
      ++reader->connection;
    }
    reader->plugged = plugged;
    return KELT_OK;
  });
}

int Lab::insert_card(int reader_id, Slot slot, const CardFamily& family, std::span<const uint8_t> uid, bool factory) {
  std::vector<uint8_t> chosen(uid.begin(), uid.end());
  if (chosen.empty()) chosen = family.random_uid(random_, family.uid_sizes.front());
  const bool size_ok =
      std::find(family.uid_sizes.begin(), family.uid_sizes.end(), chosen.size()) != family.uid_sizes.end();
  if (!size_ok || !family.uid_acceptable(chosen))
    return fail(KELT_E_BAD_ARGUMENT, "that UID does not fit a " + std::string(family.name) + " card");
  return change([&](LabDescription& next, CardFiles& files, std::vector<RowWrite>& extra) -> int {
    if (int status = check_place(next, reader_id, slot, family)) {
      return fail(status, std::string(kelt_strerror(status)) + ": reader " + std::to_string(reader_id) + " " +
                              std::string(slot_name(slot)));
    }
    Presets presets;
    if (!factory) {
      if (int status = presets_locked(presets, extra)) return status;
    }
    if (next.next_card + 1 >= kCardIdLimit)
      return fail(KELT_E_LAB_DAMAGED, "the lab ran out of card ids (keltlab reset starts again)");
    const CardPlacement place{next.next_card++, reader_id, slot, &family, 0};
    next.cards.push_back(place);
    files.emplace_back(place.id, factory ? family.blank(chosen) : family.preset(chosen, presets));
    return KELT_OK;
  });
}

int Lab::remove_cards(int reader_id, Slot slot, const CardFamily* family) {
  return change([&](LabDescription& next, CardFiles&, std::vector<RowWrite>&) -> int {
    if (next.reader(reader_id) == nullptr)
      return fail(KELT_E_LAB_NO_SUCH_READER, "no reader " + std::to_string(reader_id) + " in the lab");
    const auto removed = std::erase_if(next.cards, [&](const CardPlacement& c) {
      return c.reader_id == reader_id && c.slot == slot && (family == nullptr || c.family == family);
    });
    if (removed == 0)
      return fail(KELT_E_LAB_SLOT_EMPTY,
                  "no such card in reader " + std::to_string(reader_id) + " " + std::string(slot_name(slot)));
    return KELT_OK;
  });
}

bool Lab::has_uid(const CardPlacement& place, std::span<const uint8_t> uid) {
  const LiveCard* known = live(place.id);
  return known != nullptr && known->card &&
         std::equal(uid.begin(), uid.end(), known->card->image().uid.begin(), known->card->image().uid.end());
}

int Lab::remove_card_with_uid(int reader_id, Slot slot, std::span<const uint8_t> uid) {
  return change([&](LabDescription& next, CardFiles&, std::vector<RowWrite>&) -> int {
    if (next.reader(reader_id) == nullptr)
      return fail(KELT_E_LAB_NO_SUCH_READER, "no reader " + std::to_string(reader_id) + " in the lab");
    const auto removed = std::erase_if(next.cards, [&](const CardPlacement& c) {
      return c.reader_id == reader_id && c.slot == slot && has_uid(c, uid);
    });
    if (removed == 0)
      return fail(KELT_E_LAB_SLOT_EMPTY, "no card with UID " + to_hex(uid) + " in reader " + std::to_string(reader_id) +
                                             " " + std::string(slot_name(slot)));
    return KELT_OK;
  });
}

int Lab::move_card(int reader_id, Slot slot, const CardFamily& family, int to_reader_id, Slot to_slot) {
  return move_chosen(
      reader_id, slot, [&](const CardPlacement& c) { return c.family == &family; },
      "no " + std::string(family.name) + " card", to_reader_id, to_slot);
}

int Lab::move_card_with_uid(int reader_id, Slot slot, std::span<const uint8_t> uid, int to_reader_id, Slot to_slot) {
  return move_chosen(
      reader_id, slot, [&](const CardPlacement& c) { return has_uid(c, uid); }, "no card with UID " + to_hex(uid),
      to_reader_id, to_slot);
}

int Lab::move_chosen(int reader_id, Slot slot, const CardChoice& chosen, const std::string& what, int to_reader_id,
                     Slot to_slot) {
  return change([&](LabDescription& next, CardFiles&, std::vector<RowWrite>&) -> int {
    if (next.reader(reader_id) == nullptr)
      return fail(KELT_E_LAB_NO_SUCH_READER, "no reader " + std::to_string(reader_id) + " in the lab");
    const auto moving = std::find_if(next.cards.begin(), next.cards.end(), [&](const CardPlacement& c) {
      return c.reader_id == reader_id && c.slot == slot && chosen(c);
    });
    if (moving == next.cards.end())
      return fail(KELT_E_LAB_SLOT_EMPTY,
                  what + " in reader " + std::to_string(reader_id) + " " + std::string(slot_name(slot)));
    CardPlacement card = *moving;
    next.cards.erase(moving);
    // The place is checked without the card, so a card put back where it
    // lies is no clash with itself.
    if (int status = check_place(next, to_reader_id, to_slot, *card.family)) {
      return fail(status, std::string(kelt_strerror(status)) + ": reader " + std::to_string(to_reader_id) + " " +
                              std::string(slot_name(to_slot)));
    }
    card.reader_id = to_reader_id;
    card.slot = to_slot;
    next.cards.push_back(card);
    return KELT_OK;
  });
}

int Lab::put_card_memory(int reader_id, Slot slot, const CardFamily& family, std::span<const uint8_t> uid,
                         const std::vector<uint8_t>& memory, bool force, bool& replaced) {
  const std::string place_name = "reader " + std::to_string(reader_id) + " " + std::string(slot_name(slot));
  return change([&](LabDescription& next, CardFiles& files, std::vector<RowWrite>& extra) -> int {
    if (next.reader(reader_id) == nullptr)
      return fail(KELT_E_LAB_NO_SUCH_READER, "no reader " + std::to_string(reader_id) + " in the lab");
    CardPlacement* existing = nullptr;
    // Of a stack holding several cards of the family, the first, as an export takes it.
    for (auto& c : next.cards) {
      if (c.reader_id == reader_id && c.slot == slot && c.family == &family) {
        existing = &c;
        break;
      }
    }
    CardImage image;
    if (existing != nullptr) {
      const LiveCard* card = live(existing->id);
      if (card == nullptr || !card->card)
        return fail(KELT_E_LAB_DAMAGED, "the card at " + place_name + " is not loaded");
      image = card->card->image();
      if (!uid.empty() && !std::equal(uid.begin(), uid.end(), image.uid.begin(), image.uid.end()) && !force) {
        return fail(KELT_E_IMAGE_NEEDS_FORCE, "the image's UID " + to_hex(uid) + " is not the UID " +
                                                  to_hex(image.uid) + " of the card at " + place_name +
                                                  ": force it to replace the card's");
      }
    } else {
      if (int status = check_place(next, reader_id, slot, family))
        return fail(status, std::string(kelt_strerror(status)) + ": " + place_name);
      std::vector<uint8_t> chosen(uid.begin(), uid.end());
      if (chosen.empty()) chosen = family.random_uid(random_, family.uid_sizes.front());
      const bool size_ok =
          std::find(family.uid_sizes.begin(), family.uid_sizes.end(), chosen.size()) != family.uid_sizes.end();
      if (!size_ok || !family.uid_acceptable(chosen))
        return fail(KELT_E_IMAGE_REFUSED,
                    "the UID " + to_hex(chosen) + " does not fit a " + std::string(family.name) + " card");
      Presets presets;
      if (int status = presets_locked(presets, extra)) return status;
      image = family.preset(chosen, presets);
    }
    if (!uid.empty()) image.uid.assign(uid.begin(), uid.end());
    MemoryArea* main = image.area("main");
    if (main == nullptr || main->bytes.size() != memory.size())
      return fail(KELT_E_IMAGE_REFUSED, "a " + std::string(family.name) + " card has no memory of " +
                                            std::to_string(memory.size()) + " bytes");
    main->bytes = memory;
    // The card must accept what it is given, as a card file would be checked.
    std::string why;
    if (!family.make(image, why)) return fail(KELT_E_IMAGE_REFUSED, "the image does not fit the card: " + why);
    replaced = existing != nullptr;
    if (existing != nullptr) {
      files.emplace_back(existing->id, std::move(image));
    } else {
      if (next.next_card + 1 >= kCardIdLimit)
        return fail(KELT_E_LAB_DAMAGED, "the lab ran out of card ids (keltlab reset starts again)");
      const CardPlacement place{next.next_card++, reader_id, slot, &family, 0};
      next.cards.push_back(place);
      files.emplace_back(place.id, std::move(image));
    }
    return KELT_OK;
  });
}

Card* Lab::card_at(int reader_id, Slot slot, FieldProtocol protocol) {
  for (auto& l : live_) {
    if (l.place.reader_id == reader_id && l.place.slot == slot &&
        (slot != Slot::Field || l.place.family->protocol == protocol))
      return l.card.get();
  }
  return nullptr;
}

size_t Lab::field_cards(int reader_id, FieldProtocol protocol, std::span<Card*> out) {
  size_t count = 0;
  for (auto& l : live_) {
    if (l.place.reader_id != reader_id || l.place.slot != Slot::Field || l.place.family->protocol != protocol) continue;
    if (count < out.size()) out[count] = l.card.get();
    ++count;
  }
  return count;
}

std::vector<std::pair<const CardPlacement*, const Card*>> Lab::cards_in(int reader_id, Slot slot) const {
  std::vector<std::pair<const CardPlacement*, const Card*>> cards;
  for (const auto& l : live_) {
    if (l.place.reader_id == reader_id && l.place.slot == slot) cards.emplace_back(&l.place, l.card.get());
  }
  return cards;
}

void Lab::reset_field(int reader_id) {
  for (auto& l : live_) {
    if (l.place.reader_id == reader_id && l.place.slot == Slot::Field) l.card->field_reset();
  }
}

int Lab::reader_keys(int reader_id, const ReaderKeys*& keys) {
  if (const auto known = keys_.find(reader_id); known != keys_.end()) {
    keys = &known->second;
    return KELT_OK;
  }
  const Row row = Row::keys(reader_id);
  std::string text;
  bool exists = false;
  if (int status = store_.read(row, text, exists)) return status;
  ReaderKeys loaded;
  std::string why;
  if (exists && !parse_keys(text, loaded, why))
    return fail(KELT_E_LAB_DAMAGED, "lab damaged: " + store_.where(row) + ": " + why);
  keys = &keys_.insert_or_assign(reader_id, loaded).first->second;
  return KELT_OK;
}

int Lab::store_reader_key(int reader_id, KeySlot where, const StoredKey& key) {
  if (int status = open_call_transaction()) return status;
  const LabDescription& current = transaction_.on_disk ? *transaction_.on_disk : description_;
  if (current.reader(reader_id) == nullptr)
    return fail(KELT_E_LAB_NO_SUCH_READER, "no reader " + std::to_string(reader_id) + " in the lab");
  // The key store as committed, read inside the transaction.
  keys_.erase(reader_id);
  const ReaderKeys* stored = nullptr;
  if (int status = reader_keys(reader_id, stored)) return status;
  if (stored->at(where) == key) return KELT_OK;  // loading the same key again writes nothing
  ReaderKeys next = *stored;
  next.at(where) = key;
  if (int status = store_.write(Row::keys(reader_id), format_keys(next))) return status;
  transaction_.rows_written = true;
  keys_.insert_or_assign(reader_id, next);  // taken back by the roll-back should the commit fail
  return KELT_OK;
}

int Lab::read_reader_panel(int reader_id, std::string& text, bool& exists) {
  return store_.read(Row::panel(reader_id), text, exists);
}

int Lab::change_reader_panel(int reader_id, const ReaderFileEdit& edit) {
  if (int status = open_call_transaction()) return status;
  const LabDescription& current = transaction_.on_disk ? *transaction_.on_disk : description_;
  if (current.reader(reader_id) == nullptr)
    return fail(KELT_E_LAB_NO_SUCH_READER, "no reader " + std::to_string(reader_id) + " in the lab");
  const Row row = Row::panel(reader_id);
  std::string text;
  bool exists = false;
  if (int status = store_.read(row, text, exists)) return status;
  const std::string before = text;
  if (int status = edit(text, exists)) return status;
  if (exists && text == before) return KELT_OK;
  if (int status = store_.write(row, text)) return status;
  transaction_.rows_written = true;
  return KELT_OK;
}

std::string dump_card(const CardImage& card) {
  constexpr size_t kBytesPerLine = 16;
  const auto dump_bytes = [](std::string& text, std::span<const uint8_t> bytes) {
    for (size_t offset = 0; offset < bytes.size(); offset += kBytesPerLine) {
      char label[24];
      std::snprintf(label, sizeof label, "%04zX:", offset);
      text += label;
      for (size_t i = offset; i < std::min(offset + kBytesPerLine, bytes.size()); ++i) {
        text += ' ';
        text += to_hex(bytes.subspan(i, 1));
      }
      text += '\n';
    }
  };
  std::string text = card.family + " uid " + to_hex(card.uid) + "\n";
  for (const auto& [name, value] : card.values) text += name + " = " + value + "\n";
  if (const CardFamily* family = find_family(card.family); family != nullptr && family->dump_memory != nullptr)
    return text + family->dump_memory(card);
  for (const auto& area : card.areas) {
    text += area.name + " (" + std::to_string(area.bytes.size()) + " bytes)\n";
    dump_bytes(text, area.bytes);
  }
  // A CPU card's file tree: each file with its attributes, records and data.
  for (const auto& file : card.files) {
    text += "file " + file.path;
    for (const auto& [name, value] : file.attributes) text += " " + name + "=" + value;
    text += "\n";
    for (const auto& record : file.records) text += "  record " + to_hex(record) + "\n";
    if (!file.data.empty()) {
      text += "  data (" + std::to_string(file.data.size()) + " bytes)\n";
      dump_bytes(text, file.data);
    }
  }
  return text;
}

}  // namespace kelt::lab
