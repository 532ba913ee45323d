// The I-CODE2 dialog reading a page of blocks on a private lab, on the
// offscreen platform: BM_ReadPage presses "read (0-15)", which runs an
// inventory, reads 16 blocks and fills the list and the status. Target:
// under 50 ms.
#include "pavo/cards/CIcode2Dlg.h"
#include "ui/framework/MessageBox.h"
#include "ui/framework/Resources.h"
#include "kelt/include/kelt_lab.h"
#include "pavo/res/ids.h"
#include "pavo/res/ids_labels.h"
#include "pavo/shell/Globals.h"

#include <QApplication>
#include <QListWidget>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/support/PavoBench.h"

namespace {

constexpr int kLabReader = 1;

void BM_ReadPage(benchmark::State& state)
{
    CIcode2Dlg dialog;
    dialog.ensureInitialised();
    dialog.show();
    auto* list = dialog.itemAs<QListWidget>(pavo::ids::IDC_ICODE_BLOCKS);
    for (auto _ : state) {
        dialog.controls().trigger(pavo::ids::IDC_ICODE_READ_LOW);
        QApplication::processEvents();
        if (list->count() != 16 || list->item(15)->text().isEmpty()) state.SkipWithError("the page was not read");
    }
}
BENCHMARK(BM_ReadPage)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    const bench::PavoBench app { "labels", argc, argv };
    if (!app.labReady()) return 1;
    g_nReaderHandle = rk_init(KELT_PORT_USB, 0);
    if (g_nReaderHandle <= 0 || rk_config_card(g_nReaderHandle, '1') != KELT_OK) return 1;

    return bench::runBenchmarks(argc, argv);
}
