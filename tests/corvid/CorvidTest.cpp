#include "tests/corvid/CorvidTest.h"

#include "corvid/CListBoxView.h"
#include "corvid/CorvidLog.h"
#include "ui/framework/Application.h"
#include "ui/framework/Resources.h"
#include "corvid/res/CorvidResources.h"

#include <QFile>
#include <QListWidget>
#include <QRadioButton>
#include <QTemporaryDir>

using namespace corvid::ids;

namespace corvidtest {

namespace {

// The lab and the settings of the tests live in one private folder, chosen
// before anything reads the environment.
struct PrivateFolders {
    QTemporaryDir root;
    PrivateFolders()
    {
        qputenv("KELT_LAB", QFile::encodeName(root.path() + QStringLiteral("/lab")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.path() + QStringLiteral("/config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root.path() + QStringLiteral("/data")));
        qputenv("XDG_STATE_HOME", QFile::encodeName(root.path() + QStringLiteral("/state")));
    }
};

[[maybe_unused]] const bool kFoldersMade = [] {
    static PrivateFolders folders;
    return true;
}();

} // namespace

CorvidTest::CorvidTest()
{
    prepareCorvid();
}

void CorvidTest::SetUp()
{
    ASSERT_EQ(kelt_lab_reset(), 0) << kelt_lab_last_error();
    kelt_lab_clear_faults();
    kelt_lab_trace_clear();
    kelt_lab_trace_enable(1);
    g_hReader = 0;
    m_app = std::make_unique<CCorvidApp>();
    ASSERT_TRUE(m_app->InitInstance());
}

void CorvidTest::TearDown()
{
    m_app->ExitInstance();
    m_app.reset();
    if (g_hReader > 0) rk_exit(g_hReader);
    g_hReader = 0;
    kelt_lab_clear_faults();
    kelt_lab_trace_enable(0);
}

void CorvidTest::command(int id)
{
    frame().commands().refresh();
    EXPECT_TRUE(frame().commands().execute(id)) << id;
}

QStringList CorvidTest::log() const
{
    auto* view = qobject_cast<CListBoxView*>(m_app->mainFrame()->splitter()->GetPane(1, 0));
    return view ? view->lines() : QStringList {};
}

int CorvidTest::selectedLogRow() const
{
    auto* view = qobject_cast<CListBoxView*>(m_app->mainFrame()->splitter()->GetPane(1, 0));
    return view && view->list() ? view->list()->currentRow() : -2;
}

void CorvidTest::connectUsb()
{
    modals.onRun(QStringLiteral("COpenPortDlg"), [](fw::Dialog& dialog) {
        fwtest::click(dialog, IDC_PORT_OK);
        return dialog.result();
    });
    command(ID_CONNECT);
    ASSERT_GT(g_hReader, 0);
}

void CorvidTest::addSerialReader(int port, int rate)
{
    EXPECT_EQ(kelt_lab_add_serial_reader(port, rate, nullptr, nullptr), 0) << kelt_lab_last_error();
}

void CorvidTest::type(int id, const QString& text)
{
    CFormView* view = anyForm();
    ASSERT_NE(view, nullptr);
    fwtest::typeReplacing(view->item(id), text);
}

void CorvidTest::set(int id, const QString& text)
{
    CFormView* view = anyForm();
    ASSERT_NE(view, nullptr);
    view->setItemText(id, text);
}

void CorvidTest::click(int id)
{
    CFormView* view = anyForm();
    ASSERT_NE(view, nullptr);
    fwtest::click(*view, id);
}

QStringList CorvidTest::trace()
{
    QStringList lines;
    char line[8192];
    for (int i = 0; i < kelt_lab_trace_count(); ++i)
        if (kelt_lab_trace_line(i, line, sizeof line) == 0) lines << QString::fromUtf8(line);
    return lines;
}

QStringList CorvidTest::traceOf(const char* prefix)
{
    QStringList lines;
    for (const QString& line : trace())
        if (line.startsWith(QLatin1String(prefix))) lines << line;
    return lines;
}

} // namespace corvidtest
