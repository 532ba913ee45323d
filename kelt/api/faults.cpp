#include "faults.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace kelt::api::faults {
namespace {

struct FailingCall {
  std::string function;
  int calls_left;
  int code;
};

struct Removal {
  int reader_id;
  lab::Slot slot;
  int calls_left;
};

struct State {
  std::mutex mutex;
  std::vector<FailingCall> failing;
  std::vector<Removal> removals;
  std::atomic<bool> armed{false};

  void update_armed() { armed = !failing.empty() || !removals.empty(); }
};

State& state() {
  static State s;
  return s;
}

}  // namespace

bool armed() { return state().armed.load(std::memory_order_relaxed); }

void fail_call(std::string function, int nth, int code) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.failing.push_back({std::move(function), nth, code});
  s.update_armed();
}

bool take_injected(const char* function, int& code) {
  State& s = state();
  std::lock_guard lock(s.mutex);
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

void remove_after(int reader_id, lab::Slot slot, int calls) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.removals.push_back({reader_id, slot, calls});
  s.update_armed();
}

std::vector<lab::Slot> count_reader_call(int reader_id) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  std::vector<lab::Slot> due;
  for (auto& r : s.removals) {
    if (r.reader_id == reader_id && --r.calls_left == 0) due.push_back(r.slot);
  }
  std::erase_if(s.removals, [](const Removal& r) { return r.calls_left <= 0; });
  s.update_armed();
  return due;
}

void clear() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.failing.clear();
  s.removals.clear();
  s.update_armed();
}

}  // namespace kelt::api::faults
