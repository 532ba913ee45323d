// The "CPU card operation" dialog on the default lab's contact CPU cards:
// the reader probe when it opens, the exclusive slot buttons, reset, the
// slot parameters, commands and power down, with their failure texts.
#include "tests/pavo/cards/CpuLab.h"

#include "pavo/cards/CCpuCardDlg.h"
#include "pavo/res/ids_cpu.h"

#include <QRadioButton>

using namespace pavo::ids;

namespace {

using shelltest::ShellTest;

const QString kAtr = QStringLiteral("3B8880014B454C542D434F53"); // and its check byte

class CpuCard : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(cputest::openReader(cputest::kCom1, cputest::kRate, handle));
    }
    void TearDown() override
    {
        dialog.reset();
        ShellTest::TearDown();
    }

    CCpuCardDlg& open() { return cputest::showNew(dialog); }
    void send(const QString& command)
    {
        dialog->setItemText(IDC_CPU_COMMAND, QString());
        fwtest::typeInto(dialog->item(IDC_CPU_COMMAND), command);
        fwtest::click(*dialog, IDC_CPU_SEND);
    }
    QString resetInfo() const { return dialog->itemText(IDC_CPU_RESET_INFO); }
    QString response() const { return dialog->itemText(IDC_CPU_RESPONSE); }
    QRadioButton* radio(int id) const { return dialog->itemAs<QRadioButton>(id); }

    int handle = 0;
    std::unique_ptr<CCpuCardDlg> dialog;
};

TEST_F(CpuCard, TheProbeMakesTheLastReaderWithASamCurrent)
{
    // The USB reader has no SAM: the COM1 reader stays current though opened first.
    int usb = 0;
    ASSERT_NO_FATAL_FAILURE(cputest::openReader(KELT_PORT_USB, 0, usb));
    open();
    EXPECT_EQ(g_nReaderHandle, handle);
    dialog.reset();
    // With a SAM in both, the second reader of the table wins.
    ASSERT_EQ(kelt_lab_insert_card(1, "sam1", "cpu", "5A4D0002"), 0) << kelt_lab_last_error();
    g_nReaderHandle = handle;
    open();
    EXPECT_EQ(g_nReaderHandle, usb);
}

TEST_F(CpuCard, SlotButtonsAreOneExclusiveGroup)
{
    open();
    EXPECT_TRUE(radio(IDC_CPU_SAM1)->isChecked());
    EXPECT_EQ(dialog->GetSelectedSlot(), CCpuCardDlg::kSlotSam1);
    fwtest::click(radio(IDC_CPU_SLOT));
    EXPECT_EQ(dialog->GetSelectedSlot(), CCpuCardDlg::kSlotCpu);
    EXPECT_FALSE(radio(IDC_CPU_SAM1)->isChecked());
    fwtest::click(radio(IDC_CPU_SAM3));
    EXPECT_FALSE(radio(IDC_CPU_SLOT)->isChecked());
    EXPECT_EQ(dialog->GetSelectedSlot(), CCpuCardDlg::kSlotSam3);
    radio(IDC_CPU_SAM3)->setChecked(false);
    EXPECT_EQ(dialog->GetSelectedSlot(), 0);
}

TEST_F(CpuCard, ResetAndCommandsInEitherSlot)
{
    open();
    for (int slot : { IDC_CPU_SAM1, IDC_CPU_SLOT }) {
        fwtest::click(radio(slot));
        fwtest::click(*dialog, IDC_CPU_RESET);
        EXPECT_TRUE(resetInfo().startsWith(kAtr)) << resetInfo().toStdString();
        send(QStringLiteral("00A40000023F00"));
        EXPECT_EQ(response(), QStringLiteral("9000"));
        send(QStringLiteral("00 A4 00 00 02 3F 00"));
        EXPECT_EQ(response(), QStringLiteral("9000")) << "blanks between the bytes are dropped";
        send(QStringLiteral("00A40000021234"));
        EXPECT_EQ(response(), QStringLiteral("6A82"));
        // Five characters send two bytes: too short for an APDU.
        send(QStringLiteral("00A40"));
        EXPECT_EQ(response(), QStringLiteral("6700"));
    }
    // A slot without a card.
    fwtest::click(radio(IDC_CPU_SAM2));
    fwtest::click(*dialog, IDC_CPU_RESET);
    EXPECT_EQ(resetInfo(), QStringLiteral("RESET FAILED!")) << "the field is an upper-case edit";
}

TEST_F(CpuCard, EmptyCommandLeavesEveryFieldAndResetShowsTheLastSentCommand)
{
    open();
    fwtest::click(*dialog, IDC_CPU_RESET);
    send(QStringLiteral("00A40000023F00"));
    fwtest::typeReplacing(dialog->item(IDC_CPU_COMMAND), QStringLiteral("0084000004"));
    fwtest::click(*dialog, IDC_CPU_RESET);
    EXPECT_EQ(dialog->itemText(IDC_CPU_COMMAND), QStringLiteral("00A40000023F00"));
    fwtest::typeReplacing(dialog->item(IDC_CPU_RESPONSE), QStringLiteral("typed"));
    send(QString());
    EXPECT_EQ(response(), QStringLiteral("typed"));
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(CpuCard, ParametersPowerDownAndTheirMessages)
{
    open();
    fwtest::typeReplacing(dialog->item(IDC_CPU_PROTOCOL), QStringLiteral("257"));
    fwtest::click(*dialog, IDC_CPU_SETUP);
    EXPECT_EQ(boxes.last(), QStringLiteral("SetupParameter success!"));
    EXPECT_EQ(cputest::callsOf("rk_setcpupara").last(), QStringLiteral("rk_setcpupara(%1, 13, 1, 92) = 0").arg(handle));
    fwtest::typeReplacing(dialog->item(IDC_CPU_PROTOCOL), QStringLiteral("2"));
    fwtest::click(*dialog, IDC_CPU_SETUP);
    EXPECT_EQ(boxes.last(), QStringLiteral("SetupParameter failed!"));
    fwtest::typeReplacing(dialog->item(IDC_CPU_PROTOCOL), QStringLiteral("x"));
    boxes.clear();
    fwtest::click(*dialog, IDC_CPU_SETUP);
    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Please enter an integer.") });

    fwtest::typeReplacing(dialog->item(IDC_CPU_PROTOCOL), QStringLiteral("0"));
    fwtest::click(*dialog, IDC_CPU_RESET);
    fwtest::click(*dialog, IDC_CPU_POWER_DOWN);
    EXPECT_EQ(boxes.last(), QStringLiteral("CPU power off success!"));
    send(QStringLiteral("00A40000023F00"));
    EXPECT_EQ(response(), QStringLiteral("Command failed!"));
    fwtest::click(radio(IDC_CPU_SAM2));
    fwtest::click(*dialog, IDC_CPU_POWER_DOWN);
    EXPECT_EQ(boxes.last(), QStringLiteral("CPU power off failed!"));
}

TEST_F(CpuCard, TextsThatCannotBeSentAreRefused)
{
    open();
    fwtest::click(*dialog, IDC_CPU_RESET);
    send(QStringLiteral("00A4GG"));
    EXPECT_EQ(boxes.last(), QStringLiteral("The command holds characters that are not hex digits. Nothing was sent."));
    send(QString(2 * 513, QLatin1Char('0')));
    EXPECT_EQ(boxes.last(), QStringLiteral("The command is longer than 512 bytes. Nothing was sent."));
    EXPECT_TRUE(cputest::callsOf("rk_cpuapdu").isEmpty());
}

} // namespace
