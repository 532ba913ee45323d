// Fault injection and the call trace.
#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "kelt.h"
#include "lab_fixture.h"

namespace {

using kelt_test::LabFixture;

std::vector<std::string> trace_lines() {
  std::vector<std::string> lines;
  std::array<char, 512> buffer{};
  for (int i = 0; i < kelt_lab_trace_count(); ++i) {
    if (kelt_lab_trace_line(i, buffer.data(), static_cast<int>(buffer.size())) == KELT_OK)
      lines.emplace_back(buffer.data());
  }
  return lines;
}

using Faults = LabFixture;

TEST_F(Faults, TheNthCallFailsWithTheCodeAndWritesNothing) {
  const int handle = rk_init(KELT_PORT_USB, 0);
  ASSERT_GT(handle, 0);
  ASSERT_EQ(kelt_lab_fail_call("rk_request", 2, 4242), KELT_OK);
  uint32_t tag = 0;
  EXPECT_EQ(rk_request(handle, 1, &tag), KELT_OK);
  tag = 0xDEADBEEF;
  EXPECT_EQ(rk_request(handle, 1, &tag), 4242);
  EXPECT_EQ(tag, 0xDEADBEEFu);
  EXPECT_EQ(rk_request(handle, 1, &tag), KELT_OK) << "a fault fires once";
}

TEST_F(Faults, RkInitCanBeMadeToFail) {
  ASSERT_EQ(kelt_lab_fail_call("rk_init", 1, -1), KELT_OK);
  EXPECT_EQ(rk_init(KELT_PORT_USB, 0), -1);
  EXPECT_GT(rk_init(KELT_PORT_USB, 0), 0);
}

TEST_F(Faults, OnlyFunctionsOfTheLibraryCanBeNamed) {
  for (const char* name : {"rk_no_such_function", "a_hex", "kelt_lab_reset", "printf", ""}) {
    EXPECT_EQ(kelt_lab_fail_call(name, 1, 1), KELT_E_BAD_ARGUMENT) << name;
  }
  EXPECT_EQ(kelt_lab_fail_call(nullptr, 1, 1), KELT_E_BAD_ARGUMENT);
  EXPECT_EQ(kelt_lab_fail_call("rk_read", 0, 1), KELT_E_BAD_ARGUMENT);
  EXPECT_EQ(kelt_lab_fail_call("RKCosGetBalance", 1, 1), KELT_OK);
}

TEST_F(Faults, ACardLeavesAfterTheGivenCalls) {
  const int handle = rk_init(KELT_PORT_USB, 0);
  ASSERT_GT(handle, 0);
  ASSERT_EQ(kelt_lab_remove_card_after(1, "field", 2), KELT_OK);
  uint32_t word = 0;
  EXPECT_EQ(rk_card(handle, 1, &word), KELT_OK);
  EXPECT_EQ(rk_read(handle, 4, nullptr), KELT_E_BAD_ARGUMENT) << "refused calls count too";
  EXPECT_EQ(rk_card(handle, 1, &word), KELT_E_NO_CARD);
  EXPECT_EQ(lab_file("card-1.txt"), "") << "the card is out of the lab";
  EXPECT_EQ(kelt_lab_remove_card_after(7, "field", 1), KELT_E_LAB_NO_SUCH_READER);
  EXPECT_EQ(kelt_lab_remove_card_after(1, "field", 0), KELT_E_BAD_ARGUMENT);
}

TEST_F(Faults, MifarePlusBeforeActivationAsksForIt) {
  const int handle = rk_init(KELT_PORT_USB, 0);
  EXPECT_EQ(rk_MFPlusL0_CommitPerso(handle), KELT_E_CARD_NOT_RESET);
}

using Trace = LabFixture;

TEST_F(Trace, EveryCallIsOneLineWithKeysMasked) {
  kelt_lab_trace_enable(1);
  const unsigned char key[6] = {0x3C, 0x8E, 0x51, 0xA9, 0xD2, 0x74};
  const unsigned char block[16] = {0xA0, 0xA1};
  char version[KELT_VERSION_SIZE];
  uint32_t tag = 0;
  const int handle = rk_init(KELT_PORT_USB, 0);
  rk_getver(handle, version);
  rk_config_card(handle, 'A');
  rk_request(handle, 0, &tag);
  rk_load_key(handle, 4, 15, key);
  rk_write(handle, 8, block);
  kelt_lab_trace_enable(0);
  rk_beep(handle, 1);
  const std::string h = std::to_string(handle);
  const std::vector<std::string> expected = {
      "rk_init(100, 0) = " + h,
      "rk_getver(" + h + ", buf) = 0",
      "rk_config_card(" + h + ", 65) = 0",
      "rk_request(" + h + ", 0, tagtype) = 0",
      "rk_load_key(" + h + ", 4, 15, ******) = 0",
      "rk_write(" + h + ", 8, A0A10000000000000000000000000000) = 1",  // 16 bytes in hex; the card was not selected
  };
  EXPECT_EQ(trace_lines(), expected);
  kelt_lab_trace_clear();
  EXPECT_EQ(kelt_lab_trace_count(), 0);
  std::array<char, 8> small{};
  EXPECT_EQ(kelt_lab_trace_line(0, small.data(), static_cast<int>(small.size())), KELT_E_OUT_OF_RANGE);
}

TEST_F(Trace, KeltTraceAppendsToAFileWithKeysMasked) {
  const std::string file = (folder() / "trace.log").string();
  ::setenv("KELT_TRACE", file.c_str(), 1);
  const auto first = kelt_test::run_program(TRACE_PROBE_PATH, {});
  const auto second = kelt_test::run_program(TRACE_PROBE_PATH, {});
  ::unsetenv("KELT_TRACE");
  ASSERT_EQ(first.exit_status, 0) << first.err;
  ASSERT_EQ(second.exit_status, 0) << second.err;
  const std::string text = kelt_test::read_text_file(file);
  const std::string one_run =
      "rk_init(100, 0) = 1\n"
      "rk_load_key(1, 0, 1, ******) = 0\n"
      "rk_beep(1, 10) = 0\n"
      "rk_exit(1) = 0\n";
  EXPECT_EQ(text, one_run + one_run) << "appended, not replaced";
  EXPECT_EQ(text.find("3C8E51A9D274"), std::string::npos);
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

}  // namespace
