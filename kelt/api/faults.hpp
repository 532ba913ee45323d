// Fault injection for this process: failing the nth call of a function.
// (Taking cards out after a number of calls is the lab reader's:
// backend/lab/lab_reader.hpp.)
#pragma once

#include <string>

namespace kelt::api::faults {

// Cheap check for the call path: false while no fault is set.
bool armed() noexcept;

void fail_call(std::string function, int nth, int code);
// Counts a call of function; true (with its code) when that call is to fail.
bool take_injected(const char* function, int& code) noexcept;

void clear();

}  // namespace kelt::api::faults
