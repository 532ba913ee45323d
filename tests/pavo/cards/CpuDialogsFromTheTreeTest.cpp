// A newcomer's first steps on the default lab: COM1 opened in Pavo, then each
// CPU card dialog opened from its tree operation answers SELECT of the MF
// with 9000 and of a file that does not exist with 6A82.
#include "tests/pavo/cards/CpuLab.h"

#include "pavo/cards/CCpuCardDlg.h"
#include "pavo/cards/CFcpuDlg.h"
#include "pavo/cards/CMifareProDlg.h"
#include "pavo/cards/RegisterCardsDialogs.h"
#include "pavo/res/ids_cpu.h"
#include "pavo/shell/DialogRegistry.h"
#include "pavo/shell/Operations.h"

#include <functional>

using namespace pavo::ids;

namespace {

using shelltest::ShellTest;

const QString kSelectMf = QStringLiteral("00A40000023F00");
const QString kSelectMissing = QStringLiteral("00A40000021234");

class FromTheTree : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        registerCardsDialogs();
        openPort(1); // COM1, at the first rate, 115200
        ASSERT_GT(g_nReaderHandle, 0);
    }

    // Runs the operation of the tree node as the tree does, with work done
    // on the dialog while it is open.
    void run(int code, const char* className, std::function<void(fw::Dialog&)> work)
    {
        const pavo::Operation* operation = pavo::findOperation(code);
        ASSERT_NE(operation, nullptr);
        ASSERT_STREQ(operation->dialogClass, className);
        bool ran = false;
        modals.onRun(QString::fromLatin1(className), [&](fw::Dialog& dialog) {
            ran = true;
            work(dialog);
            return 2;
        });
        EXPECT_TRUE(pavo::DialogRegistry::instance().run(QString::fromLatin1(operation->dialogClass),
            operation->argument, nullptr));
        EXPECT_TRUE(ran);
    }

    static void send(fw::Dialog& dialog, int edit, int button, const QString& command)
    {
        dialog.setItemText(edit, command);
        fwtest::click(dialog, button);
    }
};

TEST_F(FromTheTree, MifareProDialogOnTheTypeACard)
{
    run(13, "CMifareProDlg", [](fw::Dialog& run) {
        auto& dialog = static_cast<CMifareProDlg&>(run);
        fwtest::click(dialog, IDC_PRO_RESET);
        send(dialog, IDC_PRO_COMMAND, IDC_PRO_SEND, kSelectMf);
        send(dialog, IDC_PRO_COMMAND, IDC_PRO_SEND, kSelectMissing);
        EXPECT_TRUE(dialog.m_strLog.contains(QStringLiteral("Receive:\r\n9000\r\n")));
        EXPECT_TRUE(dialog.m_strLog.endsWith(QStringLiteral("Receive:\r\n6A82\r\n"))) << dialog.m_strLog.toStdString();
    });
}

TEST_F(FromTheTree, FcpuDialogOnTheTypeBCard)
{
    ASSERT_EQ(rk_config_card(g_nReaderHandle, 'B'), 0);
    g_nCardType = kCardTypeB;
    run(31, "CFcpuDlg", [](fw::Dialog& run) {
        auto& dialog = static_cast<CFcpuDlg&>(run);
        EXPECT_EQ(dialog.m_nMode, CFcpuDlg::kModeTypeB);
        fwtest::click(dialog, IDC_FCPU_CARD_RESET);
        send(dialog, IDC_FCPU_COMMAND, IDC_FCPU_SEND, kSelectMf);
        EXPECT_TRUE(dialog.m_strLog.startsWith(QStringLiteral("Returned Information: 9000\r\n")));
        send(dialog, IDC_FCPU_COMMAND, IDC_FCPU_SEND, kSelectMissing);
        EXPECT_TRUE(dialog.m_strLog.startsWith(QStringLiteral("Returned Information: 6A82\r\n")));
    });
}

TEST_F(FromTheTree, CpuCardDialogOnTheSam)
{
    run(5, "CCpuCardDlg", [](fw::Dialog& run) {
        auto& dialog = static_cast<CCpuCardDlg&>(run);
        fwtest::click(dialog, IDC_CPU_RESET);
        send(dialog, IDC_CPU_COMMAND, IDC_CPU_SEND, kSelectMf);
        EXPECT_EQ(dialog.m_strResponse, QStringLiteral("9000"));
        send(dialog, IDC_CPU_COMMAND, IDC_CPU_SEND, kSelectMissing);
        EXPECT_EQ(dialog.m_strResponse, QStringLiteral("6A82"));
    });
}

} // namespace
