// The thread's explanation of its last failure (kelt_lab_last_error).
#pragma once

#include <string>

namespace kelt {

void set_last_error(std::string text);
void clear_last_error();
const char* last_error();

// Records text and returns status, for `return fail(KELT_E_..., "...")`.
int fail(int status, std::string text);

}  // namespace kelt
