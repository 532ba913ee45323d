// Overwrite editing of a line of hex pairs.
#include "ui/controls/CHexLineEdit.h"
#include "tests/support/Harness.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMimeData>

#include <gtest/gtest.h>

namespace {

// Drops reach a widget only from a drag in progress: the test hands one over.
class DroppableHexLineEdit : public CHexLineEdit {
public:
    using CHexLineEdit::dropEvent;
};

class HexLineEditTest : public testing::Test {
protected:
    void SetUp() override { edit.setText("00 11 22"); }

    void type(char c) { fwtest::typeInto(&edit, QString(QChar(c))); }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        fwtest::pressKey(&edit, key, modifiers);
    }
    void expect(const char* text, int cursor)
    {
        EXPECT_EQ(edit.text(), text);
        EXPECT_EQ(edit.cursorPosition(), cursor);
    }

    DroppableHexLineEdit edit;
};

TEST_F(HexLineEditTest, TypingSkipsBlanksAndOverwritesDigits)
{
    edit.setCursorPosition(2);
    type('5');
    expect("00 11 22", 3); // the blank is stepped over, the 5 lost
    type('5');
    expect("00 51 22", 4);
    type('a');
    expect("00 5a 22", 5);
    type('z'); // on a blank any character steps over it
    expect("00 5a 22", 6);
    type('g'); // on a digit anything but a hex digit is dropped where it stands
    expect("00 5a 22", 6);
    type(' ');
    expect("00 5a 22", 6);
}

TEST_F(HexLineEditTest, NothingIsTypedAtTheEnd)
{
    edit.setCursorPosition(8);
    type('7');
    expect("00 11 22", 8);
}

TEST_F(HexLineEditTest, BackspaceOnlyMovesLeft)
{
    edit.setCursorPosition(8);
    press(Qt::Key_Backspace);
    expect("00 11 22", 7);
    press(Qt::Key_Backspace);
    expect("00 11 22", 6);
    edit.setCursorPosition(0);
    press(Qt::Key_Backspace);
    expect("00 11 22", 0);
}

TEST_F(HexLineEditTest, ASelectionIsTypedOverFromTheFirstCharacter)
{
    edit.selectAll();
    type('9');
    expect("90 11 22", 1);
    edit.setSelection(3, 2);
    type('C');
    expect("C0 11 22", 1);
    edit.setSelection(4, 3);
    press(Qt::Key_Backspace);
    expect("C0 11 22", 0);
}

// Whatever else edits the line may not change its length.
TEST_F(HexLineEditTest, OtherEditsKeepTheLength)
{
    edit.setCursorPosition(3);
    press(Qt::Key_Delete);
    expect("00 11 22", 3);
    press(Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), "00 11 22");
    edit.setSelection(3, 2);
    press(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), "00 11 22");
}

// A paste or a drop types its hex digits over the line from the caret or the
// selection's start, stepping over the line's blanks; nothing else gets in.
TEST_F(HexLineEditTest, PastedAndDroppedTextIsTypedAsDigits)
{
    struct Case {
        const char* pasted;
        int start, selected;
        const char* line;
        int cursor;
    };
    const Case cases[] = {
        { "AB", 3, 2, "00 AB 22", 5 },
        { "A1B2C3D4", 0, 0, "A1 B2 C3", 8 }, // what does not fit is left out
        { "x y!9", 3, 0, "00 91 22", 4 }, // "x y!9" has one hex digit
        { "1 2 3", 1, 0, "01 23 22", 5 },
        { "zz", 0, 0, "00 11 22", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pasted);
        edit.setText("00 11 22");
        QApplication::clipboard()->setText(QString::fromLatin1(c.pasted));
        if (c.selected)
            edit.setSelection(c.start, c.selected);
        else
            edit.setCursorPosition(c.start);
        press(Qt::Key_V, Qt::ControlModifier);
        expect(c.line, c.cursor);
    }

    edit.setText("00 11 22");
    QMimeData dropped;
    dropped.setText("7g8");
    QDropEvent atStart(QPointF(1, edit.height() / 2.0), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    edit.dropEvent(&atStart);
    EXPECT_EQ(edit.text(), "78 11 22");
}

TEST_F(HexLineEditTest, InputMethodTextIsTypedLikeKeys)
{
    edit.setCursorPosition(0);
    QInputMethodEvent commit;
    commit.setCommitString("4x5 ");
    QApplication::sendEvent(&edit, &commit);
    expect("45 11 22", 3); // x dropped; the blank typed on a blank steps over it
    commit.setCommitString("6");
    QApplication::sendEvent(&edit, &commit);
    expect("45 61 22", 4);
}

TEST_F(HexLineEditTest, ReadOnlyLineIsNotChanged)
{
    edit.setReadOnly(true);
    edit.setCursorPosition(0);
    type('7');
    EXPECT_EQ(edit.text(), "00 11 22");
}

} // namespace
