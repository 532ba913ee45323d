#include "trace.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "../lab/hex.hpp"

namespace kelt::api::trace {
namespace {

constexpr size_t kKeptLines = 65536;
constexpr size_t kMaxTextShown = 64;  // characters of a text argument

struct State {
  State() {
    const char* path = std::getenv("KELT_TRACE");
    if (path == nullptr || *path == '\0') return;
    file = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);  // the trace may hold card data
    file_on = file >= 0;
  }
  ~State() {
    file_on = false;
    if (file >= 0) ::close(file);
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  std::mutex mutex;
  std::deque<std::string> lines;
  std::atomic<bool> memory_on{false};
  int file = -1;  // $KELT_TRACE, opened at the first call
  std::atomic<bool> file_on{false};
};

State& state() {
  static State s;
  return s;
}

}  // namespace

void append(std::string& line, int value) { line += std::to_string(value); }
void append(std::string& line, unsigned value) { line += std::to_string(value); }
void append(std::string& line, unsigned char value) { line += std::to_string(value); }
void append(std::string& line, unsigned short value) { line += std::to_string(value); }
void append(std::string& line, Out value) { line += value.name; }
void append(std::string& line, Bytes value) {
  if (value.data == nullptr) {
    line += "NULL";
    return;
  }
  line += to_hex({static_cast<const uint8_t*>(value.data), value.size});
}
void append(std::string& line, Secret) { line += "******"; }
void append(std::string& line, Text value) {
  if (value.text == nullptr) {
    line += "NULL";
    return;
  }
  line += '"';
  for (size_t i = 0; value.text[i] != '\0'; ++i) {
    if (i == kMaxTextShown) {
      line += "...";
      break;
    }
    const char c = value.text[i];
    line += (c >= 0x20 && c < 0x7F && c != '"') ? c : '?';
  }
  line += '"';
}

bool active() noexcept {
  try {
    State& s = state();  // the first use builds the state, which allocates
    return s.memory_on.load(std::memory_order_relaxed) || s.file_on.load(std::memory_order_relaxed);
  } catch (...) {
    return false;
  }
}

void record(std::string line) {
  State& s = state();
  if (s.file_on) {
    const std::string with_end = line + "\n";
    // One write per line, so lines of several processes do not interleave.
    [[maybe_unused]] const ssize_t written = ::write(s.file, with_end.data(), with_end.size());
  }
  if (!s.memory_on) return;
  std::lock_guard lock(s.mutex);
  if (s.lines.size() == kKeptLines) s.lines.pop_front();
  s.lines.push_back(std::move(line));
}

void enable(bool on) { state().memory_on = on; }

int count() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return static_cast<int>(s.lines.size());
}

bool line(int index, std::string& text) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (index < 0 || static_cast<size_t>(index) >= s.lines.size()) return false;
  text = s.lines[static_cast<size_t>(index)];
  return true;
}

void clear() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.lines.clear();
}

}  // namespace kelt::api::trace
