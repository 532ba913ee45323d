// A private lab for each test: a fresh temporary folder named by KELT_LAB and
// holding the default lab (one USB reader "KR-U100 V3.12" with an S50 in its
// field). Other test folders include this header too.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "kelt_lab.h"

namespace kelt_test {

// The lab's rows as another process sees them, named as the lab's text
// files were: "lab.txt" (readers and places), "presets.txt", "card-ID.txt",
// "keys-ID.txt", "panel-ID.txt". The table and key of such a name.
inline bool lab_row_of(const std::string& name, std::string& table, std::string& key_column, std::string& key) {
  auto numbered = [&](const char* prefix, const char* in, const char* column) {
    const std::string p = prefix;
    if (name.rfind(p, 0) != 0 || name.size() <= p.size() + 4 || name.substr(name.size() - 4) != ".txt") return false;
    key = name.substr(p.size(), name.size() - p.size() - 4);
    table = in;
    key_column = column;
    return key.find_first_not_of("0123456789") == std::string::npos;
  };
  if (name == "lab.txt" || name == "presets.txt") {
    table = "state";
    key_column = "name";
    key = name == "lab.txt" ? "'lab'" : "'presets'";
    return true;
  }
  return numbered("card-", "cards", "id") || numbered("keys-", "reader_keys", "reader") ||
         numbered("panel-", "panels", "reader");
}

// Runs statements on the lab's database from a connection of the test's
// own, as another process would; the text of the first column of the first
// row in `first` when asked.
inline bool on_lab_database(const std::filesystem::path& folder, const std::string& sql, const std::string* bound,
                            std::string* first = nullptr, bool counted = false) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((folder / "lab.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return false;
  }
  sqlite3_busy_timeout(db, 10'000);
  sqlite3_stmt* statement = nullptr;
  bool ok = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK;
  if (ok && bound != nullptr)
    sqlite3_bind_text(statement, 1, bound->data(), static_cast<int>(bound->size()), SQLITE_TRANSIENT);
  int rc = ok ? sqlite3_step(statement) : SQLITE_ERROR;
  if (rc == SQLITE_ROW && first != nullptr) {
    const auto* text = static_cast<const char*>(sqlite3_column_blob(statement, 0));
    first->assign(text != nullptr ? text : "", static_cast<size_t>(sqlite3_column_bytes(statement, 0)));
  }
  ok = ok && (rc == SQLITE_ROW || rc == SQLITE_DONE);
  sqlite3_finalize(statement);
  // The lab reloads what a change counted.
  if (ok && counted)
    ok = sqlite3_exec(db, "UPDATE counters SET value = value + 1 WHERE name = 'changes'", nullptr, nullptr, nullptr) ==
         SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

// A row's text ("" when missing).
inline std::string lab_row(const std::filesystem::path& folder, const std::string& name) {
  std::string table, column, key, text;
  if (!lab_row_of(name, table, column, key)) return {};
  on_lab_database(folder, "SELECT text FROM " + table + " WHERE " + column + " = " + key, nullptr, &text);
  return text;
}

// Another process's change of a row (a damaged one, say), as the library notices it.
inline bool put_lab_row(const std::filesystem::path& folder, const std::string& name, const std::string& text) {
  std::string table, column, key;
  if (!lab_row_of(name, table, column, key)) return false;
  return on_lab_database(folder, "INSERT OR REPLACE INTO " + table + " VALUES (" + key + ", ?1)", &text, nullptr, true);
}

// Every row of the lab's database, one a line, for comparing states.
inline std::string lab_database_rows(const std::filesystem::path& folder) {
  std::string all;
  const std::array<std::array<const char*, 3>, 5> tables = {{{"state", "name", "text"},
                                                             {"cards", "id", "text"},
                                                             {"reader_keys", "reader", "text"},
                                                             {"panels", "reader", "text"},
                                                             {"counters", "name", "value"}}};
  for (const auto& [table, key, value] : tables) {
    std::string rows;
    on_lab_database(folder,
                    std::string("SELECT group_concat(quote(") + key + ") || ' ' || quote(" + value +
                        "), char(10)) FROM (SELECT * FROM " + table + " ORDER BY 1)",
                    nullptr, &rows);
    all += std::string(table) + ":\n" + rows + "\n";
  }
  return all;
}

inline bool remove_lab_row(const std::filesystem::path& folder, const std::string& name) {
  std::string table, column, key;
  if (!lab_row_of(name, table, column, key)) return false;
  return on_lab_database(folder, "DELETE FROM " + table + " WHERE " + column + " = " + key, nullptr, nullptr, true);
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline std::string read_text_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::string text(static_cast<size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  return text;
}

// A card's memory as kelt_lab_dump_card writes it ("" when it fails).
inline std::string card_dump(int reader, const char* slot) {
  std::vector<char> text(64 * 1024);
  if (kelt_lab_dump_card(reader, slot, text.data(), static_cast<int>(text.size())) != KELT_OK) return {};
  return text.data();
}

// The lab as kelt_lab_describe writes it.
inline std::string lab_description() {
  std::vector<char> text(64 * 1024);
  kelt_lab_describe(text.data(), static_cast<int>(text.size()));
  return text.data();
}

class LabFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelt-lab-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    ::setenv("KELT_LAB", folder_.c_str(), 1);
    kelt_lab_clear_faults();
    kelt_lab_trace_enable(0);
    kelt_lab_trace_clear();
    ASSERT_EQ(kelt_lab_reset(), KELT_OK) << kelt_lab_last_error();
  }

  void TearDown() override {
    kelt_lab_clear_faults();
    kelt_lab_trace_enable(0);
    kelt_lab_trace_clear();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  const std::filesystem::path& folder() const { return folder_; }

  // A row of the lab's database as another process reads it ("" when missing).
  std::string lab_file(const std::string& name) const { return lab_row(folder_, name); }

 private:
  std::filesystem::path folder_;
};

struct ProgramResult {
  int exit_status = -1;
  std::string out;
  std::string err;
};

// Runs a program with the test's environment and collects what it prints.
inline ProgramResult run_program(const std::string& path, const std::vector<std::string>& args) {
  ProgramResult result;
  std::array<int, 2> out{};
  std::array<int, 2> err{};
  if (::pipe(out.data()) != 0 || ::pipe(err.data()) != 0) return result;
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    ::close(out[0]);
    ::close(err[0]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(path.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  // The outputs are small; read one pipe after the other.
  auto drain = [](int fd, std::string& text) {
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    ::close(fd);
  };
  drain(out[0], result.out);
  drain(err[0], result.err);
  int status = 0;
  if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  return result;
}

}  // namespace kelt_test
