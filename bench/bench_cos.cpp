// What a whole purse purchase costs through RKCosPurchase (INITIALIZE FOR
// PURCHASE and DEBIT FOR PURCHASE to the lab's Type A CPU card, the balance
// written to the lab folder), against a balance query that changes nothing.
// Runs on a private lab folder with the demo's financial directory issued.
// The folder lies in memory (/dev/shm) where there is one, so that the figure
// is the library's and the card's; on a disk, the sync that makes each
// acknowledged purchase durable costs the disk's flush time on top
// (KELT_BENCH_DIR chooses the folder's parent).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "kelt_lab.h"

namespace {

constexpr unsigned char kMfKey[8] = {0x8D, 0x3A, 0x6E, 0x1C, 0x9B, 0x47, 0xF0, 0x25};
constexpr unsigned char kKey[16] = {0x1B, 0x9E, 0x4C, 0x7A, 0x3D, 0x6F, 0x20, 0x85,
                                    0xE9, 0xC1, 0xA4, 0x7B, 0x5D, 0x3F, 0x82, 0x60};
constexpr unsigned char kPin[4] = {0x5E, 0x2A, 0x9C, 0x7D};
constexpr unsigned char kTransaction[7] = {0, 0, 0, 0, 0, 1, 0};

void require(bool ok) {
  if (!ok) std::abort();
}

std::filesystem::path parent() {
  if (const char* chosen = std::getenv("KELT_BENCH_DIR"); chosen != nullptr && *chosen != '\0') return chosen;
  std::error_code ignored;
  if (std::filesystem::is_directory("/dev/shm", ignored)) return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

// One lab, the COM1 reader open, ADF12 issued and selected, the PIN verified
// and a balance that outlasts the run.
class PurseLab {
 public:
  PurseLab() {
    std::string pattern = (parent() / "kelt-cos-bench-XXXXXX").string();
    require(::mkdtemp(pattern.data()) != nullptr);
    folder_ = pattern;
    ::setenv("KELT_LAB", folder_.c_str(), 1);
    require(kelt_lab_reset() == KELT_OK);
    handle_ = rk_init(0, 115200);
    require(handle_ > 0);
    std::array<unsigned char, 512> atr{};
    int atr_len = 0;
    require(RKCosReset(handle_, atr.data(), &atr_len) == 0);
    require(RKCosVerifyKey(handle_, kMfKey, 8, 2) == 0);
    require(RKCosCreateADF(handle_, 0x00E0, 0, 0, "ADF12", 5) == 0);
    require(RKCosCreateKeyFile(handle_, 0, 0x0001, 0x0070, 0) == 0);
    require(RKCosAddKey(handle_, 2, kKey, 16) == 0);
    require(RKCosAddKey(handle_, 5, kKey, 16) == 0);
    require(RKCosAddKey(handle_, 7, kKey, 16) == 0);
    require(RKCosAddKey(handle_, 3, kPin, 4) == 0);
    require(RKCosVerifyKey(handle_, kPin, 4, 3) == 0);
    require(RKCosCredit(handle_, 0, 2000000000, kTransaction, kKey, 16) == 0);
  }
  ~PurseLab() {
    rk_exit(handle_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  PurseLab(const PurseLab&) = delete;
  PurseLab& operator=(const PurseLab&) = delete;
  int handle() const { return handle_; }

 private:
  std::filesystem::path folder_;
  int handle_ = 0;
};

PurseLab& purse_lab() {
  static PurseLab lab;
  return lab;
}

void BM_Purchase(benchmark::State& state) {
  const int handle = purse_lab().handle();
  for (auto _ : state) require(RKCosPurchase(handle, 0, 1, kTransaction, kKey, 16) == 0);
}
BENCHMARK(BM_Purchase)->Unit(benchmark::kMicrosecond);

void BM_GetBalance(benchmark::State& state) {
  const int handle = purse_lab().handle();
  int32_t balance = 0;
  for (auto _ : state) require(RKCosGetBalance(handle, &balance) == 0);
}
BENCHMARK(BM_GetBalance)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
