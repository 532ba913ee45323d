// The trace of rk_ and RKCos calls: "rk_getver(1, buf) = 0" lines kept in
// memory (kelt_lab_trace_*) and appended to $KELT_TRACE. Lines are built only
// while a trace is on.
#pragma once

#include <cstddef>
#include <string>

namespace kelt::api::trace {

// Argument wrappers that say how an argument is shown.
struct Out {  // an output parameter, shown by its name
  const char* name;
};
struct Bytes {  // input bytes, shown in hex
  const void* data;
  size_t size;
};
struct Secret {};  // key material, shown as ******
struct Text {      // a zero-terminated input text, shown quoted
  const char* text;
};

void append(std::string& line, int value);
void append(std::string& line, unsigned value);
void append(std::string& line, unsigned char value);
void append(std::string& line, unsigned short value);
void append(std::string& line, Out value);
void append(std::string& line, Bytes value);
void append(std::string& line, Secret value);
void append(std::string& line, Text value);

bool active() noexcept;
void record(std::string line);

// Runs after the call did its work, so it must not fail the call: a line
// that cannot be built (no memory) is left out of the trace.
template <class... Args>
void call(const char* function, int result, const Args&... args) noexcept {
  if (!active()) return;
  try {
    std::string line = function;
    line += '(';
    const char* separator = "";
    ((line += separator, append(line, args), separator = ", "), ...);
    line += ") = ";
    line += std::to_string(result);
    record(std::move(line));
  } catch (...) {
    // The trace misses this line; the program keeps the call's result.
  }
}

// In-memory trace control for kelt_lab.h.
void enable(bool on);
int count();
bool line(int index, std::string& text);
void clear();

}  // namespace kelt::api::trace
