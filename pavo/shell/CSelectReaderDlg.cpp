#include "pavo/shell/CSelectReaderDlg.h"

#include "ui/framework/MessageBox.h"
#include "ui/framework/Resources.h"
#include "pavo/res/ids.h"
#include "pavo/shell/CMainFrame.h"
#include "pavo/shell/Globals.h"

#include <QHeaderView>
#include <QTreeWidget>

using namespace pavo::ids;

namespace {

constexpr int kChooseBeep = 20; // x 10 ms
constexpr int kDeviceColumn = 0;
constexpr int kTypeColumn = 1;
constexpr int kIndexColumn = 2;

} // namespace

CSelectReaderDlg::CSelectReaderDlg(QWidget* parent)
    : fw::Dialog(IDD_SELECT_READER, parent)
{
}

bool CSelectReaderDlg::OnInitDialog()
{
    fw::Dialog::OnInitDialog();
    m_pList = itemAs<QTreeWidget>(IDC_READER_LIST);

    setItemText(IDC_READER_COUNT, QString::asprintf("%d", g_nReaderCount));

    // Small images and full-row selection.
    m_pList->setIconSize(QSize(16, 16));
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setAllColumnsShowFocus(true);

    m_pList->setColumnCount(3);
    m_pList->setHeaderLabels({ fw::loadString(IDS_COLUMN_DEVICE), fw::loadString(IDS_COLUMN_DEVICE_TYPE),
        fw::loadString(IDS_COLUMN_INDEX) });
    m_pList->header()->setStretchLastSection(false);
    m_pList->setColumnWidth(kDeviceColumn, 100);
    m_pList->setColumnWidth(kTypeColumn, 200);
    m_pList->setColumnWidth(kIndexColumn, 60);

    // One row per reader of the table.
    const QIcon readerIcon = fw::loadIcon(IDI_READER);
    m_pList->clear();
    for (int i = 0; i < g_nReaderCount && i < kMaxReaders; ++i) {
        auto* row = new QTreeWidgetItem(m_pList);
        row->setIcon(kDeviceColumn, readerIcon);
        row->setText(kTypeColumn, g_aReaderInfo[i].strVersion);
        row->setText(kIndexColumn, QString::asprintf("%d", i));
    }

    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, [this] { OnDblclkList(); });
    return true;
}

void CSelectReaderDlg::OnDblclkList()
{
    // A double-click beside the rows selects nothing.
    QTreeWidgetItem* row = m_pList->currentItem();
    if (row == nullptr || !row->isSelected()) return;
    const int r = m_pList->indexOfTopLevelItem(row);
    if (r < 0 || r >= g_nReaderCount || r >= kMaxReaders) return;

    if (rk_beep(g_anReaderHandles[r], kChooseBeep) == 0) {
        g_nReaderHandle = g_anReaderHandles[r];
    } else {
        fw::messageBox(this, fw::loadString(IDS_INVALID_DEVICE));
        g_nReaderHandle = 0;
    }

    // The dialog stays open; "Exit" closes it.
    pavo::setStatusPaneText(kPaneReaderVersion,
        fw::loadString(IDS_DEVICE_VERSION) + QStringLiteral(": ") + row->text(kTypeColumn));
}
