// A Mifare Plus level-3 pass through the library on a private lab: field
// reset, select, RATS, AES authentication of a sector and a plain read of
// its four blocks.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "kelt_lab.h"

namespace {

constexpr std::array<unsigned char, 16> kPresetKey = {0x5E, 0x91, 0x2C, 0xA7, 0x38, 0xD4, 0x6B, 0x0F,
                                                      0xE2, 0x47, 0x9A, 0x13, 0xC8, 0x75, 0x2D, 0xB6};

[[noreturn]] __attribute__((noinline)) void fail(const char* step, int status) {
  std::fprintf(stderr, "kelt_mifare_plus_bench: %s failed with status %d\n", step, status);
  std::abort();
}

void check(const char* step, int status) {
  if (status != KELT_OK) fail(step, status);
}

void Level3ActivateAuthenticateReadSector(benchmark::State& state) {
  std::string pattern = (std::filesystem::temp_directory_path() / "kelt-mfp-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  ::setenv("KELT_LAB", pattern.c_str(), 1);
  check("reset", kelt_lab_reset());
  check("remove", kelt_lab_remove_card(1, "field", "mifare-s50"));
  check("insert", kelt_lab_insert_card(1, "field", "mifare-plus-4k", "5A1B2C3D"));
  const int handle = rk_init(KELT_PORT_USB, 0);
  if (handle <= 0) fail("rk_init", handle);
  std::array<unsigned char, 256> reply{};
  std::array<unsigned char, 64> data{};
  for (auto _ : state) {
    check("rk_reset", rk_reset(handle, 10));
    uint32_t serial = 0;
    check("rk_card", rk_card(handle, 1, &serial));
    unsigned char length = 0;
    check("rk_pro_reset", rk_pro_reset(handle, &length, reply.data()));
    check("authenticate", rk_MFPlusL3_AuthenSectorKey(handle, 1, 2, kPresetKey.data()));
    check("read", rk_MFPlusL3_ReadWithPlain(handle, 8, 4, data.data()));
    benchmark::DoNotOptimize(data);
  }
  rk_exit(handle);
  std::error_code ignored;
  std::filesystem::remove_all(pattern, ignored);
}
BENCHMARK(Level3ActivateAuthenticateReadSector)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
