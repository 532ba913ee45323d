// Corvid: the card operating system demo.
#include "corvid/CCorvidApp.h"
#include "ui/framework/Termination.h"

#include "project_version.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    if (answered_help_or_version(argc, argv, "corvid", "The demo of a contactless CPU card operating system")) return 0;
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
