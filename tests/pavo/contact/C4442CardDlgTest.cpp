// The SLE4442 sheet on the lab's card: which page the tree's nodes open, the
// card probe over the reader table, verification and lock-out, the code
// change, the data page's in-place editor and what Write sends, and the
// protection page.
#include "tests/pavo/contact/ContactFixture.h"

#include "pavo/contact/C42CrwDlg.h"
#include "pavo/contact/C42ProtectOperPageDlg.h"
#include "pavo/contact/C42authenPageDlg.h"
#include "pavo/contact/C4442CardDlg.h"
#include "pavo/contact/RegisterContactDialogs.h"
#include "ui/controls/CHexLineEdit.h"
#include "pavo/res/ids_contact.h"
#include "pavo/shell/DialogRegistry.h"
#include "pavo/shell/Operations.h"

#include <QTabWidget>

using namespace pavo::ids;

namespace {

constexpr const char* kPresetCode = "2E7B94";
constexpr const char* kWrongCode = "2E7B95";

using Sle4442 = contacttest::Sle4442SheetTest;

TEST_F(Sle4442, TreeNodesOpenTheSheetOnTheirPage)
{
    registerContactDialogs();
    struct Case {
        int operation;
        int page;
    };
    for (const Case c : { Case { 8, 0 }, Case { 9, 1 }, Case { 10, 2 } }) {
        SCOPED_TRACE(c.operation);
        const pavo::Operation* operation = pavo::findOperation(c.operation);
        ASSERT_NE(operation, nullptr);
        int shown = -1;
        modals.onRun(QStringLiteral("C4442CardDlg"), [&shown](fw::Dialog& run) {
            shown = static_cast<C4442CardDlg&>(run).sheet().GetActiveIndex();
            return 2;
        });
        EXPECT_TRUE(pavo::DialogRegistry::instance().run(QString::fromLatin1(operation->dialogClass),
            operation->argument, nullptr));
        EXPECT_EQ(shown, c.page);
    }
    for (const int code : { 28, 29 }) {
        const pavo::Operation* operation = pavo::findOperation(code);
        ASSERT_NE(operation, nullptr);
        EXPECT_TRUE(pavo::DialogRegistry::instance().contains(QString::fromLatin1(operation->dialogClass))) << code;
    }
    EXPECT_EQ(open(7).sheet().GetActiveIndex(), 0) << "an unknown start page shows the first";
    EXPECT_EQ(dialog->sheet().GetPageCount(), 3);
}

// Two readers; only the second holds the card.
class Sle4442TwoReaders : public Sle4442 {
protected:
    // The default lab's serial reader, with the CPU cards, is reader 2.
    static constexpr int kSecondUsbReader = 3;

    void arrangeLab() override
    {
        ASSERT_EQ(addUsbReader("KR-U100 V3.12"), kSecondUsbReader);
        putInContactSlot(nullptr);
        putInContactSlot("sle4442", kSecondUsbReader);
    }
};

TEST_F(Sle4442TwoReaders, ProbeMakesTheReaderWithTheCardCurrentAfterTheFirstReadOfTheOldOne)
{
    ASSERT_EQ(g_nReaderCount, 2);
    unsigned char counter = 0;
    ASSERT_NE(rk_cntReadError_4442(g_anReaderHandles[0], &counter), 0);
    ASSERT_EQ(rk_cntReadError_4442(g_anReaderHandles[1], &counter), 0);
    g_nReaderHandle = g_anReaderHandles[0];

    open(1);
    auto& page = showPage<C42CrwDlg>();
    EXPECT_EQ(texts(page.lines()), QStringList { QStringLiteral("Read card  failed!") })
        << "the first read went to the reader current before the probe";
    EXPECT_EQ(g_nReaderHandle, g_anReaderHandles[1]);
    fwtest::click(page, IDC_42_READ);
    EXPECT_EQ(page.lines()->count(), 16);

    // With no card anywhere the current reader stays.
    dialog.reset();
    putInContactSlot(nullptr, kSecondUsbReader);
    g_nReaderHandle = g_anReaderHandles[0];
    open(2);
    EXPECT_EQ(g_nReaderHandle, g_anReaderHandles[0]);
}

TEST_F(Sle4442, VerifyReportsEachOutcomeAndAVerificationOutlivesALaterFailure)
{
    verify(QStringLiteral("2E7B9"));
    EXPECT_EQ(boxes.last(), QStringLiteral("Input data is incorrect!"));
    EXPECT_TRUE(callsOf("rk_authentikey_4442").isEmpty());

    verify(QString::fromLatin1(kPresetCode));
    EXPECT_EQ(boxes.last(), QStringLiteral("Password authentication success!"));
    EXPECT_TRUE(g_bPasswordVerified);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(g_abVerifiedCode), 3).toHex().toUpper(), kPresetCode);

    verify(QString::fromLatin1(kWrongCode));
    EXPECT_EQ(boxes.last(), QStringLiteral("Password authtication failed!"));
    EXPECT_TRUE(g_bPasswordVerified);
    for (const QString& line : callsOf("rk_authentikey_4442")) EXPECT_TRUE(line.contains(u"******")) << line.toStdString();

    auto& data = showPage<C42CrwDlg>();
    fwtest::click(data, IDC_42_WRITE);
    EXPECT_EQ(data.itemText(IDC_42_STATUS), QStringLiteral("Write card  success!"));

    // A new opening starts unverified.
    dialog.reset();
    open(1);
    EXPECT_FALSE(g_bPasswordVerified);
}

TEST_F(Sle4442, AFreshCardFailingThreeTimesIsLockedForGood)
{
    putInContactSlot("sle4442", contacttest::kLabReader, true); // transport code FFFFFF
    for (int attempt = 0; attempt < 3; ++attempt) verify(QString::fromLatin1(kPresetCode));
    EXPECT_EQ(boxes.texts().filter(QStringLiteral("authtication failed")).size(), 3);
    verify(QStringLiteral("FFFFFF"));
    EXPECT_EQ(boxes.last(), QStringLiteral("Password authtication failed!")) << "even the right code";
    EXPECT_EQ(contacttest::ContactTest::cardArea("security").left(2), QStringLiteral("00"));

    auto& data = showPage<C42CrwDlg>();
    editLine(data.lines(), data.editor(), 3, QStringLiteral("00"), 5);
    const QString before = cardArea("main");
    g_bPasswordVerified = true; // whatever the program believes, the card refuses
    fwtest::click(data, IDC_42_WRITE);
    EXPECT_TRUE(data.itemText(IDC_42_STATUS).endsWith(QStringLiteral(" failed!")));
    EXPECT_EQ(cardArea("main"), before);
}

TEST_F(Sle4442, UpdateReportsInItsLabelOnly)
{
    auto& page = showPage<C42authenPageDlg>();
    fwtest::typeReplacing(page.item(IDC_42_NEW_PASSWORD), QStringLiteral("12345"));
    fwtest::click(page, IDC_42_UPDATE);
    EXPECT_EQ(boxes.last(), QStringLiteral("Length of chars inserted not enough!"));
    boxes.clear();

    fwtest::typeReplacing(page.item(IDC_42_NEW_PASSWORD), QStringLiteral("123456"));
    fwtest::click(page, IDC_42_UPDATE);
    EXPECT_EQ(page.itemText(IDC_42_UPDATE_RESULT), QStringLiteral("passwordUpdate failed!")) << "not verified";
    EXPECT_EQ(cardArea("security").mid(2), QString::fromLatin1(kPresetCode));

    verify(QString::fromLatin1(kPresetCode));
    boxes.clear();
    fwtest::click(page, IDC_42_UPDATE);
    EXPECT_EQ(page.itemText(IDC_42_UPDATE_RESULT), QStringLiteral("passwordUpdate success!"));
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(cardArea("security").mid(2), QStringLiteral("123456"));
}

TEST_F(Sle4442, DataPageEditsALineInPlaceAndWritesItAfterVerification)
{
    auto& page = showPage<C42CrwDlg>();
    QListWidget* lines = page.lines();
    ASSERT_EQ(lines->count(), 16);
    EXPECT_EQ(lines->item(0)->text(), QStringLiteral("A2 13 10 91 FF FF FF FF FF FF FF FF FF FF FF FF "));
    EXPECT_EQ(lines->item(2)->text().size(), 48);

    for (const int line : { 0, 1 }) {
        doubleClickLine(lines, line);
        EXPECT_FALSE(page.editor()->isVisible()) << line;
    }
    editLine(lines, page.editor(), 3, QStringLiteral("01 02"), 5);
    EXPECT_FALSE(page.editor()->isVisible());
    EXPECT_EQ(lines->item(3)->text(), QStringLiteral("01 02 FF FF FF FF FF FF FF FF FF FF FF FF FF FF "));

    fwtest::click(page, IDC_42_WRITE);
    EXPECT_EQ(boxes.last(), QStringLiteral("Password authentication first please!"));
    EXPECT_EQ(cardBytes(0x30, 2), QStringLiteral("FFFF"));

    verify(QString::fromLatin1(kPresetCode));
    showPage<C42CrwDlg>();
    kelt_lab_trace_clear();
    fwtest::click(page, IDC_42_WRITE);
    EXPECT_EQ(page.itemText(IDC_42_STATUS), QStringLiteral("Write card  success!"));
    EXPECT_EQ(cardBytes(0x30, 2), QStringLiteral("0102"));
    EXPECT_EQ(cardBytes(0x20, 16), QByteArray("KELT VIRTUAL LAB").toHex().toUpper()) << "other lines as they were";
    const QStringList writes = callsOf("rk_write_4442");
    ASSERT_EQ(writes.size(), 1);
    EXPECT_TRUE(writes[0].contains(QStringLiteral(", 32, "))) << writes[0].toStdString();
    EXPECT_EQ(page.m_nEditLine, -1);
}

TEST_F(Sle4442, WriteRefusesAShortenedLineAndAnEditorWithoutALine)
{
    verify(QString::fromLatin1(kPresetCode));
    auto& page = showPage<C42CrwDlg>();
    doubleClickLine(page.lines(), 10);
    page.editor()->setText(QStringLiteral("11 22 33 ")); // digits deleted
    clickLine(page.lines(), 12);
    boxes.clear();
    kelt_lab_trace_clear();
    fwtest::click(page, IDC_42_WRITE);
    EXPECT_EQ(boxes.last(), QStringLiteral("Line 0A does not hold 16 hex bytes: nothing was written."));
    EXPECT_TRUE(callsOf("rk_write_4442").isEmpty());

    fwtest::click(page, IDC_42_READ);
    doubleClickLine(page.lines(), 4);
    page.lines()->clearSelection();
    ASSERT_TRUE(page.editor()->isVisible());
    fwtest::click(page, IDC_42_WRITE);
    EXPECT_EQ(boxes.last(), QStringLiteral("Exception! Re-open this dialog again!"));
    EXPECT_TRUE(callsOf("rk_write_4442").isEmpty());
}

TEST_F(Sle4442, ReadFailureLeavesOnlyItsLine)
{
    auto& page = showPage<C42CrwDlg>();
    ASSERT_EQ(kelt_lab_fail_call("rk_read_4442", 1, KELT_E_TRANSMISSION), 0);
    doubleClickLine(page.lines(), 4);
    fwtest::click(page, IDC_42_READ);
    EXPECT_EQ(texts(page.lines()), QStringList { QStringLiteral("Read card  failed!") });
    EXPECT_FALSE(page.editor()->isVisible());
    EXPECT_EQ(page.m_nEditLine, -1);
}

TEST_F(Sle4442, ProtectionPageShowsTheBitsAndBurnsOnlyWhatTheFieldMarks)
{
    auto& page = showPage<C42ProtectOperPageDlg>();
    fwtest::click(page, IDC_42_READ_PROTECT);
    EXPECT_EQ(page.itemText(IDC_42_PROTECT_BITS), QStringLiteral("F0 FF FF FF "));

    fwtest::click(page, IDC_42_WRITE_PROTECT);
    EXPECT_EQ(boxes.last(), QStringLiteral("Password authentication first please!"));
    verify(QString::fromLatin1(kPresetCode));
    showPage<C42ProtectOperPageDlg>();

    for (const char* bad : { "F0 FF FE", "F0 FF FE FG", "F0FFFEFF00" }) {
        boxes.clear();
        fwtest::typeReplacing(page.item(IDC_42_PROTECT_BITS), QString::fromLatin1(bad));
        fwtest::click(page, IDC_42_WRITE_PROTECT);
        EXPECT_TRUE(boxes.last().startsWith(QStringLiteral("Enter the protect bits as 4 hex bytes"))) << bad;
    }
    EXPECT_TRUE(callsOf("rk_setProtectData_4442").isEmpty());

    // Byte 0x11 (bit 1 of byte 2) and the answer to reset, protected already.
    const QString byte11 = cardBytes(0x11, 1);
    fwtest::typeReplacing(page.item(IDC_42_PROTECT_BITS), QStringLiteral("F0 FF FD FF"));
    fwtest::click(page, IDC_42_WRITE_PROTECT);
    EXPECT_EQ(page.itemText(IDC_42_PROTECT_STATUS), QStringLiteral("Write protection bits success!"));
    EXPECT_EQ(cardArea("protection"), QStringLiteral("F0FFFDFF"));
    EXPECT_EQ(cardBytes(0x11, 1), byte11);

    // A protected byte keeps its value when the card is written.
    const std::vector<unsigned char> zeros(1, 0x00);
    EXPECT_NE(rk_write_4442(g_nReaderHandle, 0x11, zeros.data(), 1), 0);
    EXPECT_EQ(cardBytes(0x11, 1), byte11);

    ASSERT_EQ(kelt_lab_fail_call("rk_getProtectData_4442", 1, KELT_E_TRANSMISSION), 0);
    fwtest::click(page, IDC_42_READ_PROTECT);
    EXPECT_EQ(page.itemText(IDC_42_PROTECT_STATUS), QStringLiteral("Read protection bits failed!"));
    EXPECT_EQ(page.itemText(IDC_42_PROTECT_BITS), QStringLiteral("F0 FF FD FF"));
}

} // namespace
