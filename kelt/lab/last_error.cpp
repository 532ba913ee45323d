#include "last_error.hpp"

#include <utility>

namespace kelt {
namespace {
thread_local std::string t_last_error;
}

void set_last_error(std::string text) { t_last_error = std::move(text); }
void clear_last_error() { t_last_error.clear(); }
const char* last_error() { return t_last_error.c_str(); }

int fail(int status, std::string text) {
  set_last_error(std::move(text));
  return status;
}

}  // namespace kelt
