// Pavo: the reader test bench.
#include "ui/framework/Application.h"
#include "ui/framework/Resources.h"
#include "ui/framework/Termination.h"
#include "pavo/RegisterDialogs.h"
#include "pavo/res/PavoResources.h"
#include "pavo/shell/CKelt50App.h"

#include "project_version.h"

#include <QApplication>
#include <QFont>

#include <cstdio>
#include <string_view>

namespace {

// --help and --version are answered before Qt starts, so that they need no display.
bool answeredFromTheCommandLine(int argc, char* argv[])
{
    if (argc != 2) return false;
    const std::string_view arg = argv[1];
    if (arg == "--version") {
        std::puts("pavo " PROJECT_VERSION_TEXT);
        return true;
    }
    if (arg == "--help" || arg == "-h") {
        std::puts("usage: pavo [Qt options]\n"
                  "The test bench for IC cards and a multi-protocol card reader (pavo(1)).\n"
                  "Qt's own options, such as -platform offscreen, are Qt's.\n"
                  "  --help     this text\n"
                  "  --version  the version");
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    if (answeredFromTheCommandLine(argc, argv)) return 0;
    QApplication app(argc, argv);
    // Ties the windows to the desktop entry (its icon and name) where the
    // window system asks, as Wayland does.
    QGuiApplication::setDesktopFileName(QStringLiteral("lab.kelt.Pavo"));
    fw::quitOnTerminationSignals();
    fw::installFontSubstitutions();
    // Menus, toolbar tips and status panes in the dialogs' own font, as on the
    // system the program was laid out for: the fixed pane widths fit its texts.
    QApplication::setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    pavo::installPavoResources();
    fw::setApplicationTitle(fw::loadString(pavo::ids::IDS_APP_TITLE));
    pavo::registerPavoDialogs();

    if (!theApp.InitInstance()) return 1;
    const int result = app.exec();
    theApp.ExitInstance();
    return result;
}
