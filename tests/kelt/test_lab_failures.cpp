// Changes that fail on the way to disk leave the process's view and the
// files as they were; reset checks before it deletes, and deletes only what
// the lab made; a lab folder made anew or a counter cut short is reported,
// never a signal.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "classic_fixture.h"

namespace {

namespace fs = std::filesystem;
using kelt_test::Block;
using kelt_test::kKeyA;

// The lab as its database holds it: every row of every table.
std::string files_of(const fs::path& folder) { return kelt_test::lab_database_rows(folder); }

std::string describe() {
  char text[8192];
  return kelt_lab_describe(text, sizeof text) == KELT_OK ? text : kelt_lab_last_error();
}

Block filled(unsigned char byte) {
  Block block{};
  block.fill(byte);
  return block;
}

class FailingLab : public kelt_test::ClassicFixture {
 protected:
  void TearDown() override {
    kelt_lab_fail_file_operation(0);
    ClassicFixture::TearDown();
  }

  // Fails each file operation of change in turn, from the first on, until
  // the change gets through; after each failure the files and what view()
  // shows must be as before.
  void fail_each_step(const std::function<int()>& change, const std::function<std::string()>& view) {
    int failures = 0;
    for (int nth = 1; nth < 50; ++nth) {
      SCOPED_TRACE("operation " + std::to_string(nth));
      const auto files_before = files_of(folder());
      const std::string view_before = view();
      ASSERT_EQ(kelt_lab_fail_file_operation(nth), KELT_OK);
      const int status = change();
      ASSERT_EQ(kelt_lab_fail_file_operation(0), KELT_OK);
      if (status == KELT_OK) break;
      ++failures;
      EXPECT_EQ(status, KELT_E_LAB_IO) << kelt_lab_last_error();
      EXPECT_EQ(files_of(folder()), files_before);
      EXPECT_EQ(view(), view_before);
    }
    EXPECT_GE(failures, 3) << "a durable change takes several file operations";
  }
};

TEST_F(FailingLab, AFailedBlockWriteIsNeitherReadBackNorSavedLater) {
  ASSERT_EQ(authenticate(kKeyA, 1), KELT_OK);
  unsigned char next = 0x10;
  fail_each_step(
      [&] {
        const Block data = filled(++next);
        return rk_write(handle(), 4, data.data());
      },
      [&] { return kelt_test::hex(read_ok(4).data(), 16); });
  EXPECT_EQ(read_ok(4), filled(next)) << "the write that got through";

  // A failed write, then a good one elsewhere: only the good one reaches the disk.
  const Block lost = filled(0xAA);
  ASSERT_EQ(kelt_lab_fail_file_operation(1), KELT_OK);
  ASSERT_EQ(rk_write(handle(), 4, lost.data()), KELT_E_LAB_IO);
  const Block kept = filled(0xBB);
  ASSERT_EQ(rk_write(handle(), 5, kept.data()), KELT_OK);
  EXPECT_EQ(read_ok(4), filled(next));
  const std::string card = lab_file("card-1.txt");
  EXPECT_EQ(card.find("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"), std::string::npos);
  EXPECT_NE(card.find("BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB"), std::string::npos);
}

TEST_F(FailingLab, FailedChangesOfTheLabChangeNothing) {
  struct Case {
    const char* what;
    std::function<int()> change;
  };
  int added = 0;
  unsigned char key_byte = 0;
  const Case cases[] = {
      {"add a reader", [&] { return kelt_lab_add_usb_reader(nullptr, &added); }},
      {"insert a card", [&] { return kelt_lab_insert_card(added, "field", "mifare-s70", nullptr); }},
      {"load a key",
       [&] {
         const kelt_test::Key key = {1, 2, 3, 4, 5, ++key_byte};
         return rk_load_key(handle(), kKeyA, 3, key.data());
       }},
      {"remove the reader with its card", [&] { return kelt_lab_remove_reader(added); }},
      {"reset", [] { return kelt_lab_reset(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fail_each_step(c.change, describe);
  }
}

// Runs body in a child with a private mount namespace, the lab folder on a
// small file system of its own; skips where mounting is not allowed.
void in_small_file_system(const fs::path& folder, const char* size, const std::function<bool()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", folder.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) != 0)
      ::_exit(77);
    ::_exit(body() ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no file system of its own can be mounted here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// In a child (no gtest there): a check that reports on stderr.
bool check(bool ok, const char* what) {
  if (!ok) std::fprintf(stderr, "failed: %s (%s)\n", what, kelt_lab_last_error());
  return ok;
}

TEST_F(FailingLab, AReadOnlyOrFullFileSystemRefusesTheWriteAndKeepsTheView) {
  for (const bool read_only : {true, false}) {
    SCOPED_TRACE(read_only ? "read-only" : "full");
    in_small_file_system(folder(), "256k", [&] {
      if (!check(kelt_lab_reset() == KELT_OK, "reset")) return false;
      const int handle = rk_init(KELT_PORT_USB, 0);
      uint32_t serial = 0;
      const kelt_test::Key key = kelt_test::kPresetKey;
      if (!check(handle > 0 && rk_load_key(handle, kKeyA, 1, key.data()) == KELT_OK &&
                     rk_card(handle, 1, &serial) == KELT_OK && rk_authentication(handle, kKeyA, 1) == KELT_OK,
                 "authenticate"))
        return false;
      const auto before = files_of(folder());
      if (read_only) {
        if (::mount(nullptr, folder().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) return true;
      } else {
        // Fill the file system up to the last byte.
        FILE* filler = std::fopen((folder() / "filler").c_str(), "w");
        static const char chunk[4096] = {};
        while (filler != nullptr && std::fwrite(chunk, 1, sizeof chunk, filler) == sizeof chunk) {
        }
        while (filler != nullptr && std::fwrite(chunk, 1, 1, filler) == 1) {
        }
        if (filler != nullptr) std::fclose(filler);
      }
      const Block data = filled(0x5C);
      Block read_back{};
      bool ok =
          check(rk_write(handle, 4, data.data()) == KELT_E_LAB_IO, "the write is refused") &&
          // SQLite's own message says why.
          check(std::string(kelt_lab_last_error()).find(read_only ? "read-only" : "full") != std::string::npos,
                "the message says why") &&
          check(rk_read(handle, 4, read_back.data()) == KELT_OK && read_back != data, "the view keeps the old block");
      ok = check(files_of(folder()) == before, "the database stays as it was") && ok;
      if (read_only) {
        // A read-only lab can still be read, by this process and by others.
        uint32_t tag = 0;
        const auto shown = kelt_test::run_program(KELTLAB_PATH, {"show"});
        ok = check(shown.exit_status == 0 && shown.out.find("mifare-s50") != std::string::npos,
                   "another process shows the read-only lab") &&
             check(rk_request(handle, 0, &tag) == KELT_OK, "this process reads it") && ok;
        const auto added = kelt_test::run_program(KELTLAB_PATH, {"add-reader", "usb"});
        ok = check(added.exit_status == 1 && added.err.find("read-only") != std::string::npos,
                   "a change is refused, saying why") &&
             ok;
      }
      if (!read_only) {
        fs::remove(folder() / "filler");
        ok = check(rk_write(handle, 4, data.data()) == KELT_OK, "room again: the write gets through") && ok;
      }
      return ok;
    });
  }
}

TEST_F(FailingLab, FirstUseOnAFullFileSystemIsAnErrorNotASignal) {
  in_small_file_system(folder(), "16k", [&] {
    FILE* filler = std::fopen((folder() / "filler").c_str(), "w");
    static const char chunk[1024] = {};
    while (filler != nullptr && std::fwrite(chunk, 1, sizeof chunk, filler) == sizeof chunk) {
    }
    while (filler != nullptr && std::fwrite(chunk, 1, 1, filler) == 1) {
    }
    if (filler != nullptr) std::fclose(filler);
    ::setenv("KELT_LAB", (folder() / "fresh").c_str(), 1);
    const int handle = rk_init(KELT_PORT_USB, 0);
    return check(handle == -KELT_E_LAB_IO, "rk_init reports the full disk");
  });
}

using ResetLab = kelt_test::LabFixture;

TEST_F(ResetLab, DamagedPresetsAreReplacedByTheDefaultsAndSaidSo) {
  const std::string defaults = lab_file("presets.txt");
  ASSERT_FALSE(defaults.empty());
  kelt_test::put_lab_row(folder(), "presets.txt", "kelt-presets 1\nmifare-classic-key NOTAKEY\n");
  ASSERT_EQ(kelt_lab_insert_card(1, "contact", "mifare-s50", nullptr), KELT_E_LAB_WRONG_SLOT);
  const auto reset = kelt_test::run_program(KELTLAB_PATH, {"reset"});
  EXPECT_EQ(reset.exit_status, 0) << reset.err;
  EXPECT_NE(reset.err.find("the presets in " + (folder() / "lab.db").string() + " were damaged"), std::string::npos)
      << reset.err;
  EXPECT_EQ(lab_file("presets.txt"), defaults);
  EXPECT_NE(describe().find("mifare-s50 uid 5AC37E91"), std::string::npos) << describe();
}

// What others put in the lab folder is never opened, so nothing there can
// block or break the lab: FIFOs, folders and links at the names the text lab
// used, and at temporary names; reset leaves them all where they are.
TEST_F(ResetLab, NothingElseInTheFolderBlocksTheLabOrIsTouched) {
  const std::vector<std::string> fifos = {"lab.txt",     "card-1.txt",   "keys-1.txt", "panel-1.txt",
                                          "presets.txt", ".lab.txt.tmp", "lab.db.tmp", "lock"};
  const std::vector<std::string> folders = {".card-1.txt.tmp", ".lab.txt.old", "generation", "card-2.txt"};
  for (const auto& name : fifos) ASSERT_EQ(::mkfifo((folder() / name).c_str(), 0600), 0) << name;
  for (const auto& name : folders) fs::create_directory(folder() / name);
  fs::create_symlink("/etc/passwd", folder() / ".keys-1.txt.tmp");
  kelt_test::write_file(folder() / "notes.txt", "mine\n");
  const pid_t child = ::fork();
  if (child == 0) {
    ::alarm(20);  // a hang fails the test instead of holding the suite
    const int handle = rk_init(KELT_PORT_USB, 0);
    const kelt_test::Key key = kelt_test::kPresetKey;
    uint32_t serial = 0;
    const Block data = filled(0x4F);
    const bool ok = handle > 0 && rk_load_key(handle, kKeyA, 1, key.data()) == KELT_OK &&
                    rk_card(handle, 1, &serial) == KELT_OK && rk_authentication(handle, kKeyA, 1) == KELT_OK &&
                    rk_write(handle, 4, data.data()) == KELT_OK && rk_beep(handle, 10) == KELT_OK &&
                    kelt_lab_add_usb_reader(nullptr, nullptr) == KELT_OK && kelt_lab_reset() == KELT_OK &&
                    kelt_lab_clear() == KELT_OK && kelt_lab_reset() == KELT_OK;
    ::_exit(ok ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child hung or died: signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  for (const auto& name : fifos) EXPECT_TRUE(fs::is_fifo(folder() / name)) << name;
  for (const auto& name : folders) EXPECT_TRUE(fs::is_directory(folder() / name)) << name;
  EXPECT_TRUE(fs::is_symlink(folder() / ".keys-1.txt.tmp"));
  EXPECT_EQ(kelt_test::read_text_file(folder() / "notes.txt"), "mine\n");
  EXPECT_EQ(kelt_test::run_program(KELTLAB_PATH, {"show"}).exit_status, 0);
}

// The database's own files must be regular files: anything else there is
// refused at once, naming it, and never opened.
TEST_F(ResetLab, ADatabaseFileThatIsNoRegularFileIsRefusedClearly) {
  for (const char* name : {"lab.db", "lab.db-wal", "lab.db-shm"}) {
    SCOPED_TRACE(name);
    const fs::path lab = folder() / "planted";
    fs::remove_all(lab);
    fs::create_directories(lab);
    ASSERT_EQ(::mkfifo((lab / name).c_str(), 0600), 0);
    ::setenv("KELT_LAB", lab.c_str(), 1);
    const auto shown = kelt_test::run_program(KELTLAB_PATH, {"show"});
    EXPECT_EQ(shown.exit_status, 1);
    EXPECT_NE(shown.err.find((lab / name).string() + ": it is not a regular file"), std::string::npos) << shown.err;
    EXPECT_TRUE(fs::is_fifo(lab / name));
    ::setenv("KELT_LAB", folder().c_str(), 1);
  }
}

// A database file that is not one is damage: named, then set aside by reset.
TEST_F(ResetLab, AGarbledDatabaseIsDamageThatResetSetsAside) {
  const fs::path lab = folder() / "garbled";
  fs::create_directories(lab);
  kelt_test::write_file(lab / "lab.db", std::string(8192, 'x'));
  ::setenv("KELT_LAB", lab.c_str(), 1);
  EXPECT_EQ(rk_init(KELT_PORT_USB, 0), -KELT_E_LAB_DAMAGED);
  EXPECT_NE(std::string(kelt_lab_last_error()).find((lab / "lab.db").string()), std::string::npos)
      << kelt_lab_last_error();
  const auto reset = kelt_test::run_program(KELTLAB_PATH, {"reset"});
  EXPECT_EQ(reset.exit_status, 0) << reset.err;
  EXPECT_EQ(kelt_test::read_text_file(lab / "lab.db.damaged"), std::string(8192, 'x'));
  const int handle = rk_init(KELT_PORT_USB, 0);
  EXPECT_GT(handle, 0) << kelt_lab_last_error();
  ::setenv("KELT_LAB", folder().c_str(), 1);
}

TEST_F(ResetLab, AFolderMadeAnewIsNoticedAndItsLabKept) {
  const int handle = rk_init(KELT_PORT_USB, 0);
  ASSERT_GT(handle, 0);
  // Another program deletes the folder and makes a lab of two readers there.
  fs::remove_all(folder());
  const pid_t child = ::fork();
  if (child == 0) ::_exit(kelt_lab_add_serial_reader(2, 9600, nullptr, nullptr) == KELT_OK ? 0 : 1);
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_EQ(status, 0);
  // A change of this process is made to the new lab, not to its old view.
  ASSERT_EQ(kelt_lab_add_usb_reader("KR-U100 V4.00", nullptr), KELT_OK) << kelt_lab_last_error();
  const std::string lab = lab_file("lab.txt");
  EXPECT_NE(lab.find("serial 2 9600"), std::string::npos) << lab;
  EXPECT_NE(lab.find("V4.00"), std::string::npos) << lab;
  uint32_t tag = 0;
  EXPECT_EQ(rk_request(handle, 0, &tag), KELT_E_LAB_REPLACED) << "the handle belonged to the old folder";
  EXPECT_EQ(rk_request(handle, 0, &tag), KELT_E_BAD_HANDLE);
  ASSERT_EQ(kelt_lab_reset(), KELT_OK);
  EXPECT_EQ(describe().find("V4.00"), std::string::npos) << describe();
  EXPECT_EQ(describe().find("COM3 9600"), std::string::npos) << describe();
}

// A program that reads now and then (here every 50 ms) notices at its very
// next call; a busy one within a few milliseconds.
TEST_F(ResetLab, AProgramThatOnlyReadsNoticesAFolderMadeAnewAtItsNextCall) {
  const int handle = rk_init(KELT_PORT_USB, 0);
  ASSERT_GT(handle, 0);
  uint32_t tag = 0;
  ASSERT_EQ(rk_request(handle, 0, &tag), KELT_OK);
  ::usleep(50'000);
  ASSERT_EQ(rk_request(handle, 0, &tag), KELT_OK);
  fs::remove_all(folder());
  fs::create_directories(folder());
  ::usleep(50'000);
  EXPECT_EQ(rk_request(handle, 0, &tag), KELT_E_LAB_REPLACED) << kelt_lab_last_error();
  EXPECT_NE(describe().find("mifare-s50"), std::string::npos) << "the empty folder got the default lab";
}

TEST_F(ResetLab, AHandleOfAnotherLabFolderNeverWritesThere) {
  const fs::path first = folder();
  const int handle = rk_init(KELT_PORT_USB, 0);
  ASSERT_GT(handle, 0);
  const kelt_test::Key key = kelt_test::kPresetKey;
  ASSERT_EQ(rk_load_key(handle, kKeyA, 1, key.data()), KELT_OK);
  uint32_t serial = 0;
  ASSERT_EQ(rk_card(handle, 1, &serial), KELT_OK);
  ASSERT_EQ(rk_authentication(handle, kKeyA, 1), KELT_OK);
  const std::string card = lab_file("card-1.txt");
  const fs::path second = first.string() + "-second";
  ::setenv("KELT_LAB", second.c_str(), 1);
  const Block data = filled(0x77);
  EXPECT_EQ(rk_write(handle, 4, data.data()), KELT_E_LAB_REPLACED);
  EXPECT_EQ(kelt_test::lab_row(first, "card-1.txt"), card);
  ::setenv("KELT_LAB", first.c_str(), 1);
  fs::remove_all(second);
}

using UnbuiltTrace = kelt_test::LabFixture;

TEST_F(UnbuiltTrace, ARefusedCountReadsNoneOfTheInput) {
  const int handle = rk_init(KELT_PORT_USB, 0);
  ASSERT_GT(handle, 0);
  kelt_lab_trace_enable(1);
  const unsigned char block = 8;  // a count of 200 blocks for one byte of data
  ASSERT_EQ(rk_MFPlusL3_WriteWithPlain(handle, 4, 200, &block), KELT_E_BAD_ARGUMENT);
  kelt_lab_trace_enable(0);
  char line[512];
  ASSERT_EQ(kelt_lab_trace_line(kelt_lab_trace_count() - 1, line, sizeof line), KELT_OK);
  EXPECT_EQ(std::string(line), "rk_MFPlusL3_WriteWithPlain(" + std::to_string(handle) + ", 4, 200, ...) = 7");
}

}  // namespace
