// Card images in their four formats: every family a format can carry comes
// back byte for byte, what other tools write is read, and every fault of an
// image is refused with its line or offset.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "../../kelt/lab/card.hpp"
#include "../../kelt/lab/card_images.hpp"

namespace {

namespace images = kelt::lab::images;
using images::Format;

kelt::lab::CardImage preset_card(std::string_view family_name) {
  const kelt::lab::CardFamily* family = kelt::lab::find_family(family_name);
  std::mt19937_64 random(3);
  auto image = family->preset(family->random_uid(random, family->uid_sizes.front()), kelt::lab::Presets{});
  // A data byte that differs from the factory's, so that a round trip shows it.
  image.area("main")->bytes[family_name.starts_with("mifare") ? 16 + 5 : 40] = 0x5A;
  return image;
}

TEST(CardImages, EveryFormatCarriesEveryFamilyItCanExactly) {
  const Format formats[] = {Format::Binary, Format::Mfd, Format::Eml, Format::Json, Format::MctDump};
  int round_trips = 0;
  for (const kelt::lab::CardFamily* family : kelt::lab::all_families()) {
    const images::Profile* profile = images::profile_of(family->name);
    if (profile == nullptr) continue;
    const auto card = preset_card(family->name);
    for (Format format : formats) {
      SCOPED_TRACE(std::string(family->name) + " as " + std::string(images::format_name(format)));
      std::string why;
      const auto written = images::write_image(card, format, why);
      const bool classic = profile->json_type == "mfcard";
      if ((format == Format::MctDump || format == Format::Mfd) && !classic) {
        EXPECT_FALSE(written);  // sectors are Mifare Classic's
        EXPECT_FALSE(why.empty());
        continue;
      }
      ASSERT_TRUE(written) << why;
      const auto read = images::read_image(*written, format, {family->name, -1}, why);
      ASSERT_TRUE(read) << why;
      EXPECT_EQ(read->profile, profile);
      EXPECT_EQ(read->memory, card.area("main")->bytes);
      EXPECT_TRUE(read->warning.empty());
      if (classic || profile->json_type == "mfu" || format == Format::Json) {
        EXPECT_EQ(read->uid, card.uid);
      }
      auto again = card;
      again.area("main")->bytes = read->memory;
      EXPECT_EQ(images::write_image(again, format, why), written);
      ++round_trips;
    }
  }
  EXPECT_GE(round_trips, 5 * 2 + 3 * 3);  // the Classic cards in all five, the memory cards in three
}

TEST(CardImages, ACardWithAFileTreeIsNoImage) {
  auto card = preset_card("mifare-s50");
  card.files.push_back({});
  std::string why;
  EXPECT_FALSE(images::write_image(card, Format::Json, why));
  EXPECT_NE(why.find("file tree"), std::string::npos) << why;
}

std::string s50_eml(std::string_view first_block = "5AC37E91760804006263646566676869") {
  std::string text = std::string(first_block) + "\n";
  for (int b = 1; b < 64; ++b)
    text += b % 4 == 3 ? "FFFFFFFFFFFFFF078069FFFFFFFFFFFF\n" : "00000000000000000000000000000000\n";
  return text;
}

// UID 04 11 22 33 44 55 66: BCC0 BF in page 0, BCC1 44 in page 2.
std::string ultralight_eml(std::string_view page0 = "041122BF", std::string_view page2 = "44480000") {
  std::string text = std::string(page0) + "\n33445566\n" + std::string(page2) + "\n";
  for (int page = 3; page < 16; ++page) text += "00000000\n";
  return text;
}

// An S50 as a JSON card file: `card` is the value of "Card", `more` more
// members of "blocks" after the 64 blocks.
std::string s50_json(const std::string& card, const std::string& more = "") {
  std::string text = "{\"FileType\": \"mfcard\", \"Card\": " + card + ", \"blocks\": {";
  for (int b = 0; b < 64; ++b) {
    if (b != 0) text += ", ";
    text += "\"" + std::to_string(b) + "\": \"" + (b == 0 ? "5AC37E91760804006263646566676869" : std::string(32, '0')) +
            "\"";
  }
  return text + more + "}}";
}

TEST(CardImages, RefusesFaultsWithTheirPlace) {
  std::string blank_dump;
  for (int s = 0; s < 16; ++s) {
    blank_dump += "+Sector: " + std::to_string(s) + "\n";
    for (int b = 0; b < 4; ++b)
      blank_dump += s == 0 && b == 0 ? "5AC37E91760804006263646566676869\n" : "00000000000000000000000000000000\n";
  }
  std::string unread = blank_dump;
  unread.replace(unread.find("00000000000000000000000000000000"), 4, "----");
  struct Case {
    const char* what;
    Format format;
    std::string data;
    const char* family;
    std::string why;  // a part of the message
  };
  const Case cases[] = {
      {"too short for any card", Format::Binary, std::string(100, '\0'), "", "no card family has 100 bytes"},
      {"1024 bytes fit two families", Format::Binary, std::string(1024, '\0'), "", "name the family"},
      {"the size of another family", Format::Binary, std::string(1024, '\0'), "at24c64", "8192 bytes"},
      {"BCC of block 0", Format::Eml, s50_eml("5AC37E91000804006263646566676869"), "", "offset 4"},
      {"Ultralight BCC0", Format::Eml, ultralight_eml("041122BE"), "", "page 0 (offset 3): BCC0 BE"},
      {"Ultralight BCC1", Format::Eml, ultralight_eml("041122BF", "45480000"), "", "page 2 (offset 8): BCC1 45"},
      {"a short line", Format::Eml, s50_eml().replace(33, 32, "0000"), "", "line 2"},
      {"not hex", Format::Eml, s50_eml().replace(33, 1, "G"), "", "line 2"},
      {"a byte not read", Format::MctDump, unread, "", "line 3: byte 0 was not read"},
      {"a sector missing", Format::MctDump, blank_dump.substr(0, blank_dump.find("+Sector: 3")) + "+Sector: 4\n", "",
       "line 16"},
      {"JSON broken", Format::Json, "{\"blocks\": {\"0\": \"00\"", "", "offset"},
      {"JSON blocks with a gap", Format::Json, "{\"blocks\": {\"0\": \"00112233\", \"2\": \"00112233\"}}", "",
       "block \"2\""},
      {"JSON nested too deep", Format::Json, std::string(40, '[') + std::string(40, ']'), "", "too deep"},
      {"JSON: a name twice", Format::Json, s50_json("{\"UID\": \"5AC37E91\", \"UID\": \"11223344\"}"), "",
       "the name \"UID\" appears twice"},
      {"JSON: a block twice", Format::Json, s50_json("{}", ", \"1\": \"" + std::string(32, 'F') + "\""), "",
       "the name \"1\" appears twice"},
      {"JSON: a card that is no object", Format::Json, s50_json("\"x\""), "", "\"Card\" is not an object"},
      {"JSON: the SAK of another family", Format::Json, s50_json("{\"UID\": \"5AC37E91\", \"SAK\": \"18\"}"), "",
       "SAK 18 is not the SAK 08 of a mifare-s50"},
  };
  std::string good;
  EXPECT_TRUE(images::read_image(s50_json("{\"UID\": \"5AC37E91\", \"SAK\": \"08\"}"), Format::Json, {"", -1}, good))
      << "the faults' image itself is good: " << good;
  for (const auto& c : cases) {
    std::string why;
    EXPECT_FALSE(images::read_image(c.data, c.format, {c.family, -1}, why)) << c.what;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why;
  }
  // The byte to fill with makes the same dump good.
  std::string why;
  const auto filled = images::read_image(unread, Format::MctDump, {"", 0xEE}, why);
  ASSERT_TRUE(filled) << why;
  EXPECT_EQ(filled->memory[16], 0xEE);
  EXPECT_EQ(filled->memory[18], 0x00);
}

TEST(CardImages, ReadsWhatOtherToolsWrite) {
  // A card file of the shared JSON shape, with fields this lab does not use.
  std::string json =
      "{\n \"Created\": \"another tool\",\n \"FileType\": \"mfcard\",\n"
      " \"Card\": {\"UID\": \"5AC37E91\", \"ATQA\": \"0400\", \"SAK\": \"08\"},\n \"blocks\": {\n";
  for (int b = 0; b < 64; ++b) {
    json += "  \"" + std::to_string(b) + "\": \"" +
            (b == 0       ? "5AC37E91760804006263646566676869"
             : b % 4 == 3 ? "000000000000FF078069000000000000"
                          : "00000000000000000000000000000000") +
            "\"" + (b < 63 ? ",\n" : "\n");
  }
  json +=
      " },\n \"SectorKeys\": {\"1\": {\"KeyA\": \"A0A1A2A3A4A5\", \"KeyB\": \"B0B1B2B3B4B5\","
      " \"AccessConditions\": \"FF078069\", \"AccessConditionsText\": {\"block4\": \"read AB\", \"n\": 1.5e3}}}\n}\n";
  std::string why;
  const auto read = images::read_image(json, Format::Json, {"", -1}, why);
  ASSERT_TRUE(read) << why;
  EXPECT_EQ(read->profile->family, "mifare-s50");
  EXPECT_EQ(read->uid, (std::vector<uint8_t>{0x5A, 0xC3, 0x7E, 0x91}));
  // The sector keys become the keys of sector 1's trailer (block 7).
  EXPECT_EQ(read->memory[7 * 16], 0xA0);
  EXPECT_EQ(read->memory[7 * 16 + 15], 0xB5);
  EXPECT_EQ(read->memory[3 * 16], 0x00);

  // The UID named must be the one block 0 holds.
  std::string other = json;
  other.replace(other.find("\"UID\": \"5AC37E91\""), 17, "\"UID\": \"01020304\"");
  EXPECT_FALSE(images::read_image(other, Format::Json, {"", -1}, why));
  EXPECT_NE(why.find("01020304"), std::string::npos);

  // A phone tool's dump with Windows line ends.
  std::string dump;
  for (int s = 0; s < 16; ++s) {
    dump += "+Sector: " + std::to_string(s) + "\r\n";
    for (int b = 0; b < 4; ++b)
      dump += std::string(s == 0 && b == 0 ? "5AC37E91760804006263646566676869"
                          : b == 3         ? "FFFFFFFFFFFFFF078069FFFFFFFFFFFF"
                                           : "00000000000000000000000000000000") +
              "\r\n";
  }
  EXPECT_TRUE(images::read_image(dump, Format::MctDump, {"", -1}, why)) << why;
}

TEST(CardImages, AccessBytesThatWouldBlockASectorAreAWarning) {
  const uint8_t transport[] = {0xFF, 0x07, 0x80};
  const uint8_t broken[] = {0xFF, 0x07, 0x81};
  EXPECT_TRUE(images::access_bytes_consistent(transport));
  EXPECT_FALSE(images::access_bytes_consistent(broken));
  std::string eml = s50_eml();
  eml.replace(7 * 33 + 12, 6, "FF0781");  // sector 1's trailer
  std::string why;
  const auto read = images::read_image(eml, Format::Eml, {"", -1}, why);
  ASSERT_TRUE(read) << why;
  EXPECT_NE(read->warning.find("sector 1 (block 7)"), std::string::npos) << read->warning;
}

TEST(CardImages, TheFormatFollowsTheName) {
  EXPECT_EQ(images::format_named("cards/s50.mfd"), Format::Mfd);
  EXPECT_EQ(images::format_named("a.b/x.JSON"), std::nullopt);  // extensions as the tools write them
  EXPECT_EQ(images::format_named("dump"), Format::MctDump);
  EXPECT_EQ(images::format_named("dir.eml/card"), std::nullopt);
  EXPECT_EQ(images::format_named("card.eml"), Format::Eml);
}

}  // namespace
