#include "session.hpp"

#include <climits>

#include "../include/kelt.h"

namespace kelt::api {

Sessions& Sessions::instance() {
  static Sessions sessions;
  return sessions;
}

std::shared_ptr<Session> Sessions::find(int handle) {
  std::lock_guard lock(mutex_);
  const auto it = sessions_.find(handle);
  return it == sessions_.end() ? nullptr : it->second;
}

int Sessions::open(std::unique_ptr<backend::Reader> reader) {
  std::lock_guard lock(mutex_);
  if (next_handle_ == KELT_HANDLE_NEVER) ++next_handle_;
  if (next_handle_ == INT_MAX) return -1;
  const int handle = next_handle_++;
  sessions_.emplace(handle, std::make_shared<Session>(handle, std::move(reader)));
  return handle;
}

bool Sessions::close(int handle) {
  std::lock_guard lock(mutex_);
  return sessions_.erase(handle) != 0;
}

}  // namespace kelt::api
