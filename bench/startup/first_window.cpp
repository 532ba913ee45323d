// A program that starts, shows its first window and quits as soon as the
// event loop runs: built as Corvid (CORVID_START_UP, the same steps as
// corvid/main.cpp) and as a bare Qt main window, so that the benchmark can
// start both the same way.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#ifdef CORVID_START_UP
#include "corvid/CCorvidApp.h"
#endif

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
#ifdef CORVID_START_UP
    prepareCorvid();
    CCorvidApp theApp;
    if (!theApp.InitInstance()) return 1;
    const int result = app.exec();
    theApp.ExitInstance();
    return result;
#else
    QMainWindow window;
    window.showMaximized();
    return app.exec();
#endif
}
