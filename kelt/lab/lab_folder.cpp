#include "lab_folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "../include/kelt.h"
#include "last_error.hpp"

namespace kelt::lab {
namespace {

constexpr std::string_view kLockFile = "lock";
constexpr std::string_view kGenerationFile = "generation";
constexpr size_t kGenerationSize = sizeof(uint64_t);
constexpr off_t kMaxFileSize = 4 << 20;  // bytes; an S70 file is about 10 KiB
constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

int io_error(const std::string& what, const std::string& path) {
  return fail(KELT_E_LAB_IO, what + " " + path + ": " + std::strerror(errno));
}

// mkdir -p with the lab's mode for the folders it creates.
bool make_folders(const std::string& path) {
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    const std::string prefix = path.substr(0, at);
    if (::mkdir(prefix.c_str(), kFolderMode) != 0 && errno != EEXIST) return false;
  }
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Closes a descriptor when the scope ends.
class ScopedFd {
 public:
  explicit ScopedFd(int fd) : fd_(fd) {}
  ~ScopedFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;

 private:
  int fd_;
};

bool write_all(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    content.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

std::string lab_folder_from_environment(std::string& why) {
  const char* lab = std::getenv("KELT_LAB");
  if (lab != nullptr && *lab != '\0') return lab;
  // XDG says a relative XDG_STATE_HOME is to be ignored.
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return std::string(state) + "/kelt-lab";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state/kelt-lab";
  why = "no lab folder: set KELT_LAB or HOME";
  return {};
}

LabFolder::~LabFolder() { close(); }

void LabFolder::close() {
  if (generation_ != nullptr) ::munmap(generation_, kGenerationSize);
  generation_ = nullptr;
  path_.clear();
}

int LabFolder::open(std::string path) {
  if (!make_folders(path)) return io_error("cannot create the lab folder", path);
  path_ = std::move(path);
  const std::string counter = file_path(kGenerationFile);
  const int fd = ::open(counter.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kFileMode);
  if (fd < 0) return io_error("cannot open", counter);
  ScopedFd closer(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return io_error("cannot read", counter);
  // Extending with zeros is harmless when two processes race here.
  if (info.st_size < static_cast<off_t>(kGenerationSize) && ::ftruncate(fd, kGenerationSize) != 0)
    return io_error("cannot size", counter);
  void* mapped = ::mmap(nullptr, kGenerationSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (mapped == MAP_FAILED) return io_error("cannot map", counter);
  generation_ = static_cast<uint64_t*>(mapped);
  return KELT_OK;
}

std::string LabFolder::file_path(std::string_view name) const { return path_ + "/" + std::string(name); }

uint64_t LabFolder::generation() const { return std::atomic_ref<uint64_t>(*generation_).load(std::memory_order_acquire); }

uint64_t LabFolder::bump_generation() {
  return std::atomic_ref<uint64_t>(*generation_).fetch_add(1, std::memory_order_acq_rel) + 1;
}

LabFolder::Lock::~Lock() {
  if (fd_ >= 0) ::close(fd_);  // closing the descriptor drops the flock
}

LabFolder::Lock::Lock(Lock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

int LabFolder::lock(bool exclusive, Lock& lock) const {
  const std::string path = file_path(kLockFile);
  lock.fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kFileMode);
  if (lock.fd_ < 0) return io_error("cannot open", path);
  while (::flock(lock.fd_, exclusive ? LOCK_EX : LOCK_SH) != 0) {
    if (errno != EINTR) return io_error("cannot lock", path);
  }
  return KELT_OK;
}

int LabFolder::read_file(std::string_view name, std::string& content, bool& exists) const {
  const std::string path = file_path(name);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  exists = fd >= 0 || errno != ENOENT;
  if (!exists) return KELT_OK;
  if (fd < 0) return fail(KELT_E_LAB_DAMAGED, "cannot open lab file " + path + ": " + std::strerror(errno));
  ScopedFd closer(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxFileSize)
    return fail(KELT_E_LAB_DAMAGED, "lab file " + path + " is not a regular file of at most 4 MiB");
  content.assign(static_cast<size_t>(info.st_size), '\0');
  size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::read(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(KELT_E_LAB_DAMAGED, "cannot read lab file " + path + ": " + std::strerror(errno));
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  content.resize(done);
  return KELT_OK;
}

int LabFolder::write_file(std::string_view name, std::string_view content) const {
  const std::string path = file_path(name);
  const std::string temporary = file_path("." + std::string(name) + ".tmp");
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, kFileMode);
  if (fd < 0) return io_error("cannot create", temporary);
  {
    ScopedFd closer(fd);
    if (!write_all(fd, content) || ::fsync(fd) != 0) {
      const int status = io_error("cannot write", temporary);
      ::unlink(temporary.c_str());
      return status;
    }
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int status = io_error("cannot replace", path);
    ::unlink(temporary.c_str());
    return status;
  }
  return sync();
}

int LabFolder::remove_file(std::string_view name) const {
  const std::string path = file_path(name);
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return io_error("cannot remove", path);
  return KELT_OK;
}

int LabFolder::sync() const {
  const int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return io_error("cannot open", path_);
  ScopedFd closer(fd);
  if (::fsync(fd) != 0) return io_error("cannot sync", path_);
  return KELT_OK;
}

std::vector<std::string> LabFolder::file_names() const {
  std::vector<std::string> names;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path_.c_str()), ::closedir);
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN) names.emplace_back(entry->d_name);
  }
  return names;
}

}  // namespace kelt::lab
