// Corvid: the card operating system demo.
#include "cosdemo/CCorvidApp.h"
#include "framework/Application.h"
#include "framework/Resources.h"
#include "framework/Termination.h"
#include "res/corvid/CorvidResources.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    fw::quitOnTerminationSignals();
    corvid::installCorvidResources();
    installCorvidFonts();
    fw::setApplicationTitle(fw::loadString(corvid::ids::IDS_APP_TITLE));

    CCorvidApp theApp;
    if (!theApp.InitInstance()) return 1;
    const int result = app.exec();
    theApp.ExitInstance();
    return result;
}
