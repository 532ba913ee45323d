// Card images: a card's memory as the files people keep of cards, and back.
// Four formats, each read and written:
//   bin   raw bytes of the card's memory (also ".mfd" for Mifare Classic)
//   eml   one block (or page) of hex a line
//   json  a card file of the shape shared by RFID tools: "Card" with UID,
//         ATQA and SAK, "blocks" by number, and for Mifare Classic the
//         "SectorKeys"
//   dump  the sector text of a phone tool for Mifare Classic: "+Sector: N"
//         headers, one block a line, "-" for bytes that were not read
// An image carries a card's main memory and, where the memory holds it, the
// UID; a card's other state (a memory card's code and protection, a label's
// locks) is not in any of these formats and stays as the card has it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "card.hpp"

namespace kelt::lab::images {

// Mfd is Binary named for Mifare Classic: the same bytes, read as a Classic card.
enum class Format : uint8_t { Binary, Mfd, Eml, Json, MctDump };

// "bin", "mfd", "eml", "json", "dump", or a file name ending in one of them.
std::optional<Format> format_named(std::string_view name_or_path);
std::string_view format_name(Format format);

// What the image formats know of a family: the size and layout of its memory
// and what the shared JSON shape calls it.
struct Profile {
  std::string_view family;
  size_t memory_size;  // bytes of the "main" area
  size_t unit;         // bytes of a block or page
  std::string_view json_type;
  std::string_view atqa;  // as on air, least significant byte first; empty when not Type A
  std::string_view sak;
};
const Profile* profile_of(std::string_view family);

// The file's bytes for a card, or nullopt with why (a family or format that
// cannot carry the card).
// unread: one flag a byte of the main memory for bytes that could not be
// read from a real card; a dump shows them as "-", other formats as 00.
std::optional<std::string> write_image(const CardImage& card, Format format, std::string& why,
                                       const std::vector<bool>* unread = nullptr);

struct Imported {
  const Profile* profile = nullptr;
  std::vector<uint8_t> memory;  // the main area
  std::vector<uint8_t> uid;     // empty when the image does not show it
  // Set when the image asks for care: a trailer whose access bytes would
  // block its sector for good. Importing it needs force.
  std::string warning;
};

struct ReadOptions {
  std::string_view family;  // empty: the one the image shows
  int fill = -1;            // a byte for "-" in a dump; -1 refuses them
};

// Reads and checks an image: sizes, hex, the UID's check bytes. why names
// the line or offset of what is refused.
std::optional<Imported> read_image(std::string_view data, Format format, const ReadOptions& options, std::string& why);

// Whether the access bytes of a Mifare Classic trailer agree with their
// inverted copies (a card blocks a sector whose bytes do not).
bool access_bytes_consistent(const uint8_t* trailer);

}  // namespace kelt::lab::images
