// The SLE4442 sheet on a contact reader (KELT_BACKEND=pcsc), run by
// tests/pcsc/run.sh with the lab's SLE4442 served as the PC/SC reader "Kelt
// Lab 00 01": the card probe finds that reader among those Open opened, and
// Verify, Read and Write work on the card as on the lab.
#include "tests/pavo/contact/ContactFixture.h"

#include "pavo/contact/C42CrwDlg.h"
#include "pavo/contact/C42authenPageDlg.h"
#include "pavo/contact/C4442CardDlg.h"
#include "pavo/res/ids_contact.h"
#include "ui/controls/CHexLineEdit.h"

#include <QTabWidget>

#include <cstdlib>

using namespace pavo::ids;

namespace {

using contacttest::ContactTest;

class Sle4442OverPcsc : public ContactTest {
protected:
    void TearDown() override
    {
        dialog.reset();
        ContactTest::TearDown();
    }

    template <class Page>
    Page& showPage()
    {
        if (!dialog) showNew(dialog, 0);
        fw::PropertySheet& sheet = dialog->sheet();
        for (int i = 0; i < sheet.GetPageCount(); ++i) {
            if (auto* page = qobject_cast<Page*>(sheet.GetPage(i))) {
                sheet.tabs()->setCurrentIndex(i);
                return *page;
            }
        }
        ADD_FAILURE() << "no such page";
        std::abort();
    }

    void verify(const QString& code)
    {
        auto& page = showPage<C42authenPageDlg>();
        fwtest::typeReplacing(page.item(IDC_42_PASSWORD), code);
        fwtest::click(page, IDC_42_VERIFY);
    }

    std::unique_ptr<C4442CardDlg> dialog;
};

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

} // namespace
