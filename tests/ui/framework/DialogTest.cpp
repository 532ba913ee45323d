// Dialogs: look, the dialog keys, the modal run and its hook, child panes,
// and message boxes through the hook and on the screen.
#include "ui/framework/Dialog.h"
#include "ui/framework/MessageBox.h"
#include "tests/ui/framework/FrameworkTest.h"
#include "tests/support/Harness.h"

#include <QTest>
#include <QFontMetrics>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace fwtest {
namespace {

using namespace res;

// Counts what the framework calls; Enter and Escape can be switched off.
class KeyDialog : public fw::Dialog {
    Q_OBJECT
public:
    explicit KeyDialog(int templateId = kFormDialog, int argument = -1)
        : fw::Dialog(templateId)
    {
        setRunArgument(argument);
    }
    int ok = 0, cancel = 0, init = 0;
    int endInInit = 0; // end code OnInitDialog ends with, 0 for none
    void dialogKeys(bool enabled) { setDialogKeysEnabled(enabled); }

protected:
    bool OnInitDialog() override
    {
        ++init;
        if (endInInit) EndDialog(endInInit);
        return fw::Dialog::OnInitDialog();
    }
    void OnOK() override { ++ok; }
    void OnCancel() override { ++cancel; }
};

class DialogTest : public FrameworkTest { };

TEST_F(DialogTest, TakesTheDialogColours)
{
    fw::Dialog dialog(kFormDialog);
    EXPECT_EQ(dialog.palette().color(QPalette::Window), fw::kDialogBackground);
    EXPECT_EQ(dialog.palette().color(QPalette::WindowText), fw::kDialogText);
    EXPECT_TRUE(dialog.autoFillBackground());
    EXPECT_EQ(dialog.item(kStatus)->palette().color(QPalette::Window), fw::kDialogBackground);
}

TEST_F(DialogTest, ButtonsOneAndTwoEndTheDialog)
{
    fw::Dialog dialog(kFormDialog);
    dialog.show();
    click(dialog, 1);
    EXPECT_EQ(dialog.result(), fw::IDOK);
    EXPECT_FALSE(dialog.isVisible());
    dialog.show();
    click(dialog, 2);
    EXPECT_EQ(dialog.result(), fw::IDCANCEL);
}

TEST_F(DialogTest, EnterPressesTheFocusedButtonElseTheDefaultOne)
{
    KeyDialog dialog;
    int applied = 0;
    dialog.onCommand(kApply, [&] { ++applied; });
    pressKey(dialog.item(kName), Qt::Key_Return);
    EXPECT_EQ(dialog.ok, 1);
    pressKey(dialog.item(kColour), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(dialog.ok, 2);
    pressKey(dialog.item(kApply), Qt::Key_Return);
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(dialog.ok, 2);

    dialog.item(1)->setEnabled(false);
    pressKey(dialog.item(kName), Qt::Key_Return);
    EXPECT_EQ(dialog.ok, 2); // a disabled default button takes no Enter
}

TEST_F(DialogTest, EnterWithoutDefaultButtonSendsOk)
{
    KeyDialog dialog(kPlainDialog);
    pressKey(dialog.item(kName), Qt::Key_Return);
    EXPECT_EQ(dialog.ok, 1);
}

TEST_F(DialogTest, MultiLineEditTakesEnterOnlyWhenItWantsReturn)
{
    KeyDialog dialog(kPlainDialog);
    typeInto(dialog.item(kNotes), QStringLiteral("a"));
    pressKey(dialog.item(kNotes), Qt::Key_Return);
    EXPECT_EQ(dialog.ok, 1);
    EXPECT_EQ(dialog.itemText(kNotes), QStringLiteral("a"));

    typeInto(dialog.item(kLines), QStringLiteral("a"));
    pressKey(dialog.item(kLines), Qt::Key_Return);
    typeInto(dialog.item(kLines), QStringLiteral("b"));
    EXPECT_EQ(dialog.ok, 1);
    EXPECT_EQ(dialog.itemText(kLines), QStringLiteral("a\nb"));
}

TEST_F(DialogTest, EscapeAndTheCloseButtonCancel)
{
    KeyDialog dialog;
    pressKey(dialog.item(kName), Qt::Key_Escape);
    EXPECT_EQ(dialog.cancel, 1);
    dialog.close();
    EXPECT_EQ(dialog.cancel, 2);
    EXPECT_TRUE(dialog.isVisible()); // OnCancel did not end it, so it stays
}

TEST_F(DialogTest, EscapeRunsTheHandlerOfButtonTwo)
{
    KeyDialog dialog(kPlainDialog);
    int exits = 0;
    dialog.onCommand(2, [&] { ++exits; });
    pressKey(dialog.item(kName), Qt::Key_Escape);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(dialog.cancel, 0);
}

TEST_F(DialogTest, DialogKeysCanBeLeftToTheControls)
{
    KeyDialog dialog;
    dialog.dialogKeys(false);
    pressKey(dialog.item(kName), Qt::Key_Return);
    pressKey(dialog.item(kName), Qt::Key_Escape);
    EXPECT_EQ(dialog.ok, 0);
    EXPECT_EQ(dialog.cancel, 0);
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(DialogTest, ModalRunGoesThroughTheHookWithoutBlocking)
{
    ModalRecorder recorder;
    recorder.onRun(QStringLiteral("fwtest::KeyDialog"), [](fw::Dialog& dialog) {
        EXPECT_TRUE(dialog.initialised());
        typeInto(dialog.item(kName), QStringLiteral("abc"));
        return 42;
    });
    KeyDialog dialog(kFormDialog, 7);
    EXPECT_EQ(dialog.DoModal(), 42);
    EXPECT_EQ(dialog.itemText(kName), QStringLiteral("abc"));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.DoModal(), 42);
    EXPECT_EQ(dialog.init, 1); // OnInitDialog runs once

    fw::Dialog plain(kPlainDialog);
    EXPECT_EQ(plain.DoModal(), fw::IDCANCEL); // no action: cancelled
    ASSERT_EQ(recorder.runs().size(), 3u);
    EXPECT_EQ(recorder.runs()[0].argument, 7);
    EXPECT_EQ(recorder.runs()[2].argument, -1);
    EXPECT_EQ(recorder.classNames(),
        (QStringList { "fwtest::KeyDialog", "fwtest::KeyDialog", "fw::Dialog" }));
}

TEST_F(DialogTest, EndDialogDuringInitialisationReturnsAtOnce)
{
    ModalRecorder recorder;
    KeyDialog dialog;
    dialog.endInInit = fw::IDNO;
    EXPECT_EQ(dialog.DoModal(), fw::IDNO);
    EXPECT_TRUE(recorder.runs().empty());
}

TEST_F(DialogTest, ChildPaneLivesInsideItsParent)
{
    QWidget view;
    KeyDialog pane(kChildPane);
    pane.CreateChild(&view);
    EXPECT_FALSE(pane.isWindow());
    EXPECT_EQ(pane.parentWidget(), &view);
    EXPECT_EQ(pane.init, 1);
    EXPECT_NE(pane.itemAs<QTreeWidget>(kTree), nullptr);
    // "System" has its one size's base units, 8 x 16, whatever the template asks.
    EXPECT_EQ(pane.size(), QSize(240, 220));
}

TEST_F(DialogTest, MessageBoxHookSeesTextCaptionAndType)
{
    ScriptedMessageBoxes boxes;
    boxes.answerNext(fw::IDNO);
    EXPECT_EQ(fw::messageBox(nullptr, QStringLiteral("Port is not opened,to open?"), fw::MB_YESNO), fw::IDNO);
    EXPECT_EQ(fw::AfxMessageBox(QStringLiteral("second"), fw::MB_RETRYCANCEL), fw::IDRETRY); // first button
    EXPECT_EQ(fw::messageBox(nullptr, QStringLiteral("third"), fw::MB_OK, QStringLiteral("Own")), fw::IDOK);
    EXPECT_EQ(boxes.texts(), (QStringList { "Port is not opened,to open?", "second", "third" }));
    EXPECT_EQ(boxes.captions(), (QStringList { "TestTitle", "TestTitle", "Own" }));
}

// Answers the next message box on the screen with a key, and notes its look.
struct ScreenBox {
    QString title;
    QColor background;
    QRect geometry;
    void answerWith(Qt::Key key)
    {
        QTimer::singleShot(0, [this, key] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible()) {
                    title = box->windowTitle();
                    background = box->palette().color(QPalette::Window);
                    geometry = box->frameGeometry();
                    QTest::keyClick(box, key);
                    return;
                }
            }
            answerWith(key); // not up yet
        });
    }
};

TEST_F(DialogTest, OnScreenMessageBoxAnswersAsWindowsDoes)
{
    struct Case {
        unsigned type;
        Qt::Key key;
        int answer;
    };
    const Case cases[] = {
        { fw::MB_OK, Qt::Key_Escape, fw::IDOK },
        { fw::MB_OKCANCEL, Qt::Key_Escape, fw::IDCANCEL },
        { fw::MB_YESNO | fw::MB_ICONQUESTION, Qt::Key_Escape, fw::IDNO },
        { fw::MB_YESNOCANCEL, Qt::Key_Escape, fw::IDCANCEL },
        { fw::MB_RETRYCANCEL, Qt::Key_Escape, fw::IDCANCEL },
        { fw::MB_YESNO, Qt::Key_Return, fw::IDYES },
        { fw::MB_YESNO | fw::MB_DEFBUTTON2, Qt::Key_Return, fw::IDNO },
        { fw::MB_ABORTRETRYIGNORE | fw::MB_DEFBUTTON3, Qt::Key_Return, fw::IDIGNORE },
    };
    for (const Case& row : cases) {
        ScreenBox screen;
        screen.answerWith(row.key);
        EXPECT_EQ(fw::messageBox(nullptr, QStringLiteral("text"), row.type), row.answer) << row.type;
        EXPECT_EQ(screen.title, QStringLiteral("TestTitle"));
        EXPECT_EQ(screen.background, fw::kDialogBackground);
    }
}

TEST_F(DialogTest, OnScreenMessageBoxShowsItsWholeCaptionOverItsDialog)
{
    QWidget frame;
    frame.setGeometry(300, 200, 600, 500);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    // The dialog is not on the screen yet, as while it initialises.
    KeyDialog dialog;
    dialog.setParent(&frame, dialog.windowFlags());

    ScreenBox screen;
    screen.answerWith(Qt::Key_Return);
    const QString caption = QStringLiteral("A caption longer than its text");
    fw::messageBox(&dialog, QStringLiteral("No!"), fw::MB_OK, caption);
    EXPECT_GT(screen.geometry.width(), QFontMetrics(QApplication::font()).horizontalAdvance(caption));
    EXPECT_LE((screen.geometry.center() - frame.frameGeometry().center()).manhattanLength(), 2)
        << screen.geometry.x() << "," << screen.geometry.y();
}

} // namespace
} // namespace fwtest

#include "DialogTest.moc"
