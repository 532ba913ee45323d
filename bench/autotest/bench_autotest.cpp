// The auto test page under load, on a private lab, with its sheet shown on the
// offscreen platform and the program's real event loop running:
//  - BM_QueuedClickLatency: how late the GUI thread takes a click that arrives
//    from outside (posted from another thread, as input arrives) while the
//    worker runs (arg 1) and, for comparison, while the page is idle (arg 0).
//    Target: the worst click within 50 ms.
//  - BM_PassesPerSecond: passes the page completes a second, list updates
//    included, with an S50 (arg 0) or an S70 (arg 1). Target: 100 with an S50.
#include "ui/framework/PropertySheet.h"
#include "ui/framework/Resources.h"
#include "kelt/include/kelt_lab.h"
#include "pavo/mifare/AutoTestPageDlg.h"
#include "pavo/mifare/MifareShared.h"
#include "pavo/shell/CMainFrame.h"
#include "pavo/shell/Globals.h"

#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/PavoBench.h"

namespace {

using Clock = std::chrono::steady_clock;
using Page = AutoTestPageDlg;

constexpr int kLabReader = 1;
constexpr unsigned char kPresetKey[6] = { 0x3C, 0x8E, 0x51, 0xA9, 0xD2, 0x74 };
constexpr auto kPassWindow = std::chrono::seconds(2);
constexpr auto kWarmUp = std::chrono::milliseconds(200);
constexpr int kClicks = 500;
constexpr int kLongestClickGapMs = 4; // the probe clicks every 1 to 4 ms

// The lab, the key file and the settings live in a private folder, chosen
// before anything reads the environment.
// The default lab with an open reader, its key slots loaded with the cards'
// key, and an S50 or an S70 in the field.
void prepareLab(bool s70)
{
    if (kelt_lab_reset() != KELT_OK) std::abort();
    if (s70 && (kelt_lab_remove_card(kLabReader, "field", nullptr) != KELT_OK || kelt_lab_insert_card(kLabReader, "field", "mifare-s70", nullptr) != KELT_OK))
        std::abort();
    g_nReaderHandle = rk_init(KELT_PORT_USB, 0);
    if (g_nReaderHandle <= 0) std::abort();
    g_bPortOpen = 1;
    for (unsigned char slot = 0; slot < 16; ++slot)
        if (rk_load_key(g_nReaderHandle, 0, slot, kPresetKey) != KELT_OK) std::abort();
    uint32_t tagType = 0;
    if (rk_request(g_nReaderHandle, 1, &tagType) != KELT_OK) std::abort();
    g_nTagType = static_cast<int>(tagType);
}

void runEventLoopFor(Clock::duration duration)
{
    QEventLoop loop;
    QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(duration), &loop, &QEventLoop::quit);
    loop.exec();
}

// The page in a shown sheet, as the Mifare One dialog holds it; Test pressed
// when asked to run, Stop pressed at the end.
class ShownPage {
public:
    explicit ShownPage(bool run)
    {
        m_sheet.AddPage(&m_page);
        m_sheet.show();
        if (run) m_page.controls().trigger(pavo::ids::IDC_AUTO_TEST);
    }
    ~ShownPage()
    {
        m_page.controls().trigger(pavo::ids::IDC_AUTO_STOP);
        runEventLoopFor(std::chrono::milliseconds(50));
    }
    ShownPage(const ShownPage&) = delete;
    ShownPage& operator=(const ShownPage&) = delete;

    int count(int id) const { return m_page.itemText(id).toInt(); }

private:
    fw::PropertySheet m_sheet { QString() };
    Page m_page;
};

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[index];
}

void BM_QueuedClickLatency(benchmark::State& state)
{
    prepareLab(false);
    ShownPage shown(state.range(0) != 0);
    runEventLoopFor(kWarmUp);

    QPushButton probe;
    std::atomic<int64_t> postedAt { 0 };
    std::atomic<int> handled { 0 };
    std::vector<double> latenciesMs;
    latenciesMs.reserve(kClicks);
    QEventLoop loop;
    QObject::connect(&probe, &QPushButton::clicked, [&] {
        const auto now = Clock::now().time_since_epoch().count();
        latenciesMs.push_back(static_cast<double>(now - postedAt.load()) / 1e6);
        if (handled.fetch_add(1) + 1 == kClicks) loop.quit();
    });

    for (auto _ : state) {
        std::thread user([&] {
            std::mt19937 random(7);
            std::uniform_int_distribution<int> gapMs(1, kLongestClickGapMs);
            for (int i = 0; i < kClicks; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(gapMs(random)));
                postedAt = Clock::now().time_since_epoch().count();
                QMetaObject::invokeMethod(&probe, &QPushButton::click, Qt::QueuedConnection);
                while (handled.load() <= i) std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        });
        loop.exec();
        user.join();
    }
    state.counters["median_ms"] = percentile(latenciesMs, 0.5);
    state.counters["p99_ms"] = percentile(latenciesMs, 0.99);
    state.counters["max_ms"] = percentile(latenciesMs, 1.0);
    state.counters["ok_passes"] = shown.count(pavo::ids::IDC_AUTO_OK_COUNT);
}
BENCHMARK(BM_QueuedClickLatency)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PassesPerSecond(benchmark::State& state)
{
    prepareLab(state.range(0) != 0);
    ShownPage shown(true);
    runEventLoopFor(kWarmUp);

    int passes = 0;
    for (auto _ : state) {
        const int before = shown.count(pavo::ids::IDC_AUTO_OK_COUNT);
        runEventLoopFor(kPassWindow);
        passes += shown.count(pavo::ids::IDC_AUTO_OK_COUNT) - before;
    }
    if (shown.count(pavo::ids::IDC_AUTO_FAULT_COUNT) != 0) state.SkipWithError("faulty passes on a good card");
    const double seconds = std::chrono::duration<double>(kPassWindow).count() * static_cast<double>(state.iterations());
    state.counters["passes_per_s"] = passes / seconds;
}
BENCHMARK(BM_PassesPerSecond)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    const bench::PavoBench app { "autotest", argc, argv };
    if (!app.labReady()) return 1;
    CMainFrame frame; // the fonts, as at start-up
    if (!frame.LoadFrame()) return 1;

    return bench::runBenchmarks(argc, argv);
}
