// Pavo's contact memory dialogs on a contact reader (KELT_BACKEND=pcsc), run
// by tests/pcsc/run.sh with reader 1's contact slot served as the PC/SC
// reader "Kelt Lab 00 01", one card at a time (--gtest_filter picks the
// dialog of the card run.sh put there): the SLE4442 sheet's card probe finds
// that reader among those Open opened, and each dialog's Verify, Read and
// Write work on the card as on the lab.
#include "tests/pavo/contact/ContactFixture.h"

#include "pavo/contact/C24C64Dlg.h"
#include "pavo/contact/C4428Dlg.h"
#include "pavo/contact/C42CrwDlg.h"
#include "pavo/contact/C42authenPageDlg.h"
#include "pavo/contact/C4442CardDlg.h"
#include "pavo/res/ids_contact.h"
#include "ui/controls/CHexLineEdit.h"

#include <QComboBox>
#include <QTabWidget>

#include <cstdlib>

using namespace pavo::ids;

namespace {

using contacttest::ContactTest;

using Sle4442OverPcsc = contacttest::Sle4442SheetTest;

TEST_F(Sle4442OverPcsc, VerifyReadAndWriteWorkOnTheCardOfAContactReader)
{
    ASSERT_STREQ(kelt_backend_name(), "pcsc") << "run with KELT_BACKEND=pcsc (tests/pcsc/run.sh does)";
    ASSERT_GE(g_nReaderCount, 2) << "the field reader and the contact reader run.sh serves";

    auto& data = showPage<C42CrwDlg>();
    QListWidget* lines = data.lines();
    ASSERT_EQ(lines->count(), 16) << texts(lines).join(u'/').toStdString();
    EXPECT_EQ(lines->item(0)->text(), QStringLiteral("A2 13 10 91 FF FF FF FF FF FF FF FF FF FF FF FF "));
    EXPECT_EQ(lines->item(2)->text(), QStringLiteral("4B 45 4C 54 20 56 49 52 54 55 41 4C 20 4C 41 42 "))
        << "KELT VIRTUAL LAB";

    verify(QStringLiteral("2E7B95"));
    EXPECT_EQ(boxes.last(), QStringLiteral("Password authtication failed!"));
    verify(QStringLiteral("2E7B94"));
    EXPECT_EQ(boxes.last(), QStringLiteral("Password authentication success!"));

    showPage<C42CrwDlg>();
    editLine(lines, data.editor(), 3, QStringLiteral("01 02"), 5);
    fwtest::click(data, IDC_42_WRITE);
    EXPECT_EQ(data.itemText(IDC_42_STATUS), QStringLiteral("Write card  success!"));

    // Read again from the card.
    fwtest::click(data, IDC_42_READ);
    ASSERT_EQ(lines->count(), 16);
    EXPECT_EQ(lines->item(3)->text(), QStringLiteral("01 02 FF FF FF FF FF FF FF FF FF FF FF FF FF FF "));
}

class Sle4428OverPcsc : public ContactTest {
protected:
    void TearDown() override
    {
        dialog.reset();
        ContactTest::TearDown();
    }
    void type(int id, const QString& text) { fwtest::typeReplacing(dialog->item(id), text); }
    void press(int id) { fwtest::click(*dialog, id); }
    QString lastResult() const
    {
        const QListWidget* results = dialog->results();
        return results->count() == 0 ? QString() : results->item(results->count() - 1)->text();
    }

    std::unique_ptr<C4428Dlg> dialog;
};

TEST_F(Sle4428OverPcsc, VerifyReadAndWriteWorkOnTheCardOfAContactReader)
{
    ASSERT_STREQ(kelt_backend_name(), "pcsc") << "run with KELT_BACKEND=pcsc (tests/pcsc/run.sh does)";
    showNew(dialog);
    type(IDC_28_PASSWORD, QStringLiteral("9C3D"));
    press(IDC_28_VERIFY);
    EXPECT_EQ(lastResult(), QStringLiteral("Password authentication success!"));
    press(IDC_28_READ);
    EXPECT_EQ(lastResult(), QStringLiteral("Read card  complete!"));
    EXPECT_EQ(dialog->lines()->item(0)->text(), QStringLiteral("4B 45 4C 54 20 56 49 52 54 55 41 4C 20 4C 41 42"));
    dialog->itemAs<QComboBox>(IDC_28_PAGE)->setCurrentIndex(1);
    press(IDC_28_READ);
    editLine(dialog->lines(), dialog->editor(), 4, QStringLiteral("AB CD"), 6);
    press(IDC_28_WRITE);
    EXPECT_EQ(lastResult(), QStringLiteral("Write card  complete!"));
    dialog->lines()->item(4)->setText(QString());
    press(IDC_28_READ);
    EXPECT_EQ(dialog->lines()->item(4)->text(), QStringLiteral("AB CD FF FF FF FF FF FF FF FF FF FF FF FF FF FF"));
}

class At24c64OverPcsc : public ContactTest {
protected:
    void TearDown() override
    {
        dialog.reset();
        ContactTest::TearDown();
    }
    void press(int id) { fwtest::click(*dialog, id); }

    std::unique_ptr<C24C64Dlg> dialog;
};

TEST_F(At24c64OverPcsc, ReadAndWriteWorkOnTheCardOfAContactReader)
{
    ASSERT_STREQ(kelt_backend_name(), "pcsc") << "run with KELT_BACKEND=pcsc (tests/pcsc/run.sh does)";
    showNew(dialog);
    boxes.clear();
    press(IDC_64_READ);
    EXPECT_EQ(boxes.last(), QStringLiteral("Read card  complete!"));
    editLine(dialog->lines(), dialog->editor(), 2, QStringLiteral("AA BB"), 8);
    press(IDC_64_WRITE);
    EXPECT_EQ(boxes.last(), QStringLiteral("Write card  complete!"));
    dialog->lines()->item(2)->setText(QString());
    press(IDC_64_READ);
    EXPECT_TRUE(dialog->lines()->item(2)->text().startsWith(QStringLiteral("AA BB "))) << dialog->lines()->item(2)->text().toStdString();
}

} // namespace
