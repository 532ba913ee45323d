// The Ultralight C dialog on the lab's Ultralight C: its start, Find Card,
// Verify Key, Read Card with refused and failing pages, the page list's
// selection and descriptions, Write Page, Lock Page with its group mapping,
// Set To Safe Page with and without read protection, and Update Key.
#include "tests/pavo/cards/UltralightLab.h"
#include "tests/pavo/shell/ShellTest.h"

#include "pavo/cards/CUltralightCDlg.h"
#include "pavo/cards/RegisterCardsDialogs.h"
#include "ui/framework/MessageBox.h"
#include "pavo/res/ids_ultralight.h"
#include "pavo/shell/Operations.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeWidget>

#include <memory>

using namespace pavo::ids;

namespace {

using shelltest::ShellTest;
using ultralighttest::kPresetKey;
using ultralighttest::pagesInLab;

class UltralightC : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(ultralighttest::useCard("mifare-ultralight-c", handle));
        kelt_lab_trace_clear();
    }
    void TearDown() override
    {
        dialog.reset();
        ShellTest::TearDown();
    }

    CUltralightCDlg& open() { return ultralighttest::showNew(dialog); }
    QTreeWidget* list() const { return dialog->itemAs<QTreeWidget>(IDC_ULC_PAGES); }
    QString row(int index) const
    {
        const QTreeWidgetItem* item = list()->topLevelItem(index);
        if (!item) return {};
        QStringList columns;
        for (int c = 0; c < 5; ++c) columns << item->text(c);
        return columns.join(u' ');
    }
    void select(int index) { list()->setCurrentItem(list()->topLevelItem(index)); }
    // The log lines since the last call.
    QStringList newLog()
    {
        const QStringList lines = dialog->m_strLog.split(u'\n', Qt::SkipEmptyParts);
        const QStringList fresh = lines.mid(static_cast<int>(m_seen));
        m_seen = lines.size();
        return fresh;
    }
    void click(int id) { fwtest::click(*dialog, id); }
    QStringList calls(const char* function) const { return traceLines().filter(QString::fromLatin1(function) + u'('); }
    // Find Card activates the card afresh, which ends an authentication.
    void reactivate()
    {
        click(IDC_ULC_FIND_CARD);
        newLog();
    }

    int handle = 0;
    std::unique_ptr<CUltralightCDlg> dialog;

private:
    qsizetype m_seen = 0;
};

TEST_F(UltralightC, StartsWithThePresetKeysAndAnEmptyList)
{
    registerCardsDialogs();
    pavo::runOperation(33, nullptr);
    EXPECT_EQ(modals.classNames(), QStringList { QStringLiteral("CUltralightCDlg") });

    open();
    EXPECT_EQ(dialog->itemText(IDC_ULC_KEY), QString::fromLatin1(kPresetKey));
    EXPECT_EQ(dialog->itemText(IDC_ULC_OLD_KEY), QString::fromLatin1(kPresetKey));
    EXPECT_EQ(dialog->itemText(IDC_ULC_NEW_KEY), QStringLiteral("C4E19B7A2D58F03E6A1B9C7D4E2F8A53")) << "an upper-case edit";
    EXPECT_EQ(dialog->m_nSelPage, -1);
    EXPECT_EQ(list()->topLevelItemCount(), 0);
    EXPECT_EQ(list()->headerItem()->text(0), QStringLiteral("Page"));
    EXPECT_EQ(list()->headerItem()->text(4), QStringLiteral("Byte3"));
    EXPECT_EQ(list()->columnWidth(0), 100);
    EXPECT_TRUE(traceLines().isEmpty()) << "nothing is sent at start";
}

TEST_F(UltralightC, FindCardAndVerifyKey)
{
    open();
    click(IDC_ULC_FIND_CARD);
    EXPECT_EQ(dialog->itemText(IDC_ULC_CARD_NUMBER), QStringLiteral("8804112233445566"));
    struct Case {
        QString key;
        QStringList log;
    };
    const Case cases[] = {
        { QString::fromLatin1(kPresetKey), { "Password authentication success!" } },
        { QStringLiteral("00112233445566778899AABBCCDDEEFF"), { "Password authtication failed!" } },
        { QStringLiteral("7A3C19E2"), { "Length of chars inserted not enough!" } },
        { QString(), { "Length of chars inserted not enough!" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        dialog->setItemText(IDC_ULC_KEY, c.key);
        click(IDC_ULC_VERIFY_KEY);
        EXPECT_EQ(newLog(), c.log);
    }
    EXPECT_EQ(calls("rk_ultralt_C_authen").size(), 2) << "bad lengths send nothing";
    EXPECT_EQ(calls("rk_ultralt_C_authen").value(0), QStringLiteral("rk_ultralt_C_authen(%1, ******) = 0").arg(handle));

    ASSERT_EQ(kelt_lab_remove_card(1, "field", nullptr), 0);
    click(IDC_ULC_FIND_CARD);
    EXPECT_EQ(newLog(), QStringList { "Find NO Card." });
}

TEST_F(UltralightC, ReadCardListsPages0To43AndSelectionDescribesThem)
{
    open();
    click(IDC_ULC_READ_CARD);
    ASSERT_EQ(list()->topLevelItemCount(), 44);
    const QStringList pages = pagesInLab();
    EXPECT_EQ(row(0), QStringLiteral("0 04 11 22 BF"));
    EXPECT_EQ(row(4), QStringLiteral("4 ") + pages.value(4).left(2) + u' ' + pages.value(4).mid(2, 2) + u' ' + pages.value(4).mid(4, 2) + u' ' + pages.value(4).mid(6, 2));
    EXPECT_EQ(row(42), QStringLiteral("42 30 00 00 00"));
    EXPECT_TRUE(newLog().isEmpty());

    struct Case {
        int page;
        const char* description;
    };
    const Case cases[] = { { 0, "Card number:Pg" }, { 3, "OPTPg" }, { 2, "SetupPg" }, { 20, "dataPg" },
        { 41, "CNTPg" }, { 43, "SetupPg" } };
    for (const Case& c : cases) {
        select(c.page);
        EXPECT_EQ(dialog->m_nSelPage, c.page);
        EXPECT_EQ(dialog->itemText(IDC_ULC_PAGE_NUMBER), QString::number(c.page));
        EXPECT_EQ(dialog->itemText(IDC_ULC_PAGE_DESCRIPTION), QString::fromLatin1(c.description));
    }
    select(4);
    EXPECT_EQ(dialog->itemText(IDC_ULC_PAGE_DATA), QStringLiteral("4B 45 4C 54 ")) << "the lab card's text";
    list()->clearSelection();
    EXPECT_EQ(dialog->m_nSelPage, 44);
    EXPECT_EQ(dialog->DescribePage(44), QString());
}

TEST_F(UltralightC, AFailingPageReadShowsQuestionMarksAndTheNextPagesStillRead)
{
    open();
    ASSERT_EQ(kelt_lab_fail_call("rk_read_ultralt", 8, KELT_E_NO_CARD), 0);
    click(IDC_ULC_READ_CARD);
    EXPECT_EQ(row(7), QStringLiteral("7 ?? ?? ?? ??"));
    EXPECT_EQ(row(8).left(2), QStringLiteral("8 "));
    EXPECT_FALSE(row(8).contains(u'?'));
    EXPECT_EQ(newLog(), QStringList { "Read PAGE:7 Error" });
}

TEST_F(UltralightC, PageOperationsWithoutASelectedRowSendNothing)
{
    open();
    click(IDC_ULC_READ_CARD);
    newLog();
    kelt_lab_trace_clear();
    for (int id : { IDC_ULC_WRITE_PAGE, IDC_ULC_LOCK_PAGE, IDC_ULC_SET_SAFE_PAGE }) click(id);
    select(5);
    list()->clearSelection();
    click(IDC_ULC_LOCK_PAGE);
    EXPECT_EQ(newLog(), QStringList(4, QStringLiteral("Select the block to operate first please!")));
    EXPECT_TRUE(traceLines().isEmpty()) << traceLines().join(u'|').toStdString();
    EXPECT_TRUE(boxes.texts().isEmpty()) << "not even the lock question";
}

TEST_F(UltralightC, WritePageWritesTheEditedBytesAndListsThemAgain)
{
    open();
    click(IDC_ULC_READ_CARD);
    select(10);
    dialog->setItemText(IDC_ULC_PAGE_DATA, QStringLiteral("11 22 33 "));
    click(IDC_ULC_WRITE_PAGE);
    EXPECT_EQ(newLog(), (QStringList { "Length of chars inserted not enough!", "Input data is incorrect!" }));
    select(11);
    select(10);
    auto* data = dialog->itemAs<QLineEdit>(IDC_ULC_PAGE_DATA);
    ASSERT_EQ(data->text(), QStringLiteral("00 00 00 00 "));
    data->setFocus();
    data->setCursorPosition(0);
    fwtest::typeInto(data, QStringLiteral("a1")); // typed over the digits, in capitals
    data->setCursorPosition(9);
    fwtest::typeInto(data, QStringLiteral("d4"));
    EXPECT_EQ(data->text(), QStringLiteral("A1 00 00 D4 "));
    click(IDC_ULC_WRITE_PAGE);
    EXPECT_EQ(newLog(), QStringList { "Write success!" });
    EXPECT_EQ(pagesInLab().value(10), QStringLiteral("A10000D4"));
    EXPECT_EQ(row(10), QStringLiteral("10 a1 00 00 d4"));
    EXPECT_EQ(dialog->m_nSelPage, 10);
    EXPECT_TRUE(list()->topLevelItem(10)->isSelected());
    EXPECT_EQ(list()->topLevelItemCount(), 44);

    select(0);
    dialog->setItemText(IDC_ULC_PAGE_DATA, QStringLiteral("00 00 00 00 "));
    click(IDC_ULC_WRITE_PAGE);
    EXPECT_EQ(newLog(), QStringList { "Writepage failed!" });
}

TEST_F(UltralightC, LockPageNamesAGroupByItsFirstPageAndTheLockHolds)
{
    open();
    click(IDC_ULC_READ_CARD);
    select(37);
    boxes.answerNext(fw::IDNO);
    kelt_lab_trace_clear();
    click(IDC_ULC_LOCK_PAGE);
    EXPECT_EQ(boxes.last(), QStringLiteral("Once locked,you will never write this block,continue?"));
    EXPECT_TRUE(calls("rk_ultralt_C_lockPage").isEmpty()) << "No stops";

    for (const auto& [page, named] : { std::pair { 18, 16 }, { 37, 37 }, { 5, 5 } }) {
        SCOPED_TRACE(page);
        select(page);
        kelt_lab_trace_clear();
        boxes.answerNext(fw::IDYES);
        click(IDC_ULC_LOCK_PAGE);
        EXPECT_EQ(calls("rk_ultralt_C_lockPage"),
            QStringList { QStringLiteral("rk_ultralt_C_lockPage(%1, %2) = 0").arg(handle).arg(named) });
        EXPECT_EQ(newLog(), QStringList { "Lock block success!" });
        EXPECT_EQ(dialog->m_abPageFlags[static_cast<std::size_t>(page)], CUltralightCDlg::kPageLocked);
    }
    select(19);
    EXPECT_EQ(dialog->itemText(IDC_ULC_PAGE_DESCRIPTION), QStringLiteral("dataPg, Lock"));
    EXPECT_EQ(dialog->m_abPageFlags[20], 0) << "the next group stays open";
    EXPECT_EQ(dialog->m_abPageFlags[2], 0) << "lock byte 2 locks no lock page";

    // The card takes its lock bits at its next activation, as a real one does.
    reactivate();
    dialog->setItemText(IDC_ULC_PAGE_DATA, QStringLiteral("01 02 03 04 "));
    click(IDC_ULC_WRITE_PAGE);
    EXPECT_EQ(newLog(), QStringList { "Writepage failed!" });
}

TEST_F(UltralightC, LockingKeepsTheAuthenticationSoASafePageAfterItShowsItsFlags)
{
    open();
    click(IDC_ULC_VERIFY_KEY);
    click(IDC_ULC_READ_CARD);
    select(18);
    boxes.answerNext(fw::IDYES);
    click(IDC_ULC_LOCK_PAGE);
    select(30);
    dialog->itemAs<QCheckBox>(IDC_ULC_READ_PROTECT)->setChecked(true);
    newLog();
    click(IDC_ULC_SET_SAFE_PAGE);
    EXPECT_EQ(newLog().filter(QStringLiteral("Setup")), QStringList { "Setup success!" });
    EXPECT_EQ(dialog->m_abPageFlags[16], CUltralightCDlg::kPageLocked) << "the lock is still shown";
    EXPECT_EQ(dialog->m_abPageFlags[30], CUltralightCDlg::kPageProtected | CUltralightCDlg::kPageReadProtected);
    EXPECT_EQ(dialog->m_abPageFlags[43], CUltralightCDlg::kPageProtected | CUltralightCDlg::kPageReadProtected);
    select(31);
    EXPECT_EQ(dialog->itemText(IDC_ULC_PAGE_DESCRIPTION), QStringLiteral("dataPg, SafePg, ReadWriteProtect"));
}

TEST_F(UltralightC, SafePageWithReadProtectionRefusesRowsUntilTheKeyIsVerified)
{
    open();
    click(IDC_ULC_VERIFY_KEY);
    click(IDC_ULC_READ_CARD);
    select(32);
    dialog->itemAs<QCheckBox>(IDC_ULC_READ_PROTECT)->setChecked(true);
    click(IDC_ULC_SET_SAFE_PAGE);
    EXPECT_EQ(newLog().mid(1), QStringList { "Setup success!" });
    EXPECT_EQ(dialog->m_abPageFlags[31], 0);
    EXPECT_EQ(dialog->m_abPageFlags[32], CUltralightCDlg::kPageProtected | CUltralightCDlg::kPageReadProtected);
    select(33);
    EXPECT_EQ(dialog->itemText(IDC_ULC_PAGE_DESCRIPTION), QStringLiteral("dataPg, SafePg, ReadWriteProtect"));

    reactivate();
    click(IDC_ULC_READ_CARD);
    EXPECT_FALSE(row(31).contains(u'?'));
    for (int page = 32; page < 44; ++page) EXPECT_EQ(row(page), QStringLiteral("%1 ?? ?? ?? ??").arg(page));
    EXPECT_EQ(newLog().value(0), QStringLiteral("Read PAGE:32 Error"));

    click(IDC_ULC_VERIFY_KEY);
    EXPECT_EQ(newLog(), QStringList { "Password authentication success!" });
    click(IDC_ULC_READ_CARD);
    EXPECT_FALSE(row(40).contains(u'?'));
    EXPECT_TRUE(newLog().isEmpty());
}

TEST_F(UltralightC, SafePageWithoutReadProtectionAndWithoutTheKey)
{
    open();
    click(IDC_ULC_VERIFY_KEY);
    click(IDC_ULC_READ_CARD);
    select(36);
    click(IDC_ULC_SET_SAFE_PAGE); // Read Protect unchecked: writes only
    EXPECT_EQ(newLog().mid(1), QStringList { "Setup success!" });
    EXPECT_EQ(dialog->m_abPageFlags[36], CUltralightCDlg::kPageProtected);
    select(37); // the label shows what was known at the selection
    EXPECT_EQ(dialog->itemText(IDC_ULC_PAGE_DESCRIPTION), QStringLiteral("dataPg, SafePg, WriteProtect"));

    reactivate();
    click(IDC_ULC_READ_CARD);
    EXPECT_TRUE(newLog().isEmpty()) << "reads stay open";
    select(20);
    click(IDC_ULC_SET_SAFE_PAGE);
    EXPECT_EQ(newLog(), QStringList { "Setup failed!" }) << "AUTH0 is protected now";
    EXPECT_EQ(pagesInLab().value(42), QStringLiteral("24000000"));
}

TEST_F(UltralightC, UpdateKeyNeedsTheNewKeyFromThenOn)
{
    open();
    const QString next = dialog->itemText(IDC_ULC_NEW_KEY);
    dialog->setItemText(IDC_ULC_NEW_KEY, QStringLiteral("0123"));
    click(IDC_ULC_UPDATE_KEY);
    EXPECT_EQ(newLog(), QStringList { "Length of chars inserted not enough!" });
    EXPECT_TRUE(calls("rk_ultralt_C_changePwd").isEmpty());

    dialog->setItemText(IDC_ULC_NEW_KEY, next);
    click(IDC_ULC_UPDATE_KEY);
    EXPECT_EQ(newLog(), QStringList { "passwordUpdate success!" });
    click(IDC_ULC_VERIFY_KEY);
    EXPECT_EQ(newLog(), QStringList { "Password authtication failed!" }) << "the old key no longer works";
    fwtest::typeReplacing(dialog->item(IDC_ULC_KEY), next);
    EXPECT_EQ(dialog->itemText(IDC_ULC_KEY), next.toUpper());
    click(IDC_ULC_VERIFY_KEY);
    EXPECT_EQ(newLog(), QStringList { "Password authentication success!" });

    click(IDC_ULC_UPDATE_KEY); // the old key in 1129 is the new one now; the card refuses nothing
    EXPECT_EQ(newLog(), QStringList { "passwordUpdate success!" });
    dialog->setItemText(IDC_ULC_KEY, QString::fromLatin1(kPresetKey));
    click(IDC_ULC_UPDATE_KEY);
    EXPECT_EQ(newLog(), QStringList { "passwordUpdate failed!" });
    for (const QString& line : traceLines()) EXPECT_FALSE(line.contains(next, Qt::CaseInsensitive)) << line.toStdString();
}

} // namespace
