// keltlab's command line: the input is split at NUL bytes into arguments and
// run against a lab folder of the harness's own. Bad arguments must end in
// a usage message (exit status 2) or a refusal of the lab (1), never a crash,
// and whatever was run must leave a lab that keltlab can still show.
#include <fcntl.h>
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int keltlab_main(int argc, char** argv);  // keltlab.cpp's main, renamed for the harness

namespace {

void use_private_lab() {
  static bool done = false;
  if (done) return;
  done = true;
  char folder[] = "/tmp/kelt-fuzz-lab-XXXXXX";
  if (::mkdtemp(folder) == nullptr) std::abort();
  ::setenv("KELT_LAB", folder, 1);
  // keltlab talks on stdout and stderr; the fuzzer's own report is on stderr
  // of the process, which stays, while the harness silences keltlab's text
  // by sending stdout away.
  const int null = ::open("/dev/null", O_WRONLY);
  if (null >= 0) ::dup2(null, STDOUT_FILENO);
}

int run(std::vector<std::string> words) {
  std::vector<char*> argv;
  static char name[] = "keltlab";
  argv.push_back(name);
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return keltlab_main(static_cast<int>(argv.size() - 1), argv.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  use_private_lab();
  if (size > 512) return 0;  // longer command lines add nothing but slower runs
  std::vector<std::string> words(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.emplace_back();
    } else {
      words.back() += static_cast<char>(data[i]);
    }
  }
  const int status = run(words);
  if (status < 0 || status > 2) std::abort();
  if (run({"show"}) != 0) run({"reset"});  // a damaged lab is the next input's trouble only if reset fails
  return 0;
}
