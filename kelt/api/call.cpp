#include "call.hpp"

#include "../lab/last_error.hpp"

namespace kelt::api {
namespace {

struct BodyOnReader {
  Session& session;
  int (*body)(void* context, ReaderCall& call);
  void* context;
};

int run_on_reader_unguarded(int handle, int (*body)(void* context, ReaderCall& call), void* context) {
  clear_last_error();
  const std::shared_ptr<Session> session = Sessions::instance().find(handle);
  if (!session) return KELT_E_BAD_HANDLE;
  std::lock_guard session_lock(session->mutex);
  BodyOnReader on_reader{*session, body, context};
  return session->reader->transaction(
      [](void* bound, backend::Reader& reader) {
        auto& b = *static_cast<BodyOnReader*>(bound);
        ReaderCall call{b.session, reader};
        return b.body(b.context, call);
      },
      &on_reader);
}

}  // namespace

int run_on_reader(int handle, int (*body)(void* context, ReaderCall& call), void* context) noexcept {
  return without_exceptions([&] { return run_on_reader_unguarded(handle, body, context); });
}

void count_call_without_body(int handle) noexcept {
  try {
    const std::shared_ptr<Session> session = Sessions::instance().find(handle);
    if (session) session->reader->count_skipped_call();
  } catch (...) {
    // Nothing to count without the session.
  }
}

}  // namespace kelt::api
