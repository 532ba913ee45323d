// The I-CODE2 dialog reading a page of blocks on a private lab, on the
// offscreen platform: BM_ReadPage presses "read (0-15)", which runs an
// inventory, reads 16 blocks and fills the list and the status. Target:
// under 50 ms.
#include "cards/CIcode2Dlg.h"
#include "framework/Application.h"
#include "framework/MessageBox.h"
#include "framework/Resources.h"
#include "kelt/include/kelt_lab.h"
#include "res/pavo/PavoResources.h"
#include "res/pavo/ids.h"
#include "res/pavo/ids_labels.h"
#include "shell/Globals.h"

#include <QApplication>
#include <QListWidget>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int kLabReader = 1;

// The lab and the settings live in a private folder, chosen before anything
// reads the environment.
class PrivateFolders {
public:
    PrivateFolders()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "labels-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        m_root = pattern;
        for (const auto& [variable, folder] : { std::pair { "KELT_LAB", "lab" }, std::pair { "XDG_DATA_HOME", "data" },
                 std::pair { "XDG_CONFIG_HOME", "config" },
                 std::pair { "XDG_STATE_HOME", "state" } })
            ::setenv(variable, (m_root / folder).c_str(), 1);
    }
    ~PrivateFolders()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    PrivateFolders(const PrivateFolders&) = delete;
    PrivateFolders& operator=(const PrivateFolders&) = delete;

private:
    std::filesystem::path m_root;
};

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
    const PrivateFolders folders;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    fw::installFontSubstitutions();
    pavo::installPavoResources();
    fw::setApplicationTitle(fw::loadString(pavo::ids::IDS_APP_TITLE));
    if (kelt_lab_reset() != KELT_OK) return 1;
    g_nReaderHandle = rk_init(KELT_PORT_USB, 0);
    if (g_nReaderHandle <= 0 || rk_config_card(g_nReaderHandle, '1') != KELT_OK) return 1;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
