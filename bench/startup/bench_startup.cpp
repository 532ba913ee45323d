// Start-up to the first window: Corvid against a bare Qt main window, each
// started as a process on the offscreen platform and ending once its event
// loop runs. Corvid should stay within 1.5 times the bare window.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

extern char** environ;

namespace {

void run(benchmark::State& state, const char* program)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char* argv[] = { const_cast<char*>(program), nullptr };
    for (auto _ : state) {
        pid_t child = 0;
        if (::posix_spawn(&child, program, nullptr, nullptr, argv, environ) != 0) std::abort();
        int status = 0;
        if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
    }
}

void BM_BareMainWindow(benchmark::State& state) { run(state, BARE_WINDOW_PATH); }
BENCHMARK(BM_BareMainWindow)->Unit(benchmark::kMillisecond);

void BM_CorvidFirstWindow(benchmark::State& state) { run(state, CORVID_WINDOW_PATH); }
BENCHMARK(BM_CorvidFirstWindow)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
