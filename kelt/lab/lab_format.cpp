#include "lab_format.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

#include "../include/kelt.h"
#include "hex.hpp"

namespace kelt::lab {
namespace {

constexpr std::string_view kLabHeader = "kelt-lab 1";
// Card files: version 1 holds memory areas and values; version 2 adds a file
// tree. A card without files is written as version 1, so that every build of
// the library sharing the lab reads it.
constexpr std::string_view kCardHeaderPrefix = "kelt-card ";
constexpr int kCardFormatAreas = 1;
constexpr int kCardFormatFileTree = 2;
constexpr int kNewestCardFormat = kCardFormatFileTree;
constexpr size_t kMaxAreaSize = 1 << 20;
constexpr size_t kMaxRecordSize = 4096;
constexpr size_t kMaxRecords = 4096;
constexpr size_t kFileIdDigits = 4;
constexpr std::string_view kKeysHeader = "kelt-keys 1";
constexpr std::string_view kPresetsHeader = "kelt-presets 1";
constexpr std::string_view kClassicKeyPreset = "mifare-classic-key";
constexpr std::string_view kCosExternalKeyPreset = "cos-external-key";
constexpr std::string_view kAt88rf020PasswordPreset = "at88rf020-password";
constexpr std::string_view kSle4442CodePreset = "sle4442-code";
constexpr std::string_view kSle4428CodePreset = "sle4428-code";
constexpr std::string_view kUltralightCKeyPreset = "ultralight-c-key";
constexpr std::string_view kMifarePlusKeyPreset = "mifare-plus-key";
constexpr size_t kBytesPerLine = 16;
constexpr std::array<int, 10> kSerialRates = {1200, 2400, 4800, 9600, 14400, 19200, 28800, 38400, 57600, 115200};

// Splits a text into lines; false when the last line has no newline.
bool split_lines(std::string_view text, std::vector<std::string_view>& lines) {
  while (!text.empty()) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) return false;
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return true;
}

// Splits a line at single blanks; at most max_words words, the last one
// taking the rest of the line.
std::vector<std::string_view> words(std::string_view line, size_t max_words = SIZE_MAX) {
  std::vector<std::string_view> result;
  while (result.size() + 1 < max_words) {
    const size_t blank = line.find(' ');
    if (blank == std::string_view::npos) break;
    result.push_back(line.substr(0, blank));
    line.remove_prefix(blank + 1);
  }
  result.push_back(line);
  return result;
}

template <class Number>
bool parse_number(std::string_view text, Number& value) {
  if (text.empty() || text.size() > 20) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

bool parse_hex_number(std::string_view text, size_t& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

std::string at_line(size_t index, std::string_view fault) {
  return "line " + std::to_string(index + 1) + ": " + std::string(fault);
}

bool parse_reader(const std::vector<std::string_view>& w, ReaderDesc& reader) {
  // reader ID usb STATE CONNECTION VERSION
  // reader ID serial PORT RATE STATE CONNECTION VERSION
  size_t at = 2;
  if (w.size() < 3 || !parse_number(w[1], reader.id) || reader.id <= 0) return false;
  if (w[2] == "usb") {
    reader.attachment = Attachment::Usb;
    at = 3;
  } else if (w[2] == "serial") {
    reader.attachment = Attachment::Serial;
    if (w.size() < 5 || !parse_number(w[3], reader.port) || !parse_number(w[4], reader.rate)) return false;
    if (reader.port < 0 || reader.port >= kSerialPortCount || !serial_rate_acceptable(reader.rate)) return false;
    at = 5;
  } else {
    return false;
  }
  if (w.size() != at + 3) return false;
  if (w[at] != "plugged" && w[at] != "unplugged") return false;
  reader.plugged = w[at] == "plugged";
  if (!parse_number(w[at + 1], reader.connection) || reader.connection >= kConnectionLimit) return false;
  reader.version = std::string(w[at + 2]);
  return version_acceptable(reader.version);
}

}  // namespace

ReaderDesc* LabDescription::reader(int id) {
  for (auto& r : readers) {
    if (r.id == id) return &r;
  }
  return nullptr;
}

const ReaderDesc* LabDescription::reader(int id) const { return const_cast<LabDescription*>(this)->reader(id); }

bool version_acceptable(std::string_view version) {
  if (version.empty() || version.size() > kMaxVersionLength) return false;
  return std::all_of(version.begin(), version.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

bool serial_rate_acceptable(int rate) {
  return std::find(kSerialRates.begin(), kSerialRates.end(), rate) != kSerialRates.end();
}

int check_place(const LabDescription& lab, int reader_id, Slot slot, const CardFamily& family) {
  if (lab.reader(reader_id) == nullptr) return KELT_E_LAB_NO_SUCH_READER;
  if (!fits(family, slot)) return KELT_E_LAB_WRONG_SLOT;
  // The field holds a stack of cards of any families, every other slot one card.
  size_t there = 0;
  for (const auto& card : lab.cards) {
    if (card.reader_id == reader_id && card.slot == slot) ++there;
  }
  const size_t room = slot == Slot::Field ? kFieldCardLimit : 1;
  return there < room ? KELT_OK : KELT_E_LAB_SLOT_TAKEN;
}

std::string format_lab(const LabDescription& lab) {
  std::string text;
  text += kLabHeader;
  text += "\nnext-reader " + std::to_string(lab.next_reader) + "\nnext-card " + std::to_string(lab.next_card) + "\n";
  for (const auto& r : lab.readers) {
    text += "reader " + std::to_string(r.id);
    if (r.attachment == Attachment::Usb) {
      text += " usb";
    } else {
      text += " serial " + std::to_string(r.port) + " " + std::to_string(r.rate);
    }
    text += r.plugged ? " plugged " : " unplugged ";
    text += std::to_string(r.connection) + " " + r.version + "\n";
  }
  for (const auto& c : lab.cards) {
    text += "card " + std::to_string(c.id) + " " + std::to_string(c.reader_id) + " " + std::string(slot_name(c.slot)) +
            " " + std::string(c.family->name) + " " + std::to_string(c.revision) + "\n";
  }
  return text;
}

bool parse_lab(std::string_view text, LabDescription& lab, std::string& why) {
  std::vector<std::string_view> lines;
  if (!split_lines(text, lines)) return why = "the last line has no line end", false;
  if (lines.size() < 3 || lines[0] != kLabHeader) return why = at_line(0, "expected \"kelt-lab 1\""), false;
  LabDescription parsed;
  const auto next_reader = words(lines[1]);
  const auto next_card = words(lines[2]);
  if (next_reader.size() != 2 || next_reader[0] != "next-reader" || !parse_number(next_reader[1], parsed.next_reader) ||
      parsed.next_reader <= 0 || parsed.next_reader >= kReaderIdLimit)
    return why = at_line(1, "expected \"next-reader N\""), false;
  if (next_card.size() != 2 || next_card[0] != "next-card" || !parse_number(next_card[1], parsed.next_card) ||
      parsed.next_card == 0 || parsed.next_card >= kCardIdLimit)
    return why = at_line(2, "expected \"next-card N\""), false;
  for (size_t i = 3; i < lines.size(); ++i) {
    const auto w = words(lines[i]);
    if (w[0] == "reader") {
      ReaderDesc reader;
      // The version takes the rest of the line, blanks included.
      const size_t word_count = w.size() > 2 && w[2] == "serial" ? 8 : 6;
      if (!parse_reader(words(lines[i], word_count), reader)) return why = at_line(i, "bad reader line"), false;
      if (parsed.reader(reader.id) != nullptr || reader.id >= parsed.next_reader)
        return why = at_line(i, "reader id repeated or not below next-reader"), false;
      for (const auto& other : parsed.readers) {
        if (reader.attachment == Attachment::Serial && other.attachment == Attachment::Serial &&
            other.port == reader.port)
          return why = at_line(i, "two readers on one serial port"), false;
      }
      parsed.readers.push_back(std::move(reader));
    } else if (w[0] == "card") {
      CardPlacement card;
      if (w.size() != 6 || !parse_number(w[1], card.id) || !parse_number(w[2], card.reader_id) ||
          !parse_slot(w[3], card.slot) || !parse_number(w[5], card.revision) || card.revision >= kRevisionLimit ||
          card.id == 0 || card.id >= parsed.next_card)
        return why = at_line(i, "bad card line"), false;
      card.family = find_family(w[4]);
      if (card.family == nullptr) return why = at_line(i, "unknown card family \"" + std::string(w[4]) + "\""), false;
      for (const auto& other : parsed.cards) {
        if (other.id == card.id) return why = at_line(i, "card id repeated"), false;
      }
      if (check_place(parsed, card.reader_id, card.slot, *card.family) != KELT_OK)
        return why = at_line(i, "no such reader, or the card does not fit its place"), false;
      parsed.cards.push_back(card);
    } else {
      return why = at_line(i, "unknown line"), false;
    }
  }
  lab = std::move(parsed);
  return true;
}

namespace {

// Bytes as memory lines: 16 a line, each starting with its offset.
void format_memory(std::string& text, std::span<const uint8_t> bytes) {
  for (size_t offset = 0; offset < bytes.size(); offset += kBytesPerLine) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const size_t count = std::min(kBytesPerLine, bytes.size() - offset);
    for (int shift = 12; shift >= 0; shift -= 4) text += kDigits[(offset >> shift) & 0xF];
    text += ' ';
    text += to_hex(bytes.subspan(offset, count));
    text += '\n';
  }
}

// The memory lines from lines[i] on into bytes (sized already); i ends past them.
bool parse_memory(const std::vector<std::string_view>& lines, size_t& i, std::span<uint8_t> bytes, std::string& why) {
  for (size_t offset = 0; offset < bytes.size(); offset += kBytesPerLine, ++i) {
    const size_t count = std::min(kBytesPerLine, bytes.size() - offset);
    const auto row = i < lines.size() ? words(lines[i]) : std::vector<std::string_view>{};
    size_t row_offset = 0;
    if (row.size() != 2 || row[0].size() != 4 || !parse_hex_number(row[0], row_offset) || row_offset != offset ||
        !parse_hex_into(row[1], bytes.subspan(offset, count)))
      return why = at_line(i, "expected the memory line at offset " + std::to_string(offset)), false;
  }
  return true;
}

// "3F00/DF01/0005": file ids of four hex digits, joined by '/'.
bool path_acceptable(std::string_view path) {
  while (true) {
    const size_t slash = path.find('/');
    const std::string_view id = path.substr(0, slash);
    if (id.size() != kFileIdDigits ||
        !std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }))
      return false;
    if (slash == std::string_view::npos) return true;
    path.remove_prefix(slash + 1);
  }
}

std::string_view parent_of(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
}

// A word of an attribute: letters, digits and "-_:.,", so that it never
// holds a blank or an "=" of its own.
bool attribute_word_acceptable(std::string_view word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == ':' || c == '.' || c == ',';
  });
}

// "file PATH NAME=VALUE ...", then "record HEX" lines, then "data SIZE" and
// its memory lines when the file holds bytes.
bool parse_file(const std::vector<std::string_view>& lines, size_t& i, CardImage& card, std::string& why) {
  const auto w = words(lines[i]);
  CardFile file;
  if (w.size() < 2 || !path_acceptable(w[1])) return why = at_line(i, "expected \"file PATH ...\""), false;
  file.path = std::string(w[1]);
  if (card.file(file.path) != nullptr) return why = at_line(i, "file repeated"), false;
  const std::string_view parent = parent_of(file.path);
  if (!parent.empty() && card.file(parent) == nullptr) return why = at_line(i, "the file's parent comes first"), false;
  for (size_t k = 2; k < w.size(); ++k) {
    const size_t equals = w[k].find('=');
    const std::string_view name = w[k].substr(0, equals);
    const std::string_view value = equals == std::string_view::npos ? std::string_view{} : w[k].substr(equals + 1);
    if (!attribute_word_acceptable(name) || !attribute_word_acceptable(value))
      return why = at_line(i, "expected attributes NAME=VALUE"), false;
    if (file.attribute(name) != nullptr) return why = at_line(i, "attribute repeated"), false;
    file.attributes.emplace_back(std::string(name), std::string(value));
  }
  ++i;
  for (; i < lines.size() && lines[i].starts_with("record "); ++i) {
    auto record = parse_hex(lines[i].substr(7));
    if (!record || record->empty() || record->size() > kMaxRecordSize || file.records.size() == kMaxRecords)
      return why = at_line(i, "expected \"record HEX\""), false;
    file.records.push_back(std::move(*record));
  }
  if (i < lines.size() && lines[i].starts_with("data ")) {
    size_t size = 0;
    if (!parse_number(lines[i].substr(5), size) || size > kMaxAreaSize)
      return why = at_line(i, "expected \"data SIZE\""), false;
    file.data.resize(size);
    ++i;
    if (!parse_memory(lines, i, file.data, why)) return false;
  }
  card.files.push_back(std::move(file));
  return true;
}

}  // namespace

std::string format_card(const CardImage& card) {
  std::string text;
  text += kCardHeaderPrefix;
  text += std::to_string(card.files.empty() ? kCardFormatAreas : kCardFormatFileTree);
  text += "\nfamily " + card.family + "\nuid " + to_hex(card.uid) + "\n";
  for (const auto& [name, value] : card.values) text += "value " + name + " " + value + "\n";
  for (const auto& area : card.areas) {
    text += "area " + area.name + " " + std::to_string(area.bytes.size()) + "\n";
    format_memory(text, area.bytes);
  }
  for (const auto& file : card.files) {
    text += "file " + file.path;
    for (const auto& [name, value] : file.attributes) text += " " + name + "=" + value;
    text += '\n';
    for (const auto& record : file.records) text += "record " + to_hex(record) + "\n";
    if (!file.data.empty()) {
      text += "data " + std::to_string(file.data.size()) + "\n";
      format_memory(text, file.data);
    }
  }
  text += "end\n";
  return text;
}

bool parse_card(std::string_view text, CardImage& card, std::string& why) {
  std::vector<std::string_view> lines;
  if (!split_lines(text, lines)) return why = "the last line has no line end", false;
  int version = 0;
  if (lines.empty() || !lines[0].starts_with(kCardHeaderPrefix) ||
      !parse_number(lines[0].substr(kCardHeaderPrefix.size()), version) || version < kCardFormatAreas)
    return why = at_line(0, "expected \"kelt-card VERSION\""), false;
  if (version > kNewestCardFormat)
    return why = at_line(0, "card file version " + std::to_string(version) + " comes from a newer library"), false;
  if (lines.size() < 4) return why = "the file ends early", false;
  CardImage parsed;
  const auto family = words(lines[1]);
  if (family.size() != 2 || family[0] != "family") return why = at_line(1, "expected \"family NAME\""), false;
  parsed.family = std::string(family[1]);
  const auto uid = words(lines[2]);
  auto uid_bytes = uid.size() == 2 && uid[0] == "uid" ? parse_hex(uid[1]) : std::nullopt;
  if (!uid_bytes || uid_bytes->empty()) return why = at_line(2, "expected \"uid HEX\""), false;
  parsed.uid = std::move(*uid_bytes);
  size_t i = 3;
  for (; i < lines.size() && lines[i].starts_with("value "); ++i) {
    const auto w = words(lines[i], 3);
    if (w.size() != 3 || w[1].empty()) return why = at_line(i, "expected \"value NAME TEXT\""), false;
    parsed.values.emplace_back(std::string(w[1]), std::string(w[2]));
  }
  for (; i < lines.size() && lines[i].starts_with("area ");) {
    const auto w = words(lines[i]);
    size_t size = 0;
    if (w.size() != 3 || w[1].empty() || !parse_number(w[2], size) || size > kMaxAreaSize)
      return why = at_line(i, "expected \"area NAME SIZE\""), false;
    MemoryArea area{std::string(w[1]), std::vector<uint8_t>(size)};
    ++i;
    if (!parse_memory(lines, i, area.bytes, why)) return false;
    if (parsed.area(area.name) != nullptr) return why = at_line(i - 1, "area repeated"), false;
    parsed.areas.push_back(std::move(area));
  }
  while (version >= kCardFormatFileTree && i < lines.size() && lines[i].starts_with("file ")) {
    if (!parse_file(lines, i, parsed, why)) return false;
  }
  if (i + 1 != lines.size() || lines[i] != "end") return why = at_line(i, "expected \"end\" as the last line"), false;
  card = std::move(parsed);
  return true;
}

// "key SET TYPE SLOT HEX" (set 1-3, type A or B, slot 0-15) for every slot
// that holds a key, then "end".
std::string format_keys(const ReaderKeys& keys) {
  std::string text;
  text += kKeysHeader;
  text += '\n';
  constexpr StoredKey kEmpty{};
  for (size_t set = 0; set < kKeySets; ++set) {
    for (KeyType type : {KeyType::A, KeyType::B}) {
      for (size_t slot = 0; slot < kKeySlots; ++slot) {
        const StoredKey& key = keys.at({set, slot, type});
        if (key == kEmpty) continue;
        text += "key " + std::to_string(set + 1) + (type == KeyType::A ? " A " : " B ") + std::to_string(slot) + " " +
                to_hex(key) + "\n";
      }
    }
  }
  text += "end\n";
  return text;
}

bool parse_keys(std::string_view text, ReaderKeys& keys, std::string& why) {
  std::vector<std::string_view> lines;
  if (!split_lines(text, lines)) return why = "the last line has no line end", false;
  if (lines.empty() || lines[0] != kKeysHeader) return why = at_line(0, "expected \"kelt-keys 1\""), false;
  ReaderKeys parsed;
  std::array<bool, std::tuple_size_v<decltype(parsed.keys)>> seen{};
  size_t i = 1;
  for (; i < lines.size() && lines[i] != "end"; ++i) {
    const auto w = words(lines[i]);
    KeySlot where;
    size_t set = 0;
    const bool ok = w.size() == 5 && w[0] == "key" && parse_number(w[1], set) && set >= 1 && set <= kKeySets &&
                    (w[2] == "A" || w[2] == "B") && parse_number(w[3], where.slot) && where.slot < kKeySlots;
    if (ok) {
      where.set = set - 1;
      where.type = w[2] == "A" ? KeyType::A : KeyType::B;
    }
    const size_t index = ok ? static_cast<size_t>(&parsed.at(where) - parsed.keys.data()) : 0;
    if (!ok || !parse_hex_into(w[4], parsed.at(where)) || seen[index])
      return why = at_line(i, "expected \"key SET A|B SLOT HEX\", each slot once"), false;
    seen[index] = true;
  }
  if (i + 1 != lines.size()) return why = at_line(i, "expected \"end\" as the last line"), false;
  keys = parsed;
  return true;
}

std::string format_presets(const Presets& presets) {
  std::string text;
  text += kPresetsHeader;
  text += "\n";
  text += kClassicKeyPreset;
  text += " " + to_hex(presets.classic_key) + "\n";
  text += kCosExternalKeyPreset;
  text += " " + to_hex(presets.cos_external_key) + "\n";
  text += kSle4442CodePreset;
  text += " " + to_hex(presets.sle4442_code) + "\n";
  text += kSle4428CodePreset;
  text += " " + to_hex(presets.sle4428_code) + "\n";
  text += kUltralightCKeyPreset;
  text += " " + to_hex(presets.ultralight_c_key) + "\n";
  text += kAt88rf020PasswordPreset;
  text += " " + to_hex(presets.at88rf020_password) + "\n";
  text += kMifarePlusKeyPreset;
  text += " " + to_hex(presets.mifare_plus_key) + "\n";
  return text;
}

bool parse_presets(std::string_view text, Presets& presets, std::string& why) {
  std::vector<std::string_view> lines;
  if (!split_lines(text, lines)) return why = "the last line has no line end", false;
  if (lines.empty() || lines[0] != kPresetsHeader) return why = at_line(0, "expected \"kelt-presets 1\""), false;
  Presets parsed;
  std::vector<std::string_view> seen;
  for (size_t i = 1; i < lines.size(); ++i) {
    const auto w = words(lines[i]);
    if (w.size() != 2 || std::find(seen.begin(), seen.end(), w[0]) != seen.end())
      return why = at_line(i, "expected \"NAME VALUE\", each name once"), false;
    seen.push_back(w[0]);
    if (w[0] == kClassicKeyPreset) {
      if (!parse_hex_into(w[1], parsed.classic_key)) return why = at_line(i, "expected 12 hex digits"), false;
    } else if (w[0] == kCosExternalKeyPreset) {
      // A presets file from before CPU cards lacks the line and keeps the default.
      if (!parse_hex_into(w[1], parsed.cos_external_key)) return why = at_line(i, "expected 16 hex digits"), false;
    } else if (w[0] == kSle4442CodePreset) {
      if (!parse_hex_into(w[1], parsed.sle4442_code)) return why = at_line(i, "expected 6 hex digits"), false;
    } else if (w[0] == kSle4428CodePreset) {
      if (!parse_hex_into(w[1], parsed.sle4428_code)) return why = at_line(i, "expected 4 hex digits"), false;
    } else if (w[0] == kUltralightCKeyPreset) {
      if (!parse_hex_into(w[1], parsed.ultralight_c_key)) return why = at_line(i, "expected 32 hex digits"), false;
    } else if (w[0] == kAt88rf020PasswordPreset) {
      if (!parse_hex_into(w[1], parsed.at88rf020_password)) return why = at_line(i, "expected 16 hex digits"), false;
    } else if (w[0] == kMifarePlusKeyPreset) {
      if (!parse_hex_into(w[1], parsed.mifare_plus_key)) return why = at_line(i, "expected 32 hex digits"), false;
    } else {
      return why = at_line(i, "unknown preset \"" + std::string(w[0]) + "\""), false;
    }
  }
  presets = parsed;
  return true;
}

}  // namespace kelt::lab
