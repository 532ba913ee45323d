// What the Pavo dialog benchmarks share: Pavo set up as at start-up on a
// private lab (the folders, the offscreen platform unless one is set, the
// application, its fonts, resources and title, a fresh lab), and the run of
// the registered benchmarks.
#pragma once

#include "bench/support/PrivateFolders.h"
#include "ui/framework/Application.h"
#include "ui/framework/Resources.h"
#include "ui/framework/Style.h"
#include "kelt/include/kelt_lab.h"
#include "pavo/res/PavoResources.h"
#include "pavo/res/ids.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <string>

namespace bench {

class PavoBench {
public:
    // name: what the private folder is for ("contact" gives contact-bench-XXXXXX).
    PavoBench(const std::string& name, int& argc, char** argv)
        : m_folders(name)
        , m_application(argc, argv)
    {
        fw::installFontSubstitutions();
        fw::installApplicationStyle();
        pavo::installPavoResources();
        fw::setApplicationTitle(fw::loadString(pavo::ids::IDS_APP_TITLE));
        m_labReady = kelt_lab_reset() == KELT_OK;
    }

    bool labReady() const { return m_labReady; }

private:
    struct OffscreenUnlessSet {
        OffscreenUnlessSet()
        {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        }
    };

    // In this order: the environment is set before the application reads it.
    PrivateFolders m_folders;
    OffscreenUnlessSet m_platform;
    QApplication m_application;
    bool m_labReady = false;
};

// Runs the benchmarks the command line names; main's exit code.
inline int runBenchmarks(int& argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
