// Start-up to the first painted window: Pavo, Corvid and the lab desk each
// against a bare Qt main window. Every program is started as a process on
// the offscreen platform, in a home of its own, and timed from outside until
// it exits after its first paint; bare and program runs alternate, so that a
// change in the machine's load reaches both. Prints the median wall times,
// the peak memory (maximum resident set) and their ratios to the bare window.
//
//   startup_bench [PAIRS]     (default 20 pairs per program)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Run {
    double milliseconds;
    long peakKib;
};

struct Program {
    const char* name;
    const char* path;
    double wallLimit; // ratio to the bare window's wall time; 0: shown for reference
    double memoryLimit; // ratio to the bare window's peak memory
};

bool runOnce(const char* program, Run& run)
{
    char* argv[] = { const_cast<char*>(program), nullptr };
    // The programs' remarks on the offscreen platform would drown the figures.
    posix_spawn_file_actions_t quiet;
    ::posix_spawn_file_actions_init(&quiet);
    ::posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, program, &quiet, nullptr, argv, environ);
    ::posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) return false;
    int status = 0;
    rusage usage {};
    if (::wait4(child, &status, 0, &usage) != child) return false;
    const auto end = std::chrono::steady_clock::now();
    run.milliseconds = std::chrono::duration<double, std::milli>(end - start).count();
    run.peakKib = usage.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

template <class T>
T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// A home, data, state and settings folder of the benchmark's own, so that the
// programs find (after the first run, which creates them) their lab and key file.
std::filesystem::path privateHome()
{
    char pattern[] = "/tmp/startup-bench-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (!made) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    const std::filesystem::path home(made);
    ::setenv("HOME", made, 1);
    for (const char* variable : { "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
             "XDG_RUNTIME_DIR" }) {
        const std::filesystem::path folder = home / variable;
        std::filesystem::create_directories(folder);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        ::setenv(variable, folder.c_str(), 1);
    }
    ::unsetenv("KELT_LAB");
    return home;
}

} // namespace

int main(int argc, char** argv)
{
    int pairs = 20;
    if (argc > 1) {
        char* end = nullptr;
        const long parsed = std::strtol(argv[1], &end, 10);
        if (!end || *end != '\0' || parsed < 1 || parsed > 1000) {
            std::fprintf(stderr, "usage: %s [PAIRS (1-1000)]\n", argv[0]);
            return 2;
        }
        pairs = static_cast<int>(parsed);
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::filesystem::path home = privateHome();

    const Program bare { "bare Qt window", BARE_WINDOW_PATH, 1.0, 1.0 };
    const Program programs[] = {
        // What any window pays for its first line of text (fonts found and loaded).
        { "text only", TEXT_WINDOW_PATH, 0, 0 },
        // The same in Chinese, in the CJK face Corvid draws its texts with.
        { "Chinese text only", CJK_TEXT_WINDOW_PATH, 0, 0 },
        // A plain Qt window with the parts of Pavo's: what Qt itself costs for them.
        { "Qt, Pavo's parts", PARTS_WINDOW_PATH, 0, 0 },
        { "Pavo", PAVO_WINDOW_PATH, 1.05, 1.10 },
        { "Corvid", CORVID_WINDOW_PATH, 1.10, 1.20 },
        { "lab desk", DESK_WINDOW_PATH, 1.05, 1.10 },
    };

    std::printf("start-up to the first painted window, %d pairs each; load average before: %s\n", pairs,
        loadAverage().c_str());
    bool allMet = true;
    for (const Program& program : programs) {
        Run warm {};
        if (!runOnce(program.path, warm) || !runOnce(bare.path, warm)) {
            std::fprintf(stderr, "%s did not start and end cleanly\n", program.name);
            return 1;
        }
        std::vector<double> bareTimes, times;
        std::vector<long> bareMemory, memory;
        for (int i = 0; i < pairs; ++i) {
            Run a {}, b {};
            // Alternate which goes first, so neither always follows the other.
            const bool bareFirst = i % 2 == 0;
            const bool ok = bareFirst ? runOnce(bare.path, a) && runOnce(program.path, b)
                                      : runOnce(program.path, b) && runOnce(bare.path, a);
            if (!ok) {
                std::fprintf(stderr, "%s: a run failed\n", program.name);
                return 1;
            }
            bareTimes.push_back(a.milliseconds);
            bareMemory.push_back(a.peakKib);
            times.push_back(b.milliseconds);
            memory.push_back(b.peakKib);
        }
        const double wall = median(times) / median(bareTimes);
        const double peak = static_cast<double>(median(memory)) / static_cast<double>(median(bareMemory));
        const bool reference = program.wallLimit == 0;
        const bool met = reference || (wall <= program.wallLimit && peak <= program.memoryLimit);
        allMet = allMet && met;
        std::printf("%-17s %7.1f ms against %7.1f ms: %.2fx; peak %6.1f against %6.1f MiB: %.2fx", program.name,
            median(times), median(bareTimes), wall, median(memory) / 1024.0, median(bareMemory) / 1024.0, peak);
        if (reference) {
            std::printf("  (for reference)\n");
        } else {
            std::printf("  (limits %.2fx, %.2fx)%s\n", program.wallLimit, program.memoryLimit, met ? "" : "  NOT MET");
        }
    }
    std::printf("load average after: %s\n", loadAverage().c_str());
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return allMet ? 0 : 1;
}
