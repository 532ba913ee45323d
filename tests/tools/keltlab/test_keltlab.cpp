#include <string>
#include <vector>

#include "kelt.h"
#include "lab_fixture.h"

namespace {

using kelt_test::LabFixture;
using kelt_test::run_program;

using Keltlab = LabFixture;

TEST_F(Keltlab, BadArgumentsGiveOneLineAndStatus2AndChangeNothing) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"show", "extra"},
      {"add-reader"},
      {"add-reader", "bluetooth"},
      {"add-reader", "usb", "--colour", "red"},
      {"add-reader", "usb", "--version"},
      {"add-reader", "serial", "--port", "2"},
      {"add-reader", "serial", "--port", "two", "--rate", "9600"},
      {"add-reader", "serial", "--port", "6", "--rate", "9600"},
      {"add-reader", "serial", "--port", "2", "--rate", "9601"},
      {"add-reader", "usb", "--version", std::string(255, 'V')},
      {"insert", "1", "field"},
      {"insert", "one", "field", "mifare-s50"},
      {"insert", "1", "pocket", "mifare-s50"},
      {"insert", "1", "field", "mifare-s99"},
      {"insert", "1", "field", "mifare-s50", "--uid", "XYZ"},
      {"unplug"},
      {"unplug", "1", "2"},
      {"dump", "1"},
      {"export", "1", "field"},
      {"export", "1", "field", "card.bin", "--force"},
      {"import", "1", "field", "card.eml", "--fill", "GG"},
      {"import", "1", "field", "card.eml", "--fill", "1"},
      {"capture", "contact", "card.mfd", "--keys", "keys.txt"},
      {"capture", "field", "card.mfd"},
      {"capture", "field", "card.mfd", "--keys", "no-such-key-file.txt"},
  };
  const std::string before = lab_file("lab.txt");
  for (const auto& args : cases) {
    std::string shown;
    for (const auto& arg : args) shown += arg.substr(0, 20) + " ";
    SCOPED_TRACE(shown);
    const auto result = run_program(KELTLAB_PATH, args);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.err.rfind("keltlab: ", 0), 0u) << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(lab_file("lab.txt"), before);
  }
}

TEST_F(Keltlab, RefusedCommandsGiveStatus1AndChangeNothing) {
  const std::vector<std::vector<std::string>> cases = {
      {"insert", "1", "contact", "sle4428"},  // the contact slot already holds a card
      {"insert", "1", "contact", "mifare-s50"},
      {"remove", "1", "sam1"},
      {"remove", "4", "field"},
      {"unplug", "4"},
      {"dump", "1", "sam2"},
  };
  const std::string before = lab_file("lab.txt");
  for (const auto& args : cases) {
    std::string shown;
    for (const auto& arg : args) shown += arg + " ";
    SCOPED_TRACE(shown);
    const auto result = run_program(KELTLAB_PATH, args);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err.rfind("keltlab: ", 0), 0u) << result.err;
    EXPECT_EQ(lab_file("lab.txt"), before);
  }
}

TEST_F(Keltlab, BuildsALabThatTheLibrarySees) {
  EXPECT_EQ(run_program(KELTLAB_PATH, {"add-reader", "serial", "--port", "2", "--rate", "9600"}).out, "reader 3\n");
  EXPECT_EQ(run_program(KELTLAB_PATH, {"insert", "3", "field", "mifare-s70", "--uid", "04112233445566"}).exit_status,
            0);
  EXPECT_EQ(run_program(KELTLAB_PATH, {"unplug", "1"}).exit_status, 0);
  const auto shown = run_program(KELTLAB_PATH, {"show"});
  EXPECT_EQ(shown.out, "lab " + folder().string() +
                           "\nreader 1 usb unplugged \"KR-U100 V3.12\"\n"
                           "  field mifare-s50 uid 5AC37E91\n"
                           "  field icode-sli uid E004010012345678\n"
                           "  field em4100 uid 06001259E3\n"
                           "  field at88rf020 uid 3C5A7E91\n"
                           "  contact sle4442 uid 44420001\n"
                           "reader 2 serial COM1 115200 plugged \"KR-S200 V2.05\"\n"
                           "  field cpu uid 5A1C3E77\n  field cpu-b uid B2F40916\n"
                           "  contact cpu uid C0A1E5D2\n  sam1 cpu uid 5A4D0001\n"
                           "reader 3 serial COM3 9600 plugged \"KR-S200 V2.05\"\n"
                           "  field mifare-s70 uid 04112233445566\n");

  EXPECT_EQ(rk_init(KELT_PORT_USB, 0), -1) << "the USB reader is unplugged";
  const int handle = rk_init(2, 9600);
  ASSERT_GT(handle, 0);
  uint32_t tag = 0;
  ASSERT_EQ(rk_request(handle, 0, &tag), KELT_OK);
  EXPECT_EQ(tag, 0x0042u);

  const auto dumped = run_program(KELTLAB_PATH, {"dump", "3", "field"});
  EXPECT_EQ(dumped.exit_status, 0);
  EXPECT_EQ(dumped.out.rfind("mifare-s70 uid 04112233445566\n", 0), 0u);

  EXPECT_EQ(run_program(KELTLAB_PATH, {"remove", "3", "field"}).exit_status, 0);
  EXPECT_EQ(rk_request(handle, 0, &tag), KELT_E_NO_CARD);
  EXPECT_EQ(run_program(KELTLAB_PATH, {"reset"}).exit_status, 0);
  EXPECT_EQ(lab_file("card-10.txt"), "") << "the S70 after the default cards";
}

TEST_F(Keltlab, PutsSeveralCardsInOneFieldAndTakesOneOutByItsUid) {
  EXPECT_EQ(run_program(KELTLAB_PATH, {"insert", "1", "field", "mifare-s50", "--uid", "11223344"}).exit_status, 0)
      << "beside the default S50";
  EXPECT_EQ(run_program(KELTLAB_PATH, {"insert", "1", "field", "mifare-ultralight"}).exit_status, 0);
  const std::string shown = run_program(KELTLAB_PATH, {"show"}).out;
  EXPECT_NE(shown.find("  field mifare-s50 uid 5AC37E91\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("  field mifare-s50 uid 11223344\n"), std::string::npos) << shown;

  EXPECT_EQ(run_program(KELTLAB_PATH, {"remove", "1", "field", "--uid", "5AC37E91"}).exit_status, 0);
  const std::string after = run_program(KELTLAB_PATH, {"show"}).out;
  EXPECT_EQ(after.find("5AC37E91"), std::string::npos) << after;
  EXPECT_NE(after.find("11223344"), std::string::npos) << "the other S50 stays";
  EXPECT_EQ(run_program(KELTLAB_PATH, {"remove", "1", "field", "--uid", "5AC37E91"}).exit_status, 1);
  EXPECT_EQ(run_program(KELTLAB_PATH, {"remove", "1", "field", "mifare-s50", "--uid", "11223344"}).exit_status, 2);
}

TEST_F(Keltlab, ExportsAndImportsCardImages) {
  const std::string image = (folder() / "s50.json").string();
  EXPECT_EQ(run_program(KELTLAB_PATH, {"export", "1", "field", image, "--family", "mifare-s50"}).exit_status, 0);
  EXPECT_EQ(run_program(KELTLAB_PATH, {"import", "1", "field", image, "--format", "json", "--family", "mifare-s50"})
                .exit_status,
            0);
  const auto refused = run_program(KELTLAB_PATH, {"import", "1", "contact", image});
  EXPECT_EQ(refused.exit_status, 1);
  EXPECT_NE(refused.err.find("does not fit"), std::string::npos) << refused.err;
}

// The presets live in the lab's database: keltlab shows them and replaces
// them by a checked text; cards put in afterwards answer to them.
TEST_F(Keltlab, ShowsAndReplacesThePresets) {
  const auto shown = run_program(KELTLAB_PATH, {"presets"});
  EXPECT_EQ(shown.exit_status, 0);
  EXPECT_NE(shown.out.find("mifare-classic-key 3C8E51A9D274\n"), std::string::npos) << shown.out;
  const std::string file = (folder() / "presets").string();
  kelt_test::write_file(file, "kelt-presets 1\nmifare-classic-key 0102030405A6\n");
  EXPECT_EQ(run_program(KELTLAB_PATH, {"set-presets", file}).exit_status, 0);
  EXPECT_NE(run_program(KELTLAB_PATH, {"presets"}).out.find("mifare-classic-key 0102030405A6\n"), std::string::npos);
  ASSERT_EQ(run_program(KELTLAB_PATH, {"remove", "1", "field", "mifare-s50"}).exit_status, 0);
  ASSERT_EQ(run_program(KELTLAB_PATH, {"insert", "1", "field", "mifare-s50"}).exit_status, 0);
  EXPECT_NE(run_program(KELTLAB_PATH, {"dump", "1", "field"}).out.find("0030: 01 02 03 04 05 A6 FF 07 80 69"),
            std::string::npos);

  kelt_test::write_file(file, "kelt-presets 1\nmifare-classic-key 0102\n");
  const auto refused = run_program(KELTLAB_PATH, {"set-presets", file});
  EXPECT_EQ(refused.exit_status, 2);
  EXPECT_NE(refused.err.find("line 2"), std::string::npos) << refused.err;
  EXPECT_NE(run_program(KELTLAB_PATH, {"presets"}).out.find("0102030405A6"), std::string::npos) << "kept";
}

TEST_F(Keltlab, HelpListsTheCommands) {
  const auto help = run_program(KELTLAB_PATH, {"--help"});
  EXPECT_EQ(help.exit_status, 0);
  for (const char* command :
       {"show", "families", "add-reader usb", "add-reader serial", "remove-reader", "unplug", "plug", "insert",
        "remove", "dump", "export", "import", "capture", "presets", "set-presets", "reset", "clear"}) {
    EXPECT_NE(help.out.find(std::string("  ") + command), std::string::npos) << command;
  }
  // Both listings follow the library's family table: a line a family, with its slots.
  const auto families = run_program(KELTLAB_PATH, {"families"});
  EXPECT_EQ(families.exit_status, 0);
  std::vector<std::string> lines;
  for (size_t at = 0, end = 0; (end = families.out.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(families.out.substr(at, end - at));
  int count = 0;
  for (; const char* name = kelt_lab_family_name(count); ++count) {
    ASSERT_LT(static_cast<size_t>(count), lines.size());
    const std::string& line = lines[static_cast<size_t>(count)];
    EXPECT_EQ(line.rfind(std::string(name) + " ", 0), 0u) << line;
    EXPECT_NE(line.find(kelt_lab_family_slots(count)), std::string::npos) << line;
    EXPECT_NE(help.out.find("\n  " + std::string(name) + " "), std::string::npos) << name;
  }
  EXPECT_EQ(lines.size(), static_cast<size_t>(count));
  EXPECT_EQ(std::string(kelt_lab_family_name(0)) + " " + kelt_lab_family_slots(0), "mifare-s50 field");
}

}  // namespace
