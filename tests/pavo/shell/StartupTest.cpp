// Start-up of the program: the main window, its panes and tree pane, and the
// key file.
#include "tests/pavo/shell/ShellTest.h"

#include "pavo/res/ids.h"
#include "pavo/shell/CCardTreeDlg.h"
#include "pavo/shell/CKelt50App.h"
#include "pavo/shell/CKelt50View.h"
#include "pavo/shell/CMainFrame.h"
#include "pavo/shell/Globals.h"
#include "pavo/shell/KeyFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QMetaObject>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <functional>

#include <sys/stat.h>

using namespace pavo::ids;

namespace {

using shelltest::ShellTest;

class Startup : public ShellTest {
protected:
    void TearDown() override
    {
        theApp.ExitInstance();
        ShellTest::TearDown();
    }
};

mode_t modeOf(const QString& path)
{
    struct stat status { };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) return 0;
    return status.st_mode & 07777;
}

TEST_F(Startup, MainWindowStartsMaximisedWithItsTitlePanesAndTreePane)
{
    ASSERT_TRUE(theApp.InitInstance());
    CMainFrame* frame = theApp.mainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Velmora Pavo IC-CARD Reader Software"));
    EXPECT_TRUE(frame->isMaximized());
    EXPECT_EQ(g_nCardType, kCardTypeA);
    EXPECT_EQ(g_bPortOpen, 0);

    const QStringList texts = { "Port not opened", "Current Card Type", "Device Verision",
        "SoftWare Version:  V1.6.16.25" };
    for (int pane = 1; pane <= 4; ++pane) {
        EXPECT_EQ(frame->PaneText(pane), texts[pane - 1]) << pane;
    }
    for (int pane = 0; pane <= 4; ++pane)
        EXPECT_EQ(frame->statusPanes()->width(pane), CMainFrame::kPaneWidths[pane]) << pane;

    QStringList popups;
    for (QAction* action : frame->menuBar()->actions()) popups << action->text();
    EXPECT_EQ(popups, (QStringList { "Device(&F)", "View(&V)", "Help(&H)" }));

    // The tree pane follows the view at every size.
    frame->showNormal();
    for (const QSize size : { QSize(1000, 700), QSize(640, 480) }) {
        frame->resize(size);
        QTest::qWait(50);
        QApplication::processEvents();
        CKelt50View* view = frame->view();
        CCardTreeDlg* pane = view->treePane();
        ASSERT_TRUE(pane->initialised());
        EXPECT_EQ(pane->geometry(), QRect(0, 0, 400, view->height())) << size.width();
        EXPECT_EQ(pane->parentWidget(), view);
    }
}

TEST_F(Startup, KeyFileDefaultsToTheDataFolder)
{
    const QString expected = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Pavo/keys.txt");
    EXPECT_TRUE(expected.startsWith(shelltest::privateRoot()));
    EXPECT_EQ(pavo::keyFilePath(), expected);
}

TEST_F(Startup, KeyFileIsCreatedOnlyWithItsFolder)
{
    enum class Before { Nothing,
        FolderOnly,
        FileWithKeys };
    struct Row {
        const char* name;
        Before before;
    };
    const Row rows[] = { { "nothing", Before::Nothing }, { "folder only", Before::FolderOnly },
        { "file with keys", Before::FileWithKeys } };
    QSettings settings(QString::fromLatin1(pavo::kSettingsOrganisation), QString::fromLatin1(pavo::kSettingsApplication));
    const QByteArray keys = "FFFFFFFFFFFF\r\n";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString folder = shelltest::privateRoot() + QStringLiteral("/keys-") + QString::number(int(row.before)) + QStringLiteral("/deeper/Pavo");
        const QString file = folder + QStringLiteral("/keys.txt");
        settings.setValue(QString::fromLatin1(pavo::kKeyFileSetting), file);
        settings.sync();
        if (row.before != Before::Nothing) {
            ASSERT_TRUE(QDir().mkpath(folder));
        }
        if (row.before == Before::FileWithKeys) {
            QFile existing(file);
            ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
            existing.write(keys);
        }

        ASSERT_TRUE(theApp.InitInstance()); // the frame's creation makes the file
        theApp.ExitInstance();

        switch (row.before) {
        case Before::Nothing:
            EXPECT_EQ(modeOf(folder), 0700u);
            EXPECT_EQ(modeOf(file), 0600u);
            EXPECT_EQ(QFileInfo(file).size(), 0);
            break;
        case Before::FolderOnly:
            EXPECT_FALSE(QFileInfo::exists(file));
            break;
        case Before::FileWithKeys: {
            QFile kept(file);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), keys);
            break;
        }
        }
    }
}

// The framework's document commands: each opens its platform dialog over the
// frame (closed here unanswered), open and print by their standard keys.
TEST_F(Startup, DocumentCommandsOpenThePlatformsDialogs)
{
    ASSERT_TRUE(theApp.InitInstance());
    CMainFrame* frame = theApp.mainFrame();

    struct Row {
        const char* name;
        std::function<void()> run;
        const char* dialogClass;
    };
    const Row rows[] = {
        { "Ctrl+O", [frame] { QTest::keyClick(frame, Qt::Key_O, Qt::ControlModifier); }, "QFileDialog" },
        { "Ctrl+P", [frame] { QTest::keyClick(frame, Qt::Key_P, Qt::ControlModifier); }, "QPrintDialog" },
        { "print setup", [frame] { frame->commands().execute(ID_FILE_PRINT_SETUP); }, "QPageSetupDialog" },
        { "print preview", [frame] { frame->commands().execute(ID_FILE_PRINT_PREVIEW); }, "QPrintPreviewDialog" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
        QString shown;
        QWidget* parent = nullptr;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || !shown.isEmpty()) return;
            shown = QString::fromLatin1(modal->metaObject()->className());
            parent = modal->parentWidget();
            QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
        });
        closer.start(10);
        row.run();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty() && QApplication::activeModalWidget() == nullptr; })) << shown.toStdString();
        EXPECT_EQ(shown, QString::fromLatin1(row.dialogClass));
        EXPECT_EQ(parent, frame);
    }
}

} // namespace
