#include "card_images.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <memory>

#include "hex.hpp"
#include "iso14443a.hpp"

namespace kelt::lab::images {
namespace {

// Datasheet sizes; ATQA as sent on air (least significant byte first).
constexpr Profile kProfiles[] = {
    {"mifare-s50", 1024, 16, "mfcard", "0400", "08"},
    {"mifare-s70", 4096, 16, "mfcard", "0200", "18"},
    {"mifare-ultralight", 64, 4, "mfu", "4400", "00"},
    {"mifare-ultralight-c", 192, 4, "mfu", "4400", "00"},
    {"icode-sli", 112, 4, "iso15", "", ""},
    {"sle4442", 256, 16, "sle4442", "", ""},
    {"sle4428", 1024, 16, "sle4428", "", ""},
    {"at24c64", 8192, 16, "at24c64", "", ""},
};

constexpr std::string_view kMainArea = "main";
constexpr size_t kMaxJsonDepth = 16;

bool is_classic(const Profile& p) { return p.json_type == "mfcard"; }
bool is_ultralight(const Profile& p) { return p.json_type == "mfu"; }

// Mifare Classic: sectors 0-31 of 4 blocks, then (4K) sectors 32-39 of 16.
size_t sector_count(size_t blocks) { return blocks <= 128 ? blocks / 4 : 32 + (blocks - 128) / 16; }
size_t first_block(size_t sector) { return sector < 32 ? sector * 4 : 128 + (sector - 32) * 16; }
size_t blocks_in(size_t sector) { return sector < 32 ? 4 : 16; }

std::string hex_of(std::span<const uint8_t> bytes) { return to_hex(bytes); }

// ---- A small JSON reader: objects, arrays, strings, and the other scalars
// kept as their text. Enough for card files; deep or malformed input fails.
struct Json {
  enum class Type : uint8_t { Null, Scalar, String, Array, Object } type = Type::Null;
  std::string text;
  // An object's members as two lists of one length (a pair would need Json
  // complete here).
  std::vector<std::string> names;
  std::vector<Json> values;
  std::vector<Json> items;

  const Json* member(std::string_view name) const {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return &values[i];
    return nullptr;
  }
};

class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  bool read(Json& out, std::string& why) {
    if (!value(out, 0)) {
      why = "JSON: " + error_ + " at offset " + std::to_string(at_);
      return false;
    }
    skip_space();
    if (at_ != text_.size()) {
      why = "JSON: text after the end at offset " + std::to_string(at_);
      return false;
    }
    return true;
  }

 private:
  void skip_space() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t'))
      ++at_;
  }
  bool fail(std::string message) {
    error_ = std::move(message);
    return false;
  }
  bool string(std::string& out) {
    if (at_ >= text_.size() || text_[at_] != '"') return fail("expected a string");
    ++at_;
    while (at_ < text_.size() && text_[at_] != '"') {
      char c = text_[at_++];
      if (c == '\\') {
        if (at_ >= text_.size()) return fail("unfinished escape");
        const char e = text_[at_++];
        switch (e) {
          case '"':
          case '\\':
          case '/':
            c = e;
            break;
          case 'n':
            c = '\n';
            break;
          case 't':
            c = '\t';
            break;
          case 'r':
            c = '\r';
            break;
          case 'b':
            c = '\b';
            break;
          case 'f':
            c = '\f';
            break;
          case 'u':
            // Card files hold hex and names; other characters are kept as '?'.
            if (text_.size() - at_ < 4) return fail("unfinished \\u escape");
            at_ += 4;
            c = '?';
            break;
          default:
            return fail("unknown escape");
        }
      } else if (static_cast<unsigned char>(c) < 0x20) {
        return fail("control character in a string");
      }
      out += c;
    }
    if (at_ >= text_.size()) return fail("unfinished string");
    ++at_;
    return true;
  }
  bool value(Json& out, size_t depth) {
    if (depth > kMaxJsonDepth) return fail("nested too deep");
    skip_space();
    if (at_ >= text_.size()) return fail("expected a value");
    const char c = text_[at_];
    if (c == '"') {
      out.type = Json::Type::String;
      return string(out.text);
    }
    if (c == '{' || c == '[') {
      const bool object = c == '{';
      out.type = object ? Json::Type::Object : Json::Type::Array;
      ++at_;
      skip_space();
      if (at_ < text_.size() && text_[at_] == (object ? '}' : ']')) {
        ++at_;
        return true;
      }
      for (;;) {
        skip_space();
        if (object) {
          std::string key;
          const size_t key_at = at_;
          if (!string(key)) return false;
          // Readers differ on which of two equal names counts: neither does.
          if (std::find(out.names.begin(), out.names.end(), key) != out.names.end()) {
            at_ = key_at;
            return fail("the name \"" + key + "\" appears twice in one object");
          }
          skip_space();
          if (at_ >= text_.size() || text_[at_] != ':') return fail("expected ':'");
          ++at_;
          out.names.push_back(std::move(key));
          out.values.emplace_back();
          if (!value(out.values.back(), depth + 1)) return false;
        } else {
          out.items.emplace_back();
          if (!value(out.items.back(), depth + 1)) return false;
        }
        skip_space();
        if (at_ < text_.size() && text_[at_] == ',') {
          ++at_;
          continue;
        }
        if (at_ < text_.size() && text_[at_] == (object ? '}' : ']')) {
          ++at_;
          return true;
        }
        return fail(object ? "expected ',' or '}'" : "expected ',' or ']'");
      }
    }
    // true, false, null and numbers: their text is all a card file needs.
    const size_t start = at_;
    while (at_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '-' ||
                                  text_[at_] == '+' || text_[at_] == '.'))
      ++at_;
    if (at_ == start) return fail("unexpected character");
    out.type = Json::Type::Scalar;
    out.text = std::string(text_.substr(start, at_ - start));
    return true;
  }

  std::string_view text_;
  size_t at_ = 0;
  std::string error_;
};

std::string json_escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// ---- Lines of text, with their numbers for messages.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string at_line(size_t index, std::string_view what) {
  return "line " + std::to_string(index + 1) + ": " + std::string(what);
}

const Profile* profile_for_size(size_t size, std::string_view family, bool classic_only, std::string& why,
                                bool prefer_classic = false) {
  if (!family.empty()) {
    const Profile* p = profile_of(family);
    if (p == nullptr) {
      why = "the image formats do not know the family " + std::string(family);
      return nullptr;
    }
    if (p->memory_size != size) {
      why = "a " + std::string(family) + " image has " + std::to_string(p->memory_size) + " bytes, this one " +
            std::to_string(size);
      return nullptr;
    }
    return p;
  }
  std::vector<const Profile*> fitting;
  for (const Profile& p : kProfiles) {
    if (p.memory_size == size && (!classic_only || is_classic(p))) fitting.push_back(&p);
  }
  if (fitting.size() == 1) return fitting.front();
  // Block-a-line text is the Mifare emulators' form: a Classic card first.
  if (prefer_classic) {
    for (const Profile* p : fitting)
      if (is_classic(*p)) return p;
  }
  if (fitting.empty()) {
    why = "no card family has " + std::to_string(size) + " bytes of memory";
  } else {
    why = std::to_string(size) + " bytes fit";
    for (const Profile* p : fitting) why += " " + std::string(p->family);
    why += ": name the family";
  }
  return nullptr;
}

// The UID where the memory holds it, with its check bytes verified.
bool uid_from_memory(const Profile& profile, const std::vector<uint8_t>& memory, std::vector<uint8_t>& uid,
                     std::string& why) {
  namespace a = iso14443a;
  if (is_classic(profile)) {
    // A 4-byte UID is followed by its BCC; a 7-byte UID has none in block 0.
    if (a::bcc(std::span(memory).first(4)) == memory[4]) {
      uid.assign(memory.begin(), memory.begin() + 4);
    } else if (memory[0] == 0x04 || memory[0] == 0x05) {  // manufacturer code of a 7-byte UID
      uid.assign(memory.begin(), memory.begin() + 7);
    } else {
      why = "block 0 (offset 4): the BCC " + hex_of(std::span(memory).subspan(4, 1)) + " does not match the UID " +
            hex_of(std::span(memory).first(4));
      return false;
    }
    return true;
  }
  if (is_ultralight(profile)) {
    const std::array<uint8_t, 4> cl1 = {a::kCascadeTag, memory[0], memory[1], memory[2]};
    if (a::bcc(cl1) != memory[3]) {
      why = "page 0 (offset 3): BCC0 " + hex_of(std::span(memory).subspan(3, 1)) + " does not match the UID";
      return false;
    }
    if (a::bcc(std::span(memory).subspan(4, 4)) != memory[8]) {
      why = "page 2 (offset 8): BCC1 " + hex_of(std::span(memory).subspan(8, 1)) + " does not match the UID";
      return false;
    }
    uid = {memory[0], memory[1], memory[2], memory[4], memory[5], memory[6], memory[7]};
  }
  return true;
}

std::string warnings_of(const Profile& profile, const std::vector<uint8_t>& memory) {
  if (!is_classic(profile)) return {};
  std::string warning;
  for (size_t s = 0; s < sector_count(memory.size() / 16); ++s) {
    const size_t trailer = first_block(s) + blocks_in(s) - 1;
    if (!access_bytes_consistent(&memory[trailer * 16 + 6])) {
      if (!warning.empty()) warning += "; ";
      warning += "sector " + std::to_string(s) + " (block " + std::to_string(trailer) +
                 "): its access bytes disagree with their inverted copies, which blocks the sector for good";
    }
  }
  return warning;
}

bool finish(Imported& out, std::string& why) {
  if (!uid_from_memory(*out.profile, out.memory, out.uid, why)) return false;
  out.warning = warnings_of(*out.profile, out.memory);
  return true;
}

bool parse_hex_line(std::string_view text, std::vector<uint8_t>& out) {
  auto bytes = parse_hex(text);
  if (!bytes) return false;
  out.insert(out.end(), bytes->begin(), bytes->end());
  return true;
}

std::optional<Imported> read_eml(std::string_view data, const ReadOptions& options, std::string& why) {
  std::vector<uint8_t> memory;
  size_t unit = 0;
  const auto lines = lines_of(data);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    if (unit == 0) unit = lines[i].size() / 2;
    if (lines[i].size() != 2 * unit || (unit != 4 && unit != 16) || !parse_hex_line(lines[i], memory)) {
      why = at_line(i, "expected " + std::to_string(unit == 0 ? 32 : 2 * unit) + " hex digits");
      return std::nullopt;
    }
  }
  Imported out;
  out.profile = profile_for_size(memory.size(), options.family, false, why, unit == 16);
  if (!out.profile) return std::nullopt;
  if (out.profile->unit != unit) {
    why = "a " + std::string(out.profile->family) + " image has " + std::to_string(out.profile->unit) + " bytes a line";
    return std::nullopt;
  }
  out.memory = std::move(memory);
  if (!finish(out, why)) return std::nullopt;
  return out;
}

std::optional<Imported> read_dump(std::string_view data, const ReadOptions& options, std::string& why) {
  std::vector<uint8_t> memory;
  const auto lines = lines_of(data);
  size_t expected_sector = 0;
  size_t blocks_left = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (line.empty()) continue;
    if (line.starts_with("+Sector:")) {
      if (blocks_left != 0) {
        why = at_line(
            i, "sector " + std::to_string(expected_sector - 1) + " lacks " + std::to_string(blocks_left) + " blocks");
        return std::nullopt;
      }
      std::string_view number = line.substr(8);
      while (!number.empty() && number.front() == ' ') number.remove_prefix(1);
      size_t sector = 0;
      const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), sector);
      if (error != std::errc() || end != number.data() + number.size() || sector != expected_sector || sector >= 40) {
        why = at_line(i, "expected \"+Sector: " + std::to_string(expected_sector) + "\" (every sector, in order)");
        return std::nullopt;
      }
      blocks_left = blocks_in(sector);
      ++expected_sector;
      continue;
    }
    if (blocks_left == 0 || line.size() != 32) {
      why = at_line(i, blocks_left == 0 ? "a block outside a sector" : "expected 32 hex digits or '-'");
      return std::nullopt;
    }
    for (size_t b = 0; b < 16; ++b) {
      const std::string_view pair = line.substr(2 * b, 2);
      if (pair == "--") {
        if (options.fill < 0) {
          why = at_line(i, "byte " + std::to_string(b) + " was not read ('-'): give a byte to fill such bytes with");
          return std::nullopt;
        }
        memory.push_back(static_cast<uint8_t>(options.fill));
      } else if (!parse_hex_line(pair, memory)) {
        why = at_line(i, "byte " + std::to_string(b) + " is not hex");
        return std::nullopt;
      }
    }
    --blocks_left;
  }
  if (blocks_left != 0) {
    why = "the last sector lacks " + std::to_string(blocks_left) + " blocks";
    return std::nullopt;
  }
  Imported out;
  out.profile = profile_for_size(memory.size(), options.family, true, why);
  if (!out.profile) return std::nullopt;
  out.memory = std::move(memory);
  if (!finish(out, why)) return std::nullopt;
  return out;
}

bool hex_field(const Json& object, std::string_view name, size_t size, std::vector<uint8_t>& out, std::string& why,
               std::string_view where) {
  const Json* field = object.member(name);
  if (field == nullptr) return true;
  auto bytes = field->type == Json::Type::String ? parse_hex(field->text) : std::nullopt;
  if (!bytes || (size != 0 && bytes->size() != size)) {
    why = std::string(where) + ": \"" + std::string(name) + "\" is not " +
          (size ? std::to_string(2 * size) + " hex digits" : std::string("hex"));
    return false;
  }
  out = std::move(*bytes);
  return true;
}

std::optional<Imported> read_json(std::string_view data, const ReadOptions& options, std::string& why) {
  Json root;
  if (!JsonReader(data).read(root, why)) return std::nullopt;
  if (root.type != Json::Type::Object) {
    why = "JSON: the card file is an object";
    return std::nullopt;
  }
  const Json* blocks = root.member("blocks");
  if (blocks == nullptr || blocks->type != Json::Type::Object) {
    why = "JSON: no \"blocks\" object";
    return std::nullopt;
  }
  // Blocks by number, every one from 0 up, each of one size.
  std::vector<std::vector<uint8_t>> by_number(blocks->names.size());
  size_t unit = 0;
  for (size_t m = 0; m < blocks->names.size(); ++m) {
    const std::string& key = blocks->names[m];
    const Json& value = blocks->values[m];
    size_t number = 0;
    const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), number);
    auto bytes = value.type == Json::Type::String ? parse_hex(value.text) : std::nullopt;
    if (error != std::errc() || end != key.data() + key.size() || number >= by_number.size() || !bytes ||
        !by_number[number].empty() || (unit != 0 && bytes->size() != unit) || bytes->empty()) {
      why = "JSON: block \"" + key + "\" is not a block number with its hex";
      return std::nullopt;
    }
    unit = bytes->size();
    by_number[number] = std::move(*bytes);
  }
  Imported out;
  for (const auto& block : by_number) out.memory.insert(out.memory.end(), block.begin(), block.end());
  std::string family(options.family);
  if (family.empty()) {
    if (const Json* named = root.member("Family"); named && named->type == Json::Type::String) family = named->text;
  }
  const Json* type = root.member("FileType");
  out.profile = profile_for_size(out.memory.size(), family, type && type->text == "mfcard", why);
  if (!out.profile) return std::nullopt;
  if (out.profile->unit != unit) {
    why = "JSON: a " + std::string(out.profile->family) + " has blocks of " + std::to_string(out.profile->unit) +
          " bytes";
    return std::nullopt;
  }
  // Sector keys given beside the blocks are the keys of the trailers.
  if (const Json* keys = root.member("SectorKeys"); keys && is_classic(*out.profile)) {
    for (size_t m = 0; m < keys->names.size(); ++m) {
      const std::string& key = keys->names[m];
      const Json& value = keys->values[m];
      size_t sector = 0;
      const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), sector);
      if (error != std::errc() || end != key.data() + key.size() || sector >= sector_count(out.memory.size() / 16) ||
          value.type != Json::Type::Object) {
        why = "JSON: sector keys \"" + key + "\" name no sector of the card";
        return std::nullopt;
      }
      const size_t trailer = (first_block(sector) + blocks_in(sector) - 1) * 16;
      std::vector<uint8_t> a, b;
      const std::string where = "JSON: sector " + key;
      if (!hex_field(value, "KeyA", 6, a, why, where) || !hex_field(value, "KeyB", 6, b, why, where))
        return std::nullopt;
      if (!a.empty()) std::copy(a.begin(), a.end(), out.memory.begin() + static_cast<long>(trailer));
      if (!b.empty()) std::copy(b.begin(), b.end(), out.memory.begin() + static_cast<long>(trailer + 10));
    }
  }
  if (!finish(out, why)) return std::nullopt;
  // The UID the file names must be the one its blocks hold, and the SAK it
  // names the one of its family.
  if (const Json* card = root.member("Card")) {
    if (card->type != Json::Type::Object) {
      why = "JSON: \"Card\" is not an object";
      return std::nullopt;
    }
    std::vector<uint8_t> named;
    std::vector<uint8_t> sak;
    if (!hex_field(*card, "SAK", 1, sak, why, "JSON: Card")) return std::nullopt;
    const auto expected = parse_hex(out.profile->sak);
    if (!sak.empty() && expected && expected->size() == 1 && sak != *expected) {
      why = "JSON: Card SAK " + hex_of(sak) + " is not the SAK " + std::string(out.profile->sak) + " of a " +
            std::string(out.profile->family);
      return std::nullopt;
    }
    if (!hex_field(*card, "UID", 0, named, why, "JSON: Card")) return std::nullopt;
    if (!named.empty() && !out.uid.empty() && named != out.uid) {
      why = "JSON: Card UID " + hex_of(named) + " is not the UID " + hex_of(out.uid) + " of block 0";
      return std::nullopt;
    }
    if (out.uid.empty()) out.uid = std::move(named);
  }
  return out;
}

}  // namespace

std::optional<Format> format_named(std::string_view name) {
  const size_t dot = name.rfind('.');
  const size_t slash = name.rfind('/');
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) name = name.substr(dot + 1);
  if (name == "bin") return Format::Binary;
  if (name == "mfd") return Format::Mfd;
  if (name == "eml") return Format::Eml;
  if (name == "json") return Format::Json;
  if (name == "dump") return Format::MctDump;
  return std::nullopt;
}

std::string_view format_name(Format format) {
  switch (format) {
    case Format::Binary:
      return "bin";
    case Format::Mfd:
      return "mfd";
    case Format::Eml:
      return "eml";
    case Format::Json:
      return "json";
    case Format::MctDump:
      return "dump";
  }
  return "?";
}

const Profile* profile_of(std::string_view family) {
  for (const Profile& p : kProfiles)
    if (p.family == family) return &p;
  return nullptr;
}

bool access_bytes_consistent(const uint8_t* trailer) {
  const uint8_t b6 = trailer[0], b7 = trailer[1], b8 = trailer[2];
  const uint8_t c1 = b7 >> 4, c2 = b8 & 0x0F, c3 = b8 >> 4;
  return (b6 & 0x0F) == (~c1 & 0x0F) && (b6 >> 4) == (~c2 & 0x0F) && (b7 & 0x0F) == (~c3 & 0x0F);
}

std::optional<std::string> write_image(const CardImage& card, Format format, std::string& why,
                                       const std::vector<bool>* unread) {
  const Profile* profile = profile_of(card.family);
  const MemoryArea* main = card.area(kMainArea);
  if (profile == nullptr || main == nullptr || main->bytes.size() != profile->memory_size) {
    why = "a " + card.family + " card does not fit a card image";
    return std::nullopt;
  }
  if (!card.files.empty()) {
    why = "a " + card.family + " card holds a file tree, which a " + std::string(format_name(format)) +
          " image cannot carry";
    return std::nullopt;
  }
  const std::vector<uint8_t>& memory = main->bytes;
  const size_t units = memory.size() / profile->unit;
  std::string out;
  switch (format) {
    case Format::Mfd:
      if (!is_classic(*profile)) {
        why = "an .mfd image holds a Mifare Classic card; use .bin for a " + card.family + " card";
        return std::nullopt;
      }
      [[fallthrough]];
    case Format::Binary:
      out.assign(memory.begin(), memory.end());
      break;
    case Format::Eml:
      for (size_t u = 0; u < units; ++u)
        out += hex_of(std::span(memory).subspan(u * profile->unit, profile->unit)) + "\n";
      break;
    case Format::MctDump:
      if (!is_classic(*profile)) {
        why = "a dump holds Mifare Classic sectors; a " + card.family + " card has none";
        return std::nullopt;
      }
      for (size_t s = 0; s < sector_count(units); ++s) {
        out += "+Sector: " + std::to_string(s) + "\n";
        for (size_t b = first_block(s); b < first_block(s) + blocks_in(s); ++b) {
          std::string line = hex_of(std::span(memory).subspan(b * 16, 16));
          for (size_t i = 0; unread != nullptr && i < 16 && b * 16 + i < unread->size(); ++i) {
            if ((*unread)[b * 16 + i]) line.replace(2 * i, 2, "--");
          }
          out += line + "\n";
        }
      }
      break;
    case Format::Json: {
      out = "{\n  \"Created\": \"keltlab\",\n  \"FileType\": \"" + std::string(profile->json_type) + "\",\n";
      out += "  \"Family\": \"" + json_escape(card.family) + "\",\n  \"Card\": {\n    \"UID\": \"" + hex_of(card.uid) +
             "\"";
      if (!profile->atqa.empty()) {
        out += ",\n    \"ATQA\": \"" + std::string(profile->atqa) + "\",\n    \"SAK\": \"" + std::string(profile->sak) +
               "\"";
      }
      out += "\n  },\n  \"blocks\": {\n";
      for (size_t u = 0; u < units; ++u) {
        out += "    \"" + std::to_string(u) + "\": \"" +
               hex_of(std::span(memory).subspan(u * profile->unit, profile->unit)) + "\"" +
               (u + 1 < units ? ",\n" : "\n");
      }
      out += "  }";
      if (is_classic(*profile)) {
        out += ",\n  \"SectorKeys\": {\n";
        const size_t sectors = sector_count(units);
        for (size_t s = 0; s < sectors; ++s) {
          const size_t trailer = (first_block(s) + blocks_in(s) - 1) * 16;
          out += "    \"" + std::to_string(s) + "\": {\n      \"KeyA\": \"" +
                 hex_of(std::span(memory).subspan(trailer, 6)) + "\",\n      \"KeyB\": \"" +
                 hex_of(std::span(memory).subspan(trailer + 10, 6)) + "\",\n      \"AccessConditions\": \"" +
                 hex_of(std::span(memory).subspan(trailer + 6, 4)) + "\"\n    }" + (s + 1 < sectors ? ",\n" : "\n");
        }
        out += "  }";
      }
      out += "\n}\n";
      break;
    }
  }
  return out;
}

std::optional<Imported> read_image(std::string_view data, Format format, const ReadOptions& options, std::string& why) {
  switch (format) {
    case Format::Binary:
    case Format::Mfd: {
      Imported out;
      out.profile = profile_for_size(data.size(), options.family, format == Format::Mfd, why);
      if (!out.profile) return std::nullopt;
      out.memory.assign(data.begin(), data.end());
      if (!finish(out, why)) return std::nullopt;
      return out;
    }
    case Format::Eml:
      return read_eml(data, options, why);
    case Format::Json:
      return read_json(data, options, why);
    case Format::MctDump:
      return read_dump(data, options, why);
  }
  return std::nullopt;
}

}  // namespace kelt::lab::images
