// The lab's store: one SQLite database in the lab folder (lab.db) holding
// the lab's state as rows, each row the text of its kind (the description of
// readers and places, the presets, one row a card, a key store or a panel of
// a reader). Every change is one BEGIN IMMEDIATE ... COMMIT on the rows read
// inside it; the commit is synced before it is acknowledged. Other processes'
// commits are noticed through the database's own change detection, and a
// change counter that reset and clear move on too, never back.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kelt::lab {

// The folder named by KELT_LAB, else $XDG_STATE_HOME/kelt-lab, else
// ~/.local/state/kelt-lab. Empty (with why) when none can be named.
std::string lab_folder_from_environment(std::string& why);

// The kinds of rows, one table each.
enum class RowKind : uint8_t { Lab, Presets, Card, Keys, Panel };

// One row: the lab's description and the presets have no id; cards are
// named by card id, key stores and panels by reader id.
struct Row {
  RowKind kind = RowKind::Lab;
  int64_t id = 0;

  static Row lab() { return {RowKind::Lab, 0}; }
  static Row presets() { return {RowKind::Presets, 0}; }
  static Row card(uint64_t id) { return {RowKind::Card, static_cast<int64_t>(id)}; }
  static Row keys(int reader) { return {RowKind::Keys, reader}; }
  static Row panel(int reader) { return {RowKind::Panel, reader}; }
  bool operator==(const Row&) const = default;
};

// How a message names a row: "card 3", "the key store of reader 1".
std::string row_name(Row row);

// The counters every change and every reset or clear move on.
struct Counters {
  uint64_t changes = 0;  // every committed change; names versions of cards
  uint64_t resets = 0;   // every reset and clear: a lab made anew
  bool operator==(const Counters&) const = default;
};

inline constexpr std::string_view kDatabaseFile = "lab.db";

class LabStore {
 public:
  LabStore() = default;
  ~LabStore();
  LabStore(const LabStore&) = delete;
  LabStore& operator=(const LabStore&) = delete;

  // Creates the folder (mode 0700) and the database when missing, imports a
  // lab of text files found there (once), and opens it; a folder or database
  // that cannot be written is opened for reading. set_damaged_aside: a
  // database file that is not one is renamed to lab.db.damaged and a new
  // one made (reset's way out).
  int open(std::string folder, bool set_damaged_aside = false);
  void close();
  bool is_open() const { return db_ != nullptr; }
  bool read_only() const { return read_only_; }
  const std::string& path() const { return folder_; }
  std::string database_path() const;
  // "card 3 in /path/lab.db", for messages.
  std::string where(Row row) const;

  // Whether another connection committed since the last look (no lock, no
  // write; the first look after open says true). When nothing was
  // committed this costs a look at the log's index in shared memory, no
  // system call.
  int look_for_changes(bool& changed);
  // Whether the folder's database is still the one opened (one stat): false
  // when the folder was deleted, or made anew.
  bool same_database() const;

  // A read transaction: one consistent view of the rows, no write lock.
  int begin_read();
  // A change: the write lock, then the rows as they are now. Refused with
  // KELT_E_LAB_IO on a read-only lab.
  int begin_change();
  // Commits the change durably (the acknowledgement may follow).
  int commit();
  // Ends a read, or drops a change; never fails.
  void end();
  bool in_transaction() const { return depth_ != 0; }

  // Inside a transaction.
  int read(Row row, std::string& text, bool& exists);
  int write(Row row, const std::string& text);
  int remove(Row row);
  // Every row of a kind goes (reset).
  int remove_all(RowKind kind);
  int counters(Counters& counters);
  int set_counters(const Counters& counters);

  // For the tests of failures: the nth step of a change from now on
  // (opening it, writing or removing a row, the commit) fails as an I/O
  // error would; 0 disarms.
  static void fail_operation(int nth);
  // The nth commit from now on fails; 0 disarms.
  static void fail_commit(int nth);
  // A test's hook called at the steps of every change (see kelt_lab.h).
  using StepHook = void (*)(int step, void* context);
  static void set_step_hook(StepHook hook, void* context);

 private:
  int sqlite_error(const std::string& what) const;
  int prepare(sqlite3_stmt*& statement, const char* sql);
  int run(const char* sql);
  int open_database();
  // Creates the tables a new database lacks, in one transaction.
  int create_schema();
  int import_text_lab();
  void finalize_statements();

  std::string folder_;
  sqlite3* db_ = nullptr;
  bool read_only_ = false;
  dev_t device_ = 0;  // identity of the database file when opened
  ino_t inode_ = 0;
  int depth_ = 0;       // 1 inside a transaction
  int log_frames_ = 0;  // pages in the log after the last commit
  bool changing_ = false;
  int64_t data_version_ = -1;
  // The start of the first header of the log's index (the database's -shm
  // file, mapped by SQLite), which every commit rewrites: its change counter,
  // the log's last frame and the database's size; as seen at the last look.
  static constexpr size_t kIndexHeaderWords = 3;
  const volatile uint64_t* log_index_ = nullptr;
  std::array<uint64_t, kIndexHeaderWords> seen_index_header_{};
  bool index_header_seen_ = false;
  bool map_log_index();
  sqlite3_stmt* data_version_statement_ = nullptr;
  std::vector<std::pair<const char*, sqlite3_stmt*>> statements_;
};

}  // namespace kelt::lab
