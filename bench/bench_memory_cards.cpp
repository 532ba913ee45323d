// What a whole contact memory card costs through the library: an SLE4428's
// 1024 bytes with their protection bits, and an AT24C64's 8 KiB. Target:
// each under 200 µs. Runs on a private lab folder with one reader per card.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "kelt_lab.h"

namespace {

constexpr size_t kSle4428Bytes = 1024;
constexpr size_t kAt24c64Bytes = 8192;

class MemoryCardLab {
 public:
  MemoryCardLab() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelt-memory-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern;
    ::setenv("KELT_LAB", folder_.c_str(), 1);
    int second = 0;
    if (kelt_lab_reset() != KELT_OK || kelt_lab_remove_card(1, "contact", nullptr) != KELT_OK ||
        kelt_lab_insert_card(1, "contact", "sle4428", nullptr) != KELT_OK ||
        kelt_lab_add_usb_reader(nullptr, &second) != KELT_OK ||
        kelt_lab_insert_card(second, "contact", "at24c64", nullptr) != KELT_OK)
      std::abort();
    sle4428_ = rk_init(KELT_PORT_USB, 0);
    at24c64_ = rk_init(KELT_PORT_USB, 0);
    if (sle4428_ <= 0 || at24c64_ <= 0) std::abort();
  }
  ~MemoryCardLab() {
    rk_exit(sle4428_);
    rk_exit(at24c64_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  MemoryCardLab(const MemoryCardLab&) = delete;
  MemoryCardLab& operator=(const MemoryCardLab&) = delete;
  int sle4428() const { return sle4428_; }
  int at24c64() const { return at24c64_; }

 private:
  std::filesystem::path folder_;
  int sle4428_ = 0;
  int at24c64_ = 0;
};

MemoryCardLab& lab() {
  static MemoryCardLab instance;
  return instance;
}

void BM_WholeSle4428WithProtectionBits(benchmark::State& state) {
  const int handle = lab().sle4428();
  std::array<unsigned char, kSle4428Bytes> bytes{};
  std::array<unsigned char, kSle4428Bytes> bits{};
  for (auto _ : state) {
    if (rk_read_4428(handle, 0, bytes.data(), kSle4428Bytes) != KELT_OK ||
        rk_getProtectData_4428(handle, 0, bits.data(), kSle4428Bytes) != KELT_OK)
      state.SkipWithError("no SLE4428");
    benchmark::DoNotOptimize(bytes);
    benchmark::DoNotOptimize(bits);
  }
}
BENCHMARK(BM_WholeSle4428WithProtectionBits)->Unit(benchmark::kMicrosecond);

void BM_WholeAt24c64(benchmark::State& state) {
  const int handle = lab().at24c64();
  std::array<unsigned char, kAt24c64Bytes> bytes{};
  for (auto _ : state) {
    if (rk_read_24c64(handle, 0, kAt24c64Bytes, bytes.data()) != KELT_OK) state.SkipWithError("no AT24C64");
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_WholeAt24c64)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
