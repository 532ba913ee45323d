// Character filters of the digit and hex edits, and the block edit's check on
// leaving it.
#include "ui/controls/CDigitEdit.h"
#include "ui/controls/CHexBlockEdit.h"
#include "ui/controls/CHexEdit.h"
#include "tests/support/Harness.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

struct FilterCase {
    const char* name;
    std::function<QLineEdit*()> make;
    QString accepted;
    QString dropped;
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

const FilterCase kFilters[] = {
    { "CDigitEdit", [] { return new CDigitEdit; }, "0123456789", "aAfFgG- +.x" },
    { "CHexEdit", [] { return new CHexEdit; }, "0123456789abcdefABCDEF ", "gG-+.xz" },
    { "CHexBlockEdit", [] { return new CHexBlockEdit; }, "0123456789abcdefABCDEF", "gG- +.xz" },
};

class FilterTest : public testing::TestWithParam<FilterCase> {
protected:
    std::unique_ptr<QLineEdit> edit { GetParam().make() };
};

TEST_P(FilterTest, TypedCharactersAreAcceptedOrDroppedOneByOne)
{
    for (const QChar c : GetParam().accepted) {
        edit->clear();
        fwtest::typeInto(edit.get(), QString(c));
        EXPECT_EQ(edit->text(), QString(c)) << "accepts " << c.toLatin1();
    }
    for (const QChar c : GetParam().dropped) {
        edit->setText("1");
        fwtest::typeInto(edit.get(), QString(c));
        EXPECT_EQ(edit->text(), "1") << "drops " << c.toLatin1();
    }
}

TEST_P(FilterTest, BackspaceDeletes)
{
    edit->setText("12");
    fwtest::pressKey(edit.get(), Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), "1");
}

// Keys that type no character are the edit's own: cursor keys, Delete and
// shortcuts still work.
TEST_P(FilterTest, EditingKeysPass)
{
    edit->setText("1234");
    fwtest::pressKey(edit.get(), Qt::Key_Home);
    fwtest::pressKey(edit.get(), Qt::Key_Delete);
    EXPECT_EQ(edit->text(), "234");
    fwtest::pressKey(edit.get(), Qt::Key_End);
    fwtest::pressKey(edit.get(), Qt::Key_Left);
    fwtest::typeInto(edit.get(), "9");
    EXPECT_EQ(edit->text(), "2394");
    fwtest::pressKey(edit.get(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(edit->selectedText(), "2394");
}

TEST_P(FilterTest, PastingIsNotFiltered)
{
    QApplication::clipboard()->setText("x-Y z");
    edit->clear();
    fwtest::pressKey(edit.get(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), "x-Y z");
}

TEST_P(FilterTest, InputMethodTextIsFilteredToo)
{
    const QString typed = GetParam().accepted.left(2) + GetParam().dropped.left(1) + GetParam().accepted.right(1);
    QInputMethodEvent commit;
    commit.setCommitString(typed);
    QApplication::sendEvent(edit.get(), &commit);
    EXPECT_EQ(edit->text(), GetParam().accepted.left(2) + GetParam().accepted.right(1));
}

INSTANTIATE_TEST_SUITE_P(Edits, FilterTest, testing::ValuesIn(kFilters),
    [](const auto& test) { return std::string(test.param.name); });

const QString kThirtyOne = QString(31, u'A');
const QString kThirtyTwo = QString(32, u'A');
const QString kTooShort = "Length of chars inserted not enough!";

// A dialog-like window with the block edit and a second control to move to.
class BlockEditTest : public testing::Test {
protected:
    void SetUp() override
    {
        window.resize(300, 80);
        block = new CHexBlockEdit(&window);
        block->setTooShortText(kTooShort);
        block->setGeometry(10, 10, 280, 24);
        next = new QLineEdit(&window);
        next->setGeometry(10, 44, 280, 24);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    void enterAndLeave()
    {
        fwtest::pressKey(block, Qt::Key_Tab);
        ASSERT_TRUE(next->hasFocus());
        QApplication::processEvents();
    }

    fwtest::ScriptedMessageBoxes boxes;
    QWidget window;
    QPointer<CHexBlockEdit> block;
    QLineEdit* next = nullptr;
};

TEST_F(BlockEditTest, ShortEntryWarnsOncePerFocusLoss)
{
    block->setText(kThirtyOne);
    enterAndLeave();
    EXPECT_EQ(boxes.texts(), QStringList { kTooShort });
    enterAndLeave();
    EXPECT_EQ(boxes.texts(), (QStringList { kTooShort, kTooShort }));
    EXPECT_EQ(block->m_bComplete, 0);
    EXPECT_TRUE(next->hasFocus());
}

TEST_F(BlockEditTest, FullBlockIsCompleteWithoutWarning)
{
    block->setText(kThirtyTwo);
    enterAndLeave();
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(block->m_bComplete, 1);
    // A later short entry leaves the flag for the dialog to clear.
    block->setText(kThirtyOne);
    enterAndLeave();
    EXPECT_EQ(block->m_bComplete, 1);
    EXPECT_EQ(boxes.texts(), QStringList { kTooShort });
}

// The in-place editor is hidden and then asked at once whether it is complete.
TEST_F(BlockEditTest, HidingTheFocusedEditorCompletesAtOnce)
{
    block->setText(kThirtyTwo);
    block->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return block->hasFocus(); }));
    block->hide();
    EXPECT_EQ(block->m_bComplete, 1);
}

TEST_F(BlockEditTest, WindowDeactivationIsNoFocusLoss)
{
    block->setText(kThirtyOne);
    block->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return block->hasFocus(); }));
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    QApplication::processEvents();
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(BlockEditTest, EditDestroyedBeforeTheWarningShowsNone)
{
    block->setText(kThirtyOne);
    block->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return block->hasFocus(); }));
    next->setFocus();
    ASSERT_TRUE(next->hasFocus());
    delete block.data();
    QApplication::processEvents();
    EXPECT_TRUE(boxes.texts().isEmpty());
}

// With a real message box: one box, and the focus ends on the next control.
TEST(BlockEditOnScreen, WarnsOnceAndTheFocusMovesOn)
{
    QWidget window;
    window.resize(300, 80);
    auto* block = new CHexBlockEdit(&window);
    block->setTooShortText(kTooShort);
    block->setGeometry(10, 10, 280, 24);
    auto* next = new QLineEdit(&window);
    next->setGeometry(10, 44, 280, 24);
    block->setText(kThirtyOne);

    QStringList shown;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown.append(box->text());
            box->accept();
        }
    });
    closer.start(10);
    fwtest::pressKey(block, Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty() && !QApplication::activeModalWidget(); }));
    QTest::qWait(100);
    EXPECT_EQ(shown, QStringList { kTooShort });
    // The offscreen platform does not activate the window again; within it
    // the focus is on the next control.
    EXPECT_EQ(window.focusWidget(), next);
}

} // namespace
