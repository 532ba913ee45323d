// Fault injection for this process: failing the nth call of a function, and
// taking cards out after a number of calls on a reader.
#pragma once

#include <string>
#include <vector>

#include "../lab/card.hpp"

namespace kelt::api::faults {

// Cheap check for the call path: false while no fault is set.
bool armed();

void fail_call(std::string function, int nth, int code);
// Counts a call of function; true (with its code) when that call is to fail.
bool take_injected(const char* function, int& code);

void remove_after(int reader_id, lab::Slot slot, int calls);
// Counts a call on the reader; the slots whose cards are due to leave now.
std::vector<lab::Slot> count_reader_call(int reader_id);

void clear();

}  // namespace kelt::api::faults
