// The frame's commands (text, prompts, enabling, menus, toolbar, keys) and its
// status panes.
#include "ui/framework/Frame.h"
#include "tests/ui/framework/FrameworkTest.h"
#include "tests/support/Harness.h"

#include <QTest>
#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolButton>

namespace fwtest {
namespace {

using namespace res;

class FrameTest : public FrameworkTest {
protected:
    QMainWindow window;
    fw::CommandRouter router { &window };
    bool portOpen = false;
    int opened = 0;
    int closed = 0;

    void SetUp() override
    {
        FrameworkTest::SetUp();
        router.setHandler(kOpenPort, [this] { ++opened; portOpen = true; });
        router.setEnabledWhen(kOpenPort, [this] { return !portOpen; });
        router.setHandler(kClosePort, [this] { ++closed; portOpen = false; });
        router.setEnabledWhen(kClosePort, [this] { return portOpen; });
    }
};

TEST_F(FrameTest, ActionsTakeMenuTextPromptAndTip)
{
    QAction* open = router.action(kOpenPort);
    EXPECT_EQ(open->text(), QStringLiteral("Open Port(&I)"));
    EXPECT_EQ(open->statusTip(), QStringLiteral("Open the port"));
    EXPECT_EQ(open->toolTip(), QStringLiteral("Open Port"));
    EXPECT_EQ(router.action(kDeviceDialog)->text(), QStringLiteral("Device Operation")); // on the toolbar only
    EXPECT_EQ(router.action(kOpenPort), open);
}

TEST_F(FrameTest, EnablingRulesHoldForActionsAndExecution)
{
    QAction* open = router.action(kOpenPort);
    QAction* close = router.action(kClosePort);
    EXPECT_TRUE(open->isEnabled());
    EXPECT_FALSE(close->isEnabled());
    EXPECT_FALSE(router.execute(kClosePort));
    EXPECT_EQ(closed, 0);

    EXPECT_TRUE(router.execute(kOpenPort));
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(open->isEnabled()); // refreshed after the command
    EXPECT_TRUE(close->isEnabled());

    portOpen = false; // changed behind the router's back
    EXPECT_FALSE(router.isEnabled(kClosePort));
    EXPECT_TRUE(close->isEnabled());
    router.refresh();
    EXPECT_FALSE(close->isEnabled());
    EXPECT_TRUE(open->isEnabled());

    EXPECT_FALSE(router.action(kDeviceDialog)->isEnabled()); // no handler
    EXPECT_FALSE(router.execute(kDeviceDialog));
    EXPECT_FALSE(router.execute(4711));
}

TEST_F(FrameTest, MenuBarToolbarAndKeysComeFromTheResources)
{
    fw::buildMenuBar(&window, kMainFrame, router);
    QToolBar* toolbar = fw::buildToolBar(&window, kMainFrame, router);
    fw::installAccelerators(&window, kMainFrame, router);

    const QList<QAction*> popups = window.menuBar()->actions();
    ASSERT_EQ(popups.size(), 2);
    EXPECT_EQ(popups[0]->text(), QStringLiteral("Device(&F)"));
    EXPECT_EQ(popups[1]->text(), QStringLiteral("Help(&H)"));
    const QList<QAction*> device = popups[0]->menu()->actions();
    ASSERT_EQ(device.size(), 4);
    EXPECT_EQ(device[0], router.action(kOpenPort));
    EXPECT_EQ(device[1], router.action(kClosePort));
    EXPECT_TRUE(device[2]->isSeparator());
    EXPECT_EQ(device[3]->text(), QStringLiteral("Exit(&X)"));

    ASSERT_NE(toolbar, nullptr);
    const QList<QAction*> buttons = toolbar->actions();
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(buttons[0], router.action(kOpenPort));
    EXPECT_FALSE(buttons[0]->icon().isNull());
    EXPECT_FALSE(buttons[0]->isIconVisibleInMenu());
    EXPECT_TRUE(buttons[1]->isSeparator());
    EXPECT_EQ(buttons[2], router.action(kDeviceDialog));
    EXPECT_EQ(toolbar->iconSize(), QSize(16, 15));
    EXPECT_EQ(fw::buildToolBar(&window, 999, router), nullptr);

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(opened, 1);
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(opened, 1); // disabled while the port is open
}

TEST_F(FrameTest, StatusPanesShowIdleTextPromptsAndNewTexts)
{
    fw::StatusPanes panes(window.statusBar(), { 180, 180, 250 }, { QString(), QStringLiteral("Port not opened") });
    ASSERT_EQ(panes.count(), 3);
    EXPECT_EQ(panes.text(0), QStringLiteral("Ready"));
    EXPECT_EQ(panes.text(1), QStringLiteral("Port not opened"));
    EXPECT_EQ(panes.text(2), QString());
    EXPECT_EQ(panes.width(2), 250);
    EXPECT_EQ(panes.pane(2)->width(), 250);
    EXPECT_EQ(panes.pane(3), nullptr);

    panes.setText(1, QStringLiteral("Type of port:USB"));
    EXPECT_EQ(panes.text(1), QStringLiteral("Type of port:USB"));
    panes.setText(7, QStringLiteral("ignored"));

    // Hovering a toolbar button shows its prompt; leaving it, the idle text.
    QToolBar* toolbar = fw::buildToolBar(&window, kMainFrame, router);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWidget* button = toolbar->widgetForAction(router.action(kOpenPort));
    ASSERT_NE(button, nullptr);
    QTest::mouseMove(button);
    EXPECT_EQ(panes.text(0), QStringLiteral("Open the port"));
    QStatusTipEvent leave { QString() };
    QCoreApplication::sendEvent(button, &leave);
    EXPECT_EQ(panes.text(0), QStringLiteral("Ready"));
    EXPECT_TRUE(window.statusBar()->currentMessage().isEmpty()); // no message covers the panes
}

} // namespace
} // namespace fwtest
