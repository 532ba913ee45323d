// Makes one acknowledged block write on the lab of KELT_LAB and checks, from
// the system calls this process made, that every file of the lab written on
// the way was synced before the call returned. The write and sync functions
// defined here stand in front of the C library's for the library and SQLite
// (the program exports them); they pass every call on.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "kelt_lab.h"

namespace {

std::set<int> g_unsynced;  // descriptors of lab files written since their last sync
int g_lab_writes = 0;
bool g_watching = false;

template <class F>
F next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// Whether fd is a file of the lab folder whose bytes must last (the shared
// memory index of the log is rebuilt from the log, so it is not one).
bool lasting_lab_file(int fd) {
  const char* lab = std::getenv("KELT_LAB");
  if (lab == nullptr || !g_watching) return false;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[4096];
  const ssize_t n = ::readlink(link, path, sizeof path - 1);
  if (n <= 0) return false;
  path[n] = '\0';
  const std::string name = path;
  return name.rfind(std::string(lab) + "/", 0) == 0 && !name.ends_with("-shm");
}

void note_write(int fd, ssize_t written) {
  if (written > 0 && lasting_lab_file(fd)) {
    g_unsynced.insert(fd);
    ++g_lab_writes;
  }
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t size) {
  static auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
  const ssize_t n = real(fd, data, size);
  note_write(fd, n);
  return n;
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
  static auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  const ssize_t n = real(fd, data, size, offset);
  note_write(fd, n);
  return n;
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset) {
  static auto real = next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
  const ssize_t n = real(fd, data, size, offset);
  note_write(fd, n);
  return n;
}

int fsync(int fd) {
  static auto real = next<int (*)(int)>("fsync");
  const int status = real(fd);
  if (status == 0) g_unsynced.erase(fd);
  return status;
}

int fdatasync(int fd) {
  static auto real = next<int (*)(int)>("fdatasync");
  const int status = real(fd);
  if (status == 0) g_unsynced.erase(fd);
  return status;
}

}  // extern "C"

int main() {
  constexpr unsigned char kKeyA = 0;
  const unsigned char key[6] = {0x3C, 0x8E, 0x51, 0xA9, 0xD2, 0x74};
  const int handle = rk_init(KELT_PORT_USB, 0);
  uint32_t serial = 0;
  if (handle <= 0 || rk_load_key(handle, kKeyA, 1, key) != KELT_OK || rk_card(handle, 1, &serial) != KELT_OK ||
      rk_authentication(handle, kKeyA, 1) != KELT_OK) {
    std::printf("cannot authenticate: %s\n", kelt_lab_last_error());
    return 2;
  }
  unsigned char block[16];
  std::memset(block, 0x5D, sizeof block);
  g_watching = true;
  const int status = rk_write(handle, 4, block);
  g_watching = false;
  if (status != KELT_OK) {
    std::printf("the write failed: %d %s\n", status, kelt_lab_last_error());
    return 2;
  }
  if (g_lab_writes == 0) {
    std::printf("the write wrote no lab file\n");
    return 1;
  }
  if (!g_unsynced.empty()) {
    std::printf("%zu lab files written but not synced when the write returned\n", g_unsynced.size());
    return 1;
  }
  std::printf("%d writes to the lab's files, all synced\n", g_lab_writes);
  return 0;
}
