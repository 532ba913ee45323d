// Opening, closing and asking the reader itself.
#include <span>

#include "../lab/last_error.hpp"
#include "call.hpp"

namespace kelt::api {
namespace {

constexpr int kNothingOpened = -1;

bool protocol_for(unsigned char letter, backend::Protocol& protocol) {
  switch (letter) {
    case 'A':
      protocol = backend::Protocol::Iso14443A;
      return true;
    case 'B':
      protocol = backend::Protocol::Iso14443B;
      return true;
    case '1':
      protocol = backend::Protocol::Iso15693;
      return true;
    default:
      return false;
  }
}

// The handle of the reader the current backend opens at port and baud, or a
// negative result.
int open_handle(int port, int baud) {
  kelt::clear_last_error();
  std::unique_ptr<backend::Reader> reader;
  const int status = backend::current_backend().open(port, baud, reader);
  if (status == KELT_E_NO_READER) return kNothingOpened;
  if (status != KELT_OK) return -status;
  if (!reader) return -KELT_E_INTERNAL;
  return Sessions::instance().open(std::move(reader));
}

}  // namespace
}  // namespace kelt::api

using namespace kelt::api;

extern "C" {

KELT_API int rk_init(int port, int baud) {
  int result = kNothingOpened;
  if (!(faults::armed() && faults::take_injected("rk_init", result))) {
    // A handle and a status share the result, so a failure that escapes is
    // turned into "nothing opened" here rather than by without_exceptions.
    try {
      result = open_handle(port, baud);
    } catch (...) {
      result = -KELT_E_INTERNAL;
    }
  }
  trace::call("rk_init", result, port, baud);
  return result;
}

KELT_API int rk_exit(int handle) {
  auto body = [](ReaderCall&) { return int{KELT_OK}; };
  int status = KELT_OK;
  if (faults::armed() && faults::take_injected("rk_exit", status)) {
    count_call_without_body(handle);
  } else {
    // The call waits for one in flight on the reader, as any call does; what it
    // answers does not matter: a reader unplugged or gone has nothing left to
    // close, and its handle goes all the same. So 0 means the handle is closed,
    // and a caller that retries after a failure is never stuck with a handle
    // that went.
    static_cast<void>(run_on_reader(handle, body));
    status = Sessions::instance().close(handle) ? int{KELT_OK} : int{KELT_E_BAD_HANDLE};
  }
  trace::call("rk_exit", status, handle);
  return status;
}

KELT_API int rk_getver(int handle, char* version) {
  return reader_call(
      "rk_getver", handle,
      [&](ReaderCall& call) {
        if (version == nullptr) return int{KELT_E_BAD_ARGUMENT};
        return call.reader.version(std::span<char, KELT_VERSION_SIZE>(version, KELT_VERSION_SIZE));
      },
      trace::Out{"buf"});
}

KELT_API int rk_beep(int handle, unsigned short duration) {
  return reader_call(
      "rk_beep", handle, [&](ReaderCall& call) { return call.reader.beep(duration * 10U); }, duration);
}

KELT_API unsigned short rk_config_card(int handle, unsigned char protocol) {
  const int status = reader_call(
      "rk_config_card", handle,
      [&](ReaderCall& call) {
        kelt::backend::Protocol chosen{};
        if (!protocol_for(protocol, chosen)) return int{KELT_E_BAD_ARGUMENT};
        // The front end switches the field off and on to change modulation.
        call.session.type_a = {};
        return call.reader.set_protocol(chosen);
      },
      protocol);
  return static_cast<unsigned short>(status);
}

// The lab's field needs no time to discharge, so msec only shows in the trace.
KELT_API short rk_reset(int handle, unsigned short msec) {
  const int status = reader_call(
      "rk_reset", handle,
      [](ReaderCall& call) {
        call.session.type_a = {};
        return call.reader.reset_field();
      },
      msec);
  return static_cast<short>(status);
}

}  // extern "C"

extern "C" KELT_API const char* kelt_backend_name(void) {
  // Points into the environment, or at a literal.
  return kelt::backend::chosen_backend_name().data();
}
