// The I-CODE2 dialog on the default lab's label: what it shows at start-up,
// the two pages of blocks, the in-place editor and Write, the AFI and DSFID
// operations, the locks and the further commands, with a label missing or a
// block read failing.
#include "tests/pavo/shell/ShellTest.h"

#include "pavo/cards/CIcode2Dlg.h"
#include "pavo/cards/RegisterCardsDialogs.h"
#include "kelt/include/kelt.h"
#include "pavo/res/ids_labels.h"
#include "pavo/shell/Globals.h"
#include "pavo/shell/Operations.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <array>
#include <memory>
#include <ostream>

using namespace pavo::ids;

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

using shelltest::ShellTest;

constexpr unsigned char kAddressed = 0x22;
// The default label, least significant byte first as the library gives it.
constexpr unsigned char kUid[8] = { 0x78, 0x56, 0x34, 0x12, 0x00, 0x01, 0x04, 0xE0 };
const QString kUidText = QStringLiteral("78 56 34 12 00 01 04 E0");

class Icode2 : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        handle = rk_init(KELT_PORT_USB, 0);
        ASSERT_GT(handle, 0) << kelt_lab_last_error();
        ASSERT_EQ(rk_config_card(handle, '1'), 0);
        g_nReaderHandle = handle;
        g_bPortOpen = 1;
        g_nCardType = 3;
        kelt_lab_trace_clear();
    }
    void TearDown() override
    {
        dialog.reset();
        ShellTest::TearDown();
    }

    CIcode2Dlg& open()
    {
        dialog = std::make_unique<CIcode2Dlg>();
        dialog->ensureInitialised();
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        return *dialog;
    }

    QListWidget* list() const { return dialog->itemAs<QListWidget>(IDC_ICODE_BLOCKS); }
    QLineEdit* editor() const { return dialog->itemAs<QLineEdit>(IDC_ICODE_EDITOR); }
    QStringList lines() const
    {
        QStringList texts;
        for (int i = 0; i < list()->count(); ++i) texts << list()->item(i)->text();
        return texts;
    }
    QString blockStatus() const { return dialog->itemText(IDC_ICODE_BLOCK_STATUS); }
    QString status() const { return dialog->itemText(IDC_ICODE_STATUS); }

    // A block as the label holds it, read through the library.
    QString block(int number) const
    {
        unsigned char len = 0;
        unsigned char data[16] = {};
        if (rk_readblock(handle, kAddressed, static_cast<unsigned char>(number), 1, kUid, &len, data) != 0) return {};
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(data), 4).toHex(' ').toUpper());
    }
    void writeBlock(int number, std::array<unsigned char, 4> data)
    {
        ASSERT_EQ(rk_writeblock(handle, kAddressed, static_cast<unsigned char>(number), 1, kUid, 4, data.data()), 0);
    }
    bool locked(int number) const
    {
        unsigned char len = 0;
        unsigned char status[32] = {};
        return rk_get_securityinfo(handle, kAddressed, static_cast<unsigned char>(number), 1, kUid, &len, status) == 0 && status[0] == 1;
    }

    void selectLine(int line)
    {
        list()->scrollToItem(list()->item(line));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier,
            list()->visualItemRect(list()->item(line)).center());
    }
    // Opens the editor on line, types over its text and moves on to another line.
    void editLine(int line, const QString& keys, int thenLine)
    {
        selectLine(line);
        fwtest::doubleClick(list()->viewport(), list()->visualItemRect(list()->item(line)).center());
        ASSERT_TRUE(editor()->isVisible());
        editor()->setCursorPosition(0);
        fwtest::typeInto(editor(), keys);
        selectLine(thenLine);
    }

    QStringList calls(const QString& function) const { return traceLines().filter(function + u'('); }

    int handle = 0;
    std::unique_ptr<CIcode2Dlg> dialog;
};

// "Read the" lines of a read: no line break after the last. (The edit shows
// the CR LF of a line end as one line break.)
QString readStatus(int first, int end, int failing = -1)
{
    QStringList status;
    for (int b = first; b < end; ++b)
        status << QStringLiteral("Read the%1").arg(b, 2, 10, QLatin1Char('0')) + (b == failing ? QStringLiteral(" block error!") : QStringLiteral(" block success!"));
    return status.join(u'\n');
}

TEST_F(Icode2, OpensWithTheLabelsParametersAndTheFirstPage)
{
    writeBlock(7, { 0x00, 0x1F, 0xA0, 0x33 });
    ASSERT_EQ(rk_write_afi(handle, kAddressed, 0xA7, kUid), 0);
    open();
    EXPECT_EQ(dialog->itemText(IDC_ICODE_SERIAL), kUidText);
    EXPECT_EQ(dialog->itemText(IDC_ICODE_AFI), QStringLiteral("A7"));
    EXPECT_EQ(dialog->itemText(IDC_ICODE_DSFID), QStringLiteral("00"));
    EXPECT_EQ(status(), QStringLiteral("AFI: A7,DSFID: 00,BLOCKS: 27"));
    ASSERT_EQ(lines().size(), 16);
    EXPECT_EQ(lines()[0], QStringLiteral("4B 45 4C 54")); // the lab's "KELT VIRTUAL LAB"
    EXPECT_EQ(lines()[7], QStringLiteral("00 1F A0 33"));
    EXPECT_EQ(blockStatus(), readStatus(0, 16));
    EXPECT_EQ(dialog->itemText(IDC_ICODE_ROW_NUMBERS),
        QStringLiteral("00\n01\n02\n03\n04\n05\n06\n07\n08\n09\n10\n11\n12\n13\n14\n15"));
    EXPECT_EQ(dialog->itemAs<QComboBox>(IDC_ICODE_COMMANDS)->currentText(), QStringLiteral("[ Other functions test ]"));
    EXPECT_EQ(dialog->m_nPage, 1);
    EXPECT_TRUE(editor()->isHidden());
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
}

TEST_F(Icode2, WithoutALabelTheFieldsStayEmptyAndTheReadIsRefused)
{
    ASSERT_EQ(kelt_lab_remove_card(1, "field", "icode-sli"), 0);
    open();
    EXPECT_EQ(dialog->itemText(IDC_ICODE_SERIAL), QString());
    EXPECT_EQ(status(), QStringLiteral("System information read error!"));
    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("No card or card type error!") });
    EXPECT_TRUE(lines().isEmpty());
    // The system information still went out, to the zero UID.
    EXPECT_EQ(calls(QStringLiteral("rk_get_systeminfo")).size(), 1);
    EXPECT_TRUE(calls(QStringLiteral("rk_readblock")).isEmpty());

    boxes.clear();
    fwtest::click(*dialog, IDC_ICODE_READ_HIGH);
    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("No card or card type error!") });
    EXPECT_EQ(dialog->itemText(IDC_ICODE_ROW_NUMBERS), QStringLiteral("16\n17\n18\n19\n20\n21\n22\n23\n24\n25\n26\n27"));
    EXPECT_EQ(dialog->m_nPage, 2);
}

TEST_F(Icode2, AFailedInventoryEmptiesTheUidFieldAndTheRequestGoesToTheLastUid)
{
    open();
    ASSERT_EQ(dialog->itemText(IDC_ICODE_SERIAL), kUidText);
    ASSERT_EQ(kelt_lab_fail_call("rk_inventory", 1, KELT_E_NO_CARD), 0);
    kelt_lab_trace_clear();
    fwtest::click(*dialog, IDC_ICODE_SYSTEM_INFO);
    EXPECT_EQ(dialog->itemText(IDC_ICODE_SERIAL), QString()) << "not the old UID";
    // The label is still there and answers the UID of the last inventory.
    EXPECT_EQ(status(), QStringLiteral("AFI: 00,DSFID: 00,BLOCKS: 27"));
    const QStringList info = calls(QStringLiteral("rk_get_systeminfo"));
    ASSERT_EQ(info.size(), 1);
    EXPECT_TRUE(info.front().contains(QStringLiteral("78 56 34 12 00 01 04 E0")) || info.front().contains(QStringLiteral("78563412000104E0")))
        << info.front().toStdString();
}

TEST_F(Icode2, AFailedBlockReadLeavesAnEmptyLineThatWriteSkips)
{
    // Block 7 is the eighth block read.
    ASSERT_EQ(kelt_lab_fail_call("rk_readblock", 8, KELT_E_TRANSMISSION), 0);
    open();
    ASSERT_EQ(lines().size(), 16);
    EXPECT_EQ(lines()[7], QString());
    EXPECT_EQ(lines()[8], block(8));
    EXPECT_EQ(blockStatus(), readStatus(0, 16, 7));

    kelt_lab_trace_clear();
    fwtest::click(*dialog, IDC_ICODE_WRITE);
    const QStringList writes = calls(QStringLiteral("rk_writeblock"));
    EXPECT_EQ(writes.size(), 15);
    EXPECT_TRUE(writes.filter(QStringLiteral(", 34, 7, 1,")).isEmpty()) << writes.join(u'\n').toStdString();
    QString expected;
    for (int b = 0; b < 16; ++b)
        if (b != 7) expected += QStringLiteral("Write the%1 block success!\n").arg(b);
    EXPECT_EQ(blockStatus(), expected);
}

TEST_F(Icode2, AnEditedLineIsWrittenAsItsFourBytes)
{
    open();
    fwtest::click(*dialog, IDC_ICODE_READ_HIGH);
    ASSERT_EQ(lines().size(), 12);
    EXPECT_EQ(blockStatus(), readStatus(16, 28));
    editLine(2, QStringLiteral("12 34 56 78"), 5);
    EXPECT_TRUE(editor()->isHidden());
    EXPECT_EQ(dialog->m_nEditLine, -1);
    EXPECT_EQ(lines()[2], QStringLiteral("12 34 56 78"));
    EXPECT_EQ(block(18), QStringLiteral("00 00 00 00")) << "nothing is written before Write";

    fwtest::click(*dialog, IDC_ICODE_WRITE);
    EXPECT_EQ(block(18), QStringLiteral("12 34 56 78"));
    EXPECT_TRUE(blockStatus().endsWith(QStringLiteral("Write the27 block success!\n")));
    EXPECT_TRUE(blockStatus().startsWith(QStringLiteral("Write the16 block success!\n")));
}

TEST_F(Icode2, ALineThatIsNotFourHexBytesStopsWriteBeforeAnyBlock)
{
    open();
    list()->item(4)->setText(QStringLiteral("12 34 5"));
    kelt_lab_trace_clear();
    fwtest::click(*dialog, IDC_ICODE_WRITE);
    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Line 4 is not 4 hex bytes, nothing written!") });
    EXPECT_TRUE(calls(QStringLiteral("rk_writeblock")).isEmpty());
    EXPECT_EQ(blockStatus(), QString());

    // On the second page the message names the block the row shows.
    fwtest::click(*dialog, IDC_ICODE_READ_HIGH);
    list()->item(0)->setText(QStringLiteral("12 34 5"));
    boxes.clear();
    kelt_lab_trace_clear();
    fwtest::click(*dialog, IDC_ICODE_WRITE);
    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Line 16 is not 4 hex bytes, nothing written!") });
    EXPECT_TRUE(calls(QStringLiteral("rk_writeblock")).isEmpty());
}

TEST_F(Icode2, LockingALineOfTheSecondPageLocksItsBlockAndTheLabelRefusesTheNextWrite)
{
    open();
    fwtest::click(*dialog, IDC_ICODE_READ_HIGH);
    boxes.clear();
    fwtest::click(*dialog, IDC_ICODE_LOCK_BLOCK);
    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Select the block to operate first please!") });

    selectLine(3);
    boxes.clear();
    boxes.answerNext(fw::IDNO);
    fwtest::click(*dialog, IDC_ICODE_LOCK_BLOCK);
    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Once locked,you will never write this block,continue?") });
    EXPECT_FALSE(locked(19));

    boxes.answerNext(fw::IDYES);
    fwtest::click(*dialog, IDC_ICODE_LOCK_BLOCK);
    EXPECT_EQ(blockStatus(), QStringLiteral("Lock block success!"));
    EXPECT_TRUE(locked(19));
    EXPECT_FALSE(locked(3));

    fwtest::click(*dialog, IDC_ICODE_WRITE);
    EXPECT_TRUE(blockStatus().contains(QStringLiteral("Write the18 block success!\nWrite the19 block error!\n")))
        << blockStatus().toStdString();

    boxes.answerNext(fw::IDYES);
    fwtest::click(*dialog, IDC_ICODE_LOCK_BLOCK);
    EXPECT_EQ(blockStatus(), QStringLiteral("Lock block error!"));
}

TEST_F(Icode2, AfiAndDsfidAreWrittenAndLockedForGood)
{
    open();
    struct Case {
        int edit, write, lock;
        const char *writeDone, *writeFailed, *question, *lockDone, *lockFailed;
        int infoAt; // byte of the system information
    };
    const Case cases[] = {
        { IDC_ICODE_AFI, IDC_ICODE_WRITE_AFI, IDC_ICODE_LOCK_AFI, "Write AFI success!", "Write AFI error!",
            "Once locked, you will never be allowed to write AFI again, contiue?", "Lock AFI success!", "Lock AFI error!",
            11 },
        { IDC_ICODE_DSFID, IDC_ICODE_WRITE_DSFID, IDC_ICODE_LOCK_DSFID, "Write DSFID success!", "Write DSFID failed!",
            "Once locked,you will never allowed to write DSFID again,continue?", "Lock DSFID success!",
            "Lock DSFID failed!", 10 },
    };
    auto infoByte = [&](int at) {
        unsigned char len = 0;
        unsigned char info[32] = {};
        EXPECT_EQ(rk_get_systeminfo(handle, kAddressed, kUid, &len, info), 0);
        return info[at];
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writeDone);
        auto* edit = dialog->itemAs<QLineEdit>(c.edit);
        edit->setText(QString());
        kelt_lab_trace_clear();
        fwtest::click(*dialog, c.write);
        EXPECT_EQ(status(), QString::fromLatin1(c.writeFailed));
        fwtest::click(*dialog, c.lock);
        EXPECT_EQ(status(), QString::fromLatin1(c.lockFailed));
        EXPECT_EQ(traceLines().size(), 0) << "an empty edit calls nothing";

        edit->setText(QStringLiteral("3C"));
        fwtest::click(*dialog, c.write);
        EXPECT_EQ(status(), QString::fromLatin1(c.writeDone));
        EXPECT_EQ(infoByte(c.infoAt), 0x3C);

        boxes.clear();
        boxes.answerNext(fw::IDNO);
        dialog->setItemText(IDC_ICODE_STATUS, QString::fromLatin1(c.lockDone));
        fwtest::click(*dialog, c.lock);
        EXPECT_EQ(boxes.texts(), QStringList { QString::fromLatin1(c.question) });
        EXPECT_EQ(status(), QString::fromLatin1(c.lockDone)) << "a refused lock says nothing";
        edit->setText(QStringLiteral("5A"));
        fwtest::click(*dialog, c.write);
        EXPECT_EQ(status(), QString::fromLatin1(c.writeDone)) << "not locked after No";

        boxes.answerNext(fw::IDYES);
        fwtest::click(*dialog, c.lock);
        EXPECT_EQ(status(), QString::fromLatin1(c.lockDone));
        edit->setText(QStringLiteral("11"));
        fwtest::click(*dialog, c.write);
        EXPECT_EQ(status(), QString::fromLatin1(c.writeFailed));
        EXPECT_EQ(infoByte(c.infoAt), 0x5A);
        boxes.answerNext(fw::IDYES);
        fwtest::click(*dialog, c.lock);
        EXPECT_EQ(status(), QString::fromLatin1(c.lockFailed));
    }
}

TEST_F(Icode2, FurtherCommandsRunOnceWhenChosen)
{
    open();
    auto* commands = dialog->itemAs<QComboBox>(IDC_ICODE_COMMANDS);
    ASSERT_EQ(commands->count(), 6);
    EXPECT_EQ(commands->itemText(5), QString());
    ASSERT_EQ(rk_lock_block(handle, kAddressed, 12, kUid), 0);
    struct Step {
        int item;
        const char* status;
    };
    const Step steps[] = {
        { 1, "rk_get_securityinfo OK!\n Infor: 00000100000000000000" }, // blocks 10 to 19, 12 locked
        { 4, "rk_stay_quiet OK!" },
        { 3, "rk_select_uid OK!" },
        { 2, "rk_reset_to_ready OK!" },
        { 0, "" },
        { 5, "" },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.item);
        commands->setCurrentIndex(step.item);
        EXPECT_EQ(status(), QString::fromLatin1(step.status));
    }
    // Choosing the item shown again does nothing.
    kelt_lab_trace_clear();
    commands->setCurrentIndex(5);
    EXPECT_TRUE(traceLines().isEmpty());

    ASSERT_EQ(kelt_lab_remove_card(1, "field", "icode-sli"), 0);
    commands->setCurrentIndex(3);
    EXPECT_EQ(status(), QStringLiteral("rk_select_uid Error!"));
}

TEST_F(Icode2, TheTreeWarnsOfAnotherCardTypeAndOpensTheDialog)
{
    registerCardsDialogs();
    g_nCardType = 1;
    pavo::runOperation(17, nullptr);
    EXPECT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.last().contains(QStringLiteral("ISO15693"))) << boxes.last().toStdString();
    EXPECT_EQ(modals.classNames(), QStringList { QStringLiteral("CIcode2Dlg") });
}

} // namespace
