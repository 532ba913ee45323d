// A program that starts as one of the lab's programs does and quits once its
// first window has been painted: built as Pavo (PAVO_START_UP, the same steps
// as pavo/main.cpp), as Corvid (CORVID_START_UP, as corvid/main.cpp), as the
// lab desk (DESK_START_UP, as tools/desk/main.cpp), as a bare Qt main window
// and as one showing a line of text (TEXT_START_UP: what drawing any text
// costs), so that the benchmark can start each the same way and time it from
// outside.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <QWidget>

#if defined(PAVO_START_UP)
#include "pavo/RegisterDialogs.h"
#include "pavo/res/PavoResources.h"
#include "pavo/shell/CKelt50App.h"
#include "ui/framework/Application.h"
#include "ui/framework/Resources.h"
#include "ui/framework/Style.h"
#elif defined(CORVID_START_UP)
#include "corvid/CCorvidApp.h"
#elif defined(DESK_START_UP)
#include "DeskStyle.h"
#include "DeskWindow.h"
#endif

namespace {

// Quits once a top-level window has been painted: the user sees it then.
class FirstPaint : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->isWindow()) {
            m_seen = true;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }

private:
    bool m_seen = false;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    FirstPaint firstPaint;
    app.installEventFilter(&firstPaint);
#if defined(PAVO_START_UP)
    fw::installFontSubstitutions();
    fw::installApplicationStyle();
    QApplication::setFont(fw::logicalFont(QStringLiteral("MS Sans Serif"), 8, 400));
    pavo::installPavoResources();
    fw::setApplicationTitle(fw::loadString(pavo::ids::IDS_APP_TITLE));
    pavo::registerPavoDialogs();
    if (!theApp.InitInstance()) return 1;
    const int result = app.exec();
    theApp.ExitInstance();
    return result;
#elif defined(CORVID_START_UP)
    prepareCorvid();
    CCorvidApp theApp;
    if (!theApp.InitInstance()) return 1;
    const int result = app.exec();
    theApp.ExitInstance();
    return result;
#elif defined(DESK_START_UP)
    QApplication::setApplicationName(QStringLiteral("keltlab-desk"));
    desk::installDeskStyle();
    desk::DeskWindow window;
    window.show();
    return app.exec();
#else
    QMainWindow window;
#if defined(TEXT_START_UP)
    window.setCentralWidget(new QLabel(QStringLiteral("Ready")));
#endif
    window.showMaximized();
    return app.exec();
#endif
}
