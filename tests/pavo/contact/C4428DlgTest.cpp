// The SLE4428 dialog on a card of the lab: the reminder it opens with, the
// result lines of Verify and Update key, a page read and written line by line,
// a line that fails to read, a shortened line, and the protection bits.
#include "tests/pavo/contact/ContactFixture.h"

#include "pavo/contact/C4428Dlg.h"
#include "ui/controls/CHexLineEdit.h"
#include "pavo/res/ids_contact.h"

#include <QComboBox>

using namespace pavo::ids;

namespace {

using contacttest::ContactTest;

class Sle4428 : public ContactTest {
protected:
    void arrangeLab() override { putInContactSlot("sle4428"); }

    void TearDown() override
    {
        dialog.reset();
        ContactTest::TearDown();
    }

    C4428Dlg& open()
    {
        showNew(dialog);
        boxes.clear();
        kelt_lab_trace_clear();
        return *dialog;
    }

    void type(int id, const QString& text) { fwtest::typeReplacing(dialog->item(id), text); }
    void press(int id) { fwtest::click(*dialog, id); }
    void choosePage(int page) { dialog->itemAs<QComboBox>(IDC_28_PAGE)->setCurrentIndex(page - 1); }
    QString lastResult() const
    {
        const QListWidget* results = dialog->results();
        return results->count() == 0 ? QString() : results->item(results->count() - 1)->text();
    }

    std::unique_ptr<C4428Dlg> dialog;
};

TEST_F(Sle4428, OpensWithTheReminderAndErasedLines)
{
    showNew(dialog);
    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Please check whether or not have card insert!") });
    EXPECT_EQ(texts(dialog->lines()),
        QStringList(16, QStringLiteral("FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF")));
    EXPECT_EQ(dialog->itemText(IDC_28_PASSWORD), QStringLiteral("9C3D"));
    EXPECT_EQ(dialog->itemAs<QComboBox>(IDC_28_PAGE)->currentText(), QStringLiteral("1"));
}

TEST_F(Sle4428, VerifyAndUpdateKeyReportInTheResultList)
{
    open();
    type(IDC_28_PASSWORD, QStringLiteral("9C3"));
    press(IDC_28_VERIFY);
    EXPECT_EQ(lastResult(), QStringLiteral("Length of chars inserted not enough!"));
    type(IDC_28_PASSWORD, QStringLiteral("9C3E"));
    press(IDC_28_VERIFY);
    EXPECT_EQ(lastResult(), QStringLiteral("Password authtication failed!"));
    type(IDC_28_PASSWORD, QStringLiteral("9C3D"));
    press(IDC_28_VERIFY);
    EXPECT_EQ(lastResult(), QStringLiteral("Password authentication success!"));
    EXPECT_EQ(dialog->m_nLogCount, 2);
    EXPECT_EQ(dialog->results()->currentRow(), 2);

    type(IDC_28_NEW_PASSWORD, QStringLiteral("123"));
    press(IDC_28_UPDATE_KEY);
    EXPECT_EQ(boxes.last(), QStringLiteral("Length of chars inserted not enough!"));
    type(IDC_28_NEW_PASSWORD, QStringLiteral("1234"));
    press(IDC_28_UPDATE_KEY);
    EXPECT_EQ(lastResult(), QStringLiteral("Updatepassword success!"));
    EXPECT_EQ(cardBytes(0x3FE, 2), QStringLiteral("1234"));
    for (const QString& line : callsOf("rk_changkey_4428") + callsOf("rk_authentikey_4428"))
        EXPECT_FALSE(line.contains(QStringLiteral("1234")) || line.contains(QStringLiteral("9C3D"))) << line.toStdString();

    press(IDC_28_CLEAR);
    EXPECT_EQ(dialog->results()->count(), 0);
    EXPECT_EQ(dialog->m_nLogCount, -1);
}

TEST_F(Sle4428, ReadsAPageInSixteenLinesAndReportsALineThatFails)
{
    open();
    choosePage(3);
    press(IDC_28_READ);
    const QStringList reads = callsOf("rk_read_4428");
    ASSERT_EQ(reads.size(), 16);
    EXPECT_TRUE(reads.front().contains(QStringLiteral(", 512, "))) << reads.front().toStdString();
    EXPECT_TRUE(reads.back().contains(QStringLiteral(", 752, "))) << reads.back().toStdString();
    EXPECT_EQ(lastResult(), QStringLiteral("Read card  complete!"));

    choosePage(1);
    dialog->lines()->item(7)->setText(QStringLiteral("kept"));
    ASSERT_EQ(kelt_lab_fail_call("rk_read_4428", 8, KELT_E_TRANSMISSION), 0);
    press(IDC_28_READ);
    EXPECT_EQ(dialog->lines()->item(0)->text(), QStringLiteral("4B 45 4C 54 20 56 49 52 54 55 41 4C 20 4C 41 42"));
    EXPECT_EQ(dialog->lines()->item(7)->text(), QStringLiteral("kept"));
    EXPECT_TRUE(dialog->results()->findItems(QStringLiteral("Read the7line data failed!"), Qt::MatchExactly).size() == 1);
    EXPECT_EQ(lastResult(), QStringLiteral("Read card  complete!"));
}

TEST_F(Sle4428, WritesEditedLinesOfThePageAfterVerificationAndRefusesAShortenedOne)
{
    open();
    choosePage(2);
    press(IDC_28_READ);
    editLine(dialog->lines(), dialog->editor(), 4, QStringLiteral("AB CD"), 6);
    EXPECT_EQ(dialog->lines()->item(4)->text(), QStringLiteral("AB CD FF FF FF FF FF FF FF FF FF FF FF FF FF FF"));
    EXPECT_EQ(dialog->m_nEditLine, -1);

    kelt_lab_trace_clear();
    press(IDC_28_WRITE);
    EXPECT_EQ(dialog->results()->findItems(QStringLiteral("Write the4line data failed!"), Qt::MatchExactly).size(), 1)
        << "not verified";
    EXPECT_EQ(cardBytes(0x140, 2), QStringLiteral("FFFF"));

    press(IDC_28_VERIFY);
    kelt_lab_trace_clear();
    press(IDC_28_WRITE);
    EXPECT_EQ(callsOf("rk_write_4428").size(), 16);
    EXPECT_EQ(lastResult(), QStringLiteral("Write card  complete!"));
    EXPECT_EQ(cardBytes(0x140, 3), QStringLiteral("ABCDFF"));

    doubleClickLine(dialog->lines(), 9);
    dialog->editor()->setText(QStringLiteral("AB CD"));
    kelt_lab_trace_clear();
    press(IDC_28_WRITE);
    EXPECT_EQ(boxes.last(), QStringLiteral("Line 09 does not hold 16 hex bytes: nothing was written."));
    EXPECT_TRUE(callsOf("rk_write_4428").isEmpty());
}

TEST_F(Sle4428, ProtectionBitsAreReadAndBurntAtTheAddressGiven)
{
    open();
    type(IDC_28_ADDR, QStringLiteral("0010"));
    type(IDC_28_PROT_LEN, QStringLiteral("3"));
    press(IDC_28_READ_PRO);
    EXPECT_EQ(dialog->itemText(IDC_28_PROT_DATA), QStringLiteral("010101"));
    EXPECT_EQ(lastResult(), QStringLiteral("Read protection bits success!"));

    type(IDC_28_PROT_DATA, QStringLiteral("FFFFF"));
    press(IDC_28_WRITE_PRO);
    EXPECT_EQ(boxes.last(), QStringLiteral("Length of chars inserted not enough!"));
    EXPECT_TRUE(callsOf("rk_setProtectData_4428").isEmpty());

    // The card burns a bit only for a byte sent with its content (FF here).
    press(IDC_28_VERIFY);
    type(IDC_28_PROT_DATA, QStringLiteral("FFFFFF"));
    press(IDC_28_WRITE_PRO);
    EXPECT_EQ(lastResult(), QStringLiteral("Write protection bits success!"));
    type(IDC_28_ADDR, QStringLiteral("000F"));
    type(IDC_28_PROT_LEN, QStringLiteral("5"));
    press(IDC_28_READ_PRO);
    EXPECT_EQ(dialog->itemText(IDC_28_PROT_DATA), QStringLiteral("0100000001"));

    type(IDC_28_PROT_LEN, QStringLiteral("0"));
    press(IDC_28_READ_PRO);
    EXPECT_EQ(callsOf("rk_getProtectData_4428").size(), 3) << "a read of 0 bytes is sent";
    EXPECT_EQ(dialog->itemText(IDC_28_PROT_DATA), QString());
}

TEST_F(Sle4428, WithoutTheCardEveryLineFails)
{
    putInContactSlot("sle4442");
    open();
    press(IDC_28_READ);
    EXPECT_EQ(dialog->results()->count(), 17);
    EXPECT_EQ(dialog->results()->item(0)->text(), QStringLiteral("Read the0line data failed!"));
    press(IDC_28_VERIFY);
    EXPECT_EQ(lastResult(), QStringLiteral("Password authtication failed!"));
}

} // namespace
