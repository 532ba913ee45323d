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

bool Sessions::is_open(int reader_id, uint32_t connection) {
  std::lock_guard lock(mutex_);
  for (const auto& [handle, session] : sessions_) {
    if (session->reader_id == reader_id && session->connection == connection) return true;
  }
  return false;
}

int Sessions::open(int reader_id, uint32_t connection) {
  std::lock_guard lock(mutex_);
  if (next_handle_ == KELT_HANDLE_NEVER) ++next_handle_;
  if (next_handle_ == INT_MAX) return -1;
  const int handle = next_handle_++;
  sessions_.emplace(handle, std::make_shared<Session>(handle, reader_id, connection));
  return handle;
}

bool Sessions::close(int handle) {
  std::lock_guard lock(mutex_);
  return sessions_.erase(handle) != 0;
}

void Sessions::close_all() {
  std::lock_guard lock(mutex_);
  sessions_.clear();
}

}  // namespace kelt::api
