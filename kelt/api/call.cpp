#include "call.hpp"

#include <string>

#include "../lab/last_error.hpp"

namespace kelt::api {
namespace {

// kelt_lab_remove_card_after: takes the due cards out. Caller holds the lab's mutex.
void remove_due_cards(lab::Lab& lab, int reader_id) {
  if (!faults::armed()) return;
  for (lab::Slot slot : faults::count_reader_call(reader_id)) lab.remove_cards(reader_id, slot, nullptr);
}

}  // namespace

int open_lab(lab::Lab& lab, bool load) {
  bool folder_changed = false;
  const int status = lab.open_from_environment(folder_changed, load);
  if (folder_changed || lab.take_replaced()) Sessions::instance().close_all();
  return status;
}

namespace {

int run_on_reader_unguarded(int handle, int (*body)(void* context, ReaderCall& call), void* context) {
  clear_last_error();
  const std::shared_ptr<Session> session = Sessions::instance().find(handle);
  if (!session) return KELT_E_BAD_HANDLE;
  std::lock_guard session_lock(session->mutex);
  lab::Lab& lab = lab::Lab::instance();
  std::lock_guard lab_lock(lab.mutex());
  // A handle belongs to the folder it was opened in: when KELT_LAB names
  // another one, or the folder was made anew, it is closed.
  bool folder_changed = false;
  const int opened = lab.refresh_for_call(folder_changed);
  if (folder_changed || lab.take_replaced()) {
    Sessions::instance().close_all();
    return fail(KELT_E_LAB_REPLACED, "the lab folder changed since reader handle " + std::to_string(handle) +
                                         " was opened: open the reader again");
  }
  if (opened) return opened;
  const lab::ReaderDesc* reader = lab.description().reader(session->reader_id);
  int status = KELT_E_READER_NOT_ANSWERING;
  // A reader that was unplugged (or removed) since the handle was opened stays dead for it.
  if (reader != nullptr && reader->plugged && reader->connection == session->connection) {
    ReaderCall call{*session, lab, *reader};
    status = body(context, call);
    if (int saved = lab.save_changed_cards(session->reader_id); saved != KELT_OK && status == KELT_OK) status = saved;
    if (lab.take_replaced()) {
      Sessions::instance().close_all();
      return status;
    }
  }
  remove_due_cards(lab, session->reader_id);
  return status;
}

}  // namespace

int run_on_reader(int handle, int (*body)(void* context, ReaderCall& call), void* context) {
  return without_exceptions([&] { return run_on_reader_unguarded(handle, body, context); });
}

void count_call_without_body(int handle) {
  if (!faults::armed()) return;
  const std::shared_ptr<Session> session = Sessions::instance().find(handle);
  if (!session) return;
  lab::Lab& lab = lab::Lab::instance();
  std::lock_guard lab_lock(lab.mutex());
  remove_due_cards(lab, session->reader_id);
}

}  // namespace kelt::api
