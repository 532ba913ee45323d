// Several processes on one lab: every change a call acknowledged is on disk
// afterwards, whoever else wrote meanwhile; a process killed in the middle of
// a write leaves the old or the new block, never a torn one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "classic_fixture.h"

namespace {

using kelt_test::Block;
using kelt_test::kKeyA;
using kelt_test::kPresetKey;

constexpr int kSerialRate = 9600;
constexpr int kDefaultCpuReader = 2;  // the default lab's serial reader on COM1

// Where a worker process works: the default USB reader's card, or a card of
// its own on a serial reader.
struct Place {
  int port;  // KELT_PORT_USB or a serial port 0-5
  int baud;
};

// A block that tells who wrote it and which write it was: the pattern runs
// through all 16 bytes, so a torn block shows.
Block stamped(unsigned char writer, uint32_t sequence) {
  Block block{};
  for (size_t i = 0; i < block.size(); ++i)
    block[i] = static_cast<unsigned char>(writer * 31 + (sequence >> (8 * (i % 4))) + i);
  return block;
}

bool is_stamp(const Block& block, unsigned char writer, uint32_t sequence) {
  return block == stamped(writer, sequence);
}

int open_and_authenticate(const Place& place, unsigned char sector) {
  const int handle = rk_init(place.port, place.baud);
  uint32_t serial = 0;
  if (handle <= 0 || rk_card(handle, 1, &serial) != KELT_OK || rk_authentication(handle, kKeyA, sector) != KELT_OK)
    return -1;
  return handle;
}

enum class Work { OwnBlockWrites, OwnValueIncrements, SharedBlockWrites };

// One worker: `count` operations, each acknowledged (exit status 0) or the
// worker stops at once (exit status 1).
[[noreturn]] void work(Work what, const Place& place, unsigned char writer, int count) {
  // Worker k owns sector k+1: block 4(k+1) for writes, the next one as value block.
  const unsigned char sector = what == Work::SharedBlockWrites ? 1 : static_cast<unsigned char>(writer + 1);
  const unsigned char block = static_cast<unsigned char>(sector * 4);
  const int handle = open_and_authenticate(place, sector);
  if (handle <= 0) ::_exit(2);
  for (int i = 1; i <= count; ++i) {
    bool ok = false;
    if (what == Work::OwnValueIncrements) {
      ok = rk_increment(handle, static_cast<unsigned char>(block + 1), 1) == KELT_OK &&
           rk_transfer(handle, static_cast<unsigned char>(block + 1)) == KELT_OK;
    } else {
      ok = rk_write(handle, block, stamped(writer, static_cast<uint32_t>(i)).data()) == KELT_OK;
    }
    if (!ok) ::_exit(1);
  }
  ::_exit(0);
}

// Meanwhile another program changes the lab around the workers' readers.
[[noreturn]] void rearrange(int rounds) {
  for (int i = 0; i < rounds; ++i) {
    int reader = 0;
    if (kelt_lab_add_usb_reader("KR-U100 V9.99", &reader) != KELT_OK ||
        kelt_lab_insert_factory_card(reader, "field", "mifare-s70", nullptr) != KELT_OK ||
        kelt_lab_remove_reader(reader) != KELT_OK)
      ::_exit(1);
  }
  ::_exit(0);
}

// Meanwhile a program reads the card as an auto test does: every sector
// authenticated and its data blocks read, pass after pass; no read may fail.
[[noreturn]] void read_passes(int passes) {
  const int handle = rk_init(KELT_PORT_USB, 0);
  uint32_t serial = 0;
  if (handle <= 0) ::_exit(2);
  for (int pass = 0; pass < passes; ++pass) {
    for (unsigned char sector = 1; sector <= 4; ++sector) {
      if (rk_card(handle, 1, &serial) != KELT_OK || rk_authentication(handle, kKeyA, sector) != KELT_OK) ::_exit(1);
      for (unsigned char i = 0; i < 3; ++i) {
        Block block{};
        if (rk_read(handle, static_cast<unsigned char>(sector * 4 + i), block.data()) != KELT_OK) ::_exit(1);
      }
    }
  }
  ::_exit(0);
}

class SharedLab : public kelt_test::LabFixture {
 protected:
  // Reader 1 (USB, the default lab) and one serial reader per port 0-5, each
  // with an S50; every reader's key store holds the preset key A.
  void SetUp() override {
    // Thousands of durable writes: in memory where the machine has a tmpfs,
    // so that the test measures the lab's locking rather than the disk.
    const char* before = std::getenv("TMPDIR");
    const std::string saved = before != nullptr ? before : "";
    if (::access("/dev/shm", W_OK) == 0) ::setenv("TMPDIR", "/dev/shm", 1);
    LabFixture::SetUp();
    if (before != nullptr) {
      ::setenv("TMPDIR", saved.c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    // The default lab's CPU card reader holds COM1; these tests want every port.
    ASSERT_EQ(kelt_lab_remove_reader(kDefaultCpuReader), KELT_OK) << kelt_lab_last_error();
    for (int port = 0; port < 6; ++port) {
      int reader = 0;
      ASSERT_EQ(kelt_lab_add_serial_reader(port, kSerialRate, nullptr, &reader), KELT_OK);
      ASSERT_EQ(kelt_lab_insert_card(reader, "field", "mifare-s50", nullptr), KELT_OK);
    }
    for (int port : {KELT_PORT_USB, 0, 1, 2, 3, 4, 5}) {
      const int handle = rk_init(port, port == KELT_PORT_USB ? 0 : kSerialRate);
      ASSERT_GT(handle, 0) << kelt_lab_last_error();
      // Workers use sectors 1 to 4, each with the key slot of its number.
      for (unsigned char slot = 1; slot <= 4; ++slot)
        ASSERT_EQ(rk_load_key(handle, kKeyA, slot, kPresetKey.data()), KELT_OK);
      ASSERT_EQ(rk_exit(handle), KELT_OK);
    }
  }

  static Place place_of(bool own_card, unsigned char writer) {
    return own_card ? Place{writer, kSerialRate} : Place{KELT_PORT_USB, 0};
  }

  // The block as a fresh process reads it from disk.
  static Block read_in_child(const Place& place, unsigned char block) {
    std::array<int, 2> pipe_ends{};
    if (::pipe(pipe_ends.data()) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
      Block data{};
      const int handle = open_and_authenticate(place, static_cast<unsigned char>(block / 4));
      if (handle <= 0 || rk_read(handle, block, data.data()) != KELT_OK) data.fill(0xEE);
      const bool sent = ::write(pipe_ends[1], data.data(), data.size()) == static_cast<ssize_t>(data.size());
      ::_exit(sent ? 0 : 1);
    }
    ::close(pipe_ends[1]);
    Block data{};
    data.fill(0xEE);
    const bool got = ::read(pipe_ends[0], data.data(), data.size()) == static_cast<ssize_t>(data.size());
    ::close(pipe_ends[0]);
    ::waitpid(child, nullptr, 0);
    if (!got) data.fill(0xEE);
    return data;
  }
};

TEST_F(SharedLab, EveryAcknowledgedChangeOfEveryProcessIsKept) {
  struct Scenario {
    const char* what;
    Work work;
    int workers;
    bool own_cards;  // each worker on a card of its own, else all on one card
    bool rearranging;
    int operations;
  };
  const Scenario scenarios[] = {
      {"two processes write their own blocks of one card", Work::OwnBlockWrites, 2, false, false, 150},
      {"four processes increment their own value blocks of one card", Work::OwnValueIncrements, 4, false, false, 60},
      {"four processes write one block of one card", Work::SharedBlockWrites, 4, false, false, 60},
      {"four processes write their own cards while readers come and go", Work::OwnBlockWrites, 4, true, true, 60},
      {"four processes increment on one card while readers come and go", Work::OwnValueIncrements, 4, false, true, 40},
  };
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.what);
    if (s.work == Work::OwnValueIncrements) {
      for (unsigned char w = 0; w < s.workers; ++w) {
        const int handle = open_and_authenticate(place_of(s.own_cards, w), static_cast<unsigned char>(w + 1));
        ASSERT_GT(handle, 0);
        ASSERT_EQ(rk_initval(handle, static_cast<unsigned char>((w + 1) * 4 + 1), 0), KELT_OK);
        ASSERT_EQ(rk_exit(handle), KELT_OK);
      }
    }
    std::vector<pid_t> children;
    for (unsigned char w = 0; w < s.workers; ++w) {
      const pid_t child = ::fork();
      if (child == 0) work(s.work, place_of(s.own_cards, w), w, s.operations);
      children.push_back(child);
    }
    if (s.rearranging) {
      pid_t child = ::fork();
      if (child == 0) rearrange(15);
      children.push_back(child);
      child = ::fork();
      if (child == 0) read_passes(20);
      children.push_back(child);
    }
    for (const pid_t child : children) {
      int status = -1;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a call failed in process " << child;
    }
    for (unsigned char w = 0; w < s.workers; ++w) {
      const Place place = place_of(s.own_cards, w);
      const auto sector = static_cast<unsigned char>(s.work == Work::SharedBlockWrites ? 1 : w + 1);
      const auto block = static_cast<unsigned char>(sector * 4);
      if (s.work == Work::OwnValueIncrements) {
        const int handle = open_and_authenticate(place, sector);
        ASSERT_GT(handle, 0);
        int32_t value = -1;
        ASSERT_EQ(rk_readval(handle, static_cast<unsigned char>(block + 1), &value), KELT_OK);
        EXPECT_EQ(value, s.operations) << "increments of worker " << int{w};
        ASSERT_EQ(rk_exit(handle), KELT_OK);
      } else if (s.work == Work::OwnBlockWrites) {
        EXPECT_TRUE(is_stamp(read_in_child(place, block), w, static_cast<uint32_t>(s.operations)))
            << "the last write of worker " << int{w};
      } else {
        const Block last = read_in_child(place, block);
        bool someones_last = false;
        for (unsigned char writer = 0; writer < s.workers; ++writer)
          someones_last = someones_last || is_stamp(last, writer, static_cast<uint32_t>(s.operations));
        EXPECT_TRUE(someones_last) << kelt_test::hex(last.data(), last.size());
      }
    }
    char text[4096];
    ASSERT_EQ(kelt_lab_describe(text, sizeof text), KELT_OK);
    EXPECT_EQ(std::string(text).find("V9.99"), std::string::npos) << "every reader added meanwhile went again";
  }
}

// Read system calls of this process so far (the line "syscr" of /proc/self/io).
long read_calls() {
  FILE* io = std::fopen("/proc/self/io", "r");
  if (io == nullptr) return -1;
  char line[128];
  long calls = -1;
  while (std::fgets(line, sizeof line, io) != nullptr) {
    if (std::sscanf(line, "syscr: %ld", &calls) == 1) break;
  }
  std::fclose(io);
  return calls;
}

TEST_F(SharedLab, ReadsOfALabNobodyChangedReadNoFile) {
  const int handle = open_and_authenticate({KELT_PORT_USB, 0}, 1);
  ASSERT_GT(handle, 0);
  Block block{};
  ASSERT_EQ(rk_read(handle, 4, block.data()), KELT_OK);
  const long first = read_calls();
  const long baseline = read_calls() - first;  // what looking costs by itself
  const long before = read_calls();
  for (int i = 0; i < 50; ++i) {
    int32_t value = 0;
    ASSERT_EQ(rk_read(handle, 4, block.data()), KELT_OK);
    ASSERT_EQ(rk_readval(handle, 4, &value), KELT_E_NOT_VALUE_BLOCK);
    ASSERT_EQ(rk_authentication(handle, kKeyA, 1), KELT_OK);
  }
  EXPECT_EQ(read_calls() - before, baseline);
}

TEST_F(SharedLab, AProcessKilledWhileWritingLeavesTheOldOrTheNewBlock) {
  constexpr int kKills = 100;
  constexpr unsigned char kBlock = 4;
  uint32_t acknowledged = 0;
  for (int round = 0; round < kKills; ++round) {
    std::array<int, 2> acks{};
    ASSERT_EQ(::pipe(acks.data()), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(acks[0]);
      const int handle = open_and_authenticate({KELT_PORT_USB, 0}, 1);
      for (uint32_t i = acknowledged + 1; handle > 0; ++i) {
        if (rk_write(handle, kBlock, stamped(0, i).data()) != KELT_OK) break;
        if (::write(acks[1], &i, sizeof i) != static_cast<ssize_t>(sizeof i)) break;
      }
      ::_exit(1);
    }
    ::close(acks[1]);
    // A few acknowledged writes, then the kill at a moment that varies.
    for (int seen = 0; seen < 3 + round % 5; ++seen) {
      uint32_t value = 0;
      ASSERT_EQ(::read(acks[0], &value, sizeof value), static_cast<ssize_t>(sizeof value));
      acknowledged = value;
    }
    ::usleep(static_cast<useconds_t>(100 * (round % 7)));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    uint32_t value = 0;
    while (::read(acks[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value)) acknowledged = value;
    ::close(acks[0]);
    const Block found = read_in_child({KELT_PORT_USB, 0}, kBlock);
    const bool kept = is_stamp(found, 0, acknowledged) || is_stamp(found, 0, acknowledged + 1);
    ASSERT_TRUE(kept) << "round " << round << ": " << kelt_test::hex(found.data(), found.size());
    if (is_stamp(found, 0, acknowledged + 1)) ++acknowledged;
  }
}

TEST_F(SharedLab, AProcessKilledWhileChangingTheLabLeavesALabThatLoads) {
  constexpr int kKills = 30;
  for (int round = 0; round < kKills; ++round) {
    std::array<int, 2> acks{};
    ASSERT_EQ(::pipe(acks.data()), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(acks[0]);
      // New cards, the lab's list, removed cards, key stores and resets: every kind of change.
      for (char n = 0;; ++n) {
        int reader = 0;
        const kelt_test::Key key = {1, 2, 3, 4, 5, static_cast<unsigned char>(n)};
        if (kelt_lab_add_usb_reader("KR-U100 V9.99", &reader) != KELT_OK ||
            kelt_lab_insert_card(reader, "field", "mifare-s70", nullptr) != KELT_OK)
          break;
        const int handle = rk_init(KELT_PORT_USB, 0);
        if (handle > 0) rk_load_key(handle, kKeyA, 1, key.data());
        if (handle > 0) rk_exit(handle);
        if (kelt_lab_remove_reader(reader) != KELT_OK) break;
        if (n % 2 == 1 && kelt_lab_reset() != KELT_OK) break;
        if (::write(acks[1], &n, 1) != 1) break;
      }
      ::_exit(1);
    }
    ::close(acks[1]);
    char n = 0;
    ASSERT_EQ(::read(acks[0], &n, 1), 1);
    ::usleep(static_cast<useconds_t>(150 * (round % 11)));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(acks[0]);
    const auto shown = kelt_test::run_program(KELTLAB_PATH, {"show"});
    ASSERT_EQ(shown.exit_status, 0) << "round " << round << ": " << shown.err;
    const auto dumped = kelt_test::run_program(KELTLAB_PATH, {"dump", "1", "field"});
    ASSERT_EQ(dumped.exit_status, 0) << "round " << round << ": " << dumped.err;
  }
}

}  // namespace
