// Dialogs built from a template: the controls, their ids, names and pixel
// geometry, the tab order, radio groups, and replacing controls by subclasses.
#include "ui/framework/Dialog.h"
#include "tests/ui/framework/FrameworkTest.h"
#include "tests/support/Harness.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>

#include <set>

namespace fwtest {
namespace {

using namespace res;

class TaggedEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
};
class TaggedLabel : public QLabel {
public:
    using QLabel::QLabel;
};
class TaggedCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
};
class TaggedList : public QListWidget {
public:
    using QListWidget::QListWidget;
};
class TaggedButton : public QPushButton {
public:
    using QPushButton::QPushButton;
};

class CountingDialog : public fw::Dialog {
public:
    CountingDialog()
        : fw::Dialog(kFormDialog)
    {
    }
    int ok = 0;

protected:
    void OnOK() override { ++ok; }
};

// The ids of the template's controls in the order Tab visits them.
QStringList tabOrder(const fw::Dialog& dialog, const QList<int>& ids)
{
    std::set<const QWidget*> controls;
    for (int id : ids) controls.insert(dialog.item(id));
    QStringList order;
    QWidget* start = dialog.item(ids.front());
    QWidget* widget = start;
    do {
        if (controls.count(widget)) order.append(widget->objectName());
        widget = widget->nextInFocusChain();
    } while (widget && widget != start);
    return order;
}

const QList<int> kFocusable = { kName, kCount, kColour, kKeyA, kKeyB, kSet1, kSet2, kBeep,
    kManual, kSecret, kLog, 1, 2, kApply };

QStringList names(const QList<int>& ids)
{
    QStringList list;
    for (int id : ids) list.append(QString::number(id));
    return list;
}

class ControlSetTest : public FrameworkTest { };

TEST_F(ControlSetTest, BuildsEachControlWithItsIdNamesAndPixelGeometry)
{
    fw::Dialog dialog(kFormDialog);
    // "MS Shell Dlg" 8 keeps its own platform's base units, 6 x 13.
    EXPECT_EQ(dialog.controls().baseUnits().x, 6);
    EXPECT_EQ(dialog.controls().baseUnits().y, 13);
    EXPECT_EQ(dialog.size(), QSize(300, 228));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Test form"));

    struct Case {
        int id;
        const char* className;
        const char* accessibleName;
        QRect pixels;
    };
    const Case cases[] = {
        { kName, "QLineEdit", "Name:", { 75, 8, 90, 23 } },
        { kCount, "QLineEdit", "Count:", { 75, 37, 90, 23 } },
        { kColour, "QComboBox", "Colour", { 75, 67, 90, 23 } }, // the template's name: no label before it
        { kGroupFrame, "QGroupBox", "Key", { 180, 8, 105, 98 } },
        { kKeyA, "QRadioButton", "KeyA", { 188, 24, 60, 16 } },
        { kBeep, "QCheckBox", "Beep", { 11, 98, 60, 16 } },
        { kStatus, "QLabel", "status", { 75, 122, 90, 13 } },
        { kLog, "QListWidget", "status", { 11, 146, 150, 49 } },
        { 1, "QPushButton", "OK", { 180, 130, 75, 23 } },
        { kApply, "QPushButton", "Apply", { 180, 189, 75, 23 } },
    };
    for (const Case& row : cases) {
        QWidget* control = dialog.item(row.id);
        ASSERT_NE(control, nullptr) << row.id;
        EXPECT_STREQ(control->metaObject()->className(), row.className) << row.id;
        EXPECT_EQ(control->objectName(), QString::number(row.id));
        EXPECT_EQ(control->accessibleDescription(), QString::number(row.id));
        EXPECT_EQ(control->accessibleName(), QString::fromUtf8(row.accessibleName)) << row.id;
        EXPECT_EQ(control->geometry(), row.pixels) << row.id;
    }
    EXPECT_EQ(dialog.item(4242), nullptr);
}

// What a screen reader hears: each field by the label right before it (not
// by a hint that belongs to the field before), or by the name the template
// gives; radio buttons as radio buttons, whoever keeps their group exclusive.
TEST_F(ControlSetTest, AssistiveTechnologyHearsEachControlByItsOwnLabelAndRole)
{
    fw::Dialog dialog(kNamesDialog);
    struct Case {
        int id;
        QAccessible::Role role;
        const char* name;
    };
    const Case cases[] = {
        { kName, QAccessible::EditableText, "Password:" },
        { kCount, QAccessible::EditableText, "" },
        { kNotes, QAccessible::EditableText, "Notes" },
        { kKeyA, QAccessible::RadioButton, "KeyA" },
        { kKeyB, QAccessible::RadioButton, "KeyB" },
        { kGo, QAccessible::Button, "Browse" },
    };
    for (const Case& row : cases) {
        QAccessibleInterface* control = QAccessible::queryAccessibleInterface(dialog.item(row.id));
        ASSERT_NE(control, nullptr) << row.id;
        EXPECT_EQ(control->role(), row.role) << row.id;
        EXPECT_EQ(control->text(QAccessible::Name), QString::fromUtf8(row.name)) << row.id;
    }
    // A radio button tells its state, and checking it through its action
    // keeps the group exclusive.
    QAccessibleInterface* keyA = QAccessible::queryAccessibleInterface(dialog.item(kKeyA));
    EXPECT_TRUE(keyA->state().checkable);
    ASSERT_NE(keyA->actionInterface(), nullptr);
    dialog.itemAs<QRadioButton>(kKeyB)->setChecked(true);
    keyA->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(keyA->state().checked);
    EXPECT_FALSE(dialog.itemAs<QRadioButton>(kKeyB)->isChecked());
}

TEST_F(ControlSetTest, ControlsStartAsTheTemplateSays)
{
    fw::Dialog dialog(kFormDialog);
    dialog.show();
    auto* colour = dialog.itemAs<QComboBox>(kColour);
    EXPECT_FALSE(colour->isEditable());
    EXPECT_EQ(colour->count(), 3);
    EXPECT_EQ(colour->itemText(2), QStringLiteral("blue"));
    EXPECT_EQ(colour->currentIndex(), -1); // nothing selected until data exchange
    EXPECT_EQ(dialog.itemAs<QListWidget>(kLog)->count(), 2);
    EXPECT_FALSE(dialog.item(kSecret)->isVisible());
    EXPECT_FALSE(dialog.item(kSecret)->isEnabled());
    EXPECT_TRUE(dialog.itemAs<QPushButton>(1)->isDefault());
    EXPECT_FALSE(dialog.itemAs<QPushButton>(kApply)->isDefault());
    EXPECT_EQ(dialog.itemText(kStatus), QStringLiteral("status"));
    dialog.setItemText(kStatus, QStringLiteral("<b>plain</b>"));
    EXPECT_EQ(dialog.itemAs<QLabel>(kStatus)->textFormat(), Qt::PlainText);
}

TEST_F(ControlSetTest, LabelAccessKeyFocusesTheControlAfterIt)
{
    fw::Dialog dialog(kFormDialog);
    QLabel* label = nullptr;
    for (QLabel* candidate : dialog.findChildren<QLabel*>()) {
        if (candidate->text() == QStringLiteral("&Name:")) label = candidate;
    }
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->buddy(), dialog.item(kName));
    TaggedEdit* edit = dialog.attach<TaggedEdit>(kName);
    EXPECT_EQ(label->buddy(), edit);

    pressKey(dialog.item(kCount), Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), edit);
}

TEST_F(ControlSetTest, TabOrderIsTheTemplateOrder)
{
    fw::Dialog dialog(kFormDialog);
    EXPECT_EQ(tabOrder(dialog, kFocusable), names(kFocusable));
}

TEST_F(ControlSetTest, GroupBoxFrameLiesBehindTheControlsInIt)
{
    fw::Dialog dialog(kFormDialog);
    dialog.show();
    for (int id : { kKeyA, kKeyB, kSet1, kSet2, kBeep, kManual }) {
        QWidget* radio = dialog.item(id);
        QWidget* hit = dialog.childAt(radio->geometry().center());
        EXPECT_TRUE(hit == radio || radio->isAncestorOf(hit)) << id;
    }
}

TEST_F(ControlSetTest, RadioButtonsAreExclusiveWithinTheirGroupOnly)
{
    fw::Dialog dialog(kFormDialog);
    dialog.show();
    auto radio = [&](int id) { return dialog.itemAs<QRadioButton>(id)->isChecked(); };
    click(dialog, kKeyA);
    click(dialog, kSet2);
    EXPECT_TRUE(radio(kKeyA));
    click(dialog, kKeyB);
    EXPECT_FALSE(radio(kKeyA));
    EXPECT_TRUE(radio(kKeyB));
    EXPECT_TRUE(radio(kSet2)); // the other group keeps its choice
    click(dialog, kKeyB);
    EXPECT_TRUE(radio(kKeyB)); // clicking the chosen button keeps it chosen
    dialog.itemAs<QRadioButton>(kSet1)->setChecked(true);
    EXPECT_FALSE(radio(kSet2));
    EXPECT_TRUE(radio(kKeyB));

    EXPECT_EQ(dialog.controls().radioGroup(kKeyA).size(), 2);
    EXPECT_EQ(dialog.controls().radioGroup(kSet1).size(), 2);
}

TEST_F(ControlSetTest, ManualCheckBoxesLeaveTheirStateToTheProgram)
{
    fw::Dialog dialog(kFormDialog);
    dialog.show();
    int manualClicks = 0;
    dialog.onCommand(kManual, [&] { ++manualClicks; });
    click(dialog, kBeep);
    click(dialog, kManual);
    EXPECT_TRUE(dialog.itemAs<QCheckBox>(kBeep)->isChecked());
    EXPECT_FALSE(dialog.itemAs<QCheckBox>(kManual)->isChecked());
    EXPECT_EQ(manualClicks, 1); // the program is told and sets the state itself
}

TEST_F(ControlSetTest, ALaterHandlerReplacesTheEarlierOne)
{
    fw::Dialog dialog(kFormDialog);
    dialog.show();
    QStringList calls;
    dialog.onCommand(kApply, [&] { calls << "first"; });
    dialog.onCommand(kApply, [&] { calls << "second"; });
    click(dialog, kApply);
    EXPECT_EQ(calls, QStringList { "second" });
}

TEST_F(ControlSetTest, AttachedEditKeepsStateNamesFilterAndTabPosition)
{
    fw::Dialog dialog(kFormDialog);
    auto* original = dialog.itemAs<QLineEdit>(kCount);
    original->setMaxLength(5);
    original->setText(QStringLiteral("42"));
    original->setReadOnly(true);
    const QRect geometry = original->geometry();
    const QPointer<QWidget> old = original;

    TaggedEdit* edit = dialog.attach<TaggedEdit>(kCount);
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(dialog.item(kCount), edit);
    EXPECT_EQ(edit->parentWidget(), &dialog);
    EXPECT_EQ(edit->geometry(), geometry);
    EXPECT_EQ(edit->text(), QStringLiteral("42"));
    EXPECT_EQ(edit->maxLength(), 5);
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(edit->objectName(), QStringLiteral("1002"));
    EXPECT_EQ(edit->accessibleName(), QStringLiteral("Count:"));
    EXPECT_EQ(edit->accessibleDescription(), QStringLiteral("1002"));
    EXPECT_EQ(tabOrder(dialog, kFocusable), names(kFocusable));

    // The template's digits-only style still holds.
    edit->setReadOnly(false);
    edit->clear();
    typeInto(edit, QStringLiteral("4a2"));
    EXPECT_EQ(edit->text(), QStringLiteral("42"));
}

TEST_F(ControlSetTest, AttachedControlsKeepVisibilityContentAndHandlers)
{
    CountingDialog dialog;
    dialog.itemAs<QComboBox>(kColour)->setCurrentIndex(2);
    dialog.itemAs<QListWidget>(kLog)->setCurrentRow(1);

    auto* secret = dialog.attach<TaggedEdit>(kSecret);
    auto* status = dialog.attach<TaggedLabel>(kStatus);
    auto* colour = dialog.attach<TaggedCombo>(kColour);
    auto* log = dialog.attach<TaggedList>(kLog);
    auto* ok = dialog.attach<TaggedButton>(1);
    dialog.show();

    EXPECT_FALSE(secret->isVisible());
    EXPECT_FALSE(secret->isEnabled());
    EXPECT_EQ(secret->text(), QStringLiteral("hush"));
    EXPECT_EQ(status->text(), QStringLiteral("status"));
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(colour->count(), 3);
    EXPECT_EQ(colour->currentIndex(), 2);
    EXPECT_EQ(log->count(), 2);
    EXPECT_EQ(log->currentRow(), 1);
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    click(ok);
    EXPECT_EQ(dialog.ok, 1); // button 1 still goes to OnOK
}

// An upper-case edit holds capitals only, whoever puts the text in: typing,
// the program, a paste; the caret stays where it was.
TEST_F(ControlSetTest, UpperCaseEditsCapitaliseWhateverTheyHold)
{
    fw::Dialog dialog(kPlainDialog);
    dialog.show();
    auto* edit = dialog.itemAs<QLineEdit>(kUpper);
    ASSERT_NE(edit, nullptr);
    edit->setText(QStringLiteral("ff07"));
    EXPECT_EQ(edit->text(), QStringLiteral("FF07"));
    edit->setCursorPosition(2);
    typeInto(edit, QStringLiteral("ab"));
    EXPECT_EQ(edit->text(), QStringLiteral("FFAB07"));
    EXPECT_EQ(edit->cursorPosition(), 4);
    edit->insert(QStringLiteral("c"));
    EXPECT_EQ(edit->text(), QStringLiteral("FFABC07"));
    EXPECT_EQ(edit->cursorPosition(), 5);

    auto* lines = dialog.itemAs<QPlainTextEdit>(kUpperLines);
    ASSERT_NE(lines, nullptr);
    typeInto(lines, QStringLiteral("abc"));
    pressKey(lines, Qt::Key_Return);
    typeInto(lines, QStringLiteral("def"));
    EXPECT_EQ(lines->toPlainText(), QStringLiteral("ABC\nDEF"));
    lines->setPlainText(QStringLiteral("x1\ny2"));
    EXPECT_EQ(lines->toPlainText(), QStringLiteral("X1\nY2"));
    QTextCursor caret = lines->textCursor();
    caret.setPosition(2);
    lines->setTextCursor(caret);
    lines->insertPlainText(QStringLiteral("z"));
    EXPECT_EQ(lines->toPlainText(), QStringLiteral("X1Z\nY2"));
    EXPECT_EQ(lines->textCursor().position(), 3);

    auto* plain = dialog.itemAs<QPlainTextEdit>(kLines);
    plain->setPlainText(QStringLiteral("kept"));
    EXPECT_EQ(plain->toPlainText(), QStringLiteral("kept")) << "other edits keep the case";
}

} // namespace
} // namespace fwtest
