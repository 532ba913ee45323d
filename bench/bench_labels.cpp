// What an I-CODE2 pass costs through the library: inventory, system
// information and the 28 blocks read one by one, as the label dialog does.
// Target: under 200 µs. Runs on a private lab folder with the default label.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "kelt_lab.h"

namespace {

constexpr unsigned char kInventoryFlags = 0x36;
constexpr unsigned char kAddressedFlags = 0x22;
constexpr unsigned char kBlocks = 28;

class LabelLab {
 public:
  LabelLab() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelt-label-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern;
    ::setenv("KELT_LAB", folder_.c_str(), 1);
    if (kelt_lab_reset() != KELT_OK) std::abort();
    handle_ = rk_init(KELT_PORT_USB, 0);
    if (handle_ <= 0 || rk_config_card(handle_, '1') != KELT_OK) std::abort();
  }
  ~LabelLab() {
    rk_exit(handle_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  LabelLab(const LabelLab&) = delete;
  LabelLab& operator=(const LabelLab&) = delete;
  int handle() const { return handle_; }

 private:
  std::filesystem::path folder_;
  int handle_ = 0;
};

LabelLab& lab() {
  static LabelLab instance;
  return instance;
}

void BM_Icode2Pass(benchmark::State& state) {
  const int handle = lab().handle();
  std::array<unsigned char, 16> answer{};
  std::array<unsigned char, 8> uid{};
  std::array<unsigned char, 32> info{};
  std::array<unsigned char, 16> block{};
  for (auto _ : state) {
    unsigned char len = 0;
    bool ok = rk_inventory(handle, kInventoryFlags, 0, 0, answer.data(), uid.data()) == KELT_OK &&
              rk_get_systeminfo(handle, kAddressedFlags, uid.data(), &len, info.data()) == KELT_OK;
    for (unsigned char b = 0; ok && b < kBlocks; ++b)
      ok = rk_readblock(handle, kAddressedFlags, b, 1, uid.data(), &len, block.data()) == KELT_OK;
    if (!ok) state.SkipWithError("no label");
    benchmark::DoNotOptimize(block);
  }
}
BENCHMARK(BM_Icode2Pass)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
