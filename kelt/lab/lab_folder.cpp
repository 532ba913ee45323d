#include "lab_folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>

#include "../include/kelt.h"
#include "last_error.hpp"

namespace kelt::lab {
namespace {

constexpr std::string_view kLockFile = "lock";
constexpr std::string_view kGenerationFile = "generation";
constexpr size_t kGenerationSize = sizeof(uint64_t);
constexpr off_t kMaxFileSize = 4 << 20;  // bytes; an S70 file is about 10 KiB
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::string_view kBackupSuffix = ".old";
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

// Injected failures (fail_operation): counts file operations down to the failing one.
std::atomic<int> g_operations_until_failure{0};

bool injected_failure() {
  int left = g_operations_until_failure.load();
  while (left > 0 && !g_operations_until_failure.compare_exchange_weak(left, left - 1)) {
  }
  if (left != 1) return false;
  errno = EIO;
  return true;
}

// The guard of the mapped counter. A file that another process cuts short
// (or that a full disk could not extend) would kill the process with SIGBUS
// at its next load; the handler puts a zero page in its place instead and
// lets the lab report the damage.
std::atomic<uintptr_t> g_guarded_page{0};
std::atomic<bool> g_mapping_lost{false};
struct sigaction g_previous_bus_handler {};
std::once_flag g_guard_installed;

size_t page_size() {
  static const size_t size = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  return size;
}

void on_bus_error(int signal, siginfo_t* info, void* context) {
  const uintptr_t page = g_guarded_page.load();
  const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
  if (page != 0 && address >= page && address < page + page_size()) {
    void* zero = ::mmap(reinterpret_cast<void*>(page), page_size(), PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (zero != MAP_FAILED) {
      g_mapping_lost.store(true);
      return;
    }
  }
  // Not the counter: whoever handled SIGBUS before handles it, else the
  // default action ends the process when the access is made again.
  if ((g_previous_bus_handler.sa_flags & SA_SIGINFO) != 0 && g_previous_bus_handler.sa_sigaction != nullptr) {
    g_previous_bus_handler.sa_sigaction(signal, info, context);
    return;
  }
  if (g_previous_bus_handler.sa_handler != SIG_DFL && g_previous_bus_handler.sa_handler != SIG_IGN) {
    g_previous_bus_handler.sa_handler(signal);
    return;
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  ::sigaction(SIGBUS, &fallback, nullptr);
}

void install_bus_guard() {
  std::call_once(g_guard_installed, [] {
    struct sigaction action {};
    action.sa_sigaction = on_bus_error;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &g_previous_bus_handler);
  });
}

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

bool is_leftover_of(std::string_view leftover, std::string_view name) {
  if (leftover.size() != name.size() + 5 || !leftover.starts_with('.')) return false;
  leftover.remove_prefix(1);
  if (!leftover.starts_with(name)) return false;
  leftover.remove_prefix(name.size());
  return leftover == kTemporarySuffix || leftover == kBackupSuffix;
}

void LabFolder::fail_operation(int nth) { g_operations_until_failure.store(nth < 0 ? 0 : nth); }

LabFolder::~LabFolder() { close(); }

void LabFolder::close() {
  if (generation_ != nullptr) {
    g_guarded_page.store(0);
    ::munmap(generation_, kGenerationSize);
  }
  if (counter_fd_ >= 0) ::close(counter_fd_);
  generation_ = nullptr;
  counter_fd_ = -1;
  path_.clear();
}

int LabFolder::open(std::string path) {
  close();
  if (!make_folders(path)) return io_error("cannot create the lab folder", path);
  struct stat folder {};
  if (::stat(path.c_str(), &folder) != 0) return io_error("cannot read", path);
  path_ = std::move(path);
  device_ = folder.st_dev;
  const std::string counter = file_path(kGenerationFile);
  // A new counter is written whole in a temporary file and linked into place,
  // so no process ever sees it short; whoever links first wins.
  if (::access(counter.c_str(), F_OK) != 0 && errno == ENOENT) {
    const std::string temporary = file_path(".generation." + std::to_string(::getpid()) + kTemporarySuffix.data());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, kFileMode);
    if (fd < 0) return io_error("cannot create", temporary);
    constexpr uint64_t kFirst = 0;
    const bool written = write_all(fd, std::string_view(reinterpret_cast<const char*>(&kFirst), sizeof kFirst));
    ::close(fd);
    if (!written) {
      const int status = io_error("cannot write", temporary);
      ::unlink(temporary.c_str());
      return status;
    }
    const bool linked = ::link(temporary.c_str(), counter.c_str()) == 0 || errno == EEXIST;
    const int saved = errno;
    ::unlink(temporary.c_str());
    errno = saved;
    if (!linked) return io_error("cannot create", counter);
  }
  counter_fd_ = ::open(counter.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (counter_fd_ < 0) return io_error("cannot open", counter);
  // A counter cut short still opens, so that reset can mend it; every other
  // use of the lab reports it.
  const int status = map_counter();
  return status == KELT_E_LAB_DAMAGED ? int{KELT_OK} : status;
}

int LabFolder::map_counter() {
  const std::string counter = file_path(kGenerationFile);
  struct stat info {};
  if (::fstat(counter_fd_, &info) != 0) return io_error("cannot read", counter);
  counter_inode_ = info.st_ino;
  counter_path_ = counter;
  if (!S_ISREG(info.st_mode) || info.st_size < static_cast<off_t>(kGenerationSize)) {
    // A readable stand-in keeps generation() safe; the lab reports the damage.
    void* zero = ::mmap(nullptr, kGenerationSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (zero == MAP_FAILED) return io_error("cannot map", counter);
    generation_ = static_cast<uint64_t*>(zero);
    g_mapping_lost.store(true);
    return fail(KELT_E_LAB_DAMAGED, "lab file damaged: " + counter + ": cut short (keltlab reset mends it)");
  }
  install_bus_guard();
  void* mapped = ::mmap(nullptr, kGenerationSize, PROT_READ | PROT_WRITE, MAP_SHARED, counter_fd_, 0);
  if (mapped == MAP_FAILED) return io_error("cannot map", counter);
  generation_ = static_cast<uint64_t*>(mapped);
  g_mapping_lost.store(false);
  g_guarded_page.store(reinterpret_cast<uintptr_t>(mapped));
  return KELT_OK;
}

int LabFolder::remap() {
  if (generation_ == nullptr || counter_fd_ < 0) return fail(KELT_E_LAB_IO, "the lab folder is not open");
  g_guarded_page.store(0);
  ::munmap(generation_, kGenerationSize);
  generation_ = nullptr;
  const int status = map_counter();
  if (generation_ == nullptr) close();  // not even a stand-in: the folder must be opened again
  return status;
}

std::string LabFolder::file_path(std::string_view name) const { return path_ + "/" + std::string(name); }

uint64_t LabFolder::generation() const {
  return std::atomic_ref<uint64_t>(*generation_).load(std::memory_order_acquire);
}

bool LabFolder::mapping_lost() const { return g_mapping_lost.load(std::memory_order_relaxed); }

int LabFolder::read_generation(uint64_t& value) const {
  const std::string counter = file_path(kGenerationFile);
  uint64_t read_value = 0;
  const ssize_t n = ::pread(counter_fd_, &read_value, sizeof read_value, 0);
  if (n < 0) return io_error("cannot read", counter);
  if (n != static_cast<ssize_t>(sizeof read_value))
    return fail(KELT_E_LAB_DAMAGED, "lab file damaged: " + counter + ": cut short (keltlab reset mends it)");
  value = read_value;
  return KELT_OK;
}

int LabFolder::bump_generation(uint64_t& value) const {
  uint64_t current = 0;
  if (int status = read_generation(current)) return status;
  const uint64_t next = current + 1;
  if (injected_failure() || ::pwrite(counter_fd_, &next, sizeof next, 0) != static_cast<ssize_t>(sizeof next))
    return io_error("cannot write", file_path(kGenerationFile));
  value = next;
  return KELT_OK;
}

int LabFolder::mend_generation() const {
  uint64_t current = 0;
  if (read_generation(current) == KELT_OK) return KELT_OK;
  // A value no process has seen, so that every one of them reads the lab again.
  const uint64_t fresh = static_cast<uint64_t>(::time(nullptr)) << 20;
  if (::pwrite(counter_fd_, &fresh, sizeof fresh, 0) != static_cast<ssize_t>(sizeof fresh) || ::fsync(counter_fd_) != 0)
    return io_error("cannot write", file_path(kGenerationFile));
  return KELT_OK;
}

LabFolder::Lock::~Lock() {
  if (fd_ >= 0) ::close(fd_);  // closing the descriptor drops the flock
}

LabFolder::Lock::Lock(Lock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

int LabFolder::lock(bool exclusive, Lock& lock) const {
  auto replaced = [&] {
    return fail(KELT_E_LAB_REPLACED,
                "the lab folder " + path_ + " was deleted or replaced since this process opened it");
  };
  const std::string path = file_path(kLockFile);
  lock.fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kFileMode);
  if (lock.fd_ < 0) {
    struct stat folder {};
    if (errno == ENOENT && ::stat(path_.c_str(), &folder) != 0) return replaced();
    return io_error("cannot open", path);
  }
  while (::flock(lock.fd_, exclusive ? LOCK_EX : LOCK_SH) != 0) {
    if (errno != EINTR) return io_error("cannot lock", path);
  }
  if (!same_folder()) {
    ::close(lock.fd_);
    lock.fd_ = -1;
    return replaced();
  }
  return KELT_OK;
}

bool LabFolder::same_folder() const {
  // A folder made anew has a counter file of its own, so the counter's
  // identity tells both.
  struct stat counter {};
  return ::stat(counter_path_.c_str(), &counter) == 0 && counter.st_dev == device_ && counter.st_ino == counter_inode_;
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

bool LabFolder::file_begins_with(std::string_view name, std::string_view prefix) const {
  const std::string path = file_path(name);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  ScopedFd closer(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  std::string head(prefix.size(), '\0');
  return ::pread(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size()) && head == prefix;
}

namespace {

// A synced temporary file with content; removed again when anything fails.
int write_temporary(const std::string& temporary, std::string_view content) {
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, kFileMode);
  if (fd < 0) return io_error("cannot create", temporary);
  bool ok = false;
  {
    ScopedFd closer(fd);
    ok = !injected_failure() && write_all(fd, content) && ::fsync(fd) == 0;
  }
  if (ok) return KELT_OK;
  const int status = io_error("cannot write", temporary);
  ::unlink(temporary.c_str());
  return status;
}

}  // namespace

int LabFolder::replace_files(const std::vector<FileWrite>& writes, const std::vector<std::string>& removals,
                             int (*before_rename)(const LabFolder& folder, void* context), void* context) const {
  std::vector<std::string> temporaries;
  auto discard_temporaries = [&] {
    for (const auto& temporary : temporaries) {
      if (!temporary.empty()) ::unlink(temporary.c_str());
    }
  };
  for (const auto& write : writes) {
    std::string temporary = file_path("." + write.name + std::string(kTemporarySuffix));
    if (int status = write_temporary(temporary, write.content)) {
      discard_temporaries();
      return status;
    }
    temporaries.push_back(std::move(temporary));
  }
  if (before_rename != nullptr) {
    if (int status = before_rename(*this, context)) {
      discard_temporaries();
      return status;
    }
  }
  // Each old version stays reachable under a hard link until every file is
  // in place, so that a failure in the middle can put the old ones back.
  struct Replaced {
    std::string path;
    std::string backup;
    bool had_old;
  };
  std::vector<Replaced> replaced;
  auto undo = [&] {
    for (auto it = replaced.rbegin(); it != replaced.rend(); ++it) {
      if (it->had_old) {
        ::rename(it->backup.c_str(), it->path.c_str());
      } else {
        ::unlink(it->path.c_str());
      }
    }
    discard_temporaries();
    static_cast<void>(sync());
  };
  for (size_t i = 0; i < writes.size(); ++i) {
    Replaced step{file_path(writes[i].name), file_path("." + writes[i].name + std::string(kBackupSuffix)), false};
    ::unlink(step.backup.c_str());
    step.had_old = ::link(step.path.c_str(), step.backup.c_str()) == 0;
    if (!step.had_old && errno != ENOENT) {
      const int status = io_error("cannot keep the old version of", step.path);
      undo();
      return status;
    }
    if (injected_failure() || ::rename(temporaries[i].c_str(), step.path.c_str()) != 0) {
      const int status = io_error("cannot replace", step.path);
      if (step.had_old) ::unlink(step.backup.c_str());
      undo();
      return status;
    }
    temporaries[i].clear();
    replaced.push_back(std::move(step));
  }
  if (int status = sync()) {
    undo();
    return status;
  }
  for (const auto& step : replaced) {
    if (step.had_old) ::unlink(step.backup.c_str());
  }
  if (!removals.empty()) {
    for (const auto& name : removals) ::unlink(file_path(name).c_str());
    static_cast<void>(sync());  // best effort: a file that comes back is one the lab no longer names
  }
  return KELT_OK;
}

int LabFolder::remove_file(std::string_view name) const {
  const std::string path = file_path(name);
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return io_error("cannot remove", path);
  return KELT_OK;
}

void LabFolder::remove_empty_folder(std::string_view name) const {
  struct stat info {};
  const std::string path = file_path(name);
  if (::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) ::rmdir(path.c_str());
}

int LabFolder::sync() const {
  const int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return io_error("cannot open", path_);
  ScopedFd closer(fd);
  if (injected_failure() || ::fsync(fd) != 0) return io_error("cannot sync", path_);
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
