// What a read-only library call costs: rk_request then rk_card, and rk_getver,
// each against a bare call of a trivial function through a function pointer
// (how Pavo calls the library), and a whole S50 read sector by sector, also
// with the capture of the lab's air on and against the pass without it; and
// what a durable block write costs with 1, 2 and 4 processes writing the same
// card. Runs on a private lab folder (TMPDIR=/dev/shm takes the disk out of
// the durable writes and the capture).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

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
constexpr unsigned char kSectors = 16;
constexpr unsigned char kBlocksPerSector = 4;
constexpr double kCallsPerPass = 80.0;

// Keys in the reader's store and the card selected, as the Auto Test does
// before its pass; false when the lab refused.
bool prepare_s50_pass(int handle) {
  constexpr unsigned char kPresetKey[6] = {0x3C, 0x8E, 0x51, 0xA9, 0xD2, 0x74};
  for (unsigned char slot = 0; slot < kSectors; ++slot) {
    if (rk_load_key(handle, 0, slot, kPresetKey) != KELT_OK) return false;
  }
  uint32_t serial = 0;
  return rk_card(handle, 1, &serial) == KELT_OK;
}

// One pass; false at the first call the lab refused.
bool s50_pass(int handle, unsigned char (&block)[16]) {
  int (*volatile authenticate)(int, unsigned char, unsigned char) = rk_authentication;
  int (*volatile read)(int, unsigned char, unsigned char*) = rk_read;
  bool ok = true;
  for (unsigned char sector = 0; sector < kSectors; ++sector) {
    ok = authenticate(handle, 0, sector) == KELT_OK && ok;
    for (unsigned char i = 0; i < kBlocksPerSector; ++i)
      ok = read(handle, static_cast<unsigned char>(sector * kBlocksPerSector + i), block) == KELT_OK && ok;
  }
  benchmark::DoNotOptimize(block);
  return ok;
}

void BM_FullS50Pass(benchmark::State& state) {
  const int handle = bench_lab().handle();
  if (!prepare_s50_pass(handle)) state.SkipWithError("no key store or no card");
  unsigned char block[16];
  for (auto _ : state) {
    if (!s50_pass(handle, block)) state.SkipWithError("authentication or read refused");
  }
  state.counters["calls"] = benchmark::Counter(kCallsPerPass * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_FullS50Pass)->Unit(benchmark::kMicrosecond);

// Seconds per pass over passes, after as many unmeasured to warm up; a
// negative number when the lab refused a call.
double timed_s50_passes(int handle, long passes) {
  if (!prepare_s50_pass(handle)) return -1;
  unsigned char block[16];
  for (long i = 0; i < passes; ++i) {
    if (!s50_pass(handle, block)) return -1;
  }
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < passes; ++i) {
    if (!s50_pass(handle, block)) return -1;
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return took.count() / static_cast<double>(passes);
}

// The capture is chosen when a process starts (KELT_CAPTURE is read once):
// a child of this bench, run again with it set, makes the passes with the
// capture on; this process makes the same passes without, in rounds taking
// turns with the child's.
constexpr const char* kCapturedPassesVariable = "KELT_BENCH_CAPTURED_PASSES";
constexpr long kPassesPerRound = 20000;
constexpr int kRounds = 5;

// The child's side: the passes, their seconds each on standard output.
int run_captured_passes(const char* passes_text) {
  const long passes = std::strtol(passes_text, nullptr, 10);
  if (passes <= 0 || passes > 10 * kPassesPerRound) return 2;
  const double seconds = timed_s50_passes(bench_lab().handle(), passes);
  if (seconds < 0) return 1;
  std::printf("%.9g\n", seconds);
  return 0;
}

// Seconds per pass in a child with the capture written to file; negative
// when the child failed.
double captured_s50_passes(const std::filesystem::path& file, long passes) {
  int out[2];
  if (::pipe(out) != 0) return -1;
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    ::setenv("KELT_CAPTURE", file.c_str(), 1);
    ::setenv(kCapturedPassesVariable, std::to_string(passes).c_str(), 1);
    ::execl("/proc/self/exe", "kelt_bench", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  std::array<char, 64> text{};
  size_t got = 0;
  while (got < text.size() - 1) {
    const ssize_t n = ::read(out[0], text.data() + got, text.size() - 1 - got);
    if (n > 0) {
      got += static_cast<size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(out[0]);
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  char* end = nullptr;
  const double seconds = std::strtod(text.data(), &end);
  return end != text.data() && seconds > 0 ? seconds : -1;
}

// The S50 pass with the capture on, its file in a private folder beside the
// lab's (so on the same disk): the Time column is a captured pass; plain_us
// the pass without capture in the same run, ratio the median round's
// captured over plain, ratio_min and ratio_max the spread of the rounds.
void BM_FullS50PassCaptured(benchmark::State& state) {
  if (std::getenv("KELT_CAPTURE") != nullptr) {
    state.SkipWithError("KELT_CAPTURE is set: this case compares with a pass not captured");
    return;
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "kelt-bench-capture-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    state.SkipWithError("no folder for the capture");
    return;
  }
  const std::filesystem::path folder = pattern;
  const int handle = bench_lab().handle();
  std::array<double, kRounds> plain{};
  std::array<double, kRounds> captured{};
  std::array<double, kRounds> ratios{};
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      const std::filesystem::path file = folder / ("round-" + std::to_string(round) + ".pcapng");
      plain[round] = timed_s50_passes(handle, kPassesPerRound);
      captured[round] = captured_s50_passes(file, kPassesPerRound);
      std::error_code error;
      const auto written = std::filesystem::file_size(file, error);
      std::filesystem::remove(file, error);
      if (plain[round] < 0 || captured[round] < 0 || written == 0) {
        state.SkipWithError("a pass failed, or the capture wrote nothing");
        break;
      }
      ratios[round] = captured[round] / plain[round];
    }
    std::array<double, kRounds> sorted = captured;
    std::sort(sorted.begin(), sorted.end());
    state.SetIterationTime(sorted[kRounds / 2]);
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  std::sort(plain.begin(), plain.end());
  std::sort(ratios.begin(), ratios.end());
  state.counters["plain_us"] = plain[kRounds / 2] * 1e6;
  state.counters["ratio"] = ratios[kRounds / 2];
  state.counters["ratio_min"] = ratios.front();
  state.counters["ratio_max"] = ratios.back();
}
BENCHMARK(BM_FullS50PassCaptured)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);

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

int main(int argc, char** argv) {
  if (const char* passes = std::getenv(kCapturedPassesVariable)) return run_captured_passes(passes);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
