// KELT_CAPTURE: the frames of a run, read back by tshark, whose ISO 14443
// dissector must name them in order (and its ISO 7816 dissector the APDU),
// with keys masked; and the file is created only where nothing stood.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "lab_fixture.h"

namespace {

using kelt_test::LabFixture;

std::string find_in_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path == nullptr ? "" : path);
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::filesystem::path candidate = std::filesystem::path(folder) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

class Capture : public LabFixture {
 protected:
  kelt_test::ProgramResult run_probe(const std::string& file, std::vector<std::string> args = {}) {
    ::setenv("KELT_CAPTURE", file.c_str(), 1);
    auto result = kelt_test::run_program(CAPTURE_PROBE_PATH, args);
    ::unsetenv("KELT_CAPTURE");
    return result;
  }
};

// Each line: the dissector's summary, the UID it read, the frame's comment,
// the PCB of an ISO 14443-4 block, the interface.
std::vector<std::string> dissected(const std::string& tshark, const std::string& file) {
  const auto run = kelt_test::run_program(
      tshark, {"-r", file, "-d", "iso14443.subdissector,iso7816", "-T", "fields", "-E", "separator=|", "-e",
               "_ws.col.Info", "-e", "iso14443.uid_cln", "-e", "frame.comment", "-e", "iso14443.pcb", "-e",
               "frame.interface_name"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  std::vector<std::string> lines;
  std::stringstream text(run.out);
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

TEST_F(Capture, TsharkNamesEveryFrameOfAnS50PassAndACpuCardSelectInOrder) {
  const std::string tshark = find_in_path("tshark");
  if (tshark.empty()) GTEST_SKIP() << "tshark is not installed (tools/setup.sh installs it)";
  const std::string file = (folder() / "run.pcapng").string();
  const auto probe = run_probe(file);
  ASSERT_EQ(probe.exit_status, 0) << probe.err;

  const auto lines = dissected(tshark, file);
  // What the dissector must name, in this order (other frames between them).
  const std::vector<std::string> expected = {"Field on", "REQA",   "ATQA", "Anticollision", "UID", "Select",
                                             "SAK",      "HLTA",   "WUPA", "ATQA",          "UID", "Select",
                                             "SAK",      "RATS",   "ATS",  "Select file",   "Response APDU"};
  size_t next = 0;
  for (const auto& line : lines) {
    if (next < expected.size() && line.starts_with(expected[next])) ++next;
    // The APDU travels in an I-block (PCB 02 or 03).
    if (line.starts_with("Select file")) {
      EXPECT_TRUE(line.find("|0x02|") != std::string::npos || line.find("|0x03|") != std::string::npos) << line;
    }
  }
  EXPECT_EQ(next, expected.size()) << "missing from the capture: " << (next < expected.size() ? expected[next] : "")
                                   << "\n" << testing::PrintToString(lines);

  // The UID the dissector read is the card's, the key is nowhere, the
  // frames after the authentication say they are plaintext.
  bool uid_seen = false, masked = false, plaintext = false;
  for (const auto& line : lines) {
    uid_seen = uid_seen || line.find("|" + std::string("5ac37e91") + "|") != std::string::npos;
    masked = masked || line.find("key material masked") != std::string::npos;
    plaintext = plaintext || line.find("plaintext") != std::string::npos;
  }
  EXPECT_TRUE(uid_seen);
  EXPECT_TRUE(masked);
  EXPECT_TRUE(plaintext);
  const std::string bytes = kelt_test::read_text_file(file);
  EXPECT_EQ(bytes.find(std::string("\x3C\x8E\x51\xA9\xD2\x74", 6)), std::string::npos) << "the key is in clear";

  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(Capture, AProcessKilledMidRunLeavesAFileThatReadsToItsLastRecord) {
  const std::string tshark = find_in_path("tshark");
  if (tshark.empty()) GTEST_SKIP() << "tshark is not installed (tools/setup.sh installs it)";
  const std::string file = (folder() / "killed.pcapng").string();
  ASSERT_EQ(run_probe(file, {"--killed"}).exit_status, 0);
  const auto lines = dissected(tshark, file);  // tshark's status 0: nothing damaged
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.back().starts_with("HLTA")) << "the last frame before the end: " << lines.back();
}

// Stamps in nanoseconds and the line of each record, as tshark reads them.
struct Read {
  int exit_status = -1;
  std::string err;
  std::vector<std::string> infos;
  std::vector<long long> deltas_ns;  // from the record before
};

Read read_stamps(const std::string& tshark, const std::string& file) {
  const auto run = kelt_test::run_program(
      tshark, {"-r", file, "-T", "fields", "-E", "separator=|", "-e", "frame.time_delta", "-e", "_ws.col.Info"});
  Read read{run.exit_status, run.err, {}, {}};
  std::stringstream text(run.out);
  for (std::string line; std::getline(text, line);) {
    const size_t bar = line.find('|');
    if (bar == std::string::npos) continue;
    // "0.000000001": whole seconds, then nine digits of nanoseconds.
    const std::string delta = line.substr(0, bar);
    const size_t point = delta.find('.');
    long long ns = -1;
    if (point != std::string::npos && delta.size() - point - 1 == 9)
      ns = std::stoll(delta.substr(0, point)) * 1000000000LL + std::stoll(delta.substr(point + 1));
    read.deltas_ns.push_back(ns);
    read.infos.push_back(line.substr(bar + 1));
  }
  return read;
}

// A capture of several of its mapped windows, whether the process ends
// normally (the file cut to its records) or is killed (a filler after
// them): every record there, in order, its stamp after the one before.
TEST_F(Capture, ACaptureOfSeveralMegabytesReadsWholeInOrderHoweverTheProcessEnds) {
  const std::string tshark = find_in_path("tshark");
  if (tshark.empty()) GTEST_SKIP() << "tshark is not installed (tools/setup.sh installs it)";
  constexpr long kReads = 40000;  // two records each, about 3 MB
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "killed" : "ended normally");
    const std::string file = (folder() / (killed ? "killed.pcapng" : "ended.pcapng")).string();
    std::vector<std::string> args = {"--reads", std::to_string(kReads)};
    if (killed) args.push_back("--killed");
    const auto probe = run_probe(file, args);
    ASSERT_EQ(probe.exit_status, 0) << probe.err;
    EXPECT_GT(std::filesystem::file_size(file), size_t{2} << 20);

    const Read read = read_stamps(tshark, file);
    EXPECT_EQ(read.exit_status, 0) << read.err;
    ASSERT_GT(read.infos.size(), size_t{2 * kReads});
    for (size_t i = 1; i < read.deltas_ns.size(); ++i) {
      ASSERT_GT(read.deltas_ns[i], 0) << "record " << i + 1 << " is not after the one before";
    }
    // The halt after the reads, then (unless killed) the field switched off
    // and the CPU card's part.
    size_t halt = 0;
    for (size_t i = 0; i < read.infos.size(); ++i) {
      if (read.infos[i].starts_with("HLTA")) halt = i;
    }
    EXPECT_GT(halt, size_t{2 * kReads});
    if (killed) {
      EXPECT_EQ(halt + 1, read.infos.size()) << "after the halt: " << read.infos.back();
    } else {
      ASSERT_LT(halt + 1, read.infos.size());
      EXPECT_TRUE(read.infos[halt + 1].starts_with("Field off")) << read.infos[halt + 1];
    }
  }
}

// A disk that fills mid-run (a file size limit that falls inside a window):
// the capture ends with a line on stderr, the calls go on, and the file of
// a process killed later still reads to its last record.
TEST_F(Capture, AFullDiskEndsTheCaptureAndLeavesAFileThatReads) {
  const std::string tshark = find_in_path("tshark");
  if (tshark.empty()) GTEST_SKIP() << "tshark is not installed (tools/setup.sh installs it)";
  const std::string file = (folder() / "full.pcapng").string();
  constexpr size_t kLimit = (size_t{3} << 20) / 2;  // half of the second window
  const auto probe = run_probe(file, {"--reads", "40000", "--file-limit", std::to_string(kLimit), "--killed"});
  ASSERT_EQ(probe.exit_status, 0) << "the calls go on: " << probe.err;
  EXPECT_NE(probe.err.find("the capture ends here"), std::string::npos) << probe.err;
  EXPECT_LE(std::filesystem::file_size(file), kLimit);
  const Read read = read_stamps(tshark, file);
  EXPECT_EQ(read.exit_status, 0) << read.err;
  EXPECT_GT(read.infos.size(), size_t{10000});
}

// A reader opened by a static object and closed by its destructor, after
// the capture's state (built at the first frame) has ended: quietly, and
// the file reads to its last record.
TEST_F(Capture, AReaderClosedByAStaticsDestructorFindsTheCaptureEnded) {
  const std::string tshark = find_in_path("tshark");
  if (tshark.empty()) GTEST_SKIP() << "tshark is not installed (tools/setup.sh installs it)";
  const std::string file = (folder() / "at-exit.pcapng").string();
  const auto probe = run_probe(file, {"--closed-at-exit"});
  ASSERT_EQ(probe.exit_status, 0) << probe.err;
  EXPECT_EQ(probe.err.find("kelt:"), std::string::npos) << probe.err;
  const Read read = read_stamps(tshark, file);
  EXPECT_EQ(read.exit_status, 0) << read.err;
  ASSERT_FALSE(read.infos.empty());
  EXPECT_TRUE(read.infos.back().starts_with("HLTA")) << read.infos.back();
}

// A child of fork shares the mapping but not the parent's place in it: it
// captures nothing (the parent then ends unannounced, so that nothing of it
// covers what the child might have written).
TEST_F(Capture, AChildOfForkCapturesNothing) {
  const std::string tshark = find_in_path("tshark");
  if (tshark.empty()) GTEST_SKIP() << "tshark is not installed (tools/setup.sh installs it)";
  const std::string file = (folder() / "forked.pcapng").string();
  const auto probe = run_probe(file, {"--fork"});
  ASSERT_EQ(probe.exit_status, 0) << probe.err;
  // The child's read of block 6 to the card: version, event, length 4, READ 6.
  const std::string child_read("\x00\xFE\x00\x04\x30\x06", 6);
  EXPECT_EQ(kelt_test::read_text_file(file).find(child_read), std::string::npos) << "the child's frame is there";
  const Read read = read_stamps(tshark, file);
  EXPECT_EQ(read.exit_status, 0) << read.err;
  EXPECT_FALSE(read.infos.empty());
}

TEST_F(Capture, NeverWritesIntoAFileOrThroughALinkThatIsThere) {
  const std::filesystem::path existing = folder() / "existing.pcapng";
  kelt_test::write_file(existing, "keep");
  const std::filesystem::path link = folder() / "link.pcapng";
  std::filesystem::create_symlink(folder() / "target.pcapng", link);
  for (const auto& file : {existing, link}) {
    const auto probe = run_probe(file.string());
    EXPECT_EQ(probe.exit_status, 0) << "the calls work without a capture: " << probe.err;
    EXPECT_NE(probe.err.find("captures nothing"), std::string::npos) << probe.err;
  }
  EXPECT_EQ(kelt_test::read_text_file(existing), "keep");
  EXPECT_FALSE(std::filesystem::exists(folder() / "target.pcapng"));
}

}  // namespace
