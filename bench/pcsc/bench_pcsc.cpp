// A full read of the default lab's S50 (16 authentications, 64 block reads)
// on the lab's backend and over PC/SC (pcscd, vpcd and kelt-vpcd serving the
// same lab), in one run: the time of a pass on each, their ratio, and the
// round trip of one APDU through pcscd (a block read in an authenticated
// sector, which is one READ BINARY). tests/pcsc/run.sh --bench starts what it
// needs and runs it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "kelt.h"
#include "kelt_lab.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr unsigned char kPresetKey[6] = {0x3C, 0x8E, 0x51, 0xA9, 0xD2, 0x74};
constexpr int kSectors = 16;
constexpr int kBlocksPerSector = 4;
constexpr int kPasses = 20;
constexpr int kRoundTrips = 2000;

int open(const char* backend) {
  ::setenv("KELT_BACKEND", backend, 1);
  const int handle = rk_init(KELT_PORT_USB, 0);
  if (handle <= 0) std::fprintf(stderr, "%s: no reader: %s\n", backend, kelt_lab_last_error());
  return handle;
}

// One whole pass; false on any failure.
bool read_card(int handle) {
  unsigned char block[16];
  uint32_t serial = 0;
  for (int sector = 0; sector < kSectors; ++sector) {
    if (rk_card(handle, 1, &serial) != KELT_OK) return false;
    if (rk_authentication(handle, 0, static_cast<unsigned char>(sector)) != KELT_OK) return false;
    for (int b = 0; b < kBlocksPerSector; ++b)
      if (rk_read(handle, static_cast<unsigned char>(sector * kBlocksPerSector + b), block) != KELT_OK) return false;
  }
  return true;
}

// The median time of a pass, in microseconds; negative on failure.
double median_pass(int handle) {
  for (int slot = 0; slot < kSectors; ++slot)
    if (rk_load_key(handle, 0, static_cast<unsigned char>(slot), kPresetKey) != KELT_OK) return -1;
  if (!read_card(handle)) return -1;  // warm up
  std::vector<double> times;
  for (int pass = 0; pass < kPasses; ++pass) {
    const auto start = Clock::now();
    if (!read_card(handle)) return -1;
    times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main() {
  const int lab = open("lab");
  const int pcsc = open("pcsc");
  if (lab <= 0 || pcsc <= 0) return 1;
  const double lab_pass = median_pass(lab);
  const double pcsc_pass = median_pass(pcsc);
  if (lab_pass < 0 || pcsc_pass < 0) {
    std::fprintf(stderr, "a pass failed: %s\n", kelt_lab_last_error());
    return 1;
  }
  unsigned char block[16];
  uint32_t serial = 0;
  if (rk_card(pcsc, 1, &serial) != KELT_OK || rk_authentication(pcsc, 0, 1) != KELT_OK) return 1;
  const auto start = Clock::now();
  for (int i = 0; i < kRoundTrips; ++i)
    if (rk_read(pcsc, 4, block) != KELT_OK) return 1;
  const double round_trip = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kRoundTrips;
  std::printf("full S50 read (16 authentications, 64 reads), median of %d passes:\n", kPasses);
  std::printf("  lab backend   %10.0f us\n", lab_pass);
  std::printf("  PC/SC backend %10.0f us  (%.1f times the lab's)\n", pcsc_pass, pcsc_pass / lab_pass);
  std::printf("one APDU round trip through pcscd and kelt-vpcd: %.0f us (target: under 200 us)\n", round_trip);
  rk_exit(lab);
  rk_exit(pcsc);
  return 0;
}
