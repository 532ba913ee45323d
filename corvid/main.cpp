// Corvid: the card operating system demo.
#include "corvid/CCorvidApp.h"
#include "ui/framework/Termination.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    fw::quitOnTerminationSignals();
    prepareCorvid();

    CCorvidApp theApp;
    if (!theApp.InitInstance()) return 1;
    const int result = app.exec();
    theApp.ExitInstance();
    return result;
}
