#include "pavo/mifare/CMifareOneRwDlg.h"

#include "ui/controls/CHexEdit.h"
#include "ui/framework/MessageBox.h"
#include "ui/framework/Resources.h"
#include "pavo/mifare/MifareShared.h"
#include "pavo/res/ids.h"
#include "pavo/shell/CKelt50App.h"
#include "pavo/shell/Globals.h"

#include <QCheckBox>
#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>
#include <QSignalBlocker>

#include <algorithm>
#include <cstdint>

using namespace pavo::ids;

namespace {

constexpr int kReadBeep = 10; // x 10 ms
constexpr int kBlockHexChars = 2 * kBlockBytes;

} // namespace

CMifareOneRwDlg::CMifareOneRwDlg(QWidget* parent)
    : fw::Dialog(IDD_MIFARE_ONE_RW, parent)
{
}

void CMifareOneRwDlg::DoDataExchange(fw::DataExchange& dx)
{
    dx.text(IDC_MRW_BLOCK_DATA, m_strBlockData, kBlockHexChars);
}

bool CMifareOneRwDlg::OnInitDialog()
{
    attach<CHexEdit>(IDC_MRW_BLOCK_DATA);
    fw::Dialog::OnInitDialog();
    m_pProgress = itemAs<QProgressBar>(IDC_MRW_PROGRESS);
    m_pMessages = itemAs<QListWidget>(IDC_MRW_MESSAGES);
    itemAs<QRadioButton>(IDC_MRW_KEYA)->setChecked(true);

    onCommand(IDC_MRW_SELECT_ALL, [this] { OnSelAll(); });
    onCommand(IDC_MRW_CLEAR_ALL, [this] { OnClearAll(); });
    onCommand(IDC_MRW_READ, [this] { OnRead(); });
    onCommand(IDC_MRW_WRITE, [this] { OnWrite(); });
    for (int s = 0; s < kMrwSectorCount; ++s)
        connect(SectorList(s), &QListWidget::itemSelectionChanged, this, [this, s] { OnSelchangeSector(s); });
    return true;
}

QListWidget* CMifareOneRwDlg::SectorList(int sector) const
{
    return itemAs<QListWidget>(IDC_MRW_SECTOR_LIST[sector]);
}

bool CMifareOneRwDlg::SectorChecked(int sector) const
{
    return itemAs<QCheckBox>(IDC_MRW_SECTOR_CHECK0 + sector)->isChecked();
}

void CMifareOneRwDlg::SetAllSectorChecks(bool checked)
{
    for (int s = 0; s < kMrwSectorCount; ++s) itemAs<QCheckBox>(IDC_MRW_SECTOR_CHECK0 + s)->setChecked(checked);
}

void CMifareOneRwDlg::OnSelAll() { SetAllSectorChecks(true); }

void CMifareOneRwDlg::OnClearAll() { SetAllSectorChecks(false); }

void CMifareOneRwDlg::OnRead()
{
    // Emptying a list is no selection by the user.
    m_pProgress->setValue(m_pProgress->minimum());
    for (int s = 0; s < kMrwSectorCount; ++s) {
        const QSignalBlocker quiet(SectorList(s));
        SectorList(s)->clear();
    }
    m_pMessages->clear();

    int ticked = 0;
    for (int s = 0; s < kMrwSectorCount; ++s) ticked += SectorChecked(s) ? 1 : 0;
    if (ticked == 0) return;

    if (!UpdateData(true)) return;
    int remaining = ticked;

    for (int s = 0; s < kMrwSectorCount; ++s) {
        if (!SectorChecked(s)) continue;
        ReadSector(s);
        AdvanceProgress(remaining--);
    }

    UpdateData(false);
    setItemText(IDC_MRW_STATUS, QString());
    rk_beep(g_nReaderHandle, kReadBeep);
}

void CMifareOneRwDlg::ReadSector(int sector)
{
    QListWidget* list = SectorList(sector);
    const QString failure = QString::number(sector) + fw::loadString(IDS_READ_SECTOR_ERROR);
    const QString reason = failure + fw::loadString(IDS_REASON) + QStringLiteral(":");

    setItemText(IDC_MRW_STATUS, fw::loadString(IDS_READING));
    {
        const QSignalBlocker quiet(list);
        list->clear();
    }
    const int keyMode = KeyModeFor(itemAs<QRadioButton>(IDC_MRW_KEYA)->isChecked(), 0);

    uint32_t serial = 0;
    if (theApp.ReadCardSerial(g_nReaderHandle, serial).isEmpty()) {
        AddMessage(reason + fw::loadString(IDS_FIND_CARD_ERROR));
    } else if (rk_authentication(g_nReaderHandle, static_cast<unsigned char>(keyMode),
                   static_cast<unsigned char>(sector))
        != 0) {
        AddMessage(reason + fw::loadString(IDS_AUTH_FAILED));
    }

    // The blocks are read whatever the authentication gave.
    const int first = FirstBlockOfSector(sector);
    for (int block = first; block < first + BlocksInSector(sector); ++block) {
        unsigned char bytes[kBlockBufferBytes] = {};
        if (rk_read(g_nReaderHandle, static_cast<unsigned char>(block), bytes) != 0) {
            AddMessage(failure);
            return;
        }
        char text[kBlockHexChars + 1] = {};
        hex_a(text, bytes, kBlockHexChars);
        const QSignalBlocker quiet(list);
        list->addItem(QString::fromLatin1(text));
    }
}

void CMifareOneRwDlg::AddMessage(const QString& line)
{
    m_pMessages->addItem(line);
}

void CMifareOneRwDlg::AdvanceProgress(int remaining)
{
    // As a progress bar's step: a share of the whole range, stopping at its end.
    const int step = (m_pProgress->maximum() - m_pProgress->minimum()) / remaining;
    m_pProgress->setValue(std::min(m_pProgress->maximum(), m_pProgress->value() + step));
}

void CMifareOneRwDlg::OnSelchangeSector(int sector)
{
    UpdateData(true);
    QListWidget* list = SectorList(sector);
    QListWidgetItem* current = list->currentItem();
    const int row = current != nullptr && current->isSelected() ? list->row(current) : -1;
    // A list losing its selection names no block.
    if (row < 0) return;

    // One selected line in the whole dialog.
    for (int s = 0; s < kMrwSectorCount; ++s) {
        const QSignalBlocker quiet(SectorList(s));
        SectorList(s)->clearSelection();
    }
    m_pMessages->clearSelection();
    {
        const QSignalBlocker quiet(list);
        list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    }

    m_nSelBlock = FirstBlockOfSector(sector) + row;

    m_strBlockData = list->item(row)->text();
    UpdateData(false);
}

void CMifareOneRwDlg::OnWrite()
{
    if (!UpdateData(true)) return;
    // Without a selected line there is no block to write to.
    if (!m_nSelBlock) {
        fw::messageBox(this, fw::loadString(IDS_SELECT_LINE_TO_WRITE));
        return;
    }
    const int block = *m_nSelBlock;
    if (m_strBlockData.size() < kBlockHexChars) {
        fw::messageBox(this, fw::loadString(IDS_INPUT_TOO_SHORT));
        return;
    }

    unsigned char bytes[kBlockBufferBytes] = {};
    const QByteArray text = m_strBlockData.toLatin1();
    if (a_hex(bytes, text.constData(), kBlockBytes) != 0) {
        fw::messageBox(this, fw::loadString(IDS_INPUT_INCORRECT));
        return;
    }

    if (IsTrailerBlock(block)) {
        fw::messageBox(this, fw::loadString(IDS_CODE_BLOCK));
        return;
    }

    // A refused authentication shows its message; the write then fails on its own.
    FindCardAndAuthenticate(g_nReaderHandle, SectorOfBlock(block), g_nKeyMode);

    const bool written = rk_write(g_nReaderHandle, static_cast<unsigned char>(block), bytes) == 0;
    fw::messageBox(this, fw::joinStrings({ IDS_WRITE, IDS_DATA, written ? IDS_SUCCESS : IDS_FAILED }));
}
