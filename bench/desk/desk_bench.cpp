// The lab desk's two figures: how soon a change another process makes shows
// on the desk, and what the desk costs while nothing changes.
//
// A child process (forked before Qt starts) is the other program: told over
// a pipe, it changes the lab and answers with the monotonic time at which
// the lab acknowledged the change. The desk's time of showing it, minus that,
// is the latency. Then the desk sits idle and its CPU time is measured.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "DeskWindow.h"
#include "kelt_lab.h"

namespace {

double monotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The other program: one byte in (1 insert, 2 remove, 0 quit), the time out.
[[noreturn]] void writer(int commands, int times) {
  for (;;) {
    char command = 0;
    if (read(commands, &command, 1) != 1 || command == 0) _exit(0);
    const int status = command == 1 ? kelt_lab_insert_card(1, "field", "mifare-s70", nullptr)
                                    : kelt_lab_remove_card(1, "field", "mifare-s70");
    const double at = status == KELT_OK ? monotonicMs() : -1;
    if (write(times, &at, sizeof at) != sizeof at) _exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  char folder[] = "/tmp/kelt-desk-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  setenv("KELT_LAB", folder, 1);
  if (kelt_lab_reset() != KELT_OK) return 1;
  // The default S50 leaves the field so that the writer's S70 can come and go.
  kelt_lab_remove_card(1, "field", nullptr);

  int toWriter[2], fromWriter[2];
  if (pipe(toWriter) != 0 || pipe(fromWriter) != 0) return 1;
  const pid_t child = fork();
  if (child == 0) writer(toWriter[0], fromWriter[1]);

  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  desk::DeskWindow window;
  window.show();

  constexpr int kChanges = 40;
  std::vector<double> latencies;
  for (int i = 0; i < kChanges; ++i) {
    QEventLoop loop;
    double shownAt = 0;
    const auto connection = QObject::connect(&window, &desk::DeskWindow::labShown, &loop, [&] {
      shownAt = monotonicMs();
      loop.quit();
    });
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    const char command = i % 2 == 0 ? 1 : 2;
    if (write(toWriter[1], &command, 1) != 1) return 1;
    loop.exec();
    QObject::disconnect(connection);
    double writtenAt = 0;
    if (read(fromWriter[0], &writtenAt, sizeof writtenAt) != sizeof writtenAt || writtenAt < 0) return 1;
    latencies.push_back(shownAt > 0 ? std::max(0.0, shownAt - writtenAt) : 2000.0);
    QApplication::processEvents();
  }
  const char quit = 0;
  if (write(toWriter[1], &quit, 1) != 1) return 1;
  waitpid(child, nullptr, 0);

  std::sort(latencies.begin(), latencies.end());
  std::printf("change to screen, %d changes by another process: median %.1f ms, worst %.1f ms\n", kChanges,
              latencies[latencies.size() / 2], latencies.back());

  const double idleSeconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  const double cpuBefore = cpuSeconds();
  QElapsedTimer wall;
  wall.start();
  QEventLoop idle;
  QTimer::singleShot(static_cast<int>(idleSeconds * 1000), &idle, &QEventLoop::quit);
  idle.exec();
  const double cpu = cpuSeconds() - cpuBefore;
  std::printf("idle for %.1f s: %.3f s of CPU (%.2f %%)\n", wall.elapsed() / 1000.0, cpu,
              100.0 * cpu / (wall.elapsed() / 1000.0));
  std::string remove = std::string("rm -rf ") + folder;
  return std::system(remove.c_str()) == 0 && latencies.back() < 100.0 ? 0 : 2;
}
