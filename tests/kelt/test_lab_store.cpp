// The lab's database as several processes share it: a reset or a card taken
// out by another process never makes an acknowledged change vanish or a lost
// one look acknowledged; a reset is all or nothing; a change whose
// transaction could not be opened or committed changes nothing; what a call
// acknowledged was synced first; an old lab folder of text files is imported
// once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "classic_fixture.h"

namespace {

namespace fs = std::filesystem;
using kelt_test::Block;
using kelt_test::kKeyA;
using kelt_test::kPresetKey;

Block filled(unsigned char byte) {
  Block block{};
  block.fill(byte);
  return block;
}

// A block of the default S50 as a fresh process shows it (keltlab dump).
std::string dumped_block(int block) {
  const auto dumped = kelt_test::run_program(KELTLAB_PATH, {"dump", "1", "field"});
  char label[16];
  std::snprintf(label, sizeof label, "\n%04X:", block * 16);
  const size_t at = dumped.out.find(label);
  if (dumped.exit_status != 0 || at == std::string::npos) return "(no card: " + dumped.err + ")";
  return dumped.out.substr(at + 7, 47);
}

std::string spaced(const Block& block) { return kelt_test::hex(block.data(), block.size()); }

// Runs body in a fresh process; its exit status (-1 for a signal).
template <class Body>
int in_child(Body&& body) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(body() ? 0 : 1);
  int status = -1;
  if (::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool write_as_new_process(unsigned char block, const Block& data) {
  const int handle = rk_init(KELT_PORT_USB, 0);
  uint32_t serial = 0;
  return handle > 0 && rk_load_key(handle, kKeyA, 1, kPresetKey.data()) == KELT_OK &&
         rk_card(handle, 1, &serial) == KELT_OK && rk_authentication(handle, kKeyA, 1) == KELT_OK &&
         rk_write(handle, block, data.data()) == KELT_OK;
}

using SharedStore = kelt_test::ClassicFixture;

// Another process resets the lab and writes to the new card; this process,
// on its handle of the old lab, must neither undo the reset nor the other's
// write, and must not report a write as done that nobody will find.
TEST_F(SharedStore, AResetByAnotherProcessIsNeverUndone) {
  ASSERT_EQ(authenticate(kKeyA, 1), KELT_OK);
  ASSERT_EQ(rk_write(handle(), 4, filled(0xA4).data()), KELT_OK);
  ASSERT_EQ(kelt_test::run_program(KELTLAB_PATH, {"reset"}).exit_status, 0);
  ASSERT_EQ(in_child([] { return write_as_new_process(5, filled(0xB5)); }), 0);
  const int written = rk_write(handle(), 6, filled(0xA6).data());
  EXPECT_EQ(written, KELT_E_LAB_REPLACED) << "the handle belongs to the lab before the reset";
  EXPECT_EQ(dumped_block(4), spaced(filled(0))) << "the reset stays";
  EXPECT_EQ(dumped_block(5), spaced(filled(0xB5))) << "the other process's acknowledged write stays";
  EXPECT_EQ(dumped_block(6), spaced(written == KELT_OK ? filled(0xA6) : filled(0)));
}

// While this process waits to open its change, another one takes the card
// out: the change cannot be kept, and the call says the card left.
struct Removal {
  bool done = false;
  static void at_step(int step, void* context) {
    auto* self = static_cast<Removal*>(context);
    if (step != KELT_LAB_STEP_OPEN || self->done) return;
    self->done = true;
    kelt_test::run_program(KELTLAB_PATH, {"remove", "1", "field"});
  }
};

TEST_F(SharedStore, AChangeOfACardTakenOutMeanwhileAnswersNoCard) {
  struct Case {
    const char* what;
    unsigned char block;
    int (*prepare)(int handle);
    int (*change)(int handle);
  };
  const Case cases[] = {
      {"a block write", 4, [](int) { return int{KELT_OK}; }, [](int h) { return rk_write(h, 4, filled(0x42).data()); }},
      {"a value transfer", 5,
       [](int h) {
         if (int status = rk_initval(h, 5, 100)) return status;
         return rk_increment(h, 5, 7);
       },
       [](int h) { return rk_transfer(h, 5); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(kelt_lab_reset(), KELT_OK);
    open_reader();
    ASSERT_EQ(authenticate(kKeyA, 1), KELT_OK);
    ASSERT_EQ(c.prepare(handle()), KELT_OK);
    Removal removal;
    kelt_lab_on_change_step(Removal::at_step, &removal);
    EXPECT_EQ(c.change(handle()), KELT_E_NO_CARD) << kelt_lab_last_error();
    kelt_lab_on_change_step(nullptr, nullptr);
    EXPECT_TRUE(removal.done);
    const auto shown = kelt_test::run_program(KELTLAB_PATH, {"show"});
    EXPECT_EQ(shown.out.find("mifare-s50"), std::string::npos) << shown.out;
  }
}

// A reset killed at any moment before its commit leaves the lab as it was.
TEST_F(SharedStore, AResetKilledBeforeItsCommitLeavesTheOldLabWhole) {
  ASSERT_EQ(authenticate(kKeyA, 1), KELT_OK);
  ASSERT_EQ(rk_write(handle(), 4, filled(0xC4).data()), KELT_OK);
  ASSERT_EQ(kelt_lab_add_usb_reader("KR-U100 V7.77", nullptr), KELT_OK);
  for (const int killed_at : {KELT_LAB_STEP_OPEN, KELT_LAB_STEP_COMMIT}) {
    SCOPED_TRACE(killed_at);
    const pid_t child = ::fork();
    if (child == 0) {
      static int step_to_kill = 0;
      step_to_kill = killed_at;
      kelt_lab_on_change_step(
          [](int step, void*) {
            if (step == step_to_kill) ::raise(SIGKILL);
          },
          nullptr);
      kelt_lab_reset();
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the reset was to be killed";
    EXPECT_NE(kelt_test::lab_description().find("V7.77"), std::string::npos);
    EXPECT_EQ(dumped_block(4), spaced(filled(0xC4)));
    EXPECT_EQ(rk_write(handle(), 5, filled(0xC5).data()), KELT_OK) << "this process's lab is still the lab";
  }
}

// Reset makes every reader anew, damaged key stores and panels included.
TEST_F(SharedStore, ResetDropsDamagedKeyStoresAndPanels) {
  for (const std::string& damage : {std::string(), std::string(64, '\0')}) {
    ASSERT_TRUE(kelt_test::put_lab_row(folder(), "keys-1.txt", damage));
    ASSERT_TRUE(kelt_test::put_lab_row(folder(), "panel-1.txt", damage));
    EXPECT_EQ(rk_load_key(handle(), kKeyA, 1, kPresetKey.data()), KELT_E_LAB_DAMAGED);
    ASSERT_EQ(kelt_lab_reset(), KELT_OK);
    const int again = rk_init(KELT_PORT_USB, 0);
    ASSERT_GT(again, 0);
    EXPECT_EQ(rk_load_key(again, kKeyA, 1, kPresetKey.data()), KELT_OK) << kelt_lab_last_error();
    EXPECT_EQ(rk_beep(again, 10), KELT_OK) << kelt_lab_last_error();
    ASSERT_EQ(rk_exit(again), KELT_OK);
    open_reader();
  }
}

// Injected failures at the opening of a change and at its commit: the call
// refuses with KELT_E_LAB_IO, and neither the database nor this process's
// view holds any of it.
TEST_F(SharedStore, AChangeWhoseTransactionCannotOpenOrCommitChangesNothing) {
  ASSERT_EQ(authenticate(kKeyA, 1), KELT_OK);
  struct Fault {
    const char* what;
    int (*arm)();
    const char* said;
  };
  const Fault faults[] = {
      {"the opening", [] { return kelt_lab_fail_file_operation(1); }, "cannot open a change"},
      {"the commit", [] { return kelt_lab_fail_commit(1); }, "cannot commit"},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.what);
    const std::string rows = kelt_test::lab_database_rows(folder());
    const std::string lab = kelt_test::lab_description();
    ASSERT_EQ(f.arm(), KELT_OK);
    EXPECT_EQ(rk_write(handle(), 4, filled(0xE4).data()), KELT_E_LAB_IO);
    EXPECT_NE(std::string(kelt_lab_last_error()).find(f.said), std::string::npos) << kelt_lab_last_error();
    EXPECT_NE(read_ok(4), filled(0xE4));
    ASSERT_EQ(f.arm(), KELT_OK);
    EXPECT_EQ(kelt_lab_add_usb_reader(nullptr, nullptr), KELT_E_LAB_IO);
    EXPECT_EQ(kelt_test::lab_description(), lab);
    ASSERT_EQ(f.arm(), KELT_OK);
    EXPECT_EQ(rk_load_key(handle(), kKeyA, 9, filled(0x99).data()), KELT_E_LAB_IO);
    EXPECT_EQ(kelt_test::lab_database_rows(folder()), rows);
    EXPECT_NE(dumped_block(4), spaced(filled(0xE4)));
  }
  kelt_lab_clear_faults();
  EXPECT_EQ(rk_write(handle(), 4, filled(0xE4).data()), KELT_OK);
  EXPECT_EQ(dumped_block(4), spaced(filled(0xE4)));
}

// What a call acknowledged is on disk when it returns: a process killed
// right at the acknowledgement leaves it for the next one, and the database
// is in the journal mode every commit relies on.
TEST_F(SharedStore, AChangeKilledAtItsAcknowledgementIsFoundByTheNextProcess) {
  const int status = in_child([this] {
    kelt_lab_on_change_step(
        [](int step, void*) {
          if (step == KELT_LAB_STEP_DURABLE) ::raise(SIGKILL);
        },
        nullptr);
    return authenticate(kKeyA, 1) == KELT_OK && rk_write(handle(), 4, filled(0xD4).data()) == KELT_OK;
  });
  EXPECT_EQ(status, -1) << "killed at the acknowledgement";
  EXPECT_EQ(dumped_block(4), spaced(filled(0xD4)));
  std::string mode;
  ASSERT_TRUE(kelt_test::on_lab_database(folder(), "PRAGMA journal_mode", nullptr, &mode));
  EXPECT_EQ(mode, "wal");
}

// Every byte a write put into the lab's files was synced before the call
// returned, seen from the system calls of a process that makes one write.
TEST_F(SharedStore, EveryByteOfAnAcknowledgedWriteIsSyncedBeforeTheCallReturns) {
  const auto probe = kelt_test::run_program(SYNC_PROBE_PATH, {});
  EXPECT_EQ(probe.exit_status, 0) << probe.out << probe.err;
  EXPECT_NE(probe.out.find("synced"), std::string::npos) << probe.out;
}

// An old lab folder of text files becomes the database at its first use,
// once; the files are kept aside.
TEST(TextLab, IsImportedOnceAndItsFilesKeptAside) {
  std::string pattern = (fs::temp_directory_path() / "kelt-text-lab-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path old = pattern;
  std::string card = "kelt-card 1\nfamily mifare-s50\nuid 5AC37E91\narea main 1024\n";
  for (int line = 0; line < 64; ++line) {
    char offset[8];
    std::snprintf(offset, sizeof offset, "%04X ", line * 16);
    std::string bytes = line == 0   ? "5AC37E91760804006263646566676869"
                        : line == 4 ? "0123456789ABCDEF0123456789ABCDEF"
                                    : std::string(32, '0');
    if (line % 4 == 3) bytes = "3C8E51A9D274FF0780693C8E51A9D274";
    card += offset + bytes + "\n";
  }
  card += "end\n";
  const std::string lab =
      "kelt-lab 1\nnext-reader 2\nnext-card 8\nreader 1 usb plugged 1 KR-U100 V3.12\ncard 7 1 field mifare-s50 41\n";
  kelt_test::write_file(old / "lab.txt", lab);
  kelt_test::write_file(old / "card-7.txt", card);
  kelt_test::write_file(old / "keys-1.txt", "kelt-keys 1\nkey 1 A 1 3C8E51A9D274\nend\n");
  kelt_test::write_file(old / "presets.txt", "kelt-presets 1\nmifare-classic-key 0102030405A6\n");
  kelt_test::write_file(old / "generation", std::string(8, '\0'));
  ASSERT_EQ(::mkfifo((old / "panel-1.txt").c_str(), 0600), 0);  // never opened
  ::setenv("KELT_LAB", old.c_str(), 1);

  const int status = in_child([] {
    const int handle = rk_init(KELT_PORT_USB, 0);
    uint32_t serial = 0;
    Block block{};
    const Block expected = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                            0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    return handle > 0 && rk_card(handle, 1, &serial) == KELT_OK && rk_authentication(handle, kKeyA, 1) == KELT_OK &&
           rk_read(handle, 4, block.data()) == KELT_OK && block == expected &&
           rk_write(handle, 5, filled(0x55).data()) == KELT_OK;
  });
  EXPECT_EQ(status, 0) << "the imported card with its key store";
  for (const char* name : {"lab.txt", "card-7.txt", "keys-1.txt", "presets.txt", "generation"}) {
    EXPECT_FALSE(fs::exists(old / name)) << name;
    EXPECT_TRUE(fs::is_regular_file(old / "text-lab-imported" / name)) << name;
  }
  EXPECT_EQ(kelt_test::read_text_file(old / "text-lab-imported" / "lab.txt"), lab) << "kept as it was";
  EXPECT_TRUE(fs::is_fifo(old / "panel-1.txt"));
  EXPECT_NE(kelt_test::lab_row(old, "presets.txt").find("0102030405A6"), std::string::npos);

  // A text lab put back later is not imported again: the database is the lab.
  kelt_test::write_file(old / "lab.txt", "kelt-lab 1\nnext-reader 1\nnext-card 1\n");
  const auto shown = kelt_test::run_program(KELTLAB_PATH, {"show"});
  EXPECT_EQ(shown.exit_status, 0) << shown.err;
  EXPECT_NE(shown.out.find("field mifare-s50 uid 5AC37E91"), std::string::npos) << shown.out;
  const auto dumped = kelt_test::run_program(KELTLAB_PATH, {"dump", "1", "field"});
  EXPECT_NE(dumped.out.find("0050: 55 55"), std::string::npos) << dumped.out;
  ::unsetenv("KELT_LAB");
  std::error_code ignored;
  fs::remove_all(old, ignored);
}

}  // namespace

// Processes that find no lab yet all make it at once: each must find the
// whole database the first one made (or make it itself), never a part of it.
TEST(NewLab, ProcessesOpeningItAtOnceAllFindItWhole) {
  constexpr int kRounds = 20;
  constexpr int kProcesses = 6;
  for (int round = 0; round < kRounds; ++round) {
    std::string pattern = (fs::temp_directory_path() / "kelt-new-lab-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path folder = fs::path(pattern) / "lab";
    ::setenv("KELT_LAB", folder.c_str(), 1);
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    pid_t children[kProcesses];
    for (pid_t& child : children) {
      child = ::fork();
      if (child == 0) {
        ::close(start[1]);
        char go = 0;
        // Every child waits here until the parent lets them all go together.
        if (::read(start[0], &go, 1) < 0) ::_exit(2);
        const int handle = rk_init(KELT_PORT_USB, 0);
        uint32_t serial = 0;
        ::_exit(handle > 0 && rk_card(handle, 1, &serial) == KELT_OK ? 0 : 1);
      }
    }
    ::close(start[0]);
    ::close(start[1]);
    int failed = 0;
    for (pid_t child : children) {
      int status = -1;
      ::waitpid(child, &status, 0);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
    }
    fs::remove_all(pattern);
    ASSERT_EQ(failed, 0) << "round " << round;
  }
}
