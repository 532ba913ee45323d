// What a read-only library call costs: rk_request then rk_card, and rk_getver,
// each against a bare call of a trivial function through a function pointer
// (how Pavo calls the library), and a whole S50 read sector by sector; and
// what a durable block write costs with 1, 2 and 4 processes writing the same
// card. Runs on a private lab folder (TMPDIR=/dev/shm takes the disk out of
// the durable writes).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <new>
#include <vector>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kelt_lab.h"

namespace {

extern "C" __attribute__((noinline)) int trivial_call(int handle, unsigned char mode, uint32_t* word) {
  benchmark::DoNotOptimize(word);
  *word = static_cast<uint32_t>(handle + mode);
  return 0;
}

// One lab and one open reader for the whole run.
class BenchLab {
 public:
  BenchLab() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelt-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern;
    ::setenv("KELT_LAB", folder_.c_str(), 1);
    if (kelt_lab_reset() != KELT_OK) std::abort();
    handle_ = rk_init(KELT_PORT_USB, 0);
    if (handle_ <= 0) std::abort();
  }
  ~BenchLab() {
    rk_exit(handle_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  BenchLab(const BenchLab&) = delete;
  BenchLab& operator=(const BenchLab&) = delete;
  int handle() const { return handle_; }

 private:
  std::filesystem::path folder_;
  int handle_ = 0;
};

BenchLab& bench_lab() {
  static BenchLab lab;
  return lab;
}

void BM_BareCallThroughPointer(benchmark::State& state) {
  int (*volatile call)(int, unsigned char, uint32_t*) = trivial_call;
  uint32_t word = 0;
  for (auto _ : state) benchmark::DoNotOptimize(call(1, 1, &word));
}
BENCHMARK(BM_BareCallThroughPointer);

void BM_RequestThenCard(benchmark::State& state) {
  int (*volatile request)(int, unsigned char, uint32_t*) = rk_request;
  int (*volatile card)(int, unsigned char, uint32_t*) = rk_card;
  const int handle = bench_lab().handle();
  uint32_t tag = 0;
  uint32_t serial = 0;
  for (auto _ : state) {
    if (request(handle, 1, &tag) != KELT_OK || card(handle, 1, &serial) != KELT_OK) state.SkipWithError("no card");
    benchmark::DoNotOptimize(serial);
  }
  state.counters["calls"] = benchmark::Counter(2.0 * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_RequestThenCard);

void BM_GetVersion(benchmark::State& state) {
  int (*volatile getver)(int, char*) = rk_getver;
  const int handle = bench_lab().handle();
  char version[KELT_VERSION_SIZE];
  for (auto _ : state) {
    if (getver(handle, version) != KELT_OK) state.SkipWithError("no version");
    benchmark::DoNotOptimize(version);
  }
}
BENCHMARK(BM_GetVersion);

// Pavo's Auto Test in the library alone: each of the 16 sectors of the default
// S50 authenticated with the preset key, then its 4 blocks read.
void BM_FullS50Pass(benchmark::State& state) {
  int (*volatile authenticate)(int, unsigned char, unsigned char) = rk_authentication;
  int (*volatile read)(int, unsigned char, unsigned char*) = rk_read;
  const int handle = bench_lab().handle();
  constexpr unsigned char kPresetKey[6] = {0x3C, 0x8E, 0x51, 0xA9, 0xD2, 0x74};
  constexpr unsigned char kSectors = 16;
  constexpr unsigned char kBlocksPerSector = 4;
  for (unsigned char slot = 0; slot < kSectors; ++slot) {
    if (rk_load_key(handle, 0, slot, kPresetKey) != KELT_OK) state.SkipWithError("no key store");
  }
  uint32_t serial = 0;
  if (rk_card(handle, 1, &serial) != KELT_OK) state.SkipWithError("no card");
  unsigned char block[16];
  for (auto _ : state) {
    for (unsigned char sector = 0; sector < kSectors; ++sector) {
      if (authenticate(handle, 0, sector) != KELT_OK) state.SkipWithError("authentication refused");
      for (unsigned char i = 0; i < kBlocksPerSector; ++i) {
        if (read(handle, static_cast<unsigned char>(sector * kBlocksPerSector + i), block) != KELT_OK)
          state.SkipWithError("read refused");
      }
    }
    benchmark::DoNotOptimize(block);
  }
  state.counters["calls"] = benchmark::Counter(80.0 * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_FullS50Pass)->Unit(benchmark::kMicrosecond);

// Durable writes of one block while range(0) - 1 other processes write other
// blocks of the same card as fast as they can: each write takes the lab's
// lock, reads what the others changed and syncs its files. writes_per_s is
// this process's rate, all_writes_per_s that of all processes together.
void BM_DurableWriteSharedCard(benchmark::State& state) {
  constexpr unsigned char kPresetKey[6] = {0x3C, 0x8E, 0x51, 0xA9, 0xD2, 0x74};
  const int handle = bench_lab().handle();
  uint32_t serial = 0;
  for (unsigned char slot = 1; slot <= 4; ++slot) {
    if (rk_load_key(handle, 0, slot, kPresetKey) != KELT_OK) state.SkipWithError("no key store");
  }
  // The others count their writes where this process sees them.
  void* shared =
      ::mmap(nullptr, sizeof(std::atomic<uint64_t>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) state.SkipWithError("no shared counter");
  auto* others_writes = new (shared) std::atomic<uint64_t>(0);
  std::vector<pid_t> others;
  for (int64_t i = 1; i < state.range(0); ++i) {
    const pid_t child = ::fork();
    if (child == 0) {
      // The child goes on with its copy of the open handle, on a sector of its own.
      const auto sector = static_cast<unsigned char>(1 + i);
      unsigned char data[16] = {static_cast<unsigned char>(i)};
      if (rk_card(handle, 1, &serial) != KELT_OK || rk_authentication(handle, 0, sector) != KELT_OK) ::_exit(1);
      for (uint32_t n = 0;; ++n) {
        data[1] = static_cast<unsigned char>(n);
        if (rk_write(handle, static_cast<unsigned char>(sector * 4), data) != KELT_OK) ::_exit(1);
        others_writes->fetch_add(1, std::memory_order_relaxed);
      }
    }
    others.push_back(child);
  }
  if (rk_card(handle, 1, &serial) != KELT_OK || rk_authentication(handle, 0, 1) != KELT_OK)
    state.SkipWithError("authentication refused");
  unsigned char data[16] = {};
  const uint64_t others_before = others_writes->load();
  for (auto _ : state) {
    ++data[0];
    if (rk_write(handle, 4, data) != KELT_OK) state.SkipWithError("write refused");
  }
  const uint64_t others_during = others_writes->load() - others_before;
  for (const pid_t child : others) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
  ::munmap(shared, sizeof(std::atomic<uint64_t>));
  state.counters["writes_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["all_writes_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations() + others_during), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DurableWriteSharedCard)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
