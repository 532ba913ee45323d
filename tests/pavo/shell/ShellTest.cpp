#include "tests/pavo/shell/ShellTest.h"

#include "ui/framework/Application.h"
#include "ui/framework/Resources.h"
#include "pavo/res/PavoResources.h"
#include "pavo/shell/CMainFrame.h"
#include "pavo/shell/DialogRegistry.h"
#include "pavo/shell/Globals.h"
#include "pavo/shell/KeyFile.h"

#include <QComboBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace pavo::ids;

namespace shelltest {

namespace {

// The lab, the key file and the settings of the tests live in one private
// folder, chosen before anything reads the environment.
struct PrivateFolders {
    QTemporaryDir root;
    PrivateFolders()
    {
        qputenv("KELT_LAB", QFile::encodeName(root.path() + QStringLiteral("/lab")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root.path() + QStringLiteral("/data")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.path() + QStringLiteral("/config")));
        qputenv("XDG_STATE_HOME", QFile::encodeName(root.path() + QStringLiteral("/state")));
    }
};

PrivateFolders& folders()
{
    static PrivateFolders instance;
    return instance;
}

[[maybe_unused]] const bool kFoldersMade = (folders(), true);

} // namespace

QString privateRoot()
{
    return folders().root.path();
}

ShellTest::ShellTest()
{
    pavo::installPavoResources();
    fw::setApplicationTitle(fw::loadString(IDS_APP_TITLE));
}

void ShellTest::SetUp()
{
    ASSERT_EQ(kelt_lab_reset(), 0) << kelt_lab_last_error();
    kelt_lab_clear_faults();
    kelt_lab_trace_clear();
    kelt_lab_trace_enable(1);

    g_nReaderHandle = 0;
    g_nReaderCount = 0;
    g_bPortOpen = 0;
    g_bSerialPort = 0;
    g_nCardType = kCardTypeA;
    pavo::registerShellDialogs();
}

void ShellTest::TearDown()
{
    m_frame.reset();
    kelt_lab_clear_faults();
    kelt_lab_trace_enable(0);
    QSettings(QString::fromLatin1(pavo::kSettingsOrganisation), QString::fromLatin1(pavo::kSettingsApplication))
        .remove(QString::fromLatin1(pavo::kKeyFileSetting));
}

CMainFrame& ShellTest::frame()
{
    if (!m_frame) {
        m_frame = std::make_unique<CMainFrame>();
        EXPECT_TRUE(m_frame->LoadFrame());
    }
    return *m_frame;
}

int ShellTest::addUsbReader(const char* version)
{
    int id = 0;
    EXPECT_EQ(kelt_lab_add_usb_reader(version, &id), 0) << kelt_lab_last_error();
    return id;
}

int ShellTest::addSerialReader(int port, int rate, const char* version)
{
    int id = 0;
    EXPECT_EQ(kelt_lab_add_serial_reader(port, rate, version, &id), 0) << kelt_lab_last_error();
    return id;
}

void ShellTest::openPort(int portIndex, int baudIndex)
{
    modals.onRun(QStringLiteral("CInitPortDlg"), [portIndex, baudIndex](fw::Dialog& dialog) {
        dialog.itemAs<QComboBox>(IDC_PORT)->setCurrentIndex(portIndex);
        dialog.itemAs<QComboBox>(IDC_BAUD)->setCurrentIndex(baudIndex);
        fwtest::click(dialog, IDOK);
        return dialog.result();
    });
    frame().commands().refresh();
    EXPECT_TRUE(frame().commands().execute(ID_OPEN_PORT));
}

QStringList ShellTest::rowsOf(QTreeWidget* list)
{
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows << list->topLevelItem(i)->text(1) + QLatin1Char('|') + list->topLevelItem(i)->text(2);
    return rows;
}

QStringList ShellTest::traceLines()
{
    QStringList lines;
    char line[512];
    for (int i = 0; i < kelt_lab_trace_count(); ++i)
        if (kelt_lab_trace_line(i, line, sizeof line) == 0) lines << QString::fromUtf8(line);
    return lines;
}

void doubleClickItem(QTreeWidget* tree, QTreeWidgetItem* item)
{
    tree->scrollToItem(item);
    const QPoint at = tree->visualItemRect(item).center();
    fwtest::doubleClick(tree->viewport(), at);
}

} // namespace shelltest
