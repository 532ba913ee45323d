// More Test and its two pages on the lab's reader: the page in front, DES
// there and back, the key register copies with their one result line, the
// note memory read and written, RF reset and version, and the conversions
// with their limits; library failures injected.
#include "tests/pavo/device/DeviceFixture.h"

#include "pavo/device/CMoreTestDlg.h"
#include "pavo/res/ids_device.h"

#include <QLineEdit>
#include <QListWidget>

using namespace pavo::ids;

namespace {

class MoreTest : public devicetest::DeviceTest {
protected:
    void TearDown() override
    {
        dialog.reset();
        DeviceTest::TearDown();
    }

    CMoreTestDlg& open()
    {
        showNew(dialog);
        return *dialog;
    }
    ComFuncTest& common()
    {
        dialog->sheet().SetActivePage(0);
        return dialog->comFuncTest();
    }
    DevFunTestPage& device() { return dialog->devFunTestPage(); }
    // The result box's lines, newest first.
    // (The multi-line edit shows each line break as one.)
    QStringList results()
    {
        return device().itemText(IDC_DEV_RESULTS).split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
    }
    void type(fw::TemplateWindow& page, int id, const QString& text) { fwtest::typeReplacing(page.item(id), text); }

    std::unique_ptr<CMoreTestDlg> dialog;
};

TEST_F(MoreTest, OpensWithTheDeviceFunctionsPageInFront)
{
    open();
    ASSERT_EQ(dialog->sheet().GetPageCount(), 2);
    EXPECT_EQ(dialog->sheet().GetPage(0), &dialog->comFuncTest());
    EXPECT_EQ(dialog->sheet().GetActivePage(), &dialog->devFunTestPage());
    EXPECT_EQ(dialog->sheet().GetActivePage()->caption(), QStringLiteral("Device functions test"));
}

TEST_F(MoreTest, EncryptsABlockAndDecryptsItBack)
{
    open();
    ComFuncTest& page = common();
    type(page, IDC_COM_KEY, QStringLiteral("133457799BBCDFF1"));
    type(page, IDC_COM_SOURCE, QStringLiteral("0123456789ABCDEF"));
    fwtest::click(page, IDC_COM_ENCRYPT);
    EXPECT_EQ(page.itemText(IDC_COM_RESULT), QStringLiteral("85E813540F0AB405"));

    type(page, IDC_COM_SOURCE, page.itemText(IDC_COM_RESULT));
    fwtest::click(page, IDC_COM_DECRYPT);
    EXPECT_EQ(page.itemText(IDC_COM_RESULT), QStringLiteral("0123456789ABCDEF"));
    EXPECT_EQ(callsOf("rk_des").last(), QStringLiteral("rk_des(******, \"85E813540F0AB405\", result, 0) = 0"));
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(MoreTest, AnAddressOutOfRangeIsReportedAndTheDesRunsOn)
{
    open();
    ComFuncTest& page = common();
    type(page, IDC_COM_ADDR, QStringLiteral("64"));
    type(page, IDC_COM_KEY, QStringLiteral("133457799BBCDFF1"));
    type(page, IDC_COM_SOURCE, QStringLiteral("0123456789ABCDEF"));
    fwtest::click(page, IDC_COM_ENCRYPT);
    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Please enter an integer between 0 and 63.") });
    EXPECT_EQ(page.itemText(IDC_COM_RESULT), QStringLiteral("85E813540F0AB405"));
    fwtest::click(page, IDC_COM_DECRYPT);
    EXPECT_EQ(callsOf("rk_des").size(), 2);
}

TEST_F(MoreTest, AShortKeyOrSourceIsRefusedBeforeTheEngineRuns)
{
    open();
    ComFuncTest& page = common();
    for (const auto& [key, source] : { std::pair { "133457799BBCDFF", "0123456789ABCDEF" },
             std::pair { "133457799BBCDFF1", "0123456789ABCDE" } }) {
        boxes.clear();
        type(page, IDC_COM_KEY, QString::fromLatin1(key));
        type(page, IDC_COM_SOURCE, QString::fromLatin1(source));
        fwtest::click(page, IDC_COM_ENCRYPT);
        EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Length of chars inserted not enough!") }) << key;
    }
    EXPECT_TRUE(callsOf("rk_des").isEmpty());

    // A failing engine leaves the result empty.
    type(page, IDC_COM_KEY, QStringLiteral("133457799BBCDFF1"));
    type(page, IDC_COM_SOURCE, QStringLiteral("0123456789ABCDEF"));
    fwtest::click(page, IDC_COM_ENCRYPT);
    ASSERT_EQ(kelt_lab_fail_call("rk_des", 1, KELT_E_INTERNAL), 0);
    fwtest::click(page, IDC_COM_DECRYPT);
    EXPECT_EQ(page.itemText(IDC_COM_RESULT), QString());
}

TEST_F(MoreTest, KeyRegisterCopiesShowOnlyTheLastResultAndReachTheReader)
{
    open();
    ComFuncTest& page = common();
    type(page, IDC_COM_ADDR, QStringLiteral("5"));
    fwtest::click(page, IDC_COM_TO_EEPROM);
    fwtest::click(page, IDC_COM_TO_EEPROM);
    EXPECT_EQ(page.transferResults()->count(), 1);
    EXPECT_EQ(page.transferResults()->item(0)->text(), QStringLiteral("rk_transfer OK!"));
    EXPECT_TRUE(panel().contains(QStringLiteral("  key eeprom 5 FFFFFFFFFFFF"))) << panel().join(u'\n').toStdString();

    type(page, IDC_COM_ADDR, QStringLiteral("6"));
    fwtest::click(page, IDC_COM_TO_REGISTER);
    EXPECT_EQ(page.transferResults()->item(0)->text(), QStringLiteral("rk_restore OK!"));
    EXPECT_TRUE(panel().contains(QStringLiteral("  key register 000000000000")));

    ASSERT_EQ(kelt_lab_fail_call("rk_restore", 1, KELT_E_READER_NOT_ANSWERING), 0);
    fwtest::click(page, IDC_COM_TO_REGISTER);
    EXPECT_EQ(page.transferResults()->item(0)->text(), QStringLiteral("rk_restore ERROR!"));
    ASSERT_EQ(kelt_lab_fail_call("rk_transfer", 1, KELT_E_READER_NOT_ANSWERING), 0);
    fwtest::click(page, IDC_COM_TO_EEPROM);
    EXPECT_EQ(page.transferResults()->item(0)->text(), QStringLiteral("rk_transfer ERROR!"));

    // An address out of range is reported, and the copy runs with the address kept.
    kelt_lab_trace_clear();
    type(page, IDC_COM_ADDR, QStringLiteral("64"));
    fwtest::click(page, IDC_COM_TO_EEPROM);
    EXPECT_EQ(boxes.last(), QStringLiteral("Please enter an integer between 0 and 63."));
    EXPECT_EQ(callsOf("rk_transfer"), QStringList { QStringLiteral("rk_transfer(%1, 6) = 0").arg(g_nReaderHandle) });
}

TEST_F(MoreTest, ReadingTheNoteMemoryAddsThreeLinesNewestFirstAndFillsTheWriteField)
{
    const unsigned char note[4] = { 0xDE, 0xAD, 0xBE, 0xEF };
    ASSERT_EQ(rk_swr_eeprom(g_nReaderHandle, 0, 4, note), 0);
    open();
    type(device(), IDC_DEV_LENGTH, QStringLiteral("4"));
    fwtest::click(device(), IDC_DEV_READ);
    EXPECT_EQ(results(), (QStringList { QStringLiteral("Content(HEX)is：DEADBEEF"), QStringLiteral("The First 4 chars"), QStringLiteral("Test success!") }));
    EXPECT_EQ(device().itemText(IDC_DEV_WRITE_DATA), QStringLiteral("DEADBEEF"));

    ASSERT_EQ(kelt_lab_fail_call("rk_srd_eeprom", 1, KELT_E_READER_NOT_ANSWERING), 0);
    fwtest::click(device(), IDC_DEV_READ);
    EXPECT_EQ(results().first(), QStringLiteral("Test failed!9"));
    EXPECT_EQ(results().size(), 4);

    kelt_lab_trace_clear();
    type(device(), IDC_DEV_OFFSET, QStringLiteral("1279"));
    fwtest::click(device(), IDC_DEV_READ);
    EXPECT_EQ(boxes.last(), QStringLiteral("Please enter an integer between 0 and 1278."));
    EXPECT_TRUE(callsOf("rk_srd_eeprom").isEmpty());
}

TEST_F(MoreTest, WritingTheNoteMemory)
{
    open();
    // The largest offset and length the page takes fit the reader's note memory.
    type(device(), IDC_DEV_OFFSET, QStringLiteral("1278"));
    type(device(), IDC_DEV_LENGTH, QStringLiteral("512"));
    type(device(), IDC_DEV_WRITE_DATA, QString(1024, u'A'));
    boxes.clear();
    fwtest::click(device(), IDC_DEV_WRITE);
    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("1278") }) << "offsets above 400 are shown first";
    EXPECT_EQ(results().first(), QStringLiteral("Test success!"));
    unsigned char last = 0;
    ASSERT_EQ(rk_srd_eeprom(g_nReaderHandle, 1789, 1, &last), 0);
    EXPECT_EQ(last, 0xAA);

    // Too little data is refused; a failed write adds its line and shows its number.
    boxes.clear();
    kelt_lab_trace_clear();
    type(device(), IDC_DEV_OFFSET, QStringLiteral("401"));
    type(device(), IDC_DEV_LENGTH, QStringLiteral("4"));
    type(device(), IDC_DEV_WRITE_DATA, QStringLiteral("0102030"));
    fwtest::click(device(), IDC_DEV_WRITE);
    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Length of chars inserted not enough!") });
    EXPECT_TRUE(callsOf("rk_swr_eeprom").isEmpty());

    boxes.clear();
    type(device(), IDC_DEV_WRITE_DATA, QStringLiteral("01020304"));
    ASSERT_EQ(kelt_lab_fail_call("rk_swr_eeprom", 1, KELT_E_LAB_IO), 0);
    fwtest::click(device(), IDC_DEV_WRITE);
    EXPECT_EQ(boxes.texts(), (QStringList { QStringLiteral("401"), QStringLiteral("15") }));
    EXPECT_EQ(results().first(), QStringLiteral("Test failed!"));
}

TEST_F(MoreTest, EnteringTheWriteFieldLimitsItToTwoCharactersAByte)
{
    open();
    type(device(), IDC_DEV_LENGTH, QStringLiteral("16"));
    device().item(IDC_DEV_OFFSET)->setFocus();
    device().item(IDC_DEV_WRITE_DATA)->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(device().itemAs<QLineEdit>(IDC_DEV_WRITE_DATA)->maxLength(), 32);
}

TEST_F(MoreTest, ResetVersionAndConversionsAddTheirLines)
{
    open();
    type(device(), IDC_DEV_RESET_TIME, QStringLiteral("10"));
    fwtest::click(device(), IDC_DEV_RESET_TEST);
    EXPECT_EQ(callsOf("rk_reset"), QStringList { QStringLiteral("rk_reset(%1, 10) = 0").arg(g_nReaderHandle) });
    fwtest::click(device(), IDC_DEV_VERSION_TEST);
    EXPECT_EQ(results().mid(0, 3), (QStringList { QStringLiteral("Device Verision:KR-U100 V3.12"), QStringLiteral("Test success!"), QStringLiteral("Test success!") }));
    ASSERT_EQ(kelt_lab_fail_call("rk_reset", 1, KELT_E_READER_NOT_ANSWERING), 0);
    fwtest::click(device(), IDC_DEV_RESET_TEST);
    EXPECT_EQ(results().first(), QStringLiteral("Test failed!"));

    type(device(), IDC_DEV_ASC_SOURCE, QStringLiteral("abc"));
    fwtest::click(device(), IDC_DEV_BYTES_TO_HEX);
    EXPECT_EQ(results().first(), QStringLiteral("Conversion result is:616263"));
    type(device(), IDC_DEV_HEX_SOURCE, QStringLiteral("414243"));
    type(device(), IDC_DEV_ASC_LENGTH, QStringLiteral("3"));
    fwtest::click(device(), IDC_DEV_HEX_TO_BYTES);
    EXPECT_EQ(results().mid(0, 2),
        (QStringList { QStringLiteral("Conversion result is:ABC"), QStringLiteral("Test success!") }));
    type(device(), IDC_DEV_ASC_LENGTH, QStringLiteral("4"));
    fwtest::click(device(), IDC_DEV_HEX_TO_BYTES);
    EXPECT_EQ(results().first(), QStringLiteral("Test failed!")) << "the source holds only 3 bytes";
}

TEST_F(MoreTest, ConversionsBeyondTheirBuffersAreRefusedWithoutACall)
{
    open();
    const QString refused = QStringLiteral("The conversion takes at most 1023 characters or bytes: nothing was converted.");
    type(device(), IDC_DEV_ASC_LENGTH, QStringLiteral("1024"));
    fwtest::click(device(), IDC_DEV_HEX_TO_BYTES);
    EXPECT_EQ(results().first(), refused);
    type(device(), IDC_DEV_ASC_LENGTH, QStringLiteral("1"));
    device().itemAs<QLineEdit>(IDC_DEV_HEX_SOURCE)->setText(QString(1024, u'4'));
    fwtest::click(device(), IDC_DEV_HEX_TO_BYTES);
    device().itemAs<QLineEdit>(IDC_DEV_ASC_SOURCE)->setText(QString(1024, u'a'));
    fwtest::click(device(), IDC_DEV_BYTES_TO_HEX);
    EXPECT_EQ(results().mid(0, 3), (QStringList { refused, refused, refused }));

    // The longest source there is room for is converted whole.
    device().itemAs<QLineEdit>(IDC_DEV_ASC_SOURCE)->setText(QString(1023, u'a'));
    fwtest::click(device(), IDC_DEV_BYTES_TO_HEX);
    EXPECT_EQ(results().first(), QStringLiteral("Conversion result is:") + QStringLiteral("61").repeated(1023));
}

} // namespace
