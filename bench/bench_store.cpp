// What the lab's durability costs against the disk's own floor, measured in
// one run on one folder: the floors (a 16-byte pwrite + fdatasync of a file;
// a temporary file written, fsynced, renamed and its folder fsynced), one
// acknowledged block write, a whole purse purchase (INITIALIZE + DEBIT), the
// writes per second of one and of four processes writing their own blocks of
// one card, and a whole S50 read pass (no write). Prints each figure and the
// ratios the lab is held to. The folder is KELT_BENCH_DIR, else the current
// one (a disk, not a tmpfs, for the floors to mean anything).
//
//   kelt_store_bench [SECONDS]      SECONDS per rate measured (default 2)
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kelt_lab.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr unsigned char kPresetKey[6] = {0x3C, 0x8E, 0x51, 0xA9, 0xD2, 0x74};
constexpr unsigned char kMfKey[8] = {0x8D, 0x3A, 0x6E, 0x1C, 0x9B, 0x47, 0xF0, 0x25};
constexpr unsigned char kKey[16] = {0x1B, 0x9E, 0x4C, 0x7A, 0x3D, 0x6F, 0x20, 0x85,
                                    0xE9, 0xC1, 0xA4, 0x7B, 0x5D, 0x3F, 0x82, 0x60};
constexpr unsigned char kPin[4] = {0x5E, 0x2A, 0x9C, 0x7D};
constexpr unsigned char kTransaction[7] = {0, 0, 0, 0, 0, 1, 0};

void require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "kelt_store_bench: %s failed: %s\n", what, kelt_lab_last_error());
  std::exit(1);
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Runs step as often as it fits in `seconds` (at least `minimum` times); the
// mean time of one in microseconds.
template <class Step>
double mean_us(double seconds, int minimum, Step&& step) {
  const auto start = Clock::now();
  long count = 0;
  while (count < minimum || seconds_since(start) < seconds) {
    step();
    ++count;
  }
  return seconds_since(start) * 1e6 / static_cast<double>(count);
}

double fdatasync_floor_us(const std::filesystem::path& folder, double seconds) {
  const std::string path = (folder / "floor-fdatasync").string();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  require(fd >= 0, "the floor's file");
  char bytes[16] = {};
  require(::pwrite(fd, bytes, sizeof bytes, 0) == sizeof bytes && ::fsync(fd) == 0, "the floor's first write");
  const double us = mean_us(seconds, 50, [&] {
    ++bytes[0];
    require(::pwrite(fd, bytes, sizeof bytes, 0) == sizeof bytes && ::fdatasync(fd) == 0, "pwrite + fdatasync");
  });
  ::close(fd);
  ::unlink(path.c_str());
  return us;
}

double rename_floor_us(const std::filesystem::path& folder, double seconds) {
  const std::string temporary = (folder / "floor-rename.tmp").string();
  const std::string target = (folder / "floor-rename").string();
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  require(dir >= 0, "the floor's folder");
  char bytes[16] = {};
  const double us = mean_us(seconds, 50, [&] {
    ++bytes[0];
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    require(fd >= 0 && ::write(fd, bytes, sizeof bytes) == sizeof bytes && ::fsync(fd) == 0 && ::close(fd) == 0 &&
                ::rename(temporary.c_str(), target.c_str()) == 0 && ::fsync(dir) == 0,
            "write + fsync + rename + folder fsync");
  });
  ::close(dir);
  ::unlink(target.c_str());
  return us;
}

int open_and_authenticate(unsigned char sector) {
  const int handle = rk_init(KELT_PORT_USB, 0);
  uint32_t serial = 0;
  require(handle > 0, "rk_init");
  require(rk_load_key(handle, 0, sector, kPresetKey) == KELT_OK && rk_card(handle, 1, &serial) == KELT_OK &&
              rk_authentication(handle, 0, sector) == KELT_OK,
          "authentication");
  return handle;
}

// A writer process: writes block 4 of its sector for `seconds`, then tells
// how many writes were acknowledged on stdout.
int writer(unsigned char sector, double seconds) {
  const int handle = open_and_authenticate(sector);
  unsigned char data[16] = {sector};
  long count = 0;
  const auto start = Clock::now();
  while (seconds_since(start) < seconds) {
    data[1] = static_cast<unsigned char>(count);
    require(rk_write(handle, static_cast<unsigned char>(sector * 4), data) == KELT_OK, "a write");
    ++count;
  }
  std::printf("%ld\n", count);
  return 0;
}

// Acknowledged writes per second of `processes` writer processes together,
// each started afresh (exec) so that no process shares another's connection.
double writes_per_second(int processes, double seconds) {
  struct Child {
    pid_t pid;
    int out;
  };
  std::vector<Child> children;
  for (int p = 0; p < processes; ++p) {
    std::array<int, 2> pipe_ends{};
    require(::pipe(pipe_ends.data()) == 0, "a pipe");
    const pid_t child = ::fork();
    if (child == 0) {
      ::dup2(pipe_ends[1], STDOUT_FILENO);
      const std::string sector = std::to_string(1 + p);
      const std::string duration = std::to_string(seconds);
      ::execl("/proc/self/exe", "kelt_store_bench", "--writer", sector.c_str(), duration.c_str(), nullptr);
      ::_exit(127);
    }
    ::close(pipe_ends[1]);
    children.push_back({child, pipe_ends[0]});
  }
  long total = 0;
  for (const Child& c : children) {
    char text[64] = {};
    const ssize_t n = ::read(c.out, text, sizeof text - 1);
    ::close(c.out);
    int status = -1;
    ::waitpid(c.pid, &status, 0);
    require(n > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0, "a writer process");
    total += std::strtol(text, nullptr, 10);
  }
  return static_cast<double>(total) / seconds;
}

double purchase_us(double seconds) {
  const int handle = rk_init(0, 115200);
  require(handle > 0, "the serial reader");
  std::array<unsigned char, 512> atr{};
  int atr_len = 0;
  require(RKCosReset(handle, atr.data(), &atr_len) == 0 && RKCosVerifyKey(handle, kMfKey, 8, 2) == 0 &&
              RKCosCreateADF(handle, 0x00E0, 0, 0, "ADF12", 5) == 0 &&
              RKCosCreateKeyFile(handle, 0, 0x0001, 0x0070, 0) == 0 && RKCosAddKey(handle, 2, kKey, 16) == 0 &&
              RKCosAddKey(handle, 5, kKey, 16) == 0 && RKCosAddKey(handle, 7, kKey, 16) == 0 &&
              RKCosAddKey(handle, 3, kPin, 4) == 0 && RKCosVerifyKey(handle, kPin, 4, 3) == 0 &&
              RKCosCredit(handle, 0, 2000000000, kTransaction, kKey, 16) == 0,
          "issuing the purse");
  const double us =
      mean_us(seconds, 20, [&] { require(RKCosPurchase(handle, 0, 1, kTransaction, kKey, 16) == 0, "a purchase"); });
  rk_exit(handle);
  return us;
}

// The auto test's pass: every sector authenticated and its data blocks read.
double s50_pass_us(double seconds) {
  const int handle = open_and_authenticate(1);
  for (unsigned char sector = 0; sector < 16; ++sector)
    require(rk_load_key(handle, 0, sector, kPresetKey) == KELT_OK, "a key");
  uint32_t serial = 0;
  unsigned char block[16];
  const double us = mean_us(seconds, 100, [&] {
    for (unsigned char sector = 0; sector < 16; ++sector) {
      require(rk_card(handle, 1, &serial) == KELT_OK && rk_authentication(handle, 0, sector) == KELT_OK, "auth");
      for (unsigned char b = 0; b < 3; ++b)
        require(rk_read(handle, static_cast<unsigned char>(sector * 4 + b), block) == KELT_OK, "a read");
    }
  });
  rk_exit(handle);
  return us;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--writer") == 0)
    return writer(static_cast<unsigned char>(std::atoi(argv[2])), std::atof(argv[3]));
  const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
  if (!(seconds > 0)) {
    std::fprintf(stderr, "usage: kelt_store_bench [SECONDS]\n");
    return 2;
  }
  const char* chosen = std::getenv("KELT_BENCH_DIR");
  std::string pattern =
      ((chosen != nullptr && *chosen != '\0') ? std::filesystem::path(chosen) : std::filesystem::current_path()) /
      "kelt-store-bench-XXXXXX";
  require(::mkdtemp(pattern.data()) != nullptr, "the bench folder");
  const std::filesystem::path folder = pattern;
  ::setenv("KELT_LAB", folder.c_str(), 1);
  require(kelt_lab_reset() == KELT_OK, "reset");

  const double fdatasync_us = fdatasync_floor_us(folder, seconds);
  const double rename_us = rename_floor_us(folder, seconds);
  const int handle = open_and_authenticate(1);
  unsigned char data[16] = {};
  const double write_us = mean_us(seconds, 50, [&] {
    ++data[0];
    require(rk_write(handle, 4, data) == KELT_OK, "a write");
  });
  rk_exit(handle);
  const double purchase = purchase_us(seconds);
  const double one = writes_per_second(1, seconds);
  const double four = writes_per_second(4, seconds);
  const double pass = s50_pass_us(seconds);

  std::printf("folder %s\n", folder.c_str());
  std::printf("floor: 16-byte pwrite + fdatasync               %9.1f us\n", fdatasync_us);
  std::printf("floor: temp write + fsync + rename + dir fsync   %9.1f us\n", rename_us);
  std::printf(
      "acknowledged block write                         %9.1f us  %5.2fx fdatasync (at most 2x)  %5.2fx rename\n",
      write_us, write_us / fdatasync_us, write_us / rename_us);
  std::printf("purse purchase (INITIALIZE + DEBIT)              %9.1f us  %5.2fx fdatasync (at most 5x)\n", purchase,
              purchase / fdatasync_us);
  std::printf("writes per second, 1 process                     %9.0f\n", one);
  std::printf("writes per second, 4 processes together          %9.0f     %5.2fx one process (at least 2x)\n", four,
              four / one);
  std::printf("S50 read pass (16 sectors, no write)             %9.1f us\n", pass);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
