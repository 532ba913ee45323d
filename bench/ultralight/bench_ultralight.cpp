// The Ultralight C and the Ultralight grid on a private lab, offscreen:
//  - BM_UltralightCPass: a whole pass through the library as a program makes
//    it: request, anticollision and select, the three-pass authentication
//    with the preset key, then pages 0 to 43 one by one. Target: under 200 µs.
//  - BM_UltralightReadCard: the grid dialog's Read Card on an Ultralight,
//    activation and 16 page reads, with the repaint it ends with. Target:
//    under 50 ms.
#include "pavo/cards/CUltralightDlg.h"
#include "ui/framework/Resources.h"
#include "kelt/include/kelt_lab.h"
#include "pavo/res/ids.h"
#include "pavo/res/ids_ultralight.h"
#include "pavo/shell/CMainFrame.h"
#include "pavo/shell/Globals.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/support/PavoBench.h"

namespace {

constexpr int kLabReader = 1;
constexpr int kListedPages = 44;
constexpr unsigned char kPresetKey[16] = { 0x7A, 0x3C, 0x19, 0xE2, 0xB5, 0xD8, 0x4F, 0x06,
    0xC1, 0xA9, 0x7E, 0x2D, 0x3B, 0x5F, 0x80, 0x64 };

// The lab, the data and the settings live in a private folder, chosen before
// anything reads the environment.
// The default lab with a card of that family in the field instead of its S50,
// and the reader open as the shell leaves it.
void prepareLab(const char* family)
{
    if (kelt_lab_reset() != KELT_OK || kelt_lab_remove_card(kLabReader, "field", nullptr) != KELT_OK || kelt_lab_insert_card(kLabReader, "field", family, nullptr) != KELT_OK)
        std::abort();
    g_nReaderHandle = rk_init(KELT_PORT_USB, 0);
    if (g_nReaderHandle <= 0) std::abort();
    g_bPortOpen = 1;
}

void BM_UltralightCPass(benchmark::State& state)
{
    prepareLab("mifare-ultralight-c");
    const int handle = g_nReaderHandle;
    unsigned char page[5] = {};
    for (auto _ : state) {
        uint32_t number = 0;
        if (rk_request_ultralt(handle, 1) != KELT_OK || rk_anticall_ultralt(handle, &number) != KELT_OK || rk_select_ultralt(handle, number) != KELT_OK || rk_ultralt_C_authen(handle, kPresetKey) != KELT_OK) {
            state.SkipWithError("no Ultralight C, or it refused the key");
            break;
        }
        for (int p = 0; p < kListedPages; ++p)
            if (rk_read_ultralt(handle, static_cast<unsigned char>(p), page) != KELT_OK) state.SkipWithError("read");
        benchmark::DoNotOptimize(page);
    }
    rk_exit(handle);
}
BENCHMARK(BM_UltralightCPass)->Unit(benchmark::kMicrosecond);

void BM_UltralightReadCard(benchmark::State& state)
{
    prepareLab("mifare-ultralight");
    CUltralightDlg dialog;
    dialog.ensureInitialised();
    dialog.show();
    QApplication::processEvents();
    for (auto _ : state) {
        if (!dialog.controls().trigger(pavo::ids::IDC_UL_READ_CARD)) state.SkipWithError("no Read Card");
        benchmark::DoNotOptimize(dialog.m_abPages);
    }
    rk_exit(g_nReaderHandle);
}
BENCHMARK(BM_UltralightReadCard)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    const bench::PavoBench app { "ultralight", argc, argv };
    if (!app.labReady()) return 1;
    CMainFrame frame; // the fonts, as at start-up
    if (!frame.LoadFrame()) return 1;

    return bench::runBenchmarks(argc, argv);
}
