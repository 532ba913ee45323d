#include "lab_store.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "../include/kelt.h"
#include "../include/kelt_lab.h"
#include "lab_format.hpp"
#include "last_error.hpp"

namespace kelt::lab {
namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;
constexpr off_t kMaxImportedFileSize = 4 << 20;  // bytes; an S70 card file is about 10 KiB
// A change waits this long for another process's change before it gives up.
constexpr long kLockWaitMilliseconds = 30'000;
// Pages of the log after which a commit checkpoints it (SQLite's default).
constexpr int kCheckpointFrames = 1000;
// Where the text files of an imported lab are kept.
constexpr std::string_view kImportedFolder = "text-lab-imported";
// The database's own files beside it; each must be a regular file.
constexpr std::string_view kDatabaseCompanions[] = {"", "-wal", "-shm", "-journal"};

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS state(name TEXT PRIMARY KEY NOT NULL, text TEXT NOT NULL) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS cards(id INTEGER PRIMARY KEY, text TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS reader_keys(reader INTEGER PRIMARY KEY, text TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS panels(reader INTEGER PRIMARY KEY, text TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS counters(name TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID;
INSERT OR IGNORE INTO counters VALUES ('changes', 0), ('resets', 0), ('imported', 0);
)sql";

// The statements of each kind of row: read, write, remove, remove all.
struct RowSql {
  const char* read;
  const char* write;
  const char* remove;
  const char* remove_all;
};

RowSql row_sql(RowKind kind) {
  switch (kind) {
    case RowKind::Lab:
      return {"SELECT text FROM state WHERE name = 'lab' AND ?1 = 0",
              "INSERT OR REPLACE INTO state VALUES ('lab', ?2) -- ?1",
              "DELETE FROM state WHERE name = 'lab' AND ?1 = 0", "DELETE FROM state WHERE name = 'lab'"};
    case RowKind::Presets:
      return {"SELECT text FROM state WHERE name = 'presets' AND ?1 = 0",
              "INSERT OR REPLACE INTO state VALUES ('presets', ?2) -- ?1",
              "DELETE FROM state WHERE name = 'presets' AND ?1 = 0", "DELETE FROM state WHERE name = 'presets'"};
    case RowKind::Card:
      return {"SELECT text FROM cards WHERE id = ?1", "INSERT OR REPLACE INTO cards VALUES (?1, ?2)",
              "DELETE FROM cards WHERE id = ?1", "DELETE FROM cards"};
    case RowKind::Keys:
      return {"SELECT text FROM reader_keys WHERE reader = ?1", "INSERT OR REPLACE INTO reader_keys VALUES (?1, ?2)",
              "DELETE FROM reader_keys WHERE reader = ?1", "DELETE FROM reader_keys"};
    case RowKind::Panel:
      break;
  }
  return {"SELECT text FROM panels WHERE reader = ?1", "INSERT OR REPLACE INTO panels VALUES (?1, ?2)",
          "DELETE FROM panels WHERE reader = ?1", "DELETE FROM panels"};
}

// Injected failures (fail_operation): counts the steps of changes down to the failing one.
std::atomic<int> g_steps_until_failure{0};
std::atomic<int> g_commits_until_failure{0};
std::atomic<LabStore::StepHook> g_step_hook{nullptr};
std::atomic<void*> g_step_context{nullptr};

bool counted_down(std::atomic<int>& counter) {
  int left = counter.load();
  while (left > 0 && !counter.compare_exchange_weak(left, left - 1)) {
  }
  return left == 1;
}

bool injected_failure() { return counted_down(g_steps_until_failure); }

void step(int which) {
  if (LabStore::StepHook hook = g_step_hook.load()) hook(which, g_step_context.load());
}

int io_error(const std::string& what, const std::string& path) {
  return fail(KELT_E_LAB_IO, what + " " + path + ": " + std::strerror(errno));
}

// mkdir -p with the lab's mode for the folders it creates.
bool make_folders(const std::string& path) {
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    const std::string prefix = path.substr(0, at);
    if (::mkdir(prefix.c_str(), kFolderMode) != 0 && errno != EEXIST) return false;
  }
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The waits for another process's change: short sleeps, as a change holds
// the lock for about one sync of the disk, up to the limit.
int wait_for_lock(void*, int attempt) {
  thread_local timespec started{};
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  if (attempt == 0) started = now;
  const long waited = (now.tv_sec - started.tv_sec) * 1000 + (now.tv_nsec - started.tv_nsec) / 1'000'000;
  if (waited >= kLockWaitMilliseconds) return 0;
  const long microseconds = attempt < 10 ? 20L * (attempt + 1) : 500L;
  const timespec pause{0, microseconds * 1000};
  ::nanosleep(&pause, nullptr);
  return 1;
}

// A text file of an old lab folder, read without following links or waiting
// on anything that is not a regular file; false for such a file.
bool read_regular_file(const std::string& path, std::string& content) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxImportedFileSize;
  content.clear();
  char buffer[8192];
  while (ok) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    content.append(buffer, static_cast<size_t>(n));
    if (content.size() > static_cast<size_t>(kMaxImportedFileSize)) ok = false;
  }
  ::close(fd);
  return ok;
}

// "card-12.txt" -> 12 for prefix "card-".
bool numbered_name(std::string_view name, std::string_view prefix, int64_t& id) {
  constexpr std::string_view kSuffix = ".txt";
  if (!name.starts_with(prefix) || !name.ends_with(kSuffix)) return false;
  name.remove_prefix(prefix.size());
  name.remove_suffix(kSuffix.size());
  if (name.empty() || name.size() > 18 || name.front() == '0') return false;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), id);
  return error == std::errc() && end == name.data() + name.size() && id > 0;
}

}  // namespace

std::string lab_folder_from_environment(std::string& why) {
  const char* lab = std::getenv("KELT_LAB");
  if (lab != nullptr && *lab != '\0') return lab;
  // XDG says a relative XDG_STATE_HOME is to be ignored.
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return std::string(state) + "/kelt-lab";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state/kelt-lab";
  why = "no lab folder: set KELT_LAB or HOME";
  return {};
}

std::string row_name(Row row) {
  switch (row.kind) {
    case RowKind::Lab:
      return "the lab's readers and cards";
    case RowKind::Presets:
      return "the presets";
    case RowKind::Card:
      return "card " + std::to_string(row.id);
    case RowKind::Keys:
      return "the key store of reader " + std::to_string(row.id);
    case RowKind::Panel:
      break;
  }
  return "the panel of reader " + std::to_string(row.id);
}

void LabStore::fail_operation(int nth) { g_steps_until_failure.store(nth < 0 ? 0 : nth); }

void LabStore::fail_commit(int nth) { g_commits_until_failure.store(nth < 0 ? 0 : nth); }

void LabStore::set_step_hook(StepHook hook, void* context) {
  g_step_context.store(context);
  g_step_hook.store(hook);
}

LabStore::~LabStore() { close(); }

std::string LabStore::database_path() const { return folder_ + "/" + std::string(kDatabaseFile); }

std::string LabStore::where(Row row) const { return row_name(row) + " in " + database_path(); }

void LabStore::finalize_statements() {
  for (const auto& [text, statement] : statements_) sqlite3_finalize(statement);
  statements_.clear();
  data_version_statement_ = nullptr;
}

void LabStore::close() {
  if (db_ != nullptr) {
    if (depth_ != 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    finalize_statements();
    sqlite3_close(db_);
  }
  db_ = nullptr;
  depth_ = 0;
  changing_ = false;
  data_version_ = -1;
  log_index_ = nullptr;
  index_header_seen_ = false;
  read_only_ = false;
}

int LabStore::sqlite_error(const std::string& what) const {
  const char* message = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
  const int code = db_ != nullptr ? sqlite3_extended_errcode(db_) : SQLITE_NOMEM;
  if ((code & 0xFF) == SQLITE_CORRUPT || (code & 0xFF) == SQLITE_NOTADB)
    return fail(KELT_E_LAB_DAMAGED, "lab database damaged: " + database_path() + ": " + what + ": " + message +
                                        " (keltlab reset starts again)");
  return fail(KELT_E_LAB_IO, "lab database " + database_path() + ": " + what + ": " + message);
}

// Statements are prepared once per connection, found again by the address
// of their text (every statement is a literal).
int LabStore::prepare(sqlite3_stmt*& statement, const char* sql) {
  for (const auto& [text, prepared] : statements_) {
    if (text == sql) {
      statement = prepared;
      return KELT_OK;
    }
  }
  if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
    statement = nullptr;
    return sqlite_error("cannot prepare a statement");
  }
  statements_.emplace_back(sql, statement);
  return KELT_OK;
}

int LabStore::run(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return KELT_OK;
  sqlite3_free(message);
  return sqlite_error(std::string("cannot run ") + sql);
}

int LabStore::create_schema() {
  if (int status = run("BEGIN IMMEDIATE")) return status;
  int status = run(kSchema);
  if (status == KELT_OK) status = run("COMMIT");
  if (status != KELT_OK) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return status;
}

int LabStore::open(std::string folder, bool set_damaged_aside) {
  close();
  if (!make_folders(folder)) return io_error("cannot create the lab folder", folder);
  folder_ = std::move(folder);
  // Whatever else lies in the folder is never opened; the database's own
  // files must be regular files, so that nothing planted there can block.
  for (std::string_view companion : kDatabaseCompanions) {
    const std::string path = database_path() + std::string(companion);
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
      return fail(KELT_E_LAB_IO, "the lab cannot use " + path + ": it is not a regular file (remove it)");
  }
  int opened = open_database();
  if (opened == KELT_E_LAB_DAMAGED && set_damaged_aside) {
    for (std::string_view companion : kDatabaseCompanions) {
      const std::string path = database_path() + std::string(companion);
      if (::rename(path.c_str(), (database_path() + ".damaged" + std::string(companion)).c_str()) != 0 &&
          errno != ENOENT)
        return io_error("cannot set the damaged database aside:", path);
    }
    clear_last_error();
    opened = open_database();
  }
  if (opened) return opened;
  // A text lab beside a database that never took one in (new, or made by a
  // process that died before its import committed) is imported now.
  if (!read_only_) {
    struct stat text {};
    if (::lstat((folder_ + "/lab.txt").c_str(), &text) == 0) {
      if (int status = import_text_lab()) {
        close();
        return status;
      }
    }
  }
  return KELT_OK;
}

int LabStore::open_database() {
  const std::string path = database_path();
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX;
  // A new database is made here with the lab's mode, as it holds keys: SQLite
  // gives its log and index the mode of the database. An empty file is an
  // empty database.
  if (const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode); fd >= 0)
    ::close(fd);
  int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    const int status = sqlite_error("cannot open it");
    sqlite3_close(db_);
    db_ = nullptr;
    return status;
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_handler(db_, wait_for_lock, nullptr);
  read_only_ = sqlite3_db_readonly(db_, "main") == 1;
  // The write-ahead log keeps the database's own files few and fixed, lets
  // readers go on while a change is written, and makes a commit one append
  // and one sync. It is kept after the last process closes, so that a lab
  // made read-only later can still be read.
  int persist = 1;
  sqlite3_file_control(db_, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
  // The log is checkpointed by the lab itself (see commit()), so that it
  // starts again from its beginning even while other processes keep reading.
  sqlite3_wal_autocheckpoint(db_, 0);
  sqlite3_wal_hook(
      db_,
      [](void* self, sqlite3*, const char*, int frames) {
        static_cast<LabStore*>(self)->log_frames_ = frames;
        return SQLITE_OK;
      },
      this);
  int status = KELT_OK;
  if (!read_only_) {
    // Another process making the same new database may hold it while it
    // turns on the log: that one turns it on, and this one waits for it in
    // the schema's transaction below.
    status = run("PRAGMA journal_mode = WAL");
    if (status != KELT_OK && (sqlite3_extended_errcode(db_) & 0xFF) == SQLITE_BUSY) {
      clear_last_error();
      status = KELT_OK;
    }
    // The schema as one transaction, so that no other process ever reads a
    // database that has some of its tables and not the others.
    if (status == KELT_OK) status = create_schema();
    // A log that grew (before the lab restarted it) is cut back at its next restart.
    if (status == KELT_OK) status = run("PRAGMA journal_size_limit = 8388608");
  }
  // FULL: every commit syncs the log before it returns, so what a call
  // acknowledged survives a power loss.
  if (status == KELT_OK) status = run("PRAGMA synchronous = FULL");
  if (status != KELT_OK) {
    // A busy database while another process creates it: the schema comes from that one.
    const int code = sqlite3_extended_errcode(db_) & 0xFF;
    if (code != SQLITE_BUSY && code != SQLITE_READONLY) {
      close();
      return status;
    }
    clear_last_error();
    read_only_ = read_only_ || code == SQLITE_READONLY;
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    const int failed = io_error("cannot read", path);
    close();
    return failed;
  }
  device_ = info.st_dev;
  inode_ = info.st_ino;
  return KELT_OK;
}

bool LabStore::same_database() const {
  struct stat info {};
  return ::stat(database_path().c_str(), &info) == 0 && info.st_dev == device_ && info.st_ino == inode_;
}

// The log's index is SQLite's documented wal-index: its first 48 bytes are
// the header that each commit (and each restart of the log) writes anew,
// with a change counter at byte 8 and the last frame at byte 16. It is only
// a hint: when it looks changed, the database's own data_version tells.
bool LabStore::map_log_index() {
  if (log_index_ != nullptr) return true;
  if (read_only_) return false;  // a read-only index may be a private copy
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || file == nullptr ||
      file->pMethods == nullptr || file->pMethods->iVersion < 2 || file->pMethods->xShmMap == nullptr)
    return false;
  volatile void* region = nullptr;
  constexpr int kRegionSize = 32 * 1024;  // SQLite's wal-index page
  if (file->pMethods->xShmMap(file, 0, kRegionSize, 0, &region) != SQLITE_OK || region == nullptr) return false;
  log_index_ = static_cast<const volatile uint64_t*>(region);  // page-aligned
  return true;
}

int LabStore::look_for_changes(bool& changed) {
  changed = true;
  if (db_ == nullptr) return fail(KELT_E_LAB_IO, "the lab folder is not open");
  std::array<uint64_t, kIndexHeaderWords> header{};
  const bool mapped = map_log_index();
  if (mapped) {
    // Acquire loads rather than a fence after plain reads: the sanitizers
    // understand the one and not the other.
    for (size_t i = 0; i < header.size(); ++i) header[i] = __atomic_load_n(&log_index_[i], __ATOMIC_ACQUIRE);
    if (index_header_seen_ && header == seen_index_header_ && data_version_ >= 0) {
      changed = false;
      return KELT_OK;
    }
  }
  if (int status = prepare(data_version_statement_, "PRAGMA data_version")) return status;
  const int rc = sqlite3_step(data_version_statement_);
  int64_t version = -1;
  if (rc == SQLITE_ROW) version = sqlite3_column_int64(data_version_statement_, 0);
  sqlite3_reset(data_version_statement_);
  if (rc != SQLITE_ROW) return sqlite_error("cannot read");
  changed = version != data_version_;
  data_version_ = version;
  // The header read before the check: a commit in between shows at the next look.
  seen_index_header_ = header;
  index_header_seen_ = mapped;
  return KELT_OK;
}

int LabStore::begin_read() {
  if (db_ == nullptr) return fail(KELT_E_LAB_IO, "the lab folder is not open");
  if (depth_ != 0) return KELT_OK;
  if (int status = run("BEGIN")) return status;
  depth_ = 1;
  changing_ = false;
  // A read in a transaction sees one version of every row.
  Counters ignored;
  if (int status = counters(ignored)) {
    end();
    return status;
  }
  return KELT_OK;
}

int LabStore::begin_change() {
  if (db_ == nullptr) return fail(KELT_E_LAB_IO, "the lab folder is not open");
  if (depth_ != 0) end();
  if (read_only_)
    return fail(KELT_E_LAB_IO, "the lab database " + database_path() + " is read-only: it can be read, not changed");
  step(KELT_LAB_STEP_OPEN);
  if (injected_failure())
    return fail(KELT_E_LAB_IO, "cannot open a change of " + database_path() + ": injected I/O error");
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    const int code = sqlite3_extended_errcode(db_) & 0xFF;
    if (code == SQLITE_BUSY)
      return fail(KELT_E_LAB_IO, "the lab database " + database_path() + " stayed locked by another process for " +
                                     std::to_string(kLockWaitMilliseconds / 1000) + " s");
    return sqlite_error("cannot open a change");
  }
  depth_ = 1;
  changing_ = true;
  return KELT_OK;
}

int LabStore::commit() {
  if (depth_ == 0) return KELT_OK;
  if (!changing_) {
    end();
    return KELT_OK;
  }
  step(KELT_LAB_STEP_COMMIT);
  const bool commit_fails = counted_down(g_commits_until_failure);
  if (injected_failure() || commit_fails) {
    end();
    return fail(KELT_E_LAB_IO, "cannot commit the change of " + database_path() + ": injected I/O error");
  }
  if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    const int status = sqlite_error("cannot commit the change");
    end();
    return status;
  }
  depth_ = 0;
  changing_ = false;
  // Past its limit the log is copied into the database and restarted once
  // every reader has moved on, so that commits keep overwriting a log of
  // one size instead of growing it (a sync of a growing file costs more). A
  // checkpoint that finds the lab busy is left to a later commit.
  if (log_frames_ >= kCheckpointFrames) {
    sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
    log_frames_ = 0;
  }
  step(KELT_LAB_STEP_DURABLE);
  return KELT_OK;
}

void LabStore::end() {
  if (db_ != nullptr && depth_ != 0 && !sqlite3_get_autocommit(db_))
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  depth_ = 0;
  changing_ = false;
}

int LabStore::read(Row row, std::string& text, bool& exists) {
  text.clear();
  exists = false;
  const RowSql sql = row_sql(row.kind);
  sqlite3_stmt* statement = nullptr;
  if (int status = prepare(statement, sql.read)) return status;
  sqlite3_bind_int64(statement, 1, row.id);
  const int rc = sqlite3_step(statement);
  if (rc == SQLITE_ROW) {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, 0));
    const int size = sqlite3_column_bytes(statement, 0);
    if (bytes != nullptr && size > 0) text.assign(bytes, static_cast<size_t>(size));
    exists = true;
  }
  sqlite3_reset(statement);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return sqlite_error("cannot read " + row_name(row));
  return KELT_OK;
}

int LabStore::write(Row row, const std::string& text) {
  const RowSql sql = row_sql(row.kind);
  sqlite3_stmt* statement = nullptr;
  if (int status = prepare(statement, sql.write)) return status;
  if (injected_failure()) return fail(KELT_E_LAB_IO, "cannot write " + where(row) + ": injected I/O error");
  sqlite3_bind_int64(statement, 1, row.id);
  sqlite3_bind_text(statement, 2, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  const int rc = sqlite3_step(statement);
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  if (rc != SQLITE_DONE) return sqlite_error("cannot write " + row_name(row));
  return KELT_OK;
}

int LabStore::remove(Row row) {
  const RowSql sql = row_sql(row.kind);
  sqlite3_stmt* statement = nullptr;
  if (int status = prepare(statement, sql.remove)) return status;
  if (injected_failure()) return fail(KELT_E_LAB_IO, "cannot remove " + where(row) + ": injected I/O error");
  sqlite3_bind_int64(statement, 1, row.id);
  const int rc = sqlite3_step(statement);
  sqlite3_reset(statement);
  if (rc != SQLITE_DONE) return sqlite_error("cannot remove " + row_name(row));
  return KELT_OK;
}

int LabStore::remove_all(RowKind kind) {
  if (injected_failure()) return fail(KELT_E_LAB_IO, "cannot empty " + database_path() + ": injected I/O error");
  return run(row_sql(kind).remove_all);
}

int LabStore::counters(Counters& counters) {
  sqlite3_stmt* statement = nullptr;
  constexpr const char* kSql = "SELECT name, value FROM counters";
  if (int status = prepare(statement, kSql)) return status;
  counters = {};
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    const auto value = static_cast<uint64_t>(sqlite3_column_int64(statement, 1));
    if (name == nullptr) continue;
    if (std::strcmp(name, "changes") == 0) counters.changes = value;
    if (std::strcmp(name, "resets") == 0) counters.resets = value;
  }
  sqlite3_reset(statement);
  if (rc != SQLITE_DONE) return sqlite_error("cannot read the change counter");
  return KELT_OK;
}

int LabStore::set_counters(const Counters& counters) {
  sqlite3_stmt* statement = nullptr;
  constexpr const char* kSql = "INSERT OR REPLACE INTO counters VALUES ('changes', ?1), ('resets', ?2)";
  if (int status = prepare(statement, kSql)) return status;
  if (injected_failure())
    return fail(KELT_E_LAB_IO, "cannot count the change in " + database_path() + ": injected I/O error");
  sqlite3_bind_int64(statement, 1, static_cast<int64_t>(counters.changes));
  sqlite3_bind_int64(statement, 2, static_cast<int64_t>(counters.resets));
  const int rc = sqlite3_step(statement);
  sqlite3_reset(statement);
  if (rc != SQLITE_DONE) return sqlite_error("cannot count the change");
  return KELT_OK;
}

// A lab folder of text files (lab.txt, presets.txt, card-ID.txt, keys-ID.txt,
// panel-ID.txt) becomes the database's rows in one transaction, once; the
// files then go into a folder beside it, untouched. Files that are not
// regular are neither read nor moved.
int LabStore::import_text_lab() {
  if (int status = begin_change()) return status;
  struct Imported {
    std::string name;
    Row row;
    std::string text;
  };
  std::vector<Imported> found;
  bool already = false;
  {
    sqlite3_stmt* statement = nullptr;
    if (int status = prepare(statement, "SELECT value FROM counters WHERE name = 'imported'")) {
      end();
      return status;
    }
    already = sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_int64(statement, 0) != 0;
    sqlite3_reset(statement);
  }
  std::string lab_text;
  bool lab_exists = false;
  if (int status = read(Row::lab(), lab_text, lab_exists)) {
    end();
    return status;
  }
  if (already || lab_exists) {
    end();  // another process imported it first
    return KELT_OK;
  }
  DIR* dir = ::opendir(folder_.c_str());
  if (dir == nullptr) {
    end();
    return io_error("cannot read the lab folder", folder_);
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    int64_t id = 0;
    Row row;
    if (name == "lab.txt") {
      row = Row::lab();
    } else if (name == "presets.txt") {
      row = Row::presets();
    } else if (numbered_name(name, "card-", id)) {
      row = Row::card(static_cast<uint64_t>(id));
    } else if (numbered_name(name, "keys-", id) && id <= INT32_MAX) {
      row = Row::keys(static_cast<int>(id));
    } else if (numbered_name(name, "panel-", id) && id <= INT32_MAX) {
      row = Row::panel(static_cast<int>(id));
    } else {
      continue;
    }
    std::string text;
    if (!read_regular_file(folder_ + "/" + name, text)) continue;
    found.push_back({name, row, std::move(text)});
  }
  ::closedir(dir);
  // New revisions must be above every revision the text lab gave out.
  Counters counters;
  for (const auto& f : found) {
    if (f.row.kind != RowKind::Lab) continue;
    LabDescription parsed;
    std::string why;
    if (parse_lab(f.text, parsed, why)) {
      for (const auto& card : parsed.cards) counters.changes = std::max(counters.changes, card.revision);
    }
  }
  ++counters.changes;
  int status = KELT_OK;
  for (const auto& f : found) {
    if (status == KELT_OK) status = write(f.row, f.text);
  }
  if (status == KELT_OK) status = set_counters(counters);
  if (status == KELT_OK) status = run("UPDATE counters SET value = 1 WHERE name = 'imported'");
  if (status == KELT_OK) status = commit();
  if (status != KELT_OK) {
    end();
    return status;
  }
  // The old files are kept aside; what cannot be moved stays and is never read again.
  const std::string aside = folder_ + "/" + std::string(kImportedFolder);
  if (::mkdir(aside.c_str(), kFolderMode) != 0 && errno != EEXIST) return KELT_OK;
  std::vector<std::string> names;
  for (const auto& f : found) names.push_back(f.name);
  names.push_back("generation");
  names.push_back("lock");
  for (const auto& name : names) {
    struct stat info {};
    const std::string from = folder_ + "/" + name;
    if (::lstat(from.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    const std::string to = aside + "/" + name;
    if (::lstat(to.c_str(), &info) == 0) continue;  // never over a file kept before
    ::rename(from.c_str(), to.c_str());
  }
  return KELT_OK;
}

}  // namespace kelt::lab
