// The Ultralight page grid on the lab's Ultralight: what opening and Read Card
// show (and keep when a read fails), the painted grid, the caret's rules with
// real key events, Write Card, Find Card and HALT with their texts.
#include "tests/pavo/cards/UltralightLab.h"
#include "tests/ui/controls/Pixels.h"
#include "tests/pavo/shell/ShellTest.h"

#include "pavo/cards/CUltralightDlg.h"
#include "pavo/cards/RegisterCardsDialogs.h"
#include "pavo/res/ids_ultralight.h"
#include "pavo/shell/Operations.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <memory>

using namespace pavo::ids;

namespace {

using shelltest::ShellTest;
using ultralighttest::pagesInLab;

class UltralightGrid : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(ultralighttest::useCard("mifare-ultralight", handle));
        kelt_lab_trace_clear();
    }
    void TearDown() override
    {
        dialog.reset();
        ShellTest::TearDown();
    }

    CUltralightDlg& open() { return ultralighttest::showNew(dialog); }

    // The grid's pages as 8 hex characters each.
    QStringList gridPages() const
    {
        QStringList pages;
        for (int p = 0; p < CUltralightDlg::kPages; ++p) {
            QString page;
            for (int b = 0; b < CUltralightDlg::kPageBytes; ++b)
                page += QString::asprintf("%02X", dialog->m_abPages[static_cast<std::size_t>(4 * p + b)]);
            pages << page;
        }
        return pages;
    }

    void doubleClickCell(int page, int byte)
    {
        fwtest::doubleClick(dialog.get(), dialog->m_arcCells[static_cast<std::size_t>(4 * page + byte)].center());
    }
    QWidget* button(int id) const { return dialog->item(id); }
    // Keys go to whichever control has the focus: here the Read Card button.
    void press(int key) { fwtest::pressKey(button(IDC_UL_READ_CARD), key); }
    void type(const QString& keys) { fwtest::typeInto(button(IDC_UL_READ_CARD), keys); }
    struct Cell {
        int row, col;
        bool low;
        bool operator==(const Cell&) const = default;
    };
    Cell current() const { return { dialog->m_nRow, dialog->m_nCol, dialog->m_bLowNibble }; }
    // The caret stands at the cell's left edge, or further by the second digit's offset.
    bool caretOn(int page, int byte, bool low) const
    {
        const QRect& cell = dialog->m_arcCells[static_cast<std::size_t>(4 * page + byte)];
        const QRect caret = dialog->caret()->geometry();
        return dialog->caret()->isVisible() && caret.top() == cell.top() && (low ? caret.left() > cell.left() : caret.left() == cell.left());
    }
    int writes() const { return traceLines().filter(QStringLiteral("rk_write_ultralt(")).size(); }

    int handle = 0;
    std::unique_ptr<CUltralightDlg> dialog;
};

TEST_F(UltralightGrid, TheCardTreeOpensItAndItShowsTheCardsPages)
{
    registerCardsDialogs();
    pavo::runOperation(12, nullptr);
    EXPECT_EQ(modals.classNames(), QStringList { QStringLiteral("CUltralightDlg") });

    open();
    EXPECT_EQ(gridPages(), pagesInLab());
    EXPECT_EQ(gridPages().value(0), QStringLiteral("041122BF"));
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
    EXPECT_FALSE(dialog->caret()->isVisible());
}

TEST_F(UltralightGrid, NoCardAtOpeningSaysSoAndLeavesTheGridZero)
{
    ASSERT_EQ(kelt_lab_remove_card(1, "field", nullptr), 0);
    open();
    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("No card now!") });
    EXPECT_EQ(gridPages(), QStringList(16, QStringLiteral("00000000")));
}

TEST_F(UltralightGrid, AReadFailingAtPage7StopsThereAndKeepsTheLaterPages)
{
    open();
    doubleClickCell(4, 0);
    type(QStringLiteral("9"));
    doubleClickCell(9, 0);
    type(QStringLiteral("9"));
    const QStringList edited = gridPages();
    ASSERT_EQ(edited.value(9).left(1), QStringLiteral("9"));

    ASSERT_EQ(kelt_lab_fail_call("rk_read_ultralt", 8, 5), 0);
    fwtest::click(*dialog, IDC_UL_READ_CARD);
    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Read7page failed!,Reason:5") });
    EXPECT_EQ(gridPages().mid(0, 7), pagesInLab().mid(0, 7)) << "page 4 read again";
    EXPECT_EQ(gridPages().mid(7), edited.mid(7));
}

TEST_F(UltralightGrid, PaintsReadOnlyPagesGreyAndTheOthersBlack)
{
    open();
    const QImage image = pixels::render(*dialog);
    auto colours = [&](int page) {
        QRect cells;
        for (int b = 0; b < 4; ++b) cells |= dialog->m_arcCells[static_cast<std::size_t>(4 * page + b)];
        // Thin strokes of a small font are smoothed: the darkest pixels tell.
        int darkest = 255;
        const QImage part = image.copy(cells);
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x) darkest = std::min(darkest, qGray(part.pixel(x, y)));
        return pixels::count(part, QColor(105, 105, 105)) > 0 ? QStringLiteral("grey")
            : darkest < 40                                    ? QStringLiteral("black")
                                                              : QStringLiteral("none");
    };
    EXPECT_EQ(colours(0), QStringLiteral("grey"));
    EXPECT_EQ(colours(1), QStringLiteral("grey"));
    EXPECT_EQ(colours(2), QStringLiteral("black"));
    EXPECT_EQ(colours(15), QStringLiteral("black"));
    EXPECT_GT(pixels::count(image, QColor(100, 149, 237)), 0);
    EXPECT_GT(pixels::count(image, QColor(165, 42, 42)), 0);
}

TEST_F(UltralightGrid, CellsHoldTheirDigitsWhateverTheFontSize)
{
    open();
    for (const int points : { 10, 20 }) {
        SCOPED_TRACE(points);
        QFont font = dialog->font();
        font.setPointSize(points);
        dialog->setFont(font);
        dialog->repaint();
        const QFontMetrics metrics(font);
        const QRect first = dialog->m_arcCells[0];
        const QRect next = dialog->m_arcCells[1];
        const QRect below = dialog->m_arcCells[4];
        EXPECT_GE(first.width(), metrics.horizontalAdvance(QStringLiteral("BB")));
        EXPECT_GE(first.height(), metrics.height());
        EXPECT_GE(next.left(), first.right()) << "cells do not overlap";
        EXPECT_GE(below.top(), first.bottom());
    }
}

TEST_F(UltralightGrid, TheCaretKeepsToTheEditableCells)
{
    open();
    // Keys before a cell was chosen change nothing and never close the dialog.
    for (int key : { Qt::Key_Right, Qt::Key_Down, Qt::Key_5, Qt::Key_A, Qt::Key_Return }) press(key);
    EXPECT_EQ(gridPages(), pagesInLab());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->caret()->isVisible());

    // Read-only cells take no caret.
    for (auto [page, byte] : { std::pair { 0, 0 }, { 1, 3 }, { 2, 1 } }) doubleClickCell(page, byte);
    EXPECT_EQ(current(), (Cell { -1, -1, false }));

    struct Case {
        const char* what;
        Cell from;
        int key;
        Cell to;
    };
    const Case cases[] = {
        { "Up from page 3, byte 0 stays", { 3, 0, false }, Qt::Key_Up, { 3, 0, false } },
        { "Up from page 3, byte 1 stays", { 3, 1, true }, Qt::Key_Up, { 3, 1, true } },
        { "Up from page 3, byte 2 goes to page 2", { 3, 2, false }, Qt::Key_Up, { 2, 2, false } },
        { "Left on the first digit of page 2, byte 2 stays", { 2, 2, false }, Qt::Key_Left, { 2, 2, false } },
        { "Left on the second digit goes to the first", { 2, 3, true }, Qt::Key_Left, { 2, 3, false } },
        { "Left goes to the second digit of the cell before", { 5, 1, false }, Qt::Key_Left, { 5, 0, true } },
        { "Left never wraps to the page before", { 5, 0, false }, Qt::Key_Left, { 5, 0, false } },
        { "Right on the second digit of byte 3 stays", { 6, 3, true }, Qt::Key_Right, { 6, 3, true } },
        { "Right on the second digit goes to the next cell", { 6, 1, true }, Qt::Key_Right, { 6, 2, false } },
        { "Down on page 15 stays", { 15, 2, true }, Qt::Key_Down, { 15, 2, true } },
        { "Down keeps column and digit", { 14, 2, true }, Qt::Key_Down, { 15, 2, true } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doubleClickCell(c.from.row, c.from.col);
        if (c.from.low) press(Qt::Key_Right);
        ASSERT_EQ(current(), c.from);
        press(c.key);
        EXPECT_EQ(current(), c.to);
        EXPECT_TRUE(caretOn(c.to.row, c.to.col, c.to.low));
    }

    press(Qt::Key_Return);
    EXPECT_FALSE(dialog->caret()->isVisible());
    EXPECT_TRUE(dialog->isVisible()) << "Return never closes the dialog";
}

TEST_F(UltralightGrid, DigitsReplaceTheDigitUnderTheCaretWithoutMovingIt)
{
    open();
    doubleClickCell(5, 1);
    type(QStringLiteral("7c")); // the second key replaces the same digit
    press(Qt::Key_Right);
    type(QStringLiteral("3"));
    EXPECT_EQ(dialog->m_abPages[4 * 5 + 1], 0xC3);
    EXPECT_TRUE(caretOn(5, 1, true));
    EXPECT_EQ(gridPages().mid(0, 5), pagesInLab().mid(0, 5));
}

// The caret inverts the cell under it rather than hiding it: the digit just
// typed shows in the inverse of its black, on the inverse of the cell's blue.
TEST_F(UltralightGrid, TheDigitUnderTheCaretStaysReadable)
{
    open();
    doubleClickCell(5, 1);
    type(QStringLiteral("8"));
    ASSERT_TRUE(dialog->caret()->lit());
    const QImage image = pixels::render(*dialog);
    const QImage underCaret = image.copy(dialog->caret()->geometry());
    int lightest = 0;
    for (int y = 0; y < underCaret.height(); ++y)
        for (int x = 0; x < underCaret.width(); ++x) lightest = std::max(lightest, qGray(underCaret.pixel(x, y)));
    EXPECT_GT(pixels::count(underCaret, QColor(155, 106, 18)), 0) << "the cell's blue, inverted";
    EXPECT_GT(lightest, 215) << "the digit's black, inverted";
    EXPECT_EQ(pixels::count(underCaret, Qt::black), 0) << "no opaque block";
}

TEST_F(UltralightGrid, WriteCardWritesPages3To15AndReadCardShowsThemAgain)
{
    open();
    doubleClickCell(2, 2);
    type(QStringLiteral("F")); // a lock byte: kept in the grid, never written
    for (int page = 3; page < 16; ++page) {
        doubleClickCell(page, 3);
        type(QString::number(page % 10));
    }
    const QStringList edited = gridPages();
    kelt_lab_trace_clear();
    fwtest::click(*dialog, IDC_UL_WRITE_CARD);
    EXPECT_EQ(dialog->itemText(IDC_UL_STATUS), QStringLiteral("4-16 page-data write success!"));
    EXPECT_EQ(writes(), 13);
    EXPECT_EQ(pagesInLab().mid(3), edited.mid(3));
    EXPECT_NE(pagesInLab().value(2), edited.value(2));

    dialog->m_abPages.fill(0);
    fwtest::click(*dialog, IDC_UL_READ_CARD);
    EXPECT_EQ(gridPages(), pagesInLab());
}

TEST_F(UltralightGrid, WriteCardWithoutACardStopsAtPage3)
{
    open();
    ASSERT_EQ(kelt_lab_remove_card(1, "field", nullptr), 0);
    kelt_lab_trace_clear();
    fwtest::click(*dialog, IDC_UL_WRITE_CARD);
    EXPECT_EQ(dialog->itemText(IDC_UL_STATUS), QStringLiteral("Write card  failed!"));
    const QStringList calls = traceLines().filter(QStringLiteral("rk_write_ultralt("));
    ASSERT_EQ(calls.size(), 1) << calls.join(u'|').toStdString();
    EXPECT_TRUE(calls[0].startsWith(QStringLiteral("rk_write_ultralt(%1, 3, ").arg(handle))) << calls[0].toStdString();
    EXPECT_TRUE(calls[0].endsWith(QStringLiteral(") = %1").arg(KELT_E_NO_CARD))) << calls[0].toStdString();
}

TEST_F(UltralightGrid, FindCardAndHaltTellWhatHappened)
{
    open();
    struct Case {
        const char* failing; // nullptr: nothing fails
        int button;
        QString status;
    };
    const Case cases[] = {
        { nullptr, IDC_UL_FIND_CARD, QStringLiteral("Card number:\n%1").arg(ultralighttest::kCardNumber) },
        { "rk_request_ultralt", IDC_UL_FIND_CARD, QStringLiteral("Find card error\nReason: request error") },
        { "rk_anticall_ultralt", IDC_UL_FIND_CARD, QStringLiteral("Find card error\nReason: anticall error") },
        { "rk_select_ultralt", IDC_UL_FIND_CARD, QStringLiteral("Find card error\nReason: select error") },
        { nullptr, IDC_UL_FIND_CARD, QStringLiteral("Card number:\n%1").arg(ultralighttest::kCardNumber) },
        { nullptr, IDC_UL_HALT, QStringLiteral("Halt OK!") },
        { "rk_halt_ultralt", IDC_UL_HALT, QStringLiteral("Halt Error!") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status.toStdString());
        kelt_lab_clear_faults();
        if (c.failing) {
            ASSERT_EQ(kelt_lab_fail_call(c.failing, 1, KELT_E_NO_CARD), 0);
        }
        fwtest::click(*dialog, c.button);
        EXPECT_EQ(dialog->itemText(IDC_UL_STATUS), c.status);
    }
    EXPECT_TRUE(boxes.texts().isEmpty());
}

} // namespace
