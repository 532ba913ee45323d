// Pavo: the reader test bench.
#include "framework/Application.h"
#include "framework/Resources.h"
#include "res/pavo/PavoResources.h"
#include "shell/CKelt50App.h"
#include "shell/RegisterDialogs.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    fw::installFontSubstitutions();
    pavo::installPavoResources();
    fw::setApplicationTitle(fw::loadString(pavo::ids::IDS_APP_TITLE));
    pavo::registerPavoDialogs();

    if (!theApp.InitInstance()) return 1;
    const int result = app.exec();
    theApp.ExitInstance();
    return result;
}
