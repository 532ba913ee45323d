// The path every exported reader function takes: fault injection, the handle
// and its reader, one transaction at a time, the trace. Nothing here knows
// which backend serves the handle.
#pragma once

#include <type_traits>

#include "../backend/reader.hpp"
#include "../include/kelt.h"
#include "../lab/capture.hpp"
#include "faults.hpp"
#include "session.hpp"
#include "trace.hpp"

namespace kelt::api {

// No exception may cross the C boundary into a program: whatever escapes
// (running out of memory, in practice) becomes KELT_E_INTERNAL.
template <class Operation>
int without_exceptions(Operation&& operation) noexcept {
  try {
    return operation();
  } catch (...) {
    return KELT_E_INTERNAL;
  }
}

// What a function body works with, inside one transaction of the reader.
struct ReaderCall {
  Session& session;
  backend::Reader& reader;
};

// Runs body in a transaction of the reader of handle. Returns the body's
// status or the status that kept it from running.
int run_on_reader(int handle, int (*body)(void* context, ReaderCall& call), void* context) noexcept;

template <class Body>
int run_on_reader(int handle, Body& body) noexcept {
  return run_on_reader(
      handle, [](void* context, ReaderCall& call) -> int { return (*static_cast<Body*>(context))(call); }, &body);
}

// Tells the reader of handle about a call that an injected fault stopped
// before it reached the reader.
void count_call_without_body(int handle) noexcept;

// A function of a reader: fail_call faults first, then the body on the
// reader, then the trace line with the handle and trace_args. A call whose
// trace masks an argument masks the frames it sends in the capture too.
template <class Body, class... TraceArgs>
int reader_call(const char* function, int handle, Body&& body, const TraceArgs&... trace_args) noexcept {
  constexpr bool kHoldsSecrets = (std::is_same_v<TraceArgs, trace::Secret> || ...);
  int status = KELT_OK;
  if (faults::armed() && faults::take_injected(function, status)) {
    count_call_without_body(handle);
  } else {
    const lab::capture::MaskedCall masked(kHoldsSecrets);
    status = run_on_reader(handle, body);
  }
  trace::call(function, status, handle, trace_args...);
  return status;
}

// A function not built yet reads none of its input, so its trace line shows
// no input bytes: the length a caller passes may be larger than its data.
template <class Arg>
const Arg& as_unread(const Arg& arg) {
  return arg;
}
inline trace::Out as_unread(const trace::Bytes&) { return trace::Out{"..."}; }

// A declared function whose card family or reader function is not built yet.
template <class... TraceArgs>
int not_supported(const char* function, int handle, const TraceArgs&... trace_args) noexcept {
  int status = KELT_E_NOT_SUPPORTED;
  if (faults::armed()) faults::take_injected(function, status);
  count_call_without_body(handle);
  trace::call(function, status, handle, as_unread(trace_args)...);
  return status;
}

// The same for a function that takes no reader handle.
template <class... TraceArgs>
int not_supported_without_reader(const char* function, const TraceArgs&... trace_args) noexcept {
  int status = KELT_E_NOT_SUPPORTED;
  if (faults::armed()) faults::take_injected(function, status);
  trace::call(function, status, as_unread(trace_args)...);
  return status;
}

}  // namespace kelt::api
