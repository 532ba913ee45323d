// Corvid: the card operating system demo.
#include "corvid/CCorvidApp.h"
#include "ui/framework/Termination.h"

#include "project_version.h"

#include <QApplication>

#include <cstdio>
#include <string_view>

namespace {

// --help and --version are answered before Qt starts, so that they need no display.
bool answeredFromTheCommandLine(int argc, char* argv[])
{
    if (argc != 2) return false;
    const std::string_view arg = argv[1];
    if (arg == "--version") {
        std::puts("corvid " PROJECT_VERSION_TEXT);
        return true;
    }
    if (arg == "--help" || arg == "-h") {
        std::puts("usage: corvid [Qt options]\n"
                  "The demo of a contactless CPU card operating system (corvid(1)).\n"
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
    QGuiApplication::setDesktopFileName(QStringLiteral("lab.kelt.Corvid"));
    fw::quitOnTerminationSignals();
    prepareCorvid();

    CCorvidApp theApp;
    if (!theApp.InitInstance()) return 1;
    const int result = app.exec();
    theApp.ExitInstance();
    return result;
}
