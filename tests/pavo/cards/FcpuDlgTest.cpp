// The FCPU dialog in its Type A and Type B forms on the default lab's
// contactless CPU cards: the newest-first log of resets and commands, the
// caption and hint, and each failure's line.
#include "tests/pavo/cards/CpuLab.h"

#include "pavo/cards/CFcpuDlg.h"
#include "ui/controls/CHoverButton.h"
#include "ui/controls/CRedStatic.h"
#include "pavo/res/ids.h"
#include "pavo/res/ids_cpu.h"

using namespace pavo::ids;

namespace {

using shelltest::ShellTest;

class Fcpu : public ShellTest {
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

    CFcpuDlg& open(int mode) { return cputest::showNew(dialog, mode); }
    void send(const QString& command)
    {
        dialog->setItemText(IDC_FCPU_COMMAND, command);
        fwtest::click(*dialog, IDC_FCPU_SEND);
    }
    // The log as the dialog keeps it, newest first, lines ending in CR LF; the edit shows the same lines.
    QStringList log() const
    {
        EXPECT_EQ(dialog->itemText(IDC_FCPU_LOG), QString(dialog->m_strLog).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        return dialog->m_strLog.split(QStringLiteral("\r\n"));
    }

    int handle = 0;
    std::unique_ptr<CFcpuDlg> dialog;
};

TEST_F(Fcpu, TypeAResetAndCommandsShowNewestFirst)
{
    open(CFcpuDlg::kModeTypeA);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("FCPU"));
    EXPECT_NE(dialog->itemAs<CRedStatic>(IDC_FCPU_HINT), nullptr);
    EXPECT_EQ(dialog->itemText(IDC_FCPU_HINT),
        QStringLiteral("Please click the “RF reset” BUTTON before card reset,otherwise operate maybe faile."));
    for (int id : { IDC_FCPU_CARD_RESET, IDC_FCPU_RF_RESET, IDC_FCPU_SEND, IDC_FCPU_CLEAR, IDCANCEL })
        EXPECT_NE(dialog->itemAs<CHoverButton>(id), nullptr) << id;

    fwtest::click(*dialog, IDC_FCPU_RF_RESET);
    fwtest::click(*dialog, IDC_FCPU_CARD_RESET);
    // 5A1C3E77: the default Type A CPU card's serial.
    EXPECT_EQ(log(), (QStringList { QStringLiteral("Reset Information: 067577810280"), QStringLiteral("Card reset OK!"), QStringLiteral("Card Serial Number: %1").arg(0x5A1C3E77u), QStringLiteral("rk_card OK!"), QStringLiteral("rk_reset OK!"), QString() }));
    send(QStringLiteral("00A40000023F00"));
    EXPECT_EQ(log().mid(0, 2),
        (QStringList { QStringLiteral("Returned Information: 9000"), QStringLiteral("Command OK!") }));
    // An odd last character is not sent; an empty command is a command of 0 bytes.
    send(QStringLiteral("00A40000021234F"));
    EXPECT_EQ(log().first(), QStringLiteral("Returned Information: 6A82"));
    send(QString());
    EXPECT_EQ(log().first(), QStringLiteral("Returned Information: 6700"));
    EXPECT_EQ(cputest::callsOf("rk_pro_commandlink").last(),
        QStringLiteral("rk_pro_commandlink(%1, 0, NULL, resp_len, 6700, 7, 52) = 0").arg(handle));

    fwtest::click(*dialog, IDC_FCPU_CLEAR);
    EXPECT_EQ(dialog->m_strLog, QString());
    EXPECT_EQ(dialog->itemText(IDC_FCPU_LOG), QString());
}

TEST_F(Fcpu, TypeBResetGivesTheAtqbAndTakesCommands)
{
    ASSERT_EQ(rk_config_card(handle, 'B'), 0);
    open(CFcpuDlg::kModeTypeB);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("CPU card  [ TYPEB ]"));
    fwtest::click(*dialog, IDC_FCPU_CARD_RESET);
    const QStringList lines = log();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[1], QStringLiteral("Card reset OK!"));
    // 14 bytes: 50, the PUPI, application data, protocol info, CRC_B.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Reset Information: 50B2F40916"))) << lines[0].toStdString();
    EXPECT_EQ(lines[0].size(), QStringLiteral("Reset Information: ").size() + 28);
    send(QStringLiteral("00A40000023F00"));
    EXPECT_EQ(log().first(), QStringLiteral("Returned Information: 9000"));
    send(QStringLiteral("00A40000021234"));
    EXPECT_EQ(log().first(), QStringLiteral("Returned Information: 6A82"));
    send(QStringLiteral("00 A4 00 00 02 3F 00"));
    EXPECT_EQ(log().first(), QStringLiteral("Returned Information: 9000")) << "blanks between the bytes are dropped";
}

TEST_F(Fcpu, FailuresAreLogLines)
{
    // Type A without a card: both the lookup and the reset fail.
    ASSERT_EQ(kelt_lab_remove_card(cputest::kCpuReader, "field", "cpu"), 0);
    open(CFcpuDlg::kModeTypeA);
    fwtest::click(*dialog, IDC_FCPU_CARD_RESET);
    EXPECT_EQ(log().mid(0, 2), (QStringList { QStringLiteral("rk_pro_reset Error!"), QStringLiteral("rk_card Error!") }));
    // A command before any reset.
    send(QStringLiteral("00A40000023F00"));
    EXPECT_EQ(log().first(), QStringLiteral("Command Error!"));
    send(QStringLiteral("00A4XX"));
    EXPECT_EQ(log().first(), QStringLiteral("The command holds characters that are not hex digits. Nothing was sent."));
    dialog.reset();

    // Type B while the reader is set to Type A: no card answers the request.
    open(CFcpuDlg::kModeTypeB);
    fwtest::click(*dialog, IDC_FCPU_CARD_RESET);
    EXPECT_EQ(log().first(), QStringLiteral("Find card failed!"));
    EXPECT_TRUE(cputest::callsOf("rk_attrib").isEmpty());
    EXPECT_TRUE(boxes.texts().isEmpty());
}

} // namespace
