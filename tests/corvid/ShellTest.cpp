// Corvid's shell: start-up, the log pane, connecting and disconnecting, view switching.
#include "tests/corvid/CorvidTest.h"

#include "corvid/CCorvidView.h"
#include "corvid/CView2.h"
#include "corvid/CView3.h"
#include "corvid/CView4.h"
#include "corvid/CorvidLog.h"
#include "corvid/res/ids.h"

#include <QComboBox>
#include <QMenuBar>
#include <QRadioButton>
#include <QStatusBar>

using namespace corvid::ids;

namespace {

using corvidtest::CorvidTest;

class Shell : public CorvidTest { };

QStringList menuTexts(QMenuBar* bar)
{
    QStringList texts;
    for (QAction* top : bar->actions()) {
        texts << top->text();
        if (top->menu())
            for (QAction* item : top->menu()->actions()) texts << QStringLiteral("  ") + item->text();
    }
    return texts;
}

TEST_F(Shell, StartsWithTheDirectoryFormAboveAnEmptyLog)
{
    EXPECT_NE(form<CCorvidView>(), nullptr);
    EXPECT_TRUE(log().isEmpty());
    EXPECT_EQ(frame().GetActiveView(), anyForm());
    EXPECT_EQ(menuTexts(frame().menuBar()),
        (QStringList { "设备管理", "  连接", "  断开", "目录管理", "密钥管理", "应用文件", "消费管理", "退出系统",
            "帮助(&H)", "  关于 Corvid(&A)..." }));
    EXPECT_EQ(frame().statusPanes()->text(0), QStringLiteral("就绪"));
    EXPECT_EQ(frame().statusPanes()->count(), 4);
}

TEST_F(Shell, FormRowKeepsTheHeightOfItsViewAndTheLogTakesTheRest)
{
    frame().resize(1000, 900);
    EXPECT_TRUE(anyForm()->isVisible());
    EXPECT_TRUE(frame().splitter()->GetPane(1, 0)->isVisible());
    const QList<int> start = frame().splitter()->sizes();
    ASSERT_EQ(start.size(), 2);
    EXPECT_EQ(start[0], 600);
    EXPECT_GT(start[1], 60);
    command(ID_VIEW_KEYS);
    command(ID_VIEW_DIRECTORY);
    EXPECT_EQ(frame().splitter()->sizes()[0], 500);
    EXPECT_TRUE(anyForm()->isVisible());
}

TEST_F(Shell, NewestLogLineStandsOnTopAndIsSelected)
{
    AddLog(QStringLiteral("first"));
    EXPECT_EQ(log(), QStringList { "first" });
    AddLog(QStringLiteral("second"));
    AddLog(QStringLiteral("third"));
    EXPECT_EQ(log(), (QStringList { "third", "second", "first" }));
    EXPECT_EQ(selectedLogRow(), 0);
    EXPECT_EQ(FormatError(0x6A82), QStringLiteral("错误码：00006A82"));
    EXPECT_EQ(FormatError(-1), QStringLiteral("错误码：FFFFFFFF"));
}

TEST_F(Shell, CancelledPortDialogLogsFailureAndStaysDisconnected)
{
    command(ID_CONNECT); // the recorder ends the dialog as cancelled
    EXPECT_EQ(modals.classNames(), QStringList { "COpenPortDlg" });
    EXPECT_EQ(log(), QStringList { "连接读写器失败" });
    EXPECT_EQ(g_hReader, 0);
}

TEST_F(Shell, PortDialogStartsOnUsbWithItsListsDisabled)
{
    modals.onRun(QStringLiteral("COpenPortDlg"), [](fw::Dialog& dialog) {
        EXPECT_TRUE(dialog.itemAs<QRadioButton>(IDC_PORT_USB)->isChecked());
        auto* ports = dialog.itemAs<QComboBox>(IDC_PORT_LIST);
        auto* rates = dialog.itemAs<QComboBox>(IDC_BAUD_LIST);
        EXPECT_FALSE(ports->isEnabled());
        EXPECT_FALSE(rates->isEnabled());
        EXPECT_EQ(ports->currentText(), QStringLiteral("COM1"));
        EXPECT_EQ(rates->currentText(), QStringLiteral("115200"));
        fwtest::click(dialog, IDC_PORT_SERIAL);
        EXPECT_TRUE(ports->isEnabled());
        EXPECT_TRUE(rates->isEnabled());
        fwtest::click(dialog, IDC_PORT_USB);
        EXPECT_FALSE(ports->isEnabled());
        fwtest::click(dialog, IDC_PORT_CANCEL);
        return dialog.result();
    });
    command(ID_CONNECT);
    EXPECT_EQ(g_hReader, 0);
}

TEST_F(Shell, SerialPortOpensWithTheListedPortAndRate)
{
    addSerialReader(2, 9600);
    modals.onRun(QStringLiteral("COpenPortDlg"), [](fw::Dialog& dialog) {
        fwtest::click(dialog, IDC_PORT_SERIAL);
        dialog.itemAs<QComboBox>(IDC_PORT_LIST)->setCurrentIndex(2); // COM3
        dialog.itemAs<QComboBox>(IDC_BAUD_LIST)->setCurrentIndex(3); // 9600
        fwtest::click(dialog, IDC_PORT_OK);
        return dialog.result();
    });
    command(ID_CONNECT);
    ASSERT_GT(g_hReader, 0);
    EXPECT_EQ(traceOf("rk_init("), QStringList { QStringLiteral("rk_init(2, 9600) = %1").arg(g_hReader) });
    EXPECT_EQ(log(), QStringList { "连接读写器成功" });
}

TEST_F(Shell, PortThatOpensNothingLeavesTheProgramDisconnected)
{
    modals.onRun(QStringLiteral("COpenPortDlg"), [](fw::Dialog& dialog) {
        fwtest::click(dialog, IDC_PORT_SERIAL);
        dialog.itemAs<QComboBox>(IDC_PORT_LIST)->setCurrentIndex(5); // no reader on COM6
        fwtest::click(dialog, IDC_PORT_OK);
        return dialog.result();
    });
    command(ID_CONNECT);
    EXPECT_EQ(traceOf("rk_init("), QStringList { "rk_init(5, 115200) = -1" });
    EXPECT_EQ(g_hReader, 0);
    EXPECT_EQ(log(), QStringList { "连接读写器失败" });
}

TEST_F(Shell, NoPortChosenIsAParameterErrorBox)
{
    modals.onRun(QStringLiteral("COpenPortDlg"), [](fw::Dialog& dialog) {
        fwtest::click(dialog, IDC_PORT_SERIAL);
        dialog.itemAs<QComboBox>(IDC_PORT_LIST)->setCurrentIndex(-1);
        fwtest::click(dialog, IDC_PORT_OK);
        return dialog.result();
    });
    command(ID_CONNECT);
    EXPECT_EQ(boxes.texts(), QStringList { "参数设置错误" });
    EXPECT_TRUE(traceOf("rk_init(").isEmpty());
    EXPECT_EQ(log(), QStringList { "连接读写器失败" });
}

TEST_F(Shell, SecondConnectIsRefusedUntilADisconnectSucceeds)
{
    connectUsb();
    const int handle = g_hReader;
    command(ID_CONNECT);
    EXPECT_EQ(modals.classNames(), QStringList { "COpenPortDlg" }); // not run again
    EXPECT_EQ(log(), (QStringList { "读写器还为未断开！", "连接读写器成功" }));

    ASSERT_EQ(kelt_lab_fail_call("rk_exit", 1, KELT_E_READER_NOT_ANSWERING), 0);
    command(ID_DISCONNECT);
    EXPECT_EQ(log().front(), QStringLiteral("断开读写器失败"));
    EXPECT_EQ(g_hReader, handle);
    command(ID_CONNECT);
    EXPECT_EQ(log().front(), QStringLiteral("读写器还为未断开！"));

    command(ID_DISCONNECT);
    EXPECT_EQ(log().front(), QStringLiteral("断开读写器成功"));
    EXPECT_EQ(g_hReader, 0);
    command(ID_DISCONNECT);
    EXPECT_EQ(log().front(), QStringLiteral("读写器还未连接"));
}

TEST_F(Shell, AnUnpluggedReaderCanBeDisconnectedAndConnectedAgainOncePluggedIn)
{
    connectUsb();
    ASSERT_EQ(kelt_lab_set_plugged(1, 0), 0) << kelt_lab_last_error();
    command(ID_DISCONNECT);
    EXPECT_EQ(log().front(), QStringLiteral("断开读写器成功"));
    EXPECT_EQ(g_hReader, 0);

    ASSERT_EQ(kelt_lab_set_plugged(1, 1), 0) << kelt_lab_last_error();
    connectUsb();
    EXPECT_EQ(log().front(), QStringLiteral("连接读写器成功"));
    command(ID_DISCONNECT);
    EXPECT_EQ(log().front(), QStringLiteral("断开读写器成功"));
}

TEST_F(Shell, ViewCommandsReplaceTheFormAndEmptyTheLog)
{
    struct Row {
        int command;
        const char* className;
    };
    const Row rows[] = {
        { ID_VIEW_KEYS, "CView2" },
        { ID_VIEW_FILES, "CView3" },
        { ID_VIEW_PURSE, "CView4" },
        { ID_VIEW_DIRECTORY, "CCorvidView" },
    };
    for (const Row& row : rows) {
        AddLog(QStringLiteral("line"));
        command(row.command);
        ASSERT_NE(anyForm(), nullptr);
        EXPECT_STREQ(anyForm()->metaObject()->className(), row.className);
        EXPECT_EQ(frame().GetActiveView(), anyForm());
        EXPECT_TRUE(log().isEmpty()) << row.className;
    }
}

TEST_F(Shell, ChoosingTheShownViewKeepsItsFieldsAndEmptiesTheLog)
{
    command(ID_VIEW_PURSE);
    CView4* purse = form<CView4>();
    ASSERT_NE(purse, nullptr);
    set(IDC_PURSE_CREDIT_AMOUNT, QStringLiteral("77"));
    AddLog(QStringLiteral("line"));
    command(ID_VIEW_PURSE);
    EXPECT_EQ(form<CView4>(), purse);
    EXPECT_EQ(purse->itemText(IDC_PURSE_CREDIT_AMOUNT), QStringLiteral("77"));
    EXPECT_TRUE(log().isEmpty());

    command(ID_VIEW_KEYS);
    command(ID_VIEW_PURSE); // a new view starts from its initial values
    EXPECT_EQ(form<CView4>()->itemText(IDC_PURSE_CREDIT_AMOUNT), QStringLiteral("10000"));
}

TEST_F(Shell, AboutRunsItsBoxAndExitClosesTheFrameLeavingTheReaderOpen)
{
    command(ID_APP_ABOUT);
    EXPECT_EQ(modals.classNames(), QStringList { "CAboutDlg" });
    connectUsb();
    command(ID_EXIT_SYSTEM);
    EXPECT_FALSE(frame().isVisible());
    EXPECT_TRUE(traceOf("rk_exit(").isEmpty());
}

} // namespace
