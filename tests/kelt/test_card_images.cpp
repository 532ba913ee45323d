// Card images through the lab: export, change, import, and what the card
// then answers; imports that are refused leave the lab as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include <filesystem>
#include <string>
#include <vector>

#include "kelt.h"
#include "lab_fixture.h"

namespace {

class CardImagesLab : public kelt_test::LabFixture {
 protected:
  // The S50 alone in the default field, so that an image finds its card by the slot.
  void SetUp() override {
    LabFixture::SetUp();
    for (const char* other : {"icode-sli", "em4100", "at88rf020"})
      ASSERT_EQ(kelt_lab_remove_card(1, "field", other), KELT_OK);
  }
  std::string file(const std::string& name) const { return (folder() / name).string(); }
  static std::string dump(int reader, const char* slot) { return kelt_test::card_dump(reader, slot); }
  static std::string described() { return kelt_test::lab_description(); }
  int import(const char* slot, const std::string& path, const char* family = nullptr, int flags = 0) {
    return kelt_lab_import_card(1, slot, path.c_str(), family, nullptr, -1, flags);
  }
};

// An image holds the card's keys: written to a new file of mode 0600 and
// renamed into place, never through a link someone put beside the target.
TEST_F(CardImagesLab, AnExportIsANewPrivateFileAndFollowsNoLink) {
  const std::string target = file("s50.json");
  const std::string victim = file("victim.txt");
  kelt_test::write_file(victim, "precious\n");
  std::filesystem::create_symlink(victim, target + ".part");
  const mode_t before = ::umask(0);
  const int exported = kelt_lab_export_card(1, "field", nullptr, target.c_str(), nullptr);
  ::umask(before);
  ASSERT_EQ(exported, KELT_OK) << kelt_lab_last_error();
  EXPECT_EQ(kelt_test::read_text_file(victim), "precious\n");
  EXPECT_NE(kelt_test::read_text_file(target).find("\"KeyA\""), std::string::npos);
  struct stat info {};
  ASSERT_EQ(::lstat(target.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder())) {
    const std::string name = entry.path().filename();
    if (name.rfind("s50.json", 0) == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"s50.json", "s50.json.part"})) << "no temporary file stays";
}

TEST_F(CardImagesLab, AnEditedImageIsWhatTheCardThenAnswers) {
  const std::string eml = file("s50.eml");
  ASSERT_EQ(kelt_lab_export_card(1, "field", nullptr, eml.c_str(), nullptr), KELT_OK) << kelt_lab_last_error();
  std::string text = kelt_test::read_text_file(eml);
  text.replace(33 * 4, 32, "0123456789ABCDEF0123456789ABCDEF");  // block 4
  kelt_test::write_file(eml, text);
  ASSERT_EQ(import("field", eml), KELT_OK) << kelt_lab_last_error();

  const int handle = rk_init(KELT_PORT_USB, 0);
  ASSERT_GT(handle, 0);
  const unsigned char key[6] = {0x3C, 0x8E, 0x51, 0xA9, 0xD2, 0x74};
  ASSERT_EQ(rk_load_key(handle, 0, 1, key), KELT_OK);
  uint32_t serial = 0;
  ASSERT_EQ(rk_card(handle, 1, &serial), KELT_OK);
  ASSERT_EQ(rk_authentication(handle, 0, 1), KELT_OK);
  unsigned char block[16] = {};
  ASSERT_EQ(rk_read(handle, 4, block), KELT_OK);
  EXPECT_EQ(block[0], 0x01);
  EXPECT_EQ(block[15], 0xEF);
  rk_exit(handle);

  // Export, import, export: the same bytes in every format.
  for (const char* name : {"a.json", "a.mfd", "a.bin", "a.dump", "a.eml"}) {
    const std::string first = file(std::string("1-") + name), second = file(std::string("2-") + name);
    ASSERT_EQ(kelt_lab_export_card(1, "field", nullptr, first.c_str(), nullptr), KELT_OK) << name;
    ASSERT_EQ(import("field", first), KELT_OK) << name << ": " << kelt_lab_last_error();
    ASSERT_EQ(kelt_lab_export_card(1, "field", nullptr, second.c_str(), nullptr), KELT_OK) << name;
    EXPECT_EQ(kelt_test::read_text_file(first), kelt_test::read_text_file(second)) << name;
  }
}

TEST_F(CardImagesLab, AnImageMakesANewCardInAnEmptyPlace) {
  const std::string image = file("card.json");
  ASSERT_EQ(kelt_lab_export_card(1, "field", "mifare-s50", image.c_str(), nullptr), KELT_OK);
  const std::string memory = dump(1, "field");
  int second = 0;
  ASSERT_EQ(kelt_lab_add_usb_reader(nullptr, &second), KELT_OK);
  ASSERT_EQ(kelt_lab_import_card(second, "field", image.c_str(), nullptr, nullptr, -1, 0), KELT_OK)
      << kelt_lab_last_error();
  EXPECT_EQ(dump(second, "field"), memory);  // its UID with it

  // Raw bytes of 1024 fit an S50 and an SLE4428: the family is named, or the card in the slot tells.
  const std::string raw = file("s50.bin");
  ASSERT_EQ(kelt_lab_export_card(1, "field", nullptr, raw.c_str(), nullptr), KELT_OK);
  ASSERT_EQ(kelt_lab_remove_card(second, "field", nullptr), KELT_OK);
  EXPECT_EQ(kelt_lab_import_card(second, "field", raw.c_str(), nullptr, nullptr, -1, 0), KELT_E_IMAGE_REFUSED);
  EXPECT_NE(std::string(kelt_lab_last_error()).find("name the family"), std::string::npos) << kelt_lab_last_error();
  ASSERT_EQ(kelt_lab_import_card(second, "field", raw.c_str(), "mifare-s50", nullptr, -1, 0), KELT_OK)
      << kelt_lab_last_error();
  EXPECT_EQ(import("field", raw), KELT_OK) << kelt_lab_last_error();
  // An SLE4442's memory onto the card in the contact slot keeps its code.
  const std::string sle = file("sle.bin");
  ASSERT_EQ(kelt_lab_export_card(1, "contact", nullptr, sle.c_str(), nullptr), KELT_OK);
  const std::string card = dump(1, "contact");
  EXPECT_EQ(import("contact", sle), KELT_OK) << kelt_lab_last_error();
  EXPECT_EQ(dump(1, "contact"), card);
}

TEST_F(CardImagesLab, WhatNeedsForceOrIsWrongChangesNothing) {
  const std::string eml = file("s50.eml");
  ASSERT_EQ(kelt_lab_export_card(1, "field", nullptr, eml.c_str(), nullptr), KELT_OK);
  const std::string original = kelt_test::read_text_file(eml);
  const std::string before = dump(1, "field") + described();

  // Another UID (with its BCC): force replaces the card's.
  std::string other_uid = original;
  other_uid.replace(0, 10, "0102030404");
  kelt_test::write_file(file("uid.eml"), other_uid);
  EXPECT_EQ(import("field", file("uid.eml")), KELT_E_IMAGE_NEEDS_FORCE);
  EXPECT_NE(std::string(kelt_lab_last_error()).find("01020304"), std::string::npos) << kelt_lab_last_error();

  // A trailer that would block its sector.
  std::string blocking = original;
  blocking.replace(33 * 7 + 12, 6, "FF0781");
  kelt_test::write_file(file("blocking.eml"), blocking);
  EXPECT_EQ(import("field", file("blocking.eml")), KELT_E_IMAGE_NEEDS_FORCE);
  EXPECT_NE(std::string(kelt_lab_last_error()).find("sector 1"), std::string::npos);

  // Faults of the file, of the place and of the arguments.
  kelt_test::write_file(file("short.eml"), original.substr(0, 33 * 10));
  EXPECT_EQ(import("field", file("short.eml")), KELT_E_IMAGE_REFUSED);
  EXPECT_EQ(import("field", file("missing.eml")), KELT_E_LAB_IO);
  EXPECT_EQ(import("sam1", eml), KELT_E_LAB_WRONG_SLOT);
  EXPECT_EQ(import("field", file("s50.txt")), KELT_E_BAD_ARGUMENT);  // no format known
  EXPECT_EQ(kelt_lab_import_card(1, "field", eml.c_str(), nullptr, nullptr, 300, 0), KELT_E_BAD_ARGUMENT);
  EXPECT_EQ(kelt_lab_export_card(1, "sam2", nullptr, file("x.bin").c_str(), nullptr), KELT_E_LAB_SLOT_EMPTY);
  EXPECT_EQ(kelt_lab_export_card(1, "field", nullptr, "/nonexistent/dir/x.bin", nullptr), KELT_E_LAB_IO);
  EXPECT_EQ(dump(1, "field") + described(), before);

  ASSERT_EQ(import("field", file("uid.eml"), nullptr, KELT_LAB_IMPORT_FORCE), KELT_OK) << kelt_lab_last_error();
  EXPECT_NE(described().find("field mifare-s50 uid 01020304"), std::string::npos);
}

}  // namespace
