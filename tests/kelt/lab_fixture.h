// A private lab for each test: a fresh temporary folder named by KELT_LAB and
// holding the default lab (one USB reader "KR-U100 V3.12" with an S50 in its
// field). Other test folders include this header too.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kelt_lab.h"

namespace kelt_test {

// A whole file ("" when missing).
// Another process's change, as the library notices it.
inline void bump_generation(const std::filesystem::path& folder) {
  std::fstream counter(folder / "generation", std::ios::in | std::ios::out | std::ios::binary);
  uint64_t value = 0;
  counter.read(reinterpret_cast<char*>(&value), sizeof value);
  ++value;
  counter.seekp(0);
  counter.write(reinterpret_cast<const char*>(&value), sizeof value);
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline std::string read_text_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::string text(static_cast<size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  return text;
}

// A card's memory as kelt_lab_dump_card writes it ("" when it fails).
inline std::string card_dump(int reader, const char* slot) {
  std::vector<char> text(64 * 1024);
  if (kelt_lab_dump_card(reader, slot, text.data(), static_cast<int>(text.size())) != KELT_OK) return {};
  return text.data();
}

// The lab as kelt_lab_describe writes it.
inline std::string lab_description() {
  std::vector<char> text(64 * 1024);
  kelt_lab_describe(text.data(), static_cast<int>(text.size()));
  return text.data();
}

class LabFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelt-lab-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    ::setenv("KELT_LAB", folder_.c_str(), 1);
    kelt_lab_clear_faults();
    kelt_lab_trace_enable(0);
    kelt_lab_trace_clear();
    ASSERT_EQ(kelt_lab_reset(), KELT_OK) << kelt_lab_last_error();
  }

  void TearDown() override {
    kelt_lab_clear_faults();
    kelt_lab_trace_enable(0);
    kelt_lab_trace_clear();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  const std::filesystem::path& folder() const { return folder_; }

  // A file of the lab folder as it is on disk ("" when missing).
  std::string lab_file(const std::string& name) const { return read_text_file(folder_ / name); }

 private:
  std::filesystem::path folder_;
};

struct ProgramResult {
  int exit_status = -1;
  std::string out;
  std::string err;
};

// Runs a program with the test's environment and collects what it prints.
inline ProgramResult run_program(const std::string& path, const std::vector<std::string>& args) {
  ProgramResult result;
  std::array<int, 2> out{};
  std::array<int, 2> err{};
  if (::pipe(out.data()) != 0 || ::pipe(err.data()) != 0) return result;
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    ::close(out[0]);
    ::close(err[0]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(path.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  // The outputs are small; read one pipe after the other.
  auto drain = [](int fd, std::string& text) {
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    ::close(fd);
  };
  drain(out[0], result.out);
  drain(err[0], result.err);
  int status = 0;
  if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  return result;
}

}  // namespace kelt_test
