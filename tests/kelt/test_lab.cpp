// The lab folder: its default content, sharing between processes, refused
// changes and damaged files.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kelt.h"
#include "lab_fixture.h"

namespace {

using kelt_test::LabFixture;
using kelt_test::write_file;

std::string describe() {
  std::vector<char> text(16384);
  if (kelt_lab_describe(text.data(), static_cast<int>(text.size())) != KELT_OK) return "(failed)";
  return text.data();
}

std::string dump(int reader, const char* slot) {
  std::vector<char> text(32768);
  if (kelt_lab_dump_card(reader, slot, text.data(), static_cast<int>(text.size())) != KELT_OK) return "(failed)";
  return text.data();
}

using Lab = LabFixture;

TEST_F(Lab, TheDefaultLabIsAUsbReaderWithACardOfEachProtocolAndASerialReaderWithCpuCards) {
  EXPECT_EQ(describe(), "lab " + folder().string() +
                            "\nreader 1 usb plugged \"KR-U100 V3.12\"\n  field mifare-s50 uid " KELT_LAB_DEFAULT_UID
                            "\n  field icode-sli uid " KELT_LAB_DEFAULT_LABEL_UID
                            "\n  field em4100 uid " KELT_LAB_DEFAULT_ID_CARD_UID
                            "\n  field at88rf020 uid " KELT_LAB_DEFAULT_AT88RF020_PUPI
                            "\n  contact sle4442 uid 44420001\n"
                            "reader 2 serial COM1 115200 plugged \"KR-S200 V2.05\"\n"
                            "  field cpu uid 5A1C3E77\n  field cpu-b uid B2F40916\n"
                            "  contact cpu uid C0A1E5D2\n  sam1 cpu uid 5A4D0001\n");
  const std::string memory = dump(1, "field");
  EXPECT_EQ(memory.rfind("mifare-s50 uid 5AC37E91\n", 0), 0u) << memory;
  EXPECT_NE(memory.find("0000: 5A C3 7E 91 76 08 04 00"), std::string::npos) << "UID, BCC, SAK, ATQA";
  EXPECT_NE(memory.find("0030: 3C 8E 51 A9 D2 74 FF 07 80 69 3C 8E 51 A9 D2 74"), std::string::npos)
      << "trailers answer to the preset key";
}

TEST_F(Lab, AnEmptyFolderGetsTheDefaultLabAtFirstUse) {
  const auto fresh = folder() / "fresh";
  ::setenv("KELT_LAB", fresh.c_str(), 1);
  const int handle = rk_init(KELT_PORT_USB, 0);
  ASSERT_GT(handle, 0) << kelt_lab_last_error();
  uint32_t tag = 0;
  EXPECT_EQ(rk_request(handle, 0, &tag), KELT_OK);
  EXPECT_NE(kelt_test::lab_row(fresh, "lab.txt"), "");
  struct stat info {};
  ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((fresh / "lab.db").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "the database holds keys";
}

TEST_F(Lab, FactoryCardsHaveTransportKeys) {
  ASSERT_EQ(kelt_lab_remove_card(1, "field", nullptr), KELT_OK);
  ASSERT_EQ(kelt_lab_insert_factory_card(1, "field", "mifare-s70", "04112233445566"), KELT_OK);
  const std::string memory = dump(1, "field");
  EXPECT_NE(memory.find("0000: 04 11 22 33 44 55 66 18 42 00"), std::string::npos) << memory.substr(0, 200);
  EXPECT_NE(memory.find("0FF0: FF FF FF FF FF FF FF 07 80 69 FF FF FF FF FF FF"), std::string::npos)
      << "the last trailer of a 4K";
}

TEST_F(Lab, ChangesReachOtherProcesses) {
  // The child changes the lab; this process sees it at its next call.
  const pid_t child = ::fork();
  if (child == 0) {
    const bool ok = kelt_lab_add_serial_reader(4, 38400, "KR-S300 V1.00", nullptr) == KELT_OK &&
                    kelt_lab_insert_card(3, "field", "mifare-s70", "11223344") == KELT_OK;
    ::_exit(ok ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_EQ(status, 0);
  const int handle = rk_init(4, 38400);
  ASSERT_GT(handle, 0);
  uint32_t tag = 0;
  ASSERT_EQ(rk_request(handle, 0, &tag), KELT_OK);
  EXPECT_EQ(tag, 0x0002u);

  // And the other way round: the child sees this process's unplug.
  ASSERT_EQ(kelt_lab_set_plugged(2, 0), KELT_OK);
  const pid_t second = ::fork();
  if (second == 0) ::_exit(rk_init(4, 38400) == -1 ? 0 : 1);
  ASSERT_EQ(::waitpid(second, &status, 0), second);
  EXPECT_EQ(status, 0);
}

TEST_F(Lab, RefusedChangesChangeNothing) {
  const std::string before = lab_file("lab.txt");
  struct Case {
    const char* what;
    int reader;
    const char* slot;
    const char* family;
    const char* uid;
    int status;
  };
  const Case cases[] = {
      {"second card in the contact slot", 1, "contact", "sle4442", nullptr, KELT_E_LAB_SLOT_TAKEN},
      {"contactless card in the contact slot", 1, "contact", "mifare-s50", nullptr, KELT_E_LAB_WRONG_SLOT},
      {"no such reader", 9, "field", "mifare-s50", nullptr, KELT_E_LAB_NO_SUCH_READER},
      {"no such slot", 1, "pocket", "mifare-s50", nullptr, KELT_E_BAD_ARGUMENT},
      {"no such family", 1, "field", "mifare-s99", nullptr, KELT_E_LAB_UNKNOWN_FAMILY},
      {"cascade tag as UID0", 1, "field", "mifare-s50", "88112233", KELT_E_BAD_ARGUMENT},
      {"5-byte UID", 1, "field", "mifare-s50", "0011223344", KELT_E_BAD_ARGUMENT},
      {"UID not hex", 1, "field", "mifare-s50", "ZZ112233", KELT_E_BAD_ARGUMENT},
  };
  ASSERT_EQ(kelt_lab_remove_card(1, "field", nullptr), KELT_OK);
  ASSERT_EQ(kelt_lab_insert_card(1, "field", "mifare-s50", KELT_LAB_DEFAULT_UID), KELT_OK);
  const std::string settled = lab_file("lab.txt");
  for (const Case& c : cases) {
    EXPECT_EQ(kelt_lab_insert_card(c.reader, c.slot, c.family, c.uid), c.status) << c.what;
    EXPECT_NE(std::string(kelt_lab_last_error()), "") << c.what;
    EXPECT_EQ(lab_file("lab.txt"), settled) << c.what;
  }
  EXPECT_EQ(kelt_lab_remove_card(1, "field", "mifare-s70"), KELT_E_LAB_SLOT_EMPTY);
  EXPECT_EQ(kelt_lab_remove_card(1, "sam2", nullptr), KELT_E_LAB_SLOT_EMPTY);
  EXPECT_EQ(lab_file("lab.txt"), settled);
  EXPECT_NE(before, "");
}

TEST_F(Lab, TheFolderHoldsTheDatabaseAloneAndRemovedCardsLeaveIt) {
  ASSERT_EQ(kelt_lab_add_usb_reader(nullptr, nullptr), KELT_OK);
  ASSERT_EQ(kelt_lab_insert_card(3, "field", "mifare-s70", nullptr), KELT_OK);
  ASSERT_EQ(kelt_lab_remove_card(1, "field", nullptr), KELT_OK);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder())) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"lab.db", "lab.db-shm", "lab.db-wal"}));
  std::string cards;
  ASSERT_TRUE(kelt_test::on_lab_database(folder(), "SELECT count(*) FROM cards", nullptr, &cards));
  EXPECT_EQ(cards, "6") << "the SLE4442 of the contact slot, the S70 and the serial reader's four CPU cards";
}

TEST_F(Lab, DumpNeedsRoomForTheWholeText) {
  std::array<char, 64> small;
  small.fill('#');
  EXPECT_EQ(kelt_lab_dump_card(1, "field", small.data(), static_cast<int>(small.size())), KELT_E_BUFFER_TOO_SMALL);
  EXPECT_EQ(small[0], '#');
  EXPECT_EQ(kelt_lab_dump_card(1, "sam2", small.data(), static_cast<int>(small.size())), KELT_E_LAB_SLOT_EMPTY);
}

class DamagedLab : public LabFixture {
 protected:
  // Damages a row as another program would, then lets the library notice.
  void damage(const std::string& name, const std::string& text) {
    ASSERT_TRUE(kelt_test::put_lab_row(folder(), name, text));
  }
  // How the library names that row in its messages.
  std::string named(const std::string& name) const {
    const std::string database = (folder() / "lab.db").string();
    if (name == "lab.txt") return "the lab's readers and cards in " + database;
    return "card " + name.substr(5, name.size() - 9) + " in " + database;
  }
};

TEST_F(DamagedLab, AnotherProcessNamesTheFileAndLeavesItAlone) {
  struct Case {
    const char* file;
    const char* text;
  };
  const Case cases[] = {
      {"lab.txt", "kelt-lab 1\nnext-reader 2\nnext-card 2\nreader 1 usb sideways 1 KR-U100 V3.12\n"},
      {"lab.txt", "kelt-lab 9\n"},
      {"lab.txt", "kelt-lab 1\nnext-reader 2\nnext-card 2\nreader 1 usb plugged 1 KR-U100"},  // no line end
      {"card-1.txt", "kelt-card 1\nfamily mifare-s50\nuid 5AC37E91\narea main 1024\n0000 00\n"},
      {"card-1.txt", "kelt-card 1\nfamily mifare-s70\nuid 5AC37E91\nend\n"},
      // Counters at their limit would overflow at the next id or plug-in.
      {"lab.txt", "kelt-lab 1\nnext-reader 2147483647\nnext-card 2\nreader 1 usb plugged 1 KR-U100 V3.12\n"},
      {"lab.txt", "kelt-lab 1\nnext-reader 2\nnext-card 18446744073709551615\n"},
      {"lab.txt", "kelt-lab 1\nnext-reader 2\nnext-card 2\nreader 1 usb unplugged 4294967295 KR-U100 V3.12\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.text);
    ASSERT_EQ(kelt_lab_reset(), KELT_OK);
    damage(c.file, c.text);
    const std::string path = named(c.file);
    const auto shown = kelt_test::run_program(KELTLAB_PATH, {"show"});
    EXPECT_EQ(shown.exit_status, 1);
    EXPECT_NE(shown.err.find(path), std::string::npos) << shown.err;
    const auto inserted = kelt_test::run_program(KELTLAB_PATH, {"add-reader", "usb"});
    EXPECT_EQ(inserted.exit_status, 1);
    EXPECT_EQ(lab_file(c.file), c.text) << "a damaged row is never overwritten";
  }
}

TEST_F(DamagedLab, ThisProcessNamesTheFileAndRefusesChanges) {
  const std::string text = "kelt-lab 1\nnext-reader 1\n";
  damage("lab.txt", text);
  EXPECT_EQ(rk_init(KELT_PORT_USB, 0), -KELT_E_LAB_DAMAGED);
  EXPECT_NE(std::string(kelt_lab_last_error()).find(named("lab.txt")), std::string::npos) << kelt_lab_last_error();
  EXPECT_EQ(kelt_lab_insert_card(1, "contact", "mifare-s50", nullptr), KELT_E_LAB_DAMAGED);
  EXPECT_EQ(kelt_lab_add_usb_reader(nullptr, nullptr), KELT_E_LAB_DAMAGED);
  EXPECT_EQ(lab_file("lab.txt"), text);
}

TEST_F(DamagedLab, OpenHandlesReportTheDamageAndResetRepairs) {
  const int handle = rk_init(KELT_PORT_USB, 0);
  ASSERT_GT(handle, 0);
  damage("lab.txt", "garbage\n");
  uint32_t tag = 0;
  EXPECT_EQ(rk_request(handle, 0, &tag), KELT_E_LAB_DAMAGED);
  EXPECT_EQ(rk_request(handle, 0, &tag), KELT_E_LAB_DAMAGED) << "and again, without reading the file anew";
  ASSERT_EQ(kelt_lab_reset(), KELT_OK);
  const int again = rk_init(KELT_PORT_USB, 0);
  ASSERT_GT(again, 0);
  EXPECT_EQ(rk_request(again, 0, &tag), KELT_OK);
}

TEST_F(DamagedLab, AMissingCardIsNamed) {
  ASSERT_TRUE(kelt_test::remove_lab_row(folder(), "card-1.txt"));
  // A process reading the lab afresh finds out (this one keeps its unchanged cards).
  const auto shown = kelt_test::run_program(KELTLAB_PATH, {"show"});
  EXPECT_EQ(shown.exit_status, 1);
  EXPECT_NE(shown.err.find(named("card-1.txt")), std::string::npos) << shown.err;
}

}  // namespace
