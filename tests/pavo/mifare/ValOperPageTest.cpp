// The Value Operate page on the lab's card: which block the operations use,
// the calls each operation makes, and the values they leave on the card.
#include "tests/pavo/mifare/MifareSheetFixture.h"

#include "pavo/mifare/ValOperPageDlg.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMenu>

#include <functional>
#include <vector>

using namespace mifaretest;

namespace {

using Page = ValOperPageDlg;

// Picks a list entry as a user does: a click opens the list, Return takes the entry.
void choose(QComboBox* list, int index)
{
    fwtest::click(list);
    ASSERT_TRUE(list->view()->isVisible()) << "the list did not open";
    list->view()->setCurrentIndex(list->model()->index(index, 0));
    QTest::keyClick(list->view(), Qt::Key_Return);
}

QStringList itemsOf(const QComboBox* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
    return items;
}

QStringList numbers(int count)
{
    QStringList items;
    for (int i = 0; i < count; ++i) items << QString::number(i);
    return items;
}

class ValOperPageTest : public MifareSheetTest {
protected:
    void SetUp() override
    {
        MifareSheetTest::SetUp();
        // The page authenticates with the key mode chosen last: key A of key set 1.
        loadLabKey(0);
    }

    Page& open()
    {
        openSheet(4);
        m_page = &showPage<Page>();
        return *m_page;
    }

    void type(int id, const QString& text) { fwtest::typeReplacing(m_page->item(id), text); }
    void leaveSector() { fwtest::pressKey(m_page->item(pavo::ids::IDC_VALUE_SECTOR), Qt::Key_Tab); }
    void chooseBlock(int index) { choose(blockList(), index); }
    QComboBox* blockList() const { return m_page->itemAs<QComboBox>(pavo::ids::IDC_VALUE_BLOCK_INDEX); }
    QString address() const { return m_page->itemText(pavo::ids::IDC_VALUE_ADDRESS); }

    // Clicks a button with a clean trace and no message recorded yet.
    void press(int id)
    {
        kelt_lab_trace_clear();
        boxes.clear();
        fwtest::click(*m_page, id);
    }

    // The trace lines of the Mifare calls, without those of the serial lookup.
    static QStringList mifareCalls()
    {
        return traceLines().filter(QRegularExpression(
            QStringLiteral("^rk_(request|authentication|initval|readval|increment|decrement|transfer)\\(")));
    }

    QString handle() const { return QString::number(g_nReaderHandle); }
    QString call(const QString& text) const { return text.arg(handle()); }

    Page* m_page = nullptr;
};

constexpr int kOperations[] = { pavo::ids::IDC_VALUE_INIT_BUTTON, pavo::ids::IDC_VALUE_READ_BUTTON, pavo::ids::IDC_VALUE_ADD_BUTTON,
    pavo::ids::IDC_VALUE_SUB_BUTTON };

TEST_F(ValOperPageTest, InitialValueRightAfterOpeningWorksOnBlockFour)
{
    open();
    EXPECT_EQ(address(), QString());
    type(pavo::ids::IDC_VALUE_INIT, QStringLiteral("100"));

    press(pavo::ids::IDC_VALUE_INIT_BUTTON);

    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Initial value success!") });
    EXPECT_EQ(mifareCalls(), QStringList({ call(QStringLiteral("rk_authentication(%1, 0, 1) = 0")), call(QStringLiteral("rk_initval(%1, 4, 100) = 0")) }));
    // Value, its inverse and the value again, least significant byte first.
    EXPECT_EQ(blockInLab(4).left(24), QStringLiteral("640000009BFFFFFF64000000"));
}

TEST_F(ValOperPageTest, ArithmeticOnTheCardEndsInANegativeValueShownSigned)
{
    open();
    type(pavo::ids::IDC_VALUE_INIT, QStringLiteral("100"));
    press(pavo::ids::IDC_VALUE_INIT_BUTTON);
    type(pavo::ids::IDC_VALUE_ADD, QStringLiteral("25"));
    press(pavo::ids::IDC_VALUE_ADD_BUTTON);
    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Increase value success!") });
    type(pavo::ids::IDC_VALUE_SUB, QStringLiteral("200"));
    press(pavo::ids::IDC_VALUE_SUB_BUTTON);
    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Decrease value success!") });

    press(pavo::ids::IDC_VALUE_READ_BUTTON);

    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(m_page->itemText(pavo::ids::IDC_VALUE_READ), QStringLiteral("-75"));
    EXPECT_EQ(blockInLab(4).left(24), QStringLiteral("B5FFFFFF4A000000B5FFFFFF"));
}

TEST_F(ValOperPageTest, AddOfZeroStillIncrementsAndTransfersWithoutARequest)
{
    open();
    press(pavo::ids::IDC_VALUE_INIT_BUTTON);

    press(pavo::ids::IDC_VALUE_ADD_BUTTON);

    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Increase value success!") });
    EXPECT_EQ(mifareCalls(), QStringList({ call(QStringLiteral("rk_authentication(%1, 0, 1) = 0")), call(QStringLiteral("rk_increment(%1, 4, 0) = 0")), call(QStringLiteral("rk_transfer(%1, 4) = 0")) }));
    EXPECT_FALSE(callsOf("rk_card").isEmpty()) << "the card's serial was not asked for";
}

TEST_F(ValOperPageTest, SubtractFindsTheCardThroughTheSharedRequest)
{
    open();
    press(pavo::ids::IDC_VALUE_INIT_BUTTON);

    press(pavo::ids::IDC_VALUE_SUB_BUTTON);

    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Decrease value success!") });
    EXPECT_EQ(mifareCalls(), QStringList({ call(QStringLiteral("rk_request(%1, 1, tagtype) = 0")), call(QStringLiteral("rk_authentication(%1, 0, 1) = 0")), call(QStringLiteral("rk_decrement(%1, 4, 0) = 0")), call(QStringLiteral("rk_transfer(%1, 4) = 0")) }));
}

TEST_F(ValOperPageTest, LargeSectorOfAnS70GivesSixteenBlocksAndRefusesItsTrailer)
{
    putInField("mifare-s70");
    open();
    ASSERT_EQ(g_nTagType, kTagTypeS70);
    type(pavo::ids::IDC_VALUE_SECTOR, QStringLiteral("33"));
    leaveSector();
    EXPECT_EQ(itemsOf(blockList()), numbers(16));
    EXPECT_EQ(blockList()->currentIndex(), -1);

    chooseBlock(5);
    EXPECT_EQ(address(), QStringLiteral("Absolute address: 149"));
    press(pavo::ids::IDC_VALUE_INIT_BUTTON);
    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Initial value success!") });
    EXPECT_EQ(callsOf("rk_initval"), QStringList { call(QStringLiteral("rk_initval(%1, 149, 0) = 0")) });

    chooseBlock(15);
    EXPECT_EQ(address(), QStringLiteral("Absolute address: 159"));
    for (const int button : { pavo::ids::IDC_VALUE_INIT_BUTTON, pavo::ids::IDC_VALUE_ADD_BUTTON, pavo::ids::IDC_VALUE_SUB_BUTTON }) {
        SCOPED_TRACE(button);
        press(button);
        EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("This is the code block!") });
        EXPECT_EQ(traceLines(), QStringList()) << "the card was reached";
    }
}

TEST_F(ValOperPageTest, NewSectorWithoutChoosingABlockAuthenticatesItButKeepsTheBlock)
{
    open();
    type(pavo::ids::IDC_VALUE_SECTOR, QStringLiteral("2"));

    // The click takes the focus from the sector field, which refills the list.
    press(pavo::ids::IDC_VALUE_INIT_BUTTON);

    EXPECT_EQ(itemsOf(blockList()), numbers(4));
    EXPECT_EQ(blockList()->currentIndex(), -1);
    EXPECT_EQ(address(), QString());
    EXPECT_EQ(m_page->m_nBlock, 4);
    const QStringList calls = mifareCalls();
    ASSERT_EQ(calls.size(), 2) << calls.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(calls[0], call(QStringLiteral("rk_authentication(%1, 0, 2) = 0")));
    // Block 4 lies outside the authenticated sector: the card refuses, and the
    // page shows the library's code alone.
    const QRegularExpressionMatch refused = QRegularExpression(QStringLiteral("^rk_initval\\(\\d+, 4, 0\\) = (\\d+)$")).match(calls[1]);
    ASSERT_TRUE(refused.hasMatch()) << calls[1].toStdString();
    EXPECT_NE(refused.captured(1), QStringLiteral("0"));
    EXPECT_EQ(boxes.texts(), QStringList { refused.captured(1) });
}

// The sector field refills the list on any loss of focus, also to another
// window or a popup menu; then a refused entry is not reported over them.
TEST_F(ValOperPageTest, SectorFieldRefillsTheListWhenAnotherWindowOrAPopupTakesTheFocus)
{
    open();
    QWidget* sector = m_page->item(pavo::ids::IDC_VALUE_SECTOR);
    QWidget other;
    QMenu menu;
    menu.addAction(QStringLiteral("entry"));
    struct Row {
        const char* name;
        const char* entry;
        std::function<void()> takeFocus;
        int sector;
    };
    const Row rows[] = {
        { "another window", "33", [&] { other.show(); other.activateWindow(); }, 33 },
        { "a popup menu", "2", [&] { menu.popup(sector->mapToGlobal(QPoint(0, 0))); }, 2 },
        { "another window, out of range", "45", [&] { other.show(); other.activateWindow(); }, 2 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sector->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sector->window()));
        type(pavo::ids::IDC_VALUE_SECTOR, QString::fromLatin1(row.entry));
        ASSERT_TRUE(sector->hasFocus());
        blockList()->clear();
        boxes.clear();

        row.takeFocus();
        static_cast<void>(QTest::qWaitFor([&] { return blockList()->count() > 0; }, 1000));
        menu.close();
        other.hide();

        EXPECT_EQ(itemsOf(blockList()), numbers(row.sector > 31 ? 16 : 4));
        EXPECT_EQ(m_page->m_nSector, row.sector);
        EXPECT_EQ(boxes.texts(), QStringList());
    }
}

TEST_F(ValOperPageTest, SectorBeyondAnS50DoesNothingAtAll)
{
    open();
    ASSERT_EQ(g_nTagType, kTagTypeS50);
    type(pavo::ids::IDC_VALUE_SECTOR, QStringLiteral("16"));
    leaveSector();

    chooseBlock(1);
    EXPECT_EQ(address(), QString());
    for (const int button : kOperations) {
        SCOPED_TRACE(button);
        press(button);
        EXPECT_EQ(boxes.texts(), QStringList());
        EXPECT_EQ(traceLines(), QStringList());
    }
}

TEST_F(ValOperPageTest, SectorOutsideTheFieldRangeIsRefusedAndNothingRuns)
{
    open();
    type(pavo::ids::IDC_VALUE_SECTOR, QStringLiteral("40"));
    leaveSector();
    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Please enter an integer between 0 and 39.") });
    EXPECT_EQ(m_page->m_nSector, 1);

    press(pavo::ids::IDC_VALUE_INIT_BUTTON);

    EXPECT_EQ(boxes.texts().value(0), QStringLiteral("Please enter an integer between 0 and 39."));
    EXPECT_EQ(traceLines(), QStringList()) << "block 4 of sector 1 was written instead";
}

TEST_F(ValOperPageTest, ReadValueOfABlockThatHoldsNoValueFails)
{
    open();
    chooseBlock(1);
    EXPECT_EQ(address(), QStringLiteral("Absolute address: 5"));

    press(pavo::ids::IDC_VALUE_READ_BUTTON);

    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Read value failed!") });
    EXPECT_EQ(m_page->itemText(pavo::ids::IDC_VALUE_READ), QString());
}

TEST_F(ValOperPageTest, FailedStepsReportAndLeaveTheValueAsItWas)
{
    struct Row {
        int button;
        const char* failingCall;
        QStringList texts;
        bool transfers;
    };
    const QString increaseFailed = QStringLiteral("Increase value failed!");
    const QString decreaseFailed = QStringLiteral("Decrease value failed!");
    const std::vector<Row> rows = {
        { pavo::ids::IDC_VALUE_ADD_BUTTON, "rk_card", { QStringLiteral("Find card error!"), increaseFailed }, false },
        { pavo::ids::IDC_VALUE_ADD_BUTTON, "rk_authentication",
            { QStringLiteral("1Sector authentication error!"), increaseFailed }, false },
        { pavo::ids::IDC_VALUE_ADD_BUTTON, "rk_increment", { increaseFailed, increaseFailed }, false },
        { pavo::ids::IDC_VALUE_ADD_BUTTON, "rk_transfer", { increaseFailed }, true },
        { pavo::ids::IDC_VALUE_SUB_BUTTON, "rk_request", { QStringLiteral("Find card error!") }, false },
        { pavo::ids::IDC_VALUE_SUB_BUTTON, "rk_decrement", { decreaseFailed }, false },
        { pavo::ids::IDC_VALUE_SUB_BUTTON, "rk_transfer", { decreaseFailed }, true },
    };
    open();
    type(pavo::ids::IDC_VALUE_INIT, QStringLiteral("100"));
    press(pavo::ids::IDC_VALUE_INIT_BUTTON);
    type(pavo::ids::IDC_VALUE_ADD, QStringLiteral("7"));
    type(pavo::ids::IDC_VALUE_SUB, QStringLiteral("7"));

    for (const Row& row : rows) {
        SCOPED_TRACE(row.failingCall);
        ASSERT_EQ(kelt_lab_fail_call(row.failingCall, 1, 5), 0);
        press(row.button);
        EXPECT_EQ(boxes.texts(), row.texts);
        EXPECT_EQ(callsOf("rk_transfer").size(), row.transfers ? 1 : 0);
        EXPECT_EQ(blockInLab(4).left(8), QStringLiteral("64000000"));
        kelt_lab_clear_faults();
    }
}

} // namespace
