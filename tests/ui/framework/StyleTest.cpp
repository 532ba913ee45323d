// The application style keeps the platform's look but reads no image file to
// show a window: no image plugin is loaded for the bars and group boxes that
// every main window and many dialogs have, which keeps start-up short.
#include "ui/framework/Style.h"

#include <QFile>
#include <QGroupBox>
#include <QMainWindow>
#include <QMenuBar>
#include <QSet>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// The image and icon plugins mapped into this process.
QSet<QString> imagePlugins()
{
    QSet<QString> plugins;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly | QIODevice::Text)) return plugins;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        if (line.contains("/imageformats/") || line.contains("/iconengines/")) {
            plugins.insert(QString::fromLocal8Bit(line.mid(line.lastIndexOf(' ') + 1)));
        }
    }
    return plugins;
}

TEST(ApplicationStyle, ShowingBarsAndAGroupBoxLoadsNoImagePlugin)
{
    fw::installApplicationStyle();
    const QSet<QString> before = imagePlugins();
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("File"));
    window.addToolBar(QStringLiteral("Bar"))->addAction(QStringLiteral("Go"));
    window.setCentralWidget(new QGroupBox(QStringLiteral("Group")));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QImage shown = window.grab().toImage();
    EXPECT_FALSE(shown.isNull());
    EXPECT_EQ(imagePlugins(), before);
}

} // namespace
