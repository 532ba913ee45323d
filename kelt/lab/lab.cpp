#include "lab.hpp"

#include <algorithm>
#include <cstdio>

#include "../include/kelt.h"
#include "../include/kelt_lab.h"
#include "hex.hpp"
#include "last_error.hpp"

namespace kelt::lab {
namespace {

constexpr std::string_view kLabFile = "lab.txt";
// The lab's serial of the default lab's SLE4442 (contact memory cards send none).
constexpr std::string_view kDefaultSle4442Serial = "44420001";

bool is_lab_file(std::string_view name) {
  // Key stores belong to their readers and go with them.
  const bool card = (name.starts_with("card-") || name.starts_with("keys-")) && name.ends_with(".txt");
  const bool leftover = name.starts_with(".") && name.ends_with(".tmp");  // from an interrupted write
  return name == kLabFile || card || leftover;
}

}  // namespace

Lab& Lab::instance() {
  static Lab lab;
  return lab;
}

Lab::Lab() : random_(std::random_device{}()) {}

Lab::LiveCard* Lab::live(uint64_t card_id) {
  for (auto& l : live_) {
    if (l.place.id == card_id) return &l;
  }
  return nullptr;
}

int Lab::open_from_environment(bool& folder_changed, bool load) {
  folder_changed = false;
  std::string why;
  std::string path = lab_folder_from_environment(why);
  if (path.empty()) return fail(KELT_E_LAB_IO, why);
  if (!folder_.is_open() || folder_.path() != path) {
    folder_changed = folder_.is_open();
    folder_.close();
    loaded_ = false;
    failed_generation_.reset();
    description_ = {};
    live_.clear();
    if (int status = folder_.open(std::move(path))) return status;
  }
  return load ? refresh() : KELT_OK;
}

int Lab::fail_again() const { return fail(failure_status_, failure_); }

int Lab::refresh() {
  if (!folder_.is_open()) return fail(KELT_E_LAB_IO, "the lab folder is not open");
  const uint64_t generation = folder_.generation();
  if (loaded_ && generation == loaded_generation_) return KELT_OK;
  if (failed_generation_ && *failed_generation_ == generation) return fail_again();
  bool absent = false;
  {
    LabFolder::Lock shared;
    if (int status = folder_.lock(false, shared)) return status;
    if (int status = load_locked(absent)) return status;
  }
  if (!absent) return KELT_OK;
  LabFolder::Lock exclusive;
  if (int status = folder_.lock(true, exclusive)) return status;
  if (int status = load_locked(absent)) return status;
  return absent ? create_default_locked() : KELT_OK;
}

int Lab::load_locked(bool& absent) {
  const uint64_t generation = folder_.generation();
  auto damaged = [&](int status) {
    failed_generation_ = generation;
    failure_ = last_error();
    failure_status_ = status;
    return status;
  };
  absent = false;
  std::string text;
  bool exists = false;
  if (int status = folder_.read_file(kLabFile, text, exists)) return damaged(status);
  if (!exists) {
    absent = true;
    return KELT_OK;
  }
  LabDescription parsed;
  std::string why;
  if (!parse_lab(text, parsed, why))
    return damaged(fail(KELT_E_LAB_DAMAGED, "lab file damaged: " + folder_.file_path(kLabFile) + ": " + why));
  CardFiles files;
  for (const auto& place : parsed.cards) {
    const LiveCard* known = live(place.id);
    if (known != nullptr && known->place.revision == place.revision && known->place.family == place.family) continue;
    const std::string name = card_file_name(place.id);
    const std::string path = folder_.file_path(name);
    if (int status = folder_.read_file(name, text, exists)) return damaged(status);
    if (!exists) return damaged(fail(KELT_E_LAB_DAMAGED, "lab file missing: " + path));
    CardImage image;
    if (!parse_card(text, image, why))
      return damaged(fail(KELT_E_LAB_DAMAGED, "lab file damaged: " + path + ": " + why));
    if (image.family != place.family->name)
      return damaged(fail(KELT_E_LAB_DAMAGED, "lab file damaged: " + path + ": its family differs from lab.txt"));
    if (!place.family->make(image, why))
      return damaged(fail(KELT_E_LAB_DAMAGED, "lab file damaged: " + path + ": " + why));
    files.emplace_back(place.id, std::move(image));
  }
  adopt(std::move(parsed), std::move(files));
  keys_.clear();  // another process may have loaded keys
  loaded_ = true;
  loaded_generation_ = generation;
  failed_generation_.reset();
  return KELT_OK;
}

void Lab::adopt(LabDescription next, CardFiles files) {
  // A reader that lost power, or came back, powers its cards up afresh.
  for (const auto& reader : next.readers) {
    const ReaderDesc* before = description_.reader(reader.id);
    if (before == nullptr || (before->plugged == reader.plugged && before->connection == reader.connection)) continue;
    for (auto& l : live_) {
      if (l.place.reader_id != reader.id || !l.card) continue;
      l.card->field_reset();
      l.card->power_off();
    }
  }
  // Cards no longer placed leave; a new card in a place starts with fresh volatile state.
  std::erase_if(live_, [&](const LiveCard& l) {
    return std::none_of(next.cards.begin(), next.cards.end(), [&](const CardPlacement& p) { return p.id == l.place.id; });
  });
  for (auto& [id, image] : files) {
    const CardPlacement* place = nullptr;
    for (const auto& p : next.cards) {
      if (p.id == id) place = &p;
    }
    if (place == nullptr) continue;
    if (LiveCard* known = live(id)) {
      known->card->replace_image(std::move(image));
      continue;
    }
    std::string why;
    auto card = place->family->make(std::move(image), why);
    if (card) live_.push_back({*place, std::move(card)});
  }
  for (auto& l : live_) {
    for (const auto& p : next.cards) {
      if (p.id != l.place.id) continue;
      // A card taken to another place arrives as a card newly put there.
      if ((p.reader_id != l.place.reader_id || p.slot != l.place.slot) && l.card) {
        l.card->field_reset();
        l.card->power_off();
      }
      l.place = p;
    }
  }
  description_ = std::move(next);
}

int Lab::write_change(const LabDescription& next, const CardFiles& files) {
  for (const auto& [id, image] : files) {
    if (int status = folder_.write_file(card_file_name(id), format_card(image))) return status;
  }
  if (int status = folder_.write_file(kLabFile, format_lab(next))) return status;
  for (const auto& before : description_.cards) {
    const bool kept = std::any_of(next.cards.begin(), next.cards.end(), [&](const auto& p) { return p.id == before.id; });
    if (kept) continue;
    if (int status = folder_.remove_file(card_file_name(before.id))) return status;
  }
  for (const auto& before : description_.readers) {
    if (next.reader(before.id) != nullptr) continue;
    if (int status = folder_.remove_file(keys_file_name(before.id))) return status;
    keys_.erase(before.id);
  }
  loaded_generation_ = folder_.bump_generation();
  loaded_ = true;
  return KELT_OK;
}

int Lab::lock_current(LabFolder::Lock& exclusive) {
  if (!folder_.is_open()) return fail(KELT_E_LAB_IO, "the lab folder is not open");
  if (int status = folder_.lock(true, exclusive)) return status;
  if (loaded_ && folder_.generation() == loaded_generation_) return KELT_OK;
  bool absent = false;
  if (int status = load_locked(absent)) return status;
  return absent ? create_default_locked() : KELT_OK;
}

template <class Edit>
int Lab::change(Edit&& edit) {
  LabFolder::Lock exclusive;
  if (int status = lock_current(exclusive)) return status;
  LabDescription next = description_;
  CardFiles files;
  if (int status = edit(next, files)) return status;
  if (files.empty() && format_lab(next) == format_lab(description_)) return KELT_OK;  // nothing to write
  if (int status = write_change(next, files)) return status;
  adopt(std::move(next), std::move(files));
  return KELT_OK;
}

int Lab::create_default_locked() {
  LabDescription lab;
  ReaderDesc reader;
  reader.id = lab.next_reader++;
  reader.version = KELT_LAB_DEFAULT_USB_VERSION;
  lab.readers.push_back(reader);
  const CardFamily& family = *find_family("mifare-s50");
  const auto uid = parse_hex(KELT_LAB_DEFAULT_UID);
  CardPlacement place{lab.next_card++, reader.id, Slot::Field, &family, 0};
  lab.cards.push_back(place);
  // An SLE4442 in the contact slot, so that its dialog works out of the box.
  const CardFamily& sle4442 = *find_family("sle4442");
  const auto sle4442_serial = parse_hex(kDefaultSle4442Serial);
  const CardPlacement contact{lab.next_card++, reader.id, Slot::Contact, &sle4442, 0};
  lab.cards.push_back(contact);
  Presets presets;
  if (int status = presets_locked(presets)) return status;
  CardFiles files;
  files.emplace_back(place.id, family.preset(*uid, presets));
  files.emplace_back(contact.id, sle4442.preset(*sle4442_serial, presets));
  // The field holds one card of each protocol, so that every contactless
  // dialog finds its card at first start.
  struct DefaultCard {
    const char* family;
    const char* uid;
  };
  constexpr DefaultCard kMoreFieldCards[] = {
      {"icode-sli", KELT_LAB_DEFAULT_LABEL_UID},
      {"em4100", KELT_LAB_DEFAULT_ID_CARD_UID},
      {"at88rf020", KELT_LAB_DEFAULT_AT88RF020_PUPI},
  };
  for (const DefaultCard& card : kMoreFieldCards) {
    const CardFamily& more = *find_family(card.family);
    const auto more_uid = parse_hex(card.uid);
    const CardPlacement field{lab.next_card++, reader.id, Slot::Field, &more, 0};
    lab.cards.push_back(field);
    files.emplace_back(field.id, more.preset(*more_uid, presets));
  }
  if (int status = write_change(lab, files)) return status;
  adopt(std::move(lab), std::move(files));
  return KELT_OK;
}

int Lab::reset() {
  if (!folder_.is_open()) return fail(KELT_E_LAB_IO, "the lab folder is not open");
  LabFolder::Lock exclusive;
  if (int status = folder_.lock(true, exclusive)) return status;
  for (const auto& name : folder_.file_names()) {
    if (!is_lab_file(name)) continue;
    if (int status = folder_.remove_file(name)) return status;
  }
  live_.clear();
  keys_.clear();
  description_ = {};
  failed_generation_.reset();
  return create_default_locked();
}

int Lab::presets_locked(Presets& presets) {
  std::string text;
  bool exists = false;
  if (int status = folder_.read_file(kPresetsFile, text, exists)) return status;
  if (!exists) {
    presets = Presets{};
    return folder_.write_file(kPresetsFile, format_presets(presets));
  }
  std::string why;
  if (!parse_presets(text, presets, why))
    return fail(KELT_E_LAB_DAMAGED, "lab file damaged: " + folder_.file_path(kPresetsFile) + ": " + why);
  return KELT_OK;
}

int Lab::clear() {
  return change([](LabDescription& next, CardFiles&) -> int {
    next.readers.clear();
    next.cards.clear();
    return KELT_OK;
  });
}

int Lab::add_reader(ReaderDesc reader, int& id) {
  if (!version_acceptable(reader.version))
    return fail(KELT_E_BAD_ARGUMENT, "a version must be 1 to 254 printable characters");
  if (reader.attachment == Attachment::Serial) {
    if (reader.port < 0 || reader.port >= kSerialPortCount)
      return fail(KELT_E_BAD_ARGUMENT, "serial ports are 0 to 5 (COM1 to COM6)");
    if (!serial_rate_acceptable(reader.rate))
      return fail(KELT_E_BAD_ARGUMENT, "rates are 1200 2400 4800 9600 14400 19200 28800 38400 57600 115200");
  }
  return change([&](LabDescription& next, CardFiles&) -> int {
    for (const auto& other : next.readers) {
      if (reader.attachment == Attachment::Serial && other.attachment == Attachment::Serial && other.port == reader.port)
        return fail(KELT_E_LAB_PORT_TAKEN, "reader " + std::to_string(other.id) + " is attached to COM" +
                                               std::to_string(reader.port + 1));
    }
    reader.id = next.next_reader++;
    reader.plugged = true;
    reader.connection = 1;
    id = reader.id;
    next.readers.push_back(reader);
    return KELT_OK;
  });
}

int Lab::remove_reader(int id) {
  return change([&](LabDescription& next, CardFiles&) -> int {
    if (next.reader(id) == nullptr) return fail(KELT_E_LAB_NO_SUCH_READER, "no reader " + std::to_string(id) + " in the lab");
    std::erase_if(next.readers, [&](const ReaderDesc& r) { return r.id == id; });
    std::erase_if(next.cards, [&](const CardPlacement& c) { return c.reader_id == id; });
    return KELT_OK;
  });
}

int Lab::set_plugged(int id, bool plugged) {
  return change([&](LabDescription& next, CardFiles&) -> int {
    ReaderDesc* reader = next.reader(id);
    if (reader == nullptr) return fail(KELT_E_LAB_NO_SUCH_READER, "no reader " + std::to_string(id) + " in the lab");
    if (reader->plugged != plugged && plugged) ++reader->connection;
    reader->plugged = plugged;
    return KELT_OK;
  });
}

int Lab::insert_card(int reader_id, Slot slot, const CardFamily& family, std::span<const uint8_t> uid, bool factory) {
  std::vector<uint8_t> chosen(uid.begin(), uid.end());
  if (chosen.empty()) chosen = family.random_uid(random_, family.uid_sizes.front());
  const bool size_ok = std::find(family.uid_sizes.begin(), family.uid_sizes.end(), chosen.size()) != family.uid_sizes.end();
  if (!size_ok || !family.uid_acceptable(chosen))
    return fail(KELT_E_BAD_ARGUMENT, "that UID does not fit a " + std::string(family.name) + " card");
  return change([&](LabDescription& next, CardFiles& files) -> int {
    if (int status = check_place(next, reader_id, slot, family)) {
      return fail(status, std::string(kelt_strerror(status)) + ": reader " + std::to_string(reader_id) + " " +
                              std::string(slot_name(slot)));
    }
    Presets presets;
    if (!factory) {
      if (int status = presets_locked(presets)) return status;
    }
    const CardPlacement place{next.next_card++, reader_id, slot, &family, 0};
    next.cards.push_back(place);
    files.emplace_back(place.id, factory ? family.blank(chosen) : family.preset(chosen, presets));
    return KELT_OK;
  });
}

int Lab::remove_cards(int reader_id, Slot slot, const CardFamily* family) {
  return change([&](LabDescription& next, CardFiles&) -> int {
    if (next.reader(reader_id) == nullptr)
      return fail(KELT_E_LAB_NO_SUCH_READER, "no reader " + std::to_string(reader_id) + " in the lab");
    const auto removed = std::erase_if(next.cards, [&](const CardPlacement& c) {
      return c.reader_id == reader_id && c.slot == slot && (family == nullptr || c.family == family);
    });
    if (removed == 0) return fail(KELT_E_LAB_SLOT_EMPTY, "no such card in reader " + std::to_string(reader_id) + " " +
                                                            std::string(slot_name(slot)));
    return KELT_OK;
  });
}

int Lab::move_card(int reader_id, Slot slot, const CardFamily& family, int to_reader_id, Slot to_slot) {
  return change([&](LabDescription& next, CardFiles&) -> int {
    if (next.reader(reader_id) == nullptr)
      return fail(KELT_E_LAB_NO_SUCH_READER, "no reader " + std::to_string(reader_id) + " in the lab");
    const auto moving = std::find_if(next.cards.begin(), next.cards.end(), [&](const CardPlacement& c) {
      return c.reader_id == reader_id && c.slot == slot && c.family == &family;
    });
    if (moving == next.cards.end())
      return fail(KELT_E_LAB_SLOT_EMPTY, "no " + std::string(family.name) + " card in reader " +
                                             std::to_string(reader_id) + " " + std::string(slot_name(slot)));
    CardPlacement card = *moving;
    next.cards.erase(moving);
    // The place is checked without the card, so a card put back where it
    // lies is no clash with itself.
    if (int status = check_place(next, to_reader_id, to_slot, family)) {
      return fail(status, std::string(kelt_strerror(status)) + ": reader " + std::to_string(to_reader_id) + " " +
                              std::string(slot_name(to_slot)));
    }
    card.reader_id = to_reader_id;
    card.slot = to_slot;
    next.cards.push_back(card);
    return KELT_OK;
  });
}

int Lab::put_card_memory(int reader_id, Slot slot, const CardFamily& family, std::span<const uint8_t> uid,
                         const std::vector<uint8_t>& memory, bool force, bool& replaced) {
  const std::string place_name = "reader " + std::to_string(reader_id) + " " + std::string(slot_name(slot));
  return change([&](LabDescription& next, CardFiles& files) -> int {
    if (next.reader(reader_id) == nullptr)
      return fail(KELT_E_LAB_NO_SUCH_READER, "no reader " + std::to_string(reader_id) + " in the lab");
    CardPlacement* existing = nullptr;
    for (auto& c : next.cards) {
      if (c.reader_id == reader_id && c.slot == slot && c.family == &family) existing = &c;
    }
    CardImage image;
    if (existing != nullptr) {
      const LiveCard* card = live(existing->id);
      if (card == nullptr || !card->card) return fail(KELT_E_LAB_DAMAGED, "the card at " + place_name + " is not loaded");
      image = card->card->image();
      if (!uid.empty() && !std::equal(uid.begin(), uid.end(), image.uid.begin(), image.uid.end()) && !force) {
        return fail(KELT_E_IMAGE_NEEDS_FORCE, "the image's UID " + to_hex(uid) + " is not the UID " + to_hex(image.uid) +
                                                  " of the card at " + place_name + ": force it to replace the card's");
      }
    } else {
      if (int status = check_place(next, reader_id, slot, family))
        return fail(status, std::string(kelt_strerror(status)) + ": " + place_name);
      std::vector<uint8_t> chosen(uid.begin(), uid.end());
      if (chosen.empty()) chosen = family.random_uid(random_, family.uid_sizes.front());
      const bool size_ok =
          std::find(family.uid_sizes.begin(), family.uid_sizes.end(), chosen.size()) != family.uid_sizes.end();
      if (!size_ok || !family.uid_acceptable(chosen))
        return fail(KELT_E_IMAGE_REFUSED, "the UID " + to_hex(chosen) + " does not fit a " + std::string(family.name) + " card");
      Presets presets;
      if (int status = presets_locked(presets)) return status;
      image = family.preset(chosen, presets);
    }
    if (!uid.empty()) image.uid.assign(uid.begin(), uid.end());
    MemoryArea* main = image.area("main");
    if (main == nullptr || main->bytes.size() != memory.size())
      return fail(KELT_E_IMAGE_REFUSED, "a " + std::string(family.name) + " card has no memory of " +
                                            std::to_string(memory.size()) + " bytes");
    main->bytes = memory;
    // The card must accept what it is given, as a card file would be checked.
    std::string why;
    if (!family.make(image, why)) return fail(KELT_E_IMAGE_REFUSED, "the image does not fit the card: " + why);
    replaced = existing != nullptr;
    if (existing != nullptr) {
      ++existing->revision;
      files.emplace_back(existing->id, std::move(image));
    } else {
      const CardPlacement place{next.next_card++, reader_id, slot, &family, 0};
      next.cards.push_back(place);
      files.emplace_back(place.id, std::move(image));
    }
    return KELT_OK;
  });
}

Card* Lab::card_at(int reader_id, Slot slot, FieldProtocol protocol) {
  for (auto& l : live_) {
    if (l.place.reader_id == reader_id && l.place.slot == slot &&
        (slot != Slot::Field || l.place.family->protocol == protocol))
      return l.card.get();
  }
  return nullptr;
}

std::vector<std::pair<const CardPlacement*, const Card*>> Lab::cards_in(int reader_id, Slot slot) const {
  std::vector<std::pair<const CardPlacement*, const Card*>> cards;
  for (const auto& l : live_) {
    if (l.place.reader_id == reader_id && l.place.slot == slot) cards.emplace_back(&l.place, l.card.get());
  }
  return cards;
}

void Lab::reset_field(int reader_id) {
  for (auto& l : live_) {
    if (l.place.reader_id == reader_id && l.place.slot == Slot::Field) l.card->field_reset();
  }
}

int Lab::save_changed_cards(int reader_id) {
  CardFiles changed;
  for (auto& l : live_) {
    if (l.place.reader_id == reader_id && l.card->take_dirty()) changed.emplace_back(l.place.id, l.card->image());
  }
  if (changed.empty()) return KELT_OK;
  // The last writer of a card wins, as when two programs write one card in turn.
  return change([&](LabDescription& next, CardFiles& files) -> int {
    for (auto& [id, image] : changed) {
      for (auto& place : next.cards) {
        if (place.id != id) continue;
        ++place.revision;
        files.emplace_back(id, std::move(image));
      }
    }
    return KELT_OK;
  });
}

int Lab::reader_keys(int reader_id, const ReaderKeys*& keys) {
  if (const auto known = keys_.find(reader_id); known != keys_.end()) {
    keys = &known->second;
    return KELT_OK;
  }
  // Files are replaced by rename, so a read without the lock sees one whole version.
  const std::string name = keys_file_name(reader_id);
  std::string text;
  bool exists = false;
  if (int status = folder_.read_file(name, text, exists)) return status;
  ReaderKeys loaded;
  std::string why;
  if (exists && !parse_keys(text, loaded, why))
    return fail(KELT_E_LAB_DAMAGED, "lab file damaged: " + folder_.file_path(name) + ": " + why);
  keys = &keys_.insert_or_assign(reader_id, loaded).first->second;
  return KELT_OK;
}

int Lab::store_reader_key(int reader_id, KeySlot where, const StoredKey& key) {
  LabFolder::Lock exclusive;
  if (int status = lock_current(exclusive)) return status;
  if (description_.reader(reader_id) == nullptr)
    return fail(KELT_E_LAB_NO_SUCH_READER, "no reader " + std::to_string(reader_id) + " in the lab");
  const ReaderKeys* current = nullptr;
  if (int status = reader_keys(reader_id, current)) return status;
  if (current->at(where) == key) return KELT_OK;  // loading the same key again writes nothing
  ReaderKeys next = *current;
  next.at(where) = key;
  if (int status = folder_.write_file(keys_file_name(reader_id), format_keys(next))) return status;
  loaded_generation_ = folder_.bump_generation();
  keys_.insert_or_assign(reader_id, next);
  return KELT_OK;
}

std::string dump_card(const CardImage& card) {
  constexpr size_t kBytesPerLine = 16;
  std::string text = card.family + " uid " + to_hex(card.uid) + "\n";
  for (const auto& [name, value] : card.values) text += name + " = " + value + "\n";
  if (const CardFamily* family = find_family(card.family); family != nullptr && family->dump_memory != nullptr)
    return text + family->dump_memory(card);
  for (const auto& area : card.areas) {
    text += area.name + " (" + std::to_string(area.bytes.size()) + " bytes)\n";
    for (size_t offset = 0; offset < area.bytes.size(); offset += kBytesPerLine) {
      char label[24];
      std::snprintf(label, sizeof label, "%04zX:", offset);
      text += label;
      for (size_t i = offset; i < std::min(offset + kBytesPerLine, area.bytes.size()); ++i) {
        text += ' ';
        text += to_hex(std::span(area.bytes).subspan(i, 1));
      }
      text += '\n';
    }
  }
  return text;
}

}  // namespace kelt::lab
