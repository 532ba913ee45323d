// A program that starts as one of the lab's programs does and quits once its
// first window has been painted: built as Pavo (PAVO_START_UP, the same steps
// as pavo/main.cpp), as Corvid (CORVID_START_UP, as corvid/main.cpp), as the
// lab desk (DESK_START_UP, as tools/desk/main.cpp), as a bare Qt main window,
// as one showing a line of text (TEXT_START_UP: what drawing any text costs;
// with CJK_TEXT, a line of Chinese in Corvid's face)
// and as a plain Qt window with the parts of Pavo's first window (PARTS_START_UP:
// what those parts cost in Qt itself), so that the benchmark can start each
// the same way and time it from outside.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <QWidget>

#if defined(PARTS_START_UP)
#include <QFont>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#endif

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

#if defined(PARTS_START_UP)
// Pavo's first window in plain Qt: six menus, a tool bar of ten drawn buttons,
// a blue bold hint over a tree of 52 nodes in four branches, five status
// panes, in Liberation Sans at 11 pixels, maximised.
void showPavosParts(QMainWindow& window)
{
    QApplication::setFont([] {
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(11);
        return font;
    }());
    for (const char* title : { "Device(&F)", "View(&V)", "Help(&H)", "Edit", "Window", "Tools" }) {
        QMenu* menu = window.menuBar()->addMenu(QString::fromLatin1(title));
        for (int i = 0; i < 6; ++i) menu->addAction(QStringLiteral("Item %1").arg(i));
    }
    QToolBar* bar = window.addToolBar(QStringLiteral("Standard"));
    for (int i = 0; i < 10; ++i) {
        QPixmap image(16, 15);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(120, 170, 230));
        painter.drawRoundedRect(QRectF(1, 2 + i % 3, 14, 10), 1.5, 1.5);
        painter.end();
        bar->addAction(QIcon(image), QStringLiteral("Button %1").arg(i))->setEnabled(i % 2 == 0);
    }
    auto* view = new QWidget;
    auto* layout = new QHBoxLayout(view);
    auto* pane = new QWidget;
    pane->setFixedWidth(400);
    auto* hint = new QLabel(QStringLiteral("Double-click the node below to execute the corresponding operation"), pane);
    QFont bold = hint->font();
    bold.setBold(true);
    bold.setPixelSize(13);
    hint->setFont(bold);
    hint->setWordWrap(true);
    QPalette blue = hint->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    hint->setPalette(blue);
    hint->setGeometry(28, 20, 300, 40);
    auto* tree = new QTreeWidget(pane);
    tree->setHeaderHidden(true);
    tree->setGeometry(26, 66, 322, 552);
    for (int branch = 0; branch < 4; ++branch) {
        auto* top = new QTreeWidgetItem(tree, { QStringLiteral("Branch %1 of the card tree").arg(branch) });
        for (int node = 0; node < 12; ++node) new QTreeWidgetItem(top, { QStringLiteral("Card operation %1").arg(node) });
    }
    layout->addWidget(pane);
    layout->addStretch();
    window.setCentralWidget(view);
    for (const char* text : { "Ready", "Port not opened", "Current Card Type", "Device Verision", "SoftWare Version: V1.6.16.25" }) {
        auto* label = new QLabel(QString::fromLatin1(text));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        window.statusBar()->addWidget(label, 1);
    }
}
#endif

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
#if defined(TEXT_START_UP) && defined(CJK_TEXT)
    auto* line = new QLabel(QStringLiteral("就绪：选择目录，验证外部密钥"));
    QFont song(QStringLiteral("AR PL UMing CN"));
    song.setPixelSize(12);
    line->setFont(song);
    window.setCentralWidget(line);
#elif defined(TEXT_START_UP)
    window.setCentralWidget(new QLabel(QStringLiteral("Ready")));
#elif defined(PARTS_START_UP)
    showPavosParts(window);
#endif
    window.showMaximized();
    return app.exec();
#endif
}
