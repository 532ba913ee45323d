// Opening readers over USB and serial ports, choosing the current reader and
// closing them all.
#include "tests/pavo/shell/ShellTest.h"

#include "pavo/res/ids.h"
#include "pavo/shell/CMainFrame.h"
#include "pavo/shell/Globals.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>

using namespace pavo::ids;

namespace {

using shelltest::ShellTest;

class Connection : public ShellTest {
protected:
    // Records the select-reader dialog's list and count as it opens.
    void recordSelectReader()
    {
        modals.onRun(QStringLiteral("CSelectReaderDlg"), [this](fw::Dialog& dialog) {
            listed = rowsOf(dialog.itemAs<QTreeWidget>(IDC_READER_LIST));
            countText = dialog.itemText(IDC_READER_COUNT);
            countEditable = !dialog.itemAs<QLineEdit>(IDC_READER_COUNT)->isReadOnly();
            return static_cast<int>(fw::IDCANCEL);
        });
    }

    QStringList listed;
    QString countText;
    bool countEditable = false; // an ordinary edit, as the template gives it
};

TEST_F(Connection, UsbOpensEveryAcceptedReaderAndMakesTheLastCurrent)
{
    ASSERT_EQ(kelt_lab_clear(), 0);
    addUsbReader("KR-U100 V3.12");
    addUsbReader("XX-9 V1.0"); // not a model of ours: stays open outside the table
    addUsbReader("KR-U200 V1.01");
    recordSelectReader();

    openPort(0);

    EXPECT_EQ(listed, (QStringList { "KR-U100 V3.12|0", "KR-U200 V1.01|1" }));
    EXPECT_EQ(countText, QStringLiteral("2"));
    EXPECT_TRUE(countEditable);
    ASSERT_EQ(g_nReaderCount, 2);
    EXPECT_EQ(g_nReaderHandle, g_anReaderHandles[1]);
    EXPECT_EQ(g_aReaderInfo[1].nHandle, g_anReaderHandles[1]);
    EXPECT_EQ(g_aReaderInfo[1].nIndex, 1);
    EXPECT_EQ(g_bPortOpen, 1);
    EXPECT_EQ(g_bSerialPort, 0);
    EXPECT_EQ(frame().PaneText(kPanePortType), QStringLiteral("Type of port:USB"));
    EXPECT_EQ(frame().PaneText(kPaneReaderVersion), QStringLiteral("Device Verision: KR-U200 V1.01"));
    EXPECT_TRUE(traceLines().contains(QStringLiteral("rk_beep(%1, 10) = 0").arg(g_nReaderHandle)));
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(Connection, UsbReaderThatHidesItsVersionIsListedAsUnknownType)
{
    ASSERT_EQ(kelt_lab_fail_call("rk_getver", 1, KELT_E_TRANSMISSION), 0);
    recordSelectReader();
    openPort(0);
    EXPECT_EQ(listed, (QStringList { "Unknown type|0" }));
}

TEST_F(Connection, SerialPortOpensAtTheRateOfTheList)
{
    struct Row {
        int portIndex;
        int baudIndex;
        int labPort;
        int labRate;
        bool versionFails;
        const char* portText;
        const char* listed;
    };
    const Row rows[] = {
        { 3, 4, 2, 9600, false, "Type of port:COM3", "KR-S200 V2.05|0" },
        { 1, 9, 0, 115200, false, "Type of port:COM1", "KR-S200 V2.05|0" }, // "57600" opens at 115200
        { 6, 5, 5, 19200, true, "Type of port:COM6", "Unknown type|0" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.portText);
        ASSERT_EQ(kelt_lab_clear(), 0);
        kelt_lab_trace_clear();
        addSerialReader(row.labPort, row.labRate, "KR-S200 V2.05");
        if (row.versionFails) {
            ASSERT_EQ(kelt_lab_fail_call("rk_getver", 1, KELT_E_TRANSMISSION), 0);
        }
        g_bPortOpen = 0;
        recordSelectReader();

        openPort(row.portIndex, row.baudIndex);

        EXPECT_TRUE(traceLines().value(0).startsWith(QStringLiteral("rk_init(%1, %2) = ").arg(row.labPort).arg(row.labRate)))
            << traceLines().value(0).toStdString();
        EXPECT_EQ(listed, QStringList { QString::fromLatin1(row.listed) });
        EXPECT_EQ(g_bSerialPort, 1);
        EXPECT_EQ(g_bPortOpen, 1);
        EXPECT_EQ(frame().PaneText(kPanePortType), QString::fromLatin1(row.portText));
    }
}

TEST_F(Connection, RateListIsEnabledOnlyForSerialPorts)
{
    modals.onRun(QStringLiteral("CInitPortDlg"), [](fw::Dialog& dialog) {
        auto* port = dialog.itemAs<QComboBox>(IDC_PORT);
        QWidget* rates = dialog.item(IDC_BAUD);
        EXPECT_FALSE(rates->isEnabled());
        port->setCurrentIndex(3);
        EXPECT_TRUE(rates->isEnabled());
        port->setCurrentIndex(0);
        EXPECT_FALSE(rates->isEnabled());
        return static_cast<int>(fw::IDCANCEL);
    });
    frame().commands().execute(ID_OPEN_PORT);
    ASSERT_EQ(modals.runs().size(), 1u);
}

TEST_F(Connection, NoReaderKeepsTheDialogOpenForAnotherTry)
{
    ASSERT_EQ(kelt_lab_clear(), 0);
    int endCode = -1;
    modals.onRun(QStringLiteral("CInitPortDlg"), [&endCode](fw::Dialog& dialog) {
        fwtest::click(dialog, IDOK);
        endCode = dialog.result();
        return static_cast<int>(fw::IDCANCEL);
    });
    frame().commands().execute(ID_OPEN_PORT);

    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Initial port error!") });
    EXPECT_EQ(endCode, 0); // not ended by OK
    EXPECT_EQ(modals.classNames(), QStringList { QStringLiteral("CInitPortDlg") });
    EXPECT_EQ(frame().PaneText(kPanePortType), QStringLiteral("Port not opened"));
    EXPECT_EQ(g_bPortOpen, 0);
    EXPECT_EQ(g_nReaderCount, 0);
}

TEST_F(Connection, ChoosingAnUnpluggedReaderLeavesNoReaderCurrent)
{
    ASSERT_EQ(kelt_lab_clear(), 0);
    addUsbReader("KR-U100 V3.12");
    const int second = addUsbReader("KR-U200 V1.01");
    openPort(0);
    ASSERT_EQ(g_nReaderCount, 2);
    ASSERT_EQ(kelt_lab_set_plugged(second, 0), 0);

    modals.onRun(QStringLiteral("CSelectReaderDlg"), [this](fw::Dialog& dialog) {
        auto* list = dialog.itemAs<QTreeWidget>(IDC_READER_LIST);
        shelltest::doubleClickItem(list, list->topLevelItem(1));
        EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Invalid device!") });
        EXPECT_EQ(g_nReaderHandle, 0);
        EXPECT_EQ(frame().PaneText(kPaneReaderVersion), QStringLiteral("Device Verision: KR-U200 V1.01"));

        shelltest::doubleClickItem(list, list->topLevelItem(0));
        EXPECT_EQ(g_nReaderHandle, g_anReaderHandles[0]);
        EXPECT_EQ(frame().PaneText(kPaneReaderVersion), QStringLiteral("Device Verision: KR-U100 V3.12"));
        EXPECT_TRUE(dialog.isVisible() || dialog.result() == 0); // still open
        return static_cast<int>(fw::IDCANCEL);
    });
    frame().commands().execute(ID_CHOOSE_DEVICE);
    EXPECT_EQ(boxes.texts().size(), 1);
}

TEST_F(Connection, CloseShowsEachFailureAndEnablesTheOpenCommandsAgain)
{
    ASSERT_EQ(kelt_lab_clear(), 0);
    addUsbReader("KR-U100 V3.12");
    addUsbReader("KR-U200 V1.01");
    openPort(0);
    ASSERT_EQ(g_nReaderCount, 2);

    const int openCommands[] = { ID_OPEN_PORT, ID_OPEN_SERIAL_PORT };
    const int readerCommands[] = { ID_CLOSE_PORT, ID_DEVICE_OPERATION, ID_CLOSE_SERIAL_PORT, ID_SHOW_READER_VERSION,
        ID_GET_CARD_TYPE, ID_CARD_TEST, ID_CHOOSE_DEVICE };
    const auto expectEnabling = [&](bool portOpen) {
        for (int command : openCommands) {
            EXPECT_EQ(frame().commands().isEnabled(command), !portOpen) << command;
        }
        for (int command : readerCommands) {
            EXPECT_EQ(frame().commands().isEnabled(command), portOpen) << command;
        }
        EXPECT_TRUE(frame().commands().isEnabled(ID_APP_ABOUT));
    };
    expectEnabling(true);

    ASSERT_EQ(kelt_lab_fail_call("rk_exit", 2, KELT_E_READER_NOT_ANSWERING), 0);
    kelt_lab_trace_clear();
    frame().commands().execute(ID_CLOSE_PORT);

    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("9") });
    EXPECT_EQ(traceLines().filter(QStringLiteral("rk_exit(")).size(), 2);
    EXPECT_EQ(g_bPortOpen, 0);
    EXPECT_EQ(g_nReaderCount, 2); // the table stays
    expectEnabling(false);
}

} // namespace
