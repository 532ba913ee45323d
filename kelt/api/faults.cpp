#include "faults.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace kelt::api::faults {
namespace {

struct FailingCall {
  std::string function;
  int calls_left;
  int code;
};

struct State {
  std::mutex mutex;
  std::vector<FailingCall> failing;
  std::atomic<bool> armed{false};

  void update_armed() { armed = !failing.empty(); }
};

State& state() {
  static State s;
  return s;
}

}  // namespace

bool armed() noexcept { return state().armed.load(std::memory_order_relaxed); }

void fail_call(std::string function, int nth, int code) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.failing.push_back({std::move(function), nth, code});
  s.update_armed();
}

bool take_injected(const char* function, int& code) noexcept {
  State& s = state();
  // Only a broken mutex throws here; the call then runs as if no fault were set.
  std::unique_lock lock(s.mutex, std::defer_lock);
  try {
    lock.lock();
  } catch (...) {
    return false;
  }
  bool hit = false;
  // Every fault counts its own calls from the moment it was set.
  for (auto& f : s.failing) {
    if (f.function != function || --f.calls_left != 0 || hit) continue;
    code = f.code;
    hit = true;
  }
  std::erase_if(s.failing, [](const FailingCall& f) { return f.calls_left <= 0; });
  s.update_armed();
  return hit;
}

void clear() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.failing.clear();
  s.update_armed();
}

}  // namespace kelt::api::faults
