// Card files: today's files read and write back unchanged, a card with a
// file tree (what a CPU card keeps) survives the round trip, and files that
// break the format's rules are refused with the line that does.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "../../kelt/lab/card.hpp"
#include "../../kelt/lab/lab_format.hpp"

namespace {

using kelt::lab::CardFile;
using kelt::lab::CardImage;
using kelt::lab::format_card;
using kelt::lab::parse_card;

const std::string kVersion1Card =
    "kelt-card 1\n"
    "family sle4442\n"
    "uid 0A0B0C0D\n"
    "value counter 3\n"
    "area main 20\n"
    "0000 00112233445566778899AABBCCDDEEFF\n"
    "0010 01020304\n"
    "area protection 4\n"
    "0000 FFFFFFFF\n"
    "end\n";

// A CPU card's tree: the master file, its key file, a directory with a
// binary file and a purse.
CardImage cpu_card() {
  CardImage card;
  card.family = "cpu";
  card.uid = {0x04, 0xA1, 0xB2, 0xC3};
  card.values = {{"transaction-counter", "17"}};
  card.files.push_back({"3F00", {{"type", "mf"}, {"name", "1PAY.SYS.DDF01"}}, {}, {}});
  card.files.push_back({"3F00/0000", {{"type", "keys"}}, {{0x39, 0x01, 0xF0, 0x0A, 0x33}, {0x3A, 0x02, 0x0F}}, {}});
  card.files.push_back({"3F00/DF01", {{"type", "df"}, {"create", "key:01"}}, {}, {}});
  std::vector<uint8_t> binary(20);
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<uint8_t>(i);
  card.files.push_back({"3F00/DF01/0005", {{"type", "binary"}, {"read", "free"}, {"write", "key:02"}}, {}, binary});
  card.files.push_back({"3F00/DF01/0002", {{"type", "purse"}, {"tries", "3"}}, {{0x00, 0x00, 0x27, 0x10}}, {}});
  return card;
}

TEST(CardFormat, TodaysFilesReadAndWriteBackUnchanged) {
  CardImage card;
  std::string why;
  ASSERT_TRUE(parse_card(kVersion1Card, card, why)) << why;
  EXPECT_EQ(card.area("main")->bytes.size(), 20u);
  EXPECT_EQ(card.area("main")->bytes[17], 0x02);
  EXPECT_TRUE(card.files.empty());
  EXPECT_EQ(format_card(card), kVersion1Card) << "a card without files stays version 1";
}

TEST(CardFormat, AFileTreeSurvivesTheRoundTrip) {
  const CardImage card = cpu_card();
  const std::string text = format_card(card);
  EXPECT_EQ(text.rfind("kelt-card 2\n", 0), 0u) << text;
  EXPECT_NE(text.find("\nfile 3F00/DF01/0005 type=binary read=free write=key:02\ndata 20\n0000 000102"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\nfile 3F00/0000 type=keys\nrecord 3901F00A33\nrecord 3A020F\n"), std::string::npos) << text;

  CardImage read;
  std::string why;
  ASSERT_TRUE(parse_card(text, read, why)) << why;
  ASSERT_EQ(read.files.size(), card.files.size());
  for (size_t i = 0; i < card.files.size(); ++i) {
    SCOPED_TRACE(card.files[i].path);
    EXPECT_EQ(read.files[i].path, card.files[i].path);
    EXPECT_EQ(read.files[i].attributes, card.files[i].attributes);
    EXPECT_EQ(read.files[i].records, card.files[i].records);
    EXPECT_EQ(read.files[i].data, card.files[i].data);
  }
  EXPECT_EQ(*read.file("3F00/DF01/0002")->attribute("tries"), "3");
  EXPECT_EQ(read.values, card.values);
  EXPECT_EQ(format_card(read), text);
}

TEST(CardFormat, FilesThatBreakTheRulesAreRefusedWithTheirLine) {
  const std::string head2 = "kelt-card 2\nfamily cpu\nuid 04A1B2C3\n";
  struct Case {
    std::string text;
    const char* why;  // part of the explanation
  };
  const Case cases[] = {
      {"kelt-card 3\nfamily cpu\nuid 04A1B2C3\nend\n", "newer library"},
      {"kelt-card 0\nfamily cpu\nuid 04A1B2C3\nend\n", "kelt-card VERSION"},
      {"kelt-card two\nfamily cpu\nuid 04A1B2C3\nend\n", "kelt-card VERSION"},
      {"kelt-card 1\nfamily cpu\nuid 04A1B2C3\nfile 3F00\nend\n", "line 4"},  // version 1 holds no files
      {head2 + "file 3F00/0005 type=binary\nend\n", "parent"},
      {head2 + "file 3F00\nfile 3F00\nend\n", "file repeated"},
      {head2 + "file 3f00\nend\n", "file PATH"},
      {head2 + "file 3F0\nend\n", "file PATH"},
      {head2 + "file 3F00//0001\nend\n", "file PATH"},
      {head2 + "file 3F00 type\nend\n", "NAME=VALUE"},
      {head2 + "file 3F00 type=mf type=df\nend\n", "attribute repeated"},
      {head2 + "file 3F00\nrecord 3G\nend\n", "record HEX"},
      {head2 + "file 3F00\nrecord \nend\n", "record HEX"},
      {head2 + "file 3F00\ndata 17\n0000 00112233445566778899AABBCCDDEEFF\nend\n", "offset 16"},
      {head2 + "file 3F00\ndata 2000000\nend\n", "data SIZE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CardImage card;
    card.family = "untouched";
    std::string why;
    EXPECT_FALSE(parse_card(c.text, card, why));
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
    EXPECT_EQ(card.family, "untouched") << "a refused file leaves the card as it was";
  }
}

TEST(CardFormat, EveryFamilysCardsReadBackAsTheyWereWritten) {
  std::mt19937_64 random(7);
  for (const kelt::lab::CardFamily* family : kelt::lab::all_families()) {
    SCOPED_TRACE(family->name);
    const auto uid = family->random_uid(random, family->uid_sizes.front());
    for (const CardImage& image : {family->blank(uid), family->preset(uid, kelt::lab::Presets{})}) {
      const std::string text = format_card(image);
      CardImage read;
      std::string why;
      ASSERT_TRUE(parse_card(text, read, why)) << why << "\n" << text;
      EXPECT_EQ(format_card(read), text);
      std::string model_why;
      EXPECT_NE(family->make(read, model_why), nullptr) << model_why;
    }
  }
}

}  // namespace
