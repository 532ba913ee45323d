// The lab folder on disk: where it is, its lock, its generation counter and
// durable, all-or-nothing file writes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelt::lab {

// The folder named by KELT_LAB, else $XDG_STATE_HOME/kelt-lab, else
// ~/.local/state/kelt-lab. Empty (with why) when none can be named.
std::string lab_folder_from_environment(std::string& why);

// One file a change writes (name, whole new content).
struct FileWrite {
  std::string name;
  std::string content;
};

class LabFolder {
 public:
  LabFolder() = default;
  ~LabFolder();
  LabFolder(const LabFolder&) = delete;
  LabFolder& operator=(const LabFolder&) = delete;

  // Creates the folder (mode 0700) and its generation counter when missing
  // and maps the counter.
  int open(std::string path);
  void close();
  bool is_open() const { return generation_ != nullptr; }
  const std::string& path() const { return path_; }
  std::string file_path(std::string_view name) const;

  // The mapped counter, for the lock-free check of the read path: one load.
  // Should another process cut the file short, the mapping is replaced by a
  // zero page instead of the process dying of SIGBUS; mapping_lost() tells.
  uint64_t generation() const;
  bool mapping_lost() const;
  // Maps the counter again after it was lost (the file was mended).
  int remap();

  // flock on the folder's lock file: exclusive for changes, shared for reads.
  // The lock file is opened anew for every lock, so a forked child never
  // shares its parent's lock. Under the lock the folder's identity is
  // checked: KELT_E_LAB_REPLACED when the folder or its counter is no longer
  // the one opened (deleted and made again).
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
  // Whether the folder and its counter are still the ones opened (one stat).
  bool same_folder() const;

  // Under a lock: the counter as the file holds it (KELT_E_LAB_DAMAGED when
  // cut short), and its increment (exclusive lock).
  int read_generation(uint64_t& value) const;
  int bump_generation(uint64_t& value) const;
  // Writes the counter whole again (reset mends a cut file this way).
  int mend_generation() const;

  // exists is false (and KELT_OK returned) for a missing file.
  int read_file(std::string_view name, std::string& content, bool& exists) const;
  // Whether a regular file of the folder begins with prefix.
  bool file_begins_with(std::string_view name, std::string_view prefix) const;
  // All or nothing: every file goes to a synced temporary first; before_rename
  // runs next (the counter bump); then each file replaces its old version,
  // in the order given, and the folder is synced. When a step fails, files
  // already replaced get their old versions back and nothing stays changed.
  // Removals come last; a file that cannot be removed stays behind unused.
  int replace_files(const std::vector<FileWrite>& writes, const std::vector<std::string>& removals,
                    int (*before_rename)(const LabFolder& folder, void* context), void* context) const;
  int remove_file(std::string_view name) const;
  // Removes an empty folder that stands where a lab file belongs.
  void remove_empty_folder(std::string_view name) const;
  // Names of the regular files in the folder.
  std::vector<std::string> file_names() const;

  // For the tests of failures: the nth file operation of a change from now
  // on (temporary file, rename, counter, folder sync) fails as an I/O error
  // would; 0 disarms.
  static void fail_operation(int nth);

 private:
  int sync() const;
  int map_counter();

  std::string path_;
  dev_t device_ = 0;  // identity of the counter when opened
  ino_t counter_inode_ = 0;
  std::string counter_path_;
  int counter_fd_ = -1;
  uint64_t* generation_ = nullptr;  // shared mapping of the file "generation"
};

// Temporary and backup files of interrupted changes: ".NAME.tmp", ".NAME.old".
bool is_leftover_of(std::string_view leftover, std::string_view name);

}  // namespace kelt::lab
