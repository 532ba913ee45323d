// The AT24C64 dialog showing a page on a private lab, on the offscreen
// platform: BM_ShowPage presses Read, which reads the 16 lines of the page,
// fills the list and reports. Target: under 50 ms.
#include "pavo/contact/C24C64Dlg.h"
#include "ui/framework/MessageBox.h"
#include "ui/framework/Resources.h"
#include "kelt/include/kelt_lab.h"
#include "pavo/res/ids.h"
#include "pavo/res/ids_contact.h"
#include "pavo/shell/Globals.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/support/PavoBench.h"

namespace {

constexpr int kLabReader = 1;

// The summary box would wait for a click: it is answered at once.
class AnswerAtOnce : public fw::MessageBoxHook {
public:
    int answer(const QString& text, const QString&, unsigned) override
    {
        last = text;
        return fw::IDOK;
    }
    QString last;
};

AnswerAtOnce g_answers;

void BM_ShowPage(benchmark::State& state)
{
    C24C64Dlg dialog;
    dialog.ensureInitialised();
    dialog.show();
    for (auto _ : state) {
        dialog.controls().trigger(pavo::ids::IDC_64_READ);
        QApplication::processEvents();
        if (g_answers.last != fw::joinStrings({ pavo::ids::IDS_READ, pavo::ids::IDS_CARD, pavo::ids::IDS_COMPLETE }))
            state.SkipWithError("the page was not read");
    }
}
BENCHMARK(BM_ShowPage)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    const bench::PavoBench app { "contact", argc, argv };
    fw::MessageBoxHook* previous = fw::setMessageBoxHook(&g_answers);
    if (!app.labReady() || kelt_lab_remove_card(kLabReader, "contact", nullptr) != KELT_OK || kelt_lab_insert_card(kLabReader, "contact", "at24c64", nullptr) != KELT_OK)
        return 1;
    g_nReaderHandle = rk_init(KELT_PORT_USB, 0);
    if (g_nReaderHandle <= 0) return 1;

    const int result = bench::runBenchmarks(argc, argv);
    fw::setMessageBoxHook(previous);
    return result;
}
