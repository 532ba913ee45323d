// The AT24C64 dialog on a card of the lab: the card check before any
// transfer, the page range, a page read and written back with one summary, a
// line that fails, and a shortened line refused.
#include "tests/pavo/contact/ContactFixture.h"

#include "pavo/contact/C24C64Dlg.h"
#include "ui/controls/CHexLineEdit.h"
#include "pavo/res/ids_contact.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>

using namespace pavo::ids;

namespace {

using contacttest::ContactTest;

class At24c64 : public ContactTest {
protected:
    void arrangeLab() override { putInContactSlot("at24c64"); }

    void TearDown() override
    {
        dialog.reset();
        ContactTest::TearDown();
    }

    C24C64Dlg& open()
    {
        showNew(dialog);
        boxes.clear();
        kelt_lab_trace_clear();
        return *dialog;
    }
    void choosePage(const QString& page) { fwtest::typeReplacing(dialog->item(IDC_64_PAGE), page); }
    void press(int id) { fwtest::click(*dialog, id); }

    // Puts a byte pattern into the card's page so that lines tell where they came from.
    static void fillPage(int page)
    {
        std::vector<unsigned char> bytes(256);
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i ^ page);
        ASSERT_EQ(rk_write_24c64(g_nReaderHandle, static_cast<unsigned short>(256 * (page - 1)), 256, bytes.data()), 0);
        kelt_lab_trace_clear();
    }

    std::unique_ptr<C24C64Dlg> dialog;
};

TEST_F(At24c64, ReadsPageOneEditsALineAndWritesTheWholePageBack)
{
    fillPage(1);
    open();
    EXPECT_EQ(dialog->lines()->item(0)->text(), QStringLiteral("FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF"));
    press(IDC_64_READ);
    EXPECT_EQ(boxes.last(), QStringLiteral("Read card  complete!"));
    EXPECT_EQ(dialog->lines()->item(1)->text(), QStringLiteral("11 10 13 12 15 14 17 16 19 18 1B 1A 1D 1C 1F 1E"));

    editLine(dialog->lines(), dialog->editor(), 2, QStringLiteral("AA BB"), 8);
    kelt_lab_trace_clear();
    press(IDC_64_WRITE);
    EXPECT_EQ(boxes.last(), QStringLiteral("Write card  complete!"));
    EXPECT_EQ(callsOf("rk_write_24c64").size(), 16) << "lines not edited are written too";
    EXPECT_EQ(cardBytes(0x20, 3), QStringLiteral("AABB23"));
    EXPECT_EQ(cardBytes(0x30, 2), QStringLiteral("3130"));
}

TEST_F(At24c64, PageThirtyTwoIsTheLastAndPagesOutsideDoNothing)
{
    fillPage(32);
    open();
    choosePage(QStringLiteral("32"));
    press(IDC_64_READ);
    EXPECT_TRUE(callsOf("rk_read_24c64").back().contains(QStringLiteral(", 8176, ")));
    EXPECT_EQ(dialog->lines()->item(15)->text(), QStringLiteral("D0 D1 D2 D3 D4 D5 D6 D7 D8 D9 DA DB DC DD DE DF"));
    for (const char* page : { "0", "33" }) {
        boxes.clear();
        kelt_lab_trace_clear();
        choosePage(QString::fromLatin1(page));
        press(IDC_64_READ);
        press(IDC_64_WRITE);
        EXPECT_TRUE(boxes.texts().isEmpty()) << page;
        EXPECT_TRUE(callsOf("rk_read_24c64").isEmpty() && callsOf("rk_write_24c64").isEmpty()) << page;
    }
}

TEST_F(At24c64, ALineThatFailsKeepsItsTextAndTheSummarySaysFailed)
{
    fillPage(1);
    open();
    ASSERT_EQ(kelt_lab_fail_call("rk_read_24c64", 6, KELT_E_TRANSMISSION), 0);
    press(IDC_64_READ);
    EXPECT_EQ(boxes.last(), QStringLiteral("Read card  failed!"));
    EXPECT_EQ(dialog->lines()->item(5)->text(), QStringLiteral("FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF"));
    EXPECT_EQ(dialog->lines()->item(6)->text().left(5), QStringLiteral("61 60"));

    ASSERT_EQ(kelt_lab_fail_call("rk_write_24c64", 3, KELT_E_TRANSMISSION), 0);
    press(IDC_64_WRITE);
    EXPECT_EQ(boxes.last(), QStringLiteral("Write card  failed!"));
    EXPECT_EQ(callsOf("rk_write_24c64").size(), 16) << "a failed line does not stop the others";
}

TEST_F(At24c64, WithoutTheCardNothingIsTransferred)
{
    putInContactSlot(nullptr);
    open();
    press(IDC_64_READ);
    EXPECT_EQ(boxes.last(), QStringLiteral("Please check whether or not have card insert!"));
    putInContactSlot("sle4442");
    press(IDC_64_WRITE);
    EXPECT_EQ(boxes.last(), QStringLiteral("Please check whether or not have card insert!"));
    EXPECT_TRUE(callsOf("rk_read_24c64").isEmpty() && callsOf("rk_write_24c64").isEmpty());
}

TEST_F(At24c64, AShortenedLineIsRefusedBeforeAnythingIsWritten)
{
    open();
    press(IDC_64_READ);
    doubleClickLine(dialog->lines(), 11);
    dialog->editor()->setText(QStringLiteral("12 34 56 78 9A BC DE F0 12 34 56 78 9A BC DE F"));
    kelt_lab_trace_clear();
    press(IDC_64_WRITE);
    EXPECT_EQ(boxes.last(), QStringLiteral("Line 0B does not hold 16 hex bytes: nothing was written."));
    EXPECT_TRUE(callsOf("rk_write_24c64").isEmpty());
}

// Lines of FF and lines of digits end where the header "00 ... 0F" ends: the
// lines and their header are drawn in one fixed-pitch font.
TEST_F(At24c64, ByteColumnsLineUpWithTheHeader)
{
    fillPage(1);
    open();
    press(IDC_64_READ);
    const QListWidget* lines = dialog->lines();
    const QLabel* header = nullptr;
    for (const QLabel* label : dialog->findChildren<const QLabel*>()) {
        if (label->text().startsWith(QStringLiteral("00 01 02"))) header = label;
    }
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(QFontInfo(lines->font()).fixedPitch()) << qPrintable(QFontInfo(lines->font()).family());
    EXPECT_EQ(header->font(), lines->font());
    const QFontMetrics metrics(lines->font());
    const int headerWidth = metrics.horizontalAdvance(header->text());
    for (const int row : { 0, 1, 15 }) {
        EXPECT_EQ(metrics.horizontalAdvance(lines->item(row)->text()), headerWidth) << row;
    }
    EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF")), headerWidth);
}

} // namespace
