// The lab folder on disk: where it is, its lock, its generation counter and
// durable file writes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelt::lab {

// The folder named by KELT_LAB, else $XDG_STATE_HOME/kelt-lab, else
// ~/.local/state/kelt-lab. Empty (with why) when none can be named.
std::string lab_folder_from_environment(std::string& why);

class LabFolder {
 public:
  LabFolder() = default;
  ~LabFolder();
  LabFolder(const LabFolder&) = delete;
  LabFolder& operator=(const LabFolder&) = delete;

  // Creates the folder (mode 0700) when missing and maps its generation counter.
  int open(std::string path);
  void close();
  bool is_open() const { return generation_ != nullptr; }
  const std::string& path() const { return path_; }
  std::string file_path(std::string_view name) const;

  // Another process's change bumps the counter; reading it costs one load.
  uint64_t generation() const;
  // Call under the exclusive lock, after the change is on disk.
  uint64_t bump_generation();

  // flock on the folder's lock file: exclusive for changes, shared for reads.
  // The lock file is opened anew for every lock, so a forked child never
  // shares its parent's lock.
  class Lock {
   public:
    Lock() = default;
    ~Lock();
    Lock(Lock&& other) noexcept;
    Lock& operator=(Lock&&) = delete;
    Lock(const Lock&) = delete;

   private:
    friend class LabFolder;
    int fd_ = -1;
  };
  int lock(bool exclusive, Lock& lock) const;

  // exists is false (and KELT_OK returned) for a missing file.
  int read_file(std::string_view name, std::string& content, bool& exists) const;
  // Temporary file, fsync, rename, fsync of the folder.
  int write_file(std::string_view name, std::string_view content) const;
  int remove_file(std::string_view name) const;
  int sync() const;
  // Names of the regular files in the folder.
  std::vector<std::string> file_names() const;

 private:
  std::string path_;
  uint64_t* generation_ = nullptr;  // shared mapping of the file "generation"
};

}  // namespace kelt::lab
