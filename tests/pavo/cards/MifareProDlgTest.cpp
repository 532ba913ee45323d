// The "Mifare Pro  CARD" dialog on the default lab's Type A CPU card: the
// log of resets and exchanges, the texts of each failure, what a command
// text sends, and the refusals of texts that cannot be sent.
#include "tests/pavo/cards/CpuLab.h"

#include "pavo/cards/CMifareProDlg.h"
#include "pavo/res/ids_cpu.h"

#include <QLineEdit>
#include <QPushButton>

using namespace pavo::ids;

namespace {

using shelltest::ShellTest;

const QString kAts = QStringLiteral("067577810280");
const QString kPleaseEnter = QStringLiteral("Please enter commands!");

class MifarePro : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(cputest::openReader(cputest::kCom1, cputest::kRate, handle));
        cputest::showNew(dialog);
    }
    void TearDown() override
    {
        dialog.reset();
        ShellTest::TearDown();
    }

    void send(const QString& command)
    {
        dialog->setItemText(IDC_PRO_COMMAND, QString());
        fwtest::typeInto(dialog->item(IDC_PRO_COMMAND), command);
        fwtest::click(*dialog, IDC_PRO_SEND);
    }
    // The log as the dialog keeps it, lines ending in CR LF; the edit shows the same lines.
    QString log() const
    {
        EXPECT_EQ(dialog->itemText(IDC_PRO_LOG), QString(dialog->m_strLog).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        return dialog->m_strLog;
    }
    static QString exchange(const QString& command, const QString& answer)
    {
        return QStringLiteral("Send :\r\n") + command + QStringLiteral("\r\nReceive:\r\n") + answer + QStringLiteral("\r\n");
    }

    int handle = 0;
    std::unique_ptr<CMifareProDlg> dialog;
};

TEST_F(MifarePro, ResetThenCommandsAreLoggedWithTheirAnswers)
{
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Mifare Pro  CARD"));
    EXPECT_FALSE(dialog->item(IDC_PRO_HALT)->isVisible());
    fwtest::click(*dialog, IDC_PRO_RESET);
    EXPECT_EQ(log(), kAts + QStringLiteral("\r\n"));
    send(QStringLiteral("00A40000023F00"));
    send(QStringLiteral("00A40000021234"));
    EXPECT_EQ(log(), kAts + QStringLiteral("\r\n") + exchange(QStringLiteral("00A40000023F00"), QStringLiteral("9000")) + exchange(QStringLiteral("00A40000021234"), QStringLiteral("6A82")));
    EXPECT_TRUE(boxes.texts().isEmpty());
    send(QStringLiteral("00 A4 00 00 02 3F 00"));
    EXPECT_TRUE(log().endsWith(QStringLiteral("Receive:\r\n9000\r\n"))) << "blanks between the bytes are dropped";
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(MifarePro, OddLastCharacterIsShownButNotSent)
{
    fwtest::click(*dialog, IDC_PRO_RESET);
    fwtest::click(*dialog, IDC_PRO_CLEAR);
    send(QStringLiteral("00A"));
    // One byte is no APDU: the card answers wrong length.
    EXPECT_EQ(log(), exchange(QStringLiteral("00A"), QStringLiteral("6700")));
    EXPECT_EQ(cputest::callsOf("rk_apdu_mifarepro").last(),
        QStringLiteral("rk_apdu_mifarepro(%1, 1, 00, resp_len, 6700) = 0").arg(handle));
}

TEST_F(MifarePro, TextsThatCannotBeSentAreRefusedAndNothingIsSent)
{
    fwtest::click(*dialog, IDC_PRO_RESET);
    const QString before = log();
    struct Case {
        QString command;
        QString message;
    };
    const Case cases[] = {
        { QStringLiteral("0"), kPleaseEnter },
        { QString(), kPleaseEnter },
        { QStringLiteral("00A4ZZ"), QStringLiteral("The command holds characters that are not hex digits. Nothing was sent.") },
        { QString(2 * 256, QLatin1Char('0')), QStringLiteral("The command is longer than 255 bytes. Nothing was sent.") },
    };
    for (const Case& c : cases) {
        boxes.clear();
        send(c.command);
        EXPECT_EQ(boxes.texts(), QStringList { c.message }) << c.command.left(8).toStdString();
    }
    EXPECT_EQ(log(), before);
    EXPECT_TRUE(cputest::callsOf("rk_apdu_mifarepro").isEmpty());
}

TEST_F(MifarePro, FailuresHaveTheirOwnLines)
{
    // A command before any reset.
    send(QStringLiteral("00A40000023F00"));
    EXPECT_EQ(log(), QStringLiteral("Send command error!\r\n"));
    // No card in the field: the reset is not even tried.
    ASSERT_EQ(kelt_lab_remove_card(cputest::kCpuReader, "field", "cpu"), 0);
    fwtest::click(*dialog, IDC_PRO_RESET);
    EXPECT_EQ(log(), QStringLiteral("Send command error!\r\nFind card failed!\r\n"));
    EXPECT_TRUE(cputest::callsOf("rk_reset_mifarepro").isEmpty());
    // A card that speaks no ISO 14443-4 answers the serial lookup but not the reset.
    ASSERT_EQ(kelt_lab_insert_card(cputest::kCpuReader, "field", "mifare-s50", "5AC37E99"), 0);
    fwtest::click(*dialog, IDC_PRO_RESET);
    EXPECT_TRUE(log().endsWith(QStringLiteral("Find card failed!\r\n card Reset failed!\r\n")));
}

TEST_F(MifarePro, ClearStartsTheLogAfreshAndResetShowsTheLastSentCommand)
{
    fwtest::click(*dialog, IDC_PRO_RESET);
    send(QStringLiteral("00A40000023F00"));
    fwtest::typeReplacing(dialog->item(IDC_PRO_COMMAND), QStringLiteral("0084"));
    fwtest::click(*dialog, IDC_PRO_CLEAR);
    EXPECT_EQ(log(), QString());
    EXPECT_EQ(dialog->itemText(IDC_PRO_COMMAND), QStringLiteral("00A40000023F00"));
    send(QStringLiteral("00A40000023F00"));
    EXPECT_TRUE(log().startsWith(QStringLiteral("Send :")));
    // What the user typed into the log stays in it, its lines ending alike.
    fwtest::typeInto(dialog->item(IDC_PRO_LOG), QStringLiteral("a note"));
    send(QStringLiteral("00A40000023F00"));
    EXPECT_TRUE(log().contains(QStringLiteral("a note"))) << log().toStdString();
    EXPECT_EQ(log().count(QLatin1Char('\n')), log().count(QStringLiteral("\r\n"))) << log().toStdString();
    EXPECT_EQ(log().count(QStringLiteral("Send :\r\n")), 2);
}

TEST_F(MifarePro, HaltDeselectsTheCard)
{
    fwtest::click(*dialog, IDC_PRO_RESET);
    dialog->controls().trigger(IDC_PRO_HALT);
    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Halt OK!") });
    dialog->controls().trigger(IDC_PRO_HALT);
    EXPECT_EQ(boxes.last(), QStringLiteral("Halt Error!"));
    send(QStringLiteral("00A40000023F00"));
    EXPECT_TRUE(log().endsWith(QStringLiteral("Send command error!\r\n")));
}

} // namespace
