// Changes that fail on the way to disk leave the process's view and the
// files as they were; reset checks before it deletes, and deletes only what
// the lab made; a lab folder made anew or a counter cut short is reported,
// never a signal.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "classic_fixture.h"

namespace {

namespace fs = std::filesystem;
using kelt_test::Block;
using kelt_test::kKeyA;

// Every file of the folder with its content. The generation counter may move
// on after a failed change (that only makes processes read the lab again);
// the lock file holds nothing.
std::map<std::string, std::string> files_of(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name == "generation" || name == "lock") continue;
    files[name] = entry.is_directory() ? "(a folder)" : kelt_test::read_text_file(entry.path());
  }
  return files;
}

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
          check(rk_read(handle, 4, read_back.data()) == KELT_OK && read_back != data, "the view keeps the old block");
      auto after = files_of(folder());
      after.erase("filler");
      ok = check(after == before, "the files stay as they were") && ok;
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

TEST_F(ResetLab, ADamagedPresetsFileIsReplacedByTheDefaultsAndSaidSo) {
  const std::string defaults = lab_file("presets.txt");
  ASSERT_FALSE(defaults.empty());
  kelt_test::write_file(folder() / "presets.txt", "kelt-presets 1\nmifare-classic-key NOTAKEY\n");
  ASSERT_EQ(kelt_lab_insert_card(1, "contact", "mifare-s50", nullptr), KELT_E_LAB_WRONG_SLOT);
  const auto reset = kelt_test::run_program(KELTLAB_PATH, {"reset"});
  EXPECT_EQ(reset.exit_status, 0) << reset.err;
  EXPECT_NE(reset.err.find("presets.txt was damaged"), std::string::npos) << reset.err;
  EXPECT_EQ(lab_file("presets.txt"), defaults);
  EXPECT_NE(describe().find("mifare-s50 uid 5AC37E91"), std::string::npos) << describe();
}

TEST_F(ResetLab, WhatResetNeedsIsCheckedBeforeAnythingIsDeleted) {
  int added = 0;
  ASSERT_EQ(kelt_lab_add_usb_reader(nullptr, &added), KELT_OK);
  ASSERT_EQ(kelt_lab_insert_card(added, "field", "mifare-s70", nullptr), KELT_OK);
  fs::remove(folder() / "presets.txt");
  fs::create_directory(folder() / "presets.txt");
  fs::create_directory(folder() / "presets.txt" / "inside");  // not empty: reset must not take it away
  const auto before = files_of(folder());
  const auto reset = kelt_test::run_program(KELTLAB_PATH, {"reset"});
  EXPECT_EQ(reset.exit_status, 1);
  EXPECT_NE(reset.err.find("presets.txt"), std::string::npos) << reset.err;
  EXPECT_EQ(files_of(folder()), before);
  EXPECT_NE(describe().find("mifare-s70"), std::string::npos) << "the lab is still there";
}

TEST_F(ResetLab, OnlyFilesTheLabMadeAreDeleted) {
  int added = 0;
  ASSERT_EQ(kelt_lab_add_usb_reader(nullptr, &added), KELT_OK);
  ASSERT_EQ(kelt_lab_insert_card(added, "field", "mifare-s70", nullptr), KELT_OK);
  // The inserted card's id: its line in lab.txt reads "card ID 2 field mifare-s70 0".
  const std::string lab = lab_file("lab.txt");
  const size_t line = lab.rfind("\ncard ", lab.find(" 2 field mifare-s70"));
  ASSERT_NE(line, std::string::npos) << lab;
  const std::string id = lab.substr(line + 6, lab.find(' ', line + 6) - line - 6);
  const std::string inserted = "card-" + id + ".txt";
  ASSERT_FALSE(lab_file(inserted).empty());
  const std::map<std::string, std::string> foreign = {
      {"card-70.txt", "my own notes about card 70\n"},
      {"keys-3.txt", "not a key store\n"},
      {"card-x.txt", "kelt-card 1\n"},
      {"notes.tmp", "scratch\n"},
      {".editor.tmp", "swap\n"},
      {"readme.txt", "hello\n"},
  };
  for (const auto& [name, text] : foreign) kelt_test::write_file(folder() / name, text);
  kelt_test::write_file(folder() / ("." + inserted + ".tmp"), "half a card");  // left by an interrupted change
  ASSERT_EQ(kelt_lab_reset(), KELT_OK) << kelt_lab_last_error();
  for (const auto& [name, text] : foreign) EXPECT_EQ(lab_file(name), text) << name;
  EXPECT_FALSE(fs::exists(folder() / inserted));
  EXPECT_FALSE(fs::exists(folder() / ("." + inserted + ".tmp")));
  EXPECT_TRUE(fs::exists(folder() / "card-1.txt"));
}

TEST_F(ResetLab, EmptyFoldersInPlaceOfLabFilesAreNamedAndMended) {
  for (const char* name : {"lab.txt", "lock"}) {
    SCOPED_TRACE(name);
    fs::remove(folder() / name);
    fs::create_directory(folder() / name);
    kelt_test::bump_generation(folder());
    const auto shown = kelt_test::run_program(KELTLAB_PATH, {"show"});
    EXPECT_EQ(shown.exit_status, 1);
    EXPECT_NE(shown.err.find((folder() / name).string()), std::string::npos) << shown.err;
    const auto reset = kelt_test::run_program(KELTLAB_PATH, {"reset"});
    EXPECT_EQ(reset.exit_status, 0) << reset.err;
    EXPECT_EQ(kelt_test::run_program(KELTLAB_PATH, {"show"}).exit_status, 0);
  }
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

TEST_F(ResetLab, AProgramThatOnlyReadsNoticesAFolderMadeAnewWithinSeconds) {
  const int handle = rk_init(KELT_PORT_USB, 0);
  ASSERT_GT(handle, 0);
  fs::remove_all(folder());
  fs::create_directories(folder());
  uint32_t tag = 0;
  int status = KELT_OK;
  for (int i = 0; i < 300 && status == KELT_OK; ++i) {
    status = rk_request(handle, 0, &tag);
    if (status == KELT_OK) ::usleep(10'000);
  }
  EXPECT_EQ(status, KELT_E_LAB_REPLACED) << kelt_lab_last_error();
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
  EXPECT_EQ(kelt_test::read_text_file(first / "card-1.txt"), card);
  ::setenv("KELT_LAB", first.c_str(), 1);
  fs::remove_all(second);
}

TEST_F(ResetLab, ACounterCutShortIsDamageThatResetMends) {
  const int handle = rk_init(KELT_PORT_USB, 0);
  ASSERT_GT(handle, 0);
  fs::resize_file(folder() / "generation", 0);
  uint32_t tag = 0;
  EXPECT_EQ(rk_request(handle, 0, &tag), KELT_E_LAB_DAMAGED);
  EXPECT_NE(std::string(kelt_lab_last_error()).find("generation"), std::string::npos) << kelt_lab_last_error();
  const auto shown = kelt_test::run_program(KELTLAB_PATH, {"show"});
  EXPECT_EQ(shown.exit_status, 1) << "another process too: a status, no signal";
  const auto reset = kelt_test::run_program(KELTLAB_PATH, {"reset"});
  EXPECT_EQ(reset.exit_status, 0) << reset.err;
  EXPECT_EQ(rk_request(handle, 0, &tag), KELT_OK) << kelt_lab_last_error();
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
