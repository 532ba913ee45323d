// Opening, closing and asking the reader itself.
#include <cstring>
#include <string>

#include "../lab/last_error.hpp"
#include "call.hpp"

namespace kelt::api {
namespace {

constexpr int kNothingOpened = -1;

// The handle for the reader of port and baud, or a negative result.
int open_reader(lab::Lab& lab, int port, int baud) {
  Sessions& sessions = Sessions::instance();
  const auto& readers = lab.description().readers;
  if (port == KELT_PORT_USB) {
    if (baud != 0) return fail(kNothingOpened, "USB readers are opened with rate 0");
    for (const auto& reader : readers) {
      if (reader.attachment != lab::Attachment::Usb || !reader.plugged) continue;
      if (sessions.is_open(reader.id, reader.connection)) continue;
      return sessions.open(reader.id, reader.connection);
    }
    return fail(kNothingOpened, "no USB reader is plugged in and free in lab " + lab.folder());
  }
  if (port < 0 || port >= lab::kSerialPortCount)
    return fail(kNothingOpened, "ports are 100 (USB) and 0 to 5 (COM1 to COM6)");
  const std::string name = "COM" + std::to_string(port + 1);
  for (const auto& reader : readers) {
    if (reader.attachment != lab::Attachment::Serial || reader.port != port) continue;
    // A serial reader talks only at the rate it is set to.
    if (reader.rate != baud) return fail(kNothingOpened, "the reader on " + name + " does not answer at that rate");
    if (!reader.plugged) return fail(kNothingOpened, "the reader on " + name + " is unplugged");
    if (sessions.is_open(reader.id, reader.connection)) return fail(kNothingOpened, name + " is open already");
    return sessions.open(reader.id, reader.connection);
  }
  return fail(kNothingOpened, "no reader on " + name);
}

bool protocol_for(unsigned char letter, lab::FieldProtocol& protocol) {
  switch (letter) {
    case 'A':
      protocol = lab::FieldProtocol::Iso14443A;
      return true;
    case 'B':
      protocol = lab::FieldProtocol::Iso14443B;
      return true;
    case '1':
      protocol = lab::FieldProtocol::Iso15693;
      return true;
    default:
      return false;
  }
}

}  // namespace
}  // namespace kelt::api

using namespace kelt::api;
namespace lab = kelt::lab;

extern "C" {

KELT_API int rk_init(int port, int baud) {
  int result = kNothingOpened;
  if (!(faults::armed() && faults::take_injected("rk_init", result))) {
    // A handle and a status share the result, so a failure that escapes is
    // turned into "nothing opened" here rather than by without_exceptions.
    try {
      kelt::clear_last_error();
      kelt::lab::Lab& lab = kelt::lab::Lab::instance();
      std::lock_guard lock(lab.mutex());
      const int status = open_lab(lab);
      result = status != KELT_OK ? -status : open_reader(lab, port, baud);
    } catch (...) {
      result = -KELT_E_INTERNAL;
    }
  }
  trace::call("rk_init", result, port, baud);
  return result;
}

KELT_API int rk_exit(int handle) {
  auto body = [](ReaderCall&) { return KELT_OK; };
  int status = KELT_OK;
  if (faults::armed() && faults::take_injected("rk_exit", status)) {
    count_call_without_body(handle);
  } else {
    status = run_on_reader(handle, body);
    // The handle goes even when the reader no longer answers.
    if (status != KELT_E_BAD_HANDLE) Sessions::instance().close(handle);
  }
  trace::call("rk_exit", status, handle);
  return status;
}

KELT_API int rk_getver(int handle, char* version) {
  return reader_call(
      "rk_getver", handle,
      [&](ReaderCall& call) {
        if (version == nullptr) return int{KELT_E_BAD_ARGUMENT};
        // The lab refuses versions longer than 254 characters.
        const std::string& text = call.reader.version;
        std::memcpy(version, text.c_str(), text.size() + 1);
        return int{KELT_OK};
      },
      trace::Out{"buf"});
}

KELT_API int rk_beep(int handle, unsigned short duration) {
  return reader_call("rk_beep", handle, [](ReaderCall&) { return int{KELT_OK}; }, duration);
}

KELT_API unsigned short rk_config_card(int handle, unsigned char protocol) {
  const int status = reader_call(
      "rk_config_card", handle,
      [&](ReaderCall& call) {
        lab::FieldProtocol chosen{};
        if (!protocol_for(protocol, chosen)) return int{KELT_E_BAD_ARGUMENT};
        call.session.protocol = chosen;
        // The front end switches the field off and on to change modulation.
        call.session.type_a = {};
        call.lab.reset_field(call.reader.id);
        return int{KELT_OK};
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
        call.lab.reset_field(call.reader.id);
        return int{KELT_OK};
      },
      msec);
  return static_cast<short>(status);
}

}  // extern "C"
