// Pavo: the reader test bench.
#include "ui/framework/Application.h"
#include "ui/framework/Resources.h"
#include "ui/framework/Style.h"
#include "ui/framework/Termination.h"
#include "pavo/RegisterDialogs.h"
#include "pavo/res/PavoResources.h"
#include "pavo/shell/CKelt50App.h"

#include "project_version.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    if (answered_help_or_version(argc, argv, "pavo", "The test bench for IC cards and a multi-protocol card reader")) return 0;
    QApplication app(argc, argv);
    // Ties the windows to the desktop entry (its icon and name) where the
    // window system asks, as Wayland does.
    QGuiApplication::setDesktopFileName(QStringLiteral("lab.kelt.Pavo"));
    fw::quitOnTerminationSignals();
    fw::installFontSubstitutions();
    fw::installApplicationStyle();
    // Menus, toolbar tips and status panes in the dialogs' own font, as on the
    // system the program was laid out for: the fixed pane widths fit its texts.
    QApplication::setFont(fw::logicalFont(QStringLiteral("MS Sans Serif"), 8, 400));
    pavo::installPavoResources();
    fw::setApplicationTitle(fw::loadString(pavo::ids::IDS_APP_TITLE));
    pavo::registerPavoDialogs();

    if (!theApp.InitInstance()) return 1;
    const int result = app.exec();
    theApp.ExitInstance();
    return result;
}
