// kelt_lab.h: the lab's control API for keltlab and the tests.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "../backend/lab/lab_reader.hpp"
#include "../include/kelt_lab.h"
#include "../lab/card_images.hpp"
#include "../lab/hex.hpp"
#include "../lab/last_error.hpp"
#include "../lab/reader_panel.hpp"
#include "call.hpp"

namespace kelt::api {
namespace {

// Runs a control operation on the lab of the environment, under its mutex.
template <class Operation>
int with_lab(Operation&& operation, bool load = true) {
  return without_exceptions([&] {
    clear_last_error();
    lab::Lab& lab = lab::Lab::instance();
    std::lock_guard lock(lab.mutex());
    if (int status = backend::lab_reader::bind_lab(lab, load)) return status;
    return operation(lab);
  });
}

int parse_slot_argument(const char* name, lab::Slot& slot) {
  if (name == nullptr || !lab::parse_slot(name, slot))
    return fail(KELT_E_BAD_ARGUMENT, "slots are field, contact, sam1, sam2 and sam3");
  return KELT_OK;
}

int find_family_argument(const char* name, const lab::CardFamily*& family) {
  family = name == nullptr ? nullptr : lab::find_family(name);
  if (family == nullptr)
    return fail(KELT_E_LAB_UNKNOWN_FAMILY, "unknown card family \"" + std::string(name ? name : "") + "\"");
  return KELT_OK;
}

int copy_out(const std::string& text, char* buf, int size) {
  if (buf == nullptr || size <= 0) return fail(KELT_E_BAD_ARGUMENT, "no buffer");
  if (text.size() >= static_cast<size_t>(size))
    return fail(KELT_E_BUFFER_TOO_SMALL, "needs " + std::to_string(text.size() + 1) + " bytes");
  std::memcpy(buf, text.c_str(), text.size() + 1);
  return KELT_OK;
}

int parse_uid_argument(const char* uid_hex, std::vector<uint8_t>& uid) {
  if (uid_hex == nullptr) return fail(KELT_E_BAD_ARGUMENT, "no UID given");
  auto parsed = parse_hex(uid_hex);
  if (!parsed || parsed->empty()) return fail(KELT_E_BAD_ARGUMENT, "a UID is an even number of hex digits");
  uid = std::move(*parsed);
  return KELT_OK;
}

int insert(int reader_id, const char* slot_name, const char* family_name, const char* uid_hex, bool factory) {
  lab::Slot slot{};
  const lab::CardFamily* family = nullptr;
  if (int status = parse_slot_argument(slot_name, slot)) return status;
  if (int status = find_family_argument(family_name, family)) return status;
  std::vector<uint8_t> uid;
  if (uid_hex != nullptr) {
    if (int status = parse_uid_argument(uid_hex, uid)) return status;
  }
  return with_lab([&](lab::Lab& lab) { return lab.insert_card(reader_id, slot, *family, uid, factory); });
}

// The panels of the readers that used theirs; a damaged panel file is
// named, not fatal, so that the other readers still show.
std::string describe_panels(lab::Lab& lab) {
  std::string all;
  for (const auto& reader : lab.description().readers) {
    std::string text;
    bool exists = false;
    const int status = lab.read_reader_panel(reader.id, text, exists);
    if (status == KELT_OK && !exists) continue;
    all += "panel of reader " + std::to_string(reader.id) + "\n";
    lab::ReaderPanel panel;
    std::string why;
    if (status != KELT_OK) {
      all += "  " + std::string(kelt::last_error()) + "\n";
    } else if (!lab::parse_panel(text, panel, why)) {
      all += "  damaged: " + lab.where(lab::Row::panel(reader.id)) + ": " + why + "\n";
    } else {
      all += lab::describe_panel(panel, static_cast<int64_t>(std::time(nullptr)));
    }
  }
  return all;
}

std::string describe(const lab::Lab& lab) {
  std::string text = "lab " + lab.folder() + "\n";
  for (const auto& reader : lab.description().readers) {
    text += "reader " + std::to_string(reader.id);
    if (reader.attachment == lab::Attachment::Usb) {
      text += " usb";
    } else {
      text += " serial COM" + std::to_string(reader.port + 1) + " " + std::to_string(reader.rate);
    }
    text += reader.plugged ? " plugged" : " unplugged";
    text += " \"" + reader.version + "\"\n";
    for (size_t s = 0; s < lab::kSlotCount; ++s) {
      const auto slot = static_cast<lab::Slot>(s);
      for (const auto& [place, card] : lab.cards_in(reader.id, slot)) {
        text += "  " + std::string(lab::slot_name(slot)) + " " + std::string(place->family->name) + " uid " +
                to_hex(card->image().uid) + "\n";
      }
    }
  }
  return text;
}

// The family table's texts as C strings that live as long as the library.
struct FamilyTexts {
  std::string name, slots, description;
};

const std::vector<FamilyTexts>& all_family_texts() {
  static const std::vector<FamilyTexts> texts = [] {
    std::vector<FamilyTexts> all;
    for (const lab::CardFamily* family : lab::all_families())
      all.push_back({std::string(family->name), lab::fitting_slots(*family), std::string(family->description)});
    return all;
  }();
  return texts;
}

// nullptr past the last family, and when the texts could not be built.
const FamilyTexts* family_texts(int index) {
  try {
    const auto& texts = all_family_texts();
    if (index < 0 || static_cast<size_t>(index) >= texts.size()) return nullptr;
    return &texts[static_cast<size_t>(index)];
  } catch (...) {
    return nullptr;
  }
}

// Exported rk_ and RKCos functions of this library are the ones faults can name.
bool is_exported_function(const char* name) {
  const std::string_view view(name);
  if (!view.starts_with("rk_") && !view.starts_with("RKCos")) return false;
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&kelt_lab_fail_call), &info) == 0 || info.dli_fname == nullptr) return false;
  void* found = nullptr;
  if (void* self = ::dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD)) {
    found = ::dlsym(self, name);
    ::dlclose(self);
  } else {
    // Linked into a program rather than loaded (the library's unit tests):
    // the program's exported functions, which the check below keeps to ours.
    found = ::dlsym(RTLD_DEFAULT, name);
  }
  Dl_info where{};
  return found != nullptr && ::dladdr(found, &where) != 0 && where.dli_fbase == info.dli_fbase;
}

}  // namespace
}  // namespace kelt::api

using namespace kelt::api;
namespace lab = kelt::lab;

extern "C" {

KELT_API int kelt_lab_reset(void) {
  // Reset is the way out of a damaged lab, so it does not read the lab first.
  return with_lab(
      [](lab::Lab& lab) {
        kelt::backend::lab_reader::retire_readers();
        std::string notice;
        const int status = lab.reset(notice);
        // What reset mended is told the way a failure is explained.
        if (status == KELT_OK && !notice.empty()) kelt::set_last_error(notice);
        return status;
      },
      false);
}

KELT_API int kelt_lab_clear(void) {
  return with_lab([](lab::Lab& lab) { return lab.clear(); });
}

KELT_API int kelt_lab_add_usb_reader(const char* version, int* reader_id) {
  lab::ReaderDesc reader;
  reader.version = version != nullptr ? version : KELT_LAB_DEFAULT_USB_VERSION;
  return with_lab([&](lab::Lab& lab) {
    int id = 0;
    const int status = lab.add_reader(reader, id);
    if (status == KELT_OK && reader_id != nullptr) *reader_id = id;
    return status;
  });
}

KELT_API int kelt_lab_add_serial_reader(int port, int rate, const char* version, int* reader_id) {
  lab::ReaderDesc reader;
  reader.attachment = lab::Attachment::Serial;
  reader.port = port;
  reader.rate = rate;
  reader.version = version != nullptr ? version : KELT_LAB_DEFAULT_SERIAL_VERSION;
  return with_lab([&](lab::Lab& lab) {
    int id = 0;
    const int status = lab.add_reader(reader, id);
    if (status == KELT_OK && reader_id != nullptr) *reader_id = id;
    return status;
  });
}

KELT_API int kelt_lab_remove_reader(int reader_id) {
  return with_lab([&](lab::Lab& lab) { return lab.remove_reader(reader_id); });
}

KELT_API int kelt_lab_set_plugged(int reader_id, int plugged) {
  if (plugged != 0 && plugged != 1) return kelt::fail(KELT_E_BAD_ARGUMENT, "plugged is 0 or 1");
  return with_lab([&](lab::Lab& lab) { return lab.set_plugged(reader_id, plugged == 1); });
}

KELT_API int kelt_lab_insert_card(int reader_id, const char* slot, const char* family, const char* uid_hex) {
  return insert(reader_id, slot, family, uid_hex, false);
}

KELT_API int kelt_lab_insert_factory_card(int reader_id, const char* slot, const char* family, const char* uid_hex) {
  return insert(reader_id, slot, family, uid_hex, true);
}

KELT_API int kelt_lab_remove_card(int reader_id, const char* slot_name, const char* family_or_null) {
  lab::Slot slot{};
  const lab::CardFamily* family = nullptr;
  if (int status = parse_slot_argument(slot_name, slot)) return status;
  if (family_or_null != nullptr) {
    if (int status = find_family_argument(family_or_null, family)) return status;
  }
  return with_lab([&](lab::Lab& lab) { return lab.remove_cards(reader_id, slot, family); });
}

KELT_API int kelt_lab_move_card(int reader_id, const char* slot_name, const char* family_name, int to_reader_id,
                                const char* to_slot_name) {
  lab::Slot slot{}, to_slot{};
  const lab::CardFamily* family = nullptr;
  if (int status = parse_slot_argument(slot_name, slot)) return status;
  if (int status = parse_slot_argument(to_slot_name, to_slot)) return status;
  if (int status = find_family_argument(family_name, family)) return status;
  return with_lab([&](lab::Lab& lab) { return lab.move_card(reader_id, slot, *family, to_reader_id, to_slot); });
}

KELT_API int kelt_lab_remove_card_uid(int reader_id, const char* slot_name, const char* uid_hex) {
  lab::Slot slot{};
  if (int status = parse_slot_argument(slot_name, slot)) return status;
  std::vector<uint8_t> uid;
  if (int status = parse_uid_argument(uid_hex, uid)) return status;
  return with_lab([&](lab::Lab& lab) { return lab.remove_card_with_uid(reader_id, slot, uid); });
}

KELT_API int kelt_lab_move_card_uid(int reader_id, const char* slot_name, const char* uid_hex, int to_reader_id,
                                    const char* to_slot_name) {
  lab::Slot slot{}, to_slot{};
  if (int status = parse_slot_argument(slot_name, slot)) return status;
  if (int status = parse_slot_argument(to_slot_name, to_slot)) return status;
  std::vector<uint8_t> uid;
  if (int status = parse_uid_argument(uid_hex, uid)) return status;
  return with_lab([&](lab::Lab& lab) { return lab.move_card_with_uid(reader_id, slot, uid, to_reader_id, to_slot); });
}

KELT_API int kelt_lab_dump_card(int reader_id, const char* slot_name, char* buf, int size) {
  lab::Slot slot{};
  if (int status = parse_slot_argument(slot_name, slot)) return status;
  return with_lab([&](lab::Lab& lab) {
    if (lab.description().reader(reader_id) == nullptr)
      return kelt::fail(KELT_E_LAB_NO_SUCH_READER, "no reader " + std::to_string(reader_id) + " in the lab");
    std::string text;
    for (const auto& [place, card] : lab.cards_in(reader_id, slot)) text += lab::dump_card(card->image());
    if (text.empty()) return kelt::fail(KELT_E_LAB_SLOT_EMPTY, "no card in that slot");
    return copy_out(text, buf, size);
  });
}

namespace {

constexpr size_t kMaxImageFile = 1024 * 1024;  // bytes; the largest card image is 8 KiB of memory as JSON

int image_format(const char* format_or_null, const char* path, lab::images::Format& format) {
  const auto named = lab::images::format_named(format_or_null != nullptr ? format_or_null : path);
  if (!named) {
    return kelt::fail(KELT_E_BAD_ARGUMENT,
                      format_or_null != nullptr
                          ? "image formats are bin, mfd, eml, json and dump"
                          : "the file name ends in none of .bin .mfd .eml .json .dump: name the format");
  }
  format = *named;
  return KELT_OK;
}

// Written to a new file of its own beside the target (created, never
// opened through a link or over a file someone put there), synced and
// renamed into place, so that a failed write leaves an earlier file whole.
// Mode 0600 whatever the umask: an image holds the card's keys.
int write_file_aside(const char* path, const std::string& data) {
  return without_exceptions([&] {
    const std::string target = path;
    std::string aside = target + ".XXXXXX";
    const int fd = ::mkostemp(aside.data(), O_CLOEXEC);
    if (fd < 0) return kelt::fail(KELT_E_LAB_IO, "cannot write " + target + ": " + std::strerror(errno));
    bool ok = ::fchmod(fd, 0600) == 0;
    for (size_t done = 0; ok && done < data.size();) {
      const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      if (ok) done += static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    const int saved = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(aside.c_str(), target.c_str()) != 0) {
      const int cause = ok ? errno : saved;
      ::unlink(aside.c_str());
      return kelt::fail(KELT_E_LAB_IO, "cannot write " + target + ": " + std::strerror(cause));
    }
    // The new name lasts once the folder is synced too.
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
    return static_cast<int>(KELT_OK);
  });
}

// The one card of the slot, or the card of that family there.
int card_in_slot(lab::Lab& lab, int reader_id, lab::Slot slot, const char* family_or_null, const lab::Card*& card) {
  card = nullptr;
  if (lab.description().reader(reader_id) == nullptr)
    return kelt::fail(KELT_E_LAB_NO_SUCH_READER, "no reader " + std::to_string(reader_id) + " in the lab");
  const auto cards = lab.cards_in(reader_id, slot);
  for (const auto& [place, candidate] : cards) {
    // Of several cards of the family in a field, the first (as a move by family takes it).
    if (card == nullptr && (family_or_null == nullptr ? cards.size() == 1 : place->family->name == family_or_null))
      card = candidate;
  }
  if (card != nullptr) return KELT_OK;
  if (cards.empty() || family_or_null != nullptr) return kelt::fail(KELT_E_LAB_SLOT_EMPTY, "no such card in that slot");
  return kelt::fail(KELT_E_BAD_ARGUMENT, "the slot holds several cards: name the family");
}

}  // namespace

KELT_API int kelt_lab_export_card(int reader_id, const char* slot_name, const char* family_or_null, const char* path,
                                  const char* format_or_null) {
  lab::Slot slot{};
  lab::images::Format format{};
  if (path == nullptr) return kelt::fail(KELT_E_BAD_ARGUMENT, "no file named");
  if (int status = parse_slot_argument(slot_name, slot)) return status;
  if (int status = image_format(format_or_null, path, format)) return status;
  std::string data;
  const int status = with_lab([&](lab::Lab& lab) {
    const lab::Card* card = nullptr;
    if (int found = card_in_slot(lab, reader_id, slot, family_or_null, card)) return found;
    std::string why;
    auto written = lab::images::write_image(card->image(), format, why);
    if (!written) return kelt::fail(KELT_E_IMAGE_REFUSED, why);
    data = std::move(*written);
    return static_cast<int>(KELT_OK);
  });
  if (status != KELT_OK) return status;
  return write_file_aside(path, data);
}

KELT_API int kelt_lab_write_image(const char* family, const unsigned char* uid, int uid_size,
                                  const unsigned char* memory, int size, const unsigned char* unread, const char* path,
                                  const char* format_or_null) {
  lab::images::Format format{};
  if (family == nullptr || uid == nullptr || memory == nullptr || path == nullptr || uid_size <= 0 || size <= 0)
    return kelt::fail(KELT_E_BAD_ARGUMENT, "family, UID, memory and file are needed");
  if (int status = image_format(format_or_null, path, format)) return status;
  std::string data;
  const int status = without_exceptions([&] {
    lab::CardImage card;
    card.family = family;
    card.uid.assign(uid, uid + uid_size);
    card.areas.push_back({"main", std::vector<uint8_t>(memory, memory + size)});
    std::vector<bool> missing;
    if (unread != nullptr) {
      for (int i = 0; i < size; ++i) missing.push_back(unread[i] != 0);
    }
    std::string why;
    auto written = lab::images::write_image(card, format, why, unread != nullptr ? &missing : nullptr);
    if (!written) return kelt::fail(KELT_E_IMAGE_REFUSED, why);
    data = std::move(*written);
    return static_cast<int>(KELT_OK);
  });
  if (status != KELT_OK) return status;
  return write_file_aside(path, data);
}

KELT_API int kelt_lab_import_card(int reader_id, const char* slot_name, const char* path, const char* family_or_null,
                                  const char* format_or_null, int fill, int flags) {
  lab::Slot slot{};
  lab::images::Format format{};
  if (path == nullptr) return kelt::fail(KELT_E_BAD_ARGUMENT, "no file named");
  if (fill < -1 || fill > 0xFF) return kelt::fail(KELT_E_BAD_ARGUMENT, "the fill is a byte (0-255), or -1 for none");
  if ((flags & ~KELT_LAB_IMPORT_FORCE) != 0) return kelt::fail(KELT_E_BAD_ARGUMENT, "unknown import flags");
  if (int status = parse_slot_argument(slot_name, slot)) return status;
  if (int status = image_format(format_or_null, path, format)) return status;
  if (family_or_null != nullptr) {
    const lab::CardFamily* family = nullptr;
    if (int status = find_family_argument(family_or_null, family)) return status;
  }
  std::string data;
  const int read = without_exceptions([&] {
    std::ifstream in(path, std::ios::binary);
    if (!in) return kelt::fail(KELT_E_LAB_IO, "cannot read " + std::string(path));
    data.resize(kMaxImageFile + 1);
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    data.resize(static_cast<size_t>(in.gcount()));
    if (in.bad()) return kelt::fail(KELT_E_LAB_IO, "cannot read " + std::string(path));
    if (data.size() > kMaxImageFile)
      return kelt::fail(KELT_E_IMAGE_REFUSED, std::string(path) + " is too large for a card image");
    return static_cast<int>(KELT_OK);
  });
  if (read != KELT_OK) return read;
  return with_lab([&](lab::Lab& lab) {
    // Without a family named, the card in the slot tells which family an
    // image of several possible ones is meant for.
    std::string hint = family_or_null != nullptr ? family_or_null : "";
    if (hint.empty()) {
      const auto cards = lab.cards_in(reader_id, slot);
      if (cards.size() == 1) {
        const lab::images::Profile* profile = lab::images::profile_of(cards.front().first->family->name);
        std::string ignored;
        if (profile != nullptr && lab::images::read_image(data, format, {profile->family, fill}, ignored))
          hint = profile->family;
      }
    }
    std::string why;
    const auto image = lab::images::read_image(data, format, {hint, fill}, why);
    if (!image) return kelt::fail(KELT_E_IMAGE_REFUSED, std::string(path) + ": " + why);
    const bool force = (flags & KELT_LAB_IMPORT_FORCE) != 0;
    if (!image->warning.empty() && !force)
      return kelt::fail(KELT_E_IMAGE_NEEDS_FORCE, image->warning + ": force it to import");
    const lab::CardFamily* family = lab::find_family(image->profile->family);
    if (family == nullptr)
      return kelt::fail(KELT_E_LAB_UNKNOWN_FAMILY, "the lab has no " + std::string(image->profile->family) + " cards");
    bool replaced = false;
    return lab.put_card_memory(reader_id, slot, *family, image->uid, image->memory, force, replaced);
  });
}

KELT_API int kelt_lab_describe(char* buf, int size) {
  return with_lab([&](lab::Lab& lab) { return copy_out(describe(lab), buf, size); });
}

KELT_API int kelt_lab_presets(char* buf, int size) {
  return with_lab([&](lab::Lab& lab) {
    std::string text;
    if (int status = lab.presets_text(text)) return status;
    return copy_out(text, buf, size);
  });
}

KELT_API int kelt_lab_set_presets(const char* text) {
  if (text == nullptr) return kelt::fail(KELT_E_BAD_ARGUMENT, "no presets");
  return with_lab([&](lab::Lab& lab) { return lab.set_presets(text); });
}

KELT_API int kelt_lab_describe_panels(char* buf, int size) {
  return with_lab([&](lab::Lab& lab) { return copy_out(describe_panels(lab), buf, size); });
}

KELT_API const char* kelt_lab_family_name(int index) {
  const FamilyTexts* texts = family_texts(index);
  return texts ? texts->name.c_str() : nullptr;
}

KELT_API const char* kelt_lab_family_slots(int index) {
  const FamilyTexts* texts = family_texts(index);
  return texts ? texts->slots.c_str() : nullptr;
}

KELT_API const char* kelt_lab_family_description(int index) {
  const FamilyTexts* texts = family_texts(index);
  return texts ? texts->description.c_str() : nullptr;
}

KELT_API int kelt_lab_fail_call(const char* function, int nth, int code) {
  kelt::clear_last_error();
  if (function == nullptr || !is_exported_function(function))
    return kelt::fail(KELT_E_BAD_ARGUMENT, "faults name an rk_ or RKCos function of the library");
  if (nth < 1) return kelt::fail(KELT_E_BAD_ARGUMENT, "calls are counted from 1");
  faults::fail_call(function, nth, code);
  return KELT_OK;
}

KELT_API int kelt_lab_remove_card_after(int reader_id, const char* slot_name, int calls) {
  lab::Slot slot{};
  if (int status = parse_slot_argument(slot_name, slot)) return status;
  if (calls < 1) return kelt::fail(KELT_E_BAD_ARGUMENT, "calls are counted from 1");
  return with_lab([&](lab::Lab& lab) {
    if (lab.description().reader(reader_id) == nullptr)
      return kelt::fail(KELT_E_LAB_NO_SUCH_READER, "no reader " + std::to_string(reader_id) + " in the lab");
    kelt::backend::lab_reader::remove_card_after(reader_id, slot, calls);
    return int{KELT_OK};
  });
}

KELT_API void kelt_lab_clear_faults(void) {
  faults::clear();
  kelt::backend::lab_reader::clear_card_removals();
  lab::LabStore::fail_operation(0);
  lab::LabStore::fail_commit(0);
  lab::LabStore::set_step_hook(nullptr, nullptr);
}

KELT_API int kelt_lab_fail_file_operation(int nth) {
  kelt::clear_last_error();
  if (nth < 0) return kelt::fail(KELT_E_BAD_ARGUMENT, "operations are counted from 1 (0 disarms)");
  lab::LabStore::fail_operation(nth);
  return KELT_OK;
}

KELT_API int kelt_lab_fail_commit(int nth) {
  kelt::clear_last_error();
  if (nth < 0) return kelt::fail(KELT_E_BAD_ARGUMENT, "commits are counted from 1 (0 disarms)");
  lab::LabStore::fail_commit(nth);
  return KELT_OK;
}

KELT_API void kelt_lab_on_change_step(kelt_lab_step_hook hook, void* context) {
  lab::LabStore::set_step_hook(hook, context);
}

KELT_API void kelt_lab_trace_enable(int on) { trace::enable(on != 0); }

KELT_API int kelt_lab_trace_count(void) { return trace::count(); }

KELT_API int kelt_lab_trace_line(int index, char* buf, int size) {
  std::string text;
  if (!trace::line(index, text)) return KELT_E_OUT_OF_RANGE;
  return copy_out(text, buf, size);
}

KELT_API void kelt_lab_trace_clear(void) { trace::clear(); }

KELT_API const char* kelt_lab_last_error(void) { return kelt::last_error(); }

}  // extern "C"
