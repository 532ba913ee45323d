#include "pavo/mifare/CS70Dlg.h"

#include "ui/controls/CBlueListBox.h"
#include "ui/controls/CHexBlockEdit.h"
#include "ui/framework/MessageBox.h"
#include "ui/framework/Resources.h"
#include "pavo/mifare/MifareShared.h"
#include "pavo/res/ids.h"
#include "pavo/shell/CKelt50App.h"
#include "pavo/shell/Globals.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QRadioButton>
#include <QStringList>

#include <cstdint>

using namespace pavo::ids;

namespace {

constexpr int kBlockHexChars = 2 * kBlockBytes;
// Rows whose block could not be read carry this mark; their text is no card data.
constexpr int kReadFailedRole = Qt::UserRole;
constexpr int kRowPadding = 8; // pixels beside a row's text

bool ReadFailed(const QListWidgetItem* row) { return row->data(kReadFailedRole).toBool(); }

} // namespace

CS70Dlg::CS70Dlg(QWidget* parent)
    : fw::Dialog(IDD_S70, parent)
{
}

void CS70Dlg::DoDataExchange(fw::DataExchange& dx)
{
    dx.text(IDC_S70_EDITOR, m_strEdit, kBlockHexChars);
    dx.comboIndex(IDC_S70_KEY_SET, m_nKeySet);
}

bool CS70Dlg::OnInitDialog()
{
    m_pBlocks = attach<CBlueListBox>(IDC_S70_BLOCKS);
    m_pEditor = attach<CHexBlockEdit>(IDC_S70_EDITOR);
    m_pEditor->setTooShortText(fw::loadString(IDS_INPUT_TOO_SHORT));
    fw::Dialog::OnInitDialog();
    m_pSectors = itemAs<QComboBox>(IDC_S70_SECTOR);
    itemAs<QRadioButton>(IDC_S70_KEYA)->setChecked(true);

    // The editor lives over the rows, in the list's own coordinates.
    m_pEditor->hide();
    m_pEditor->setParent(m_pBlocks->viewport());

    connect(m_pSectors, &QComboBox::activated, this, [this] { OnSelchangeSector(); });
    connect(m_pBlocks, &QListWidget::itemSelectionChanged, this, [this] { OnSelchangeBlocks(); });
    connect(m_pBlocks, &QListWidget::itemDoubleClicked, this, [this] { OnDblclkBlocks(); });
    m_pBlocks->viewport()->installEventFilter(this);
    onCommand(IDC_S70_WRITE, [this] { OnWrite(); });

    m_pSectors->setCurrentIndex(0);
    setItemText(IDC_S70_BLOCK_NUMBERS, QStringLiteral("00\n01\n02\n03"));
    ReadSector(0);
    return true;
}

bool CS70Dlg::eventFilter(QObject* watched, QEvent* event)
{
    // A double-click beside the rows is a double-click on the list all the same.
    if (watched == m_pBlocks->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!m_pBlocks->indexAt(mouse->position().toPoint()).isValid()) OnDblclkBlocks();
    }
    return fw::Dialog::eventFilter(watched, event);
}

void CS70Dlg::OnSelchangeSector()
{
    ReadSector(m_pSectors->currentIndex());
}

void CS70Dlg::ReadSector(int sector)
{
    if (sector < 0) return;

    m_nKeySet = itemAs<QComboBox>(IDC_S70_KEY_SET)->currentIndex();
    const int keyMode = KeyModeFor(itemAs<QRadioButton>(IDC_S70_KEYA)->isChecked(), m_nKeySet);

    // An edit of the sector shown before goes with it.
    DiscardEditor();
    m_pBlocks->clear();
    m_pSectors->setFocus(Qt::OtherFocusReason);

    uint32_t serial = 0;
    if (theApp.ReadCardSerial(g_nReaderHandle, serial).isEmpty()) {
        fw::messageBox(this, fw::loadString(IDS_FIND_CARD_ERROR));
        return;
    }

    if (rk_authentication(g_nReaderHandle, static_cast<unsigned char>(keyMode), static_cast<unsigned char>(sector)) != 0) {
        fw::messageBox(this, QString::number(sector) + fw::loadString(IDS_SECTOR_AUTH_ERROR));
        return;
    }

    const int first = FirstBlockOfSector(sector);
    const int count = BlocksInSector(sector);
    const bool large = count == kLargeSectorRows;
    // Rows as high as the lines of the block numbers beside them.
    const QFontMetrics metrics(m_pBlocks->font());
    const int lineHeight = QFontMetrics(item(IDC_S70_BLOCK_NUMBERS)->font()).lineSpacing();
    QStringList numbers;
    for (int i = 0; i < count; ++i) {
        const int block = first + i;
        unsigned char bytes[kBlockBufferBytes] = {};
        const auto address = static_cast<unsigned char>(block);
        const int status = large ? rk_read_S70(g_nReaderHandle, address, bytes) : rk_read(g_nReaderHandle, address, bytes);
        auto* row = new QListWidgetItem;
        if (status == 0) {
            char text[kBlockHexChars + 1] = {};
            hex_a(text, bytes, kBlockHexChars);
            row->setText(QString::fromLatin1(text).toUpper());
        } else {
            row->setText(fw::loadString(IDS_ROW_READ_ERROR));
            row->setData(kReadFailedRole, true);
        }
        row->setSizeHint(QSize(metrics.horizontalAdvance(row->text()) + kRowPadding, lineHeight));
        m_pBlocks->addItem(row);
        if (large) m_anBlocks[i] = block;
        numbers << (large ? QString::asprintf("%03d", block) : QString::asprintf("%d", block));
    }
    setItemText(IDC_S70_BLOCK_NUMBERS, numbers.join(u'\n'));
}

int CS70Dlg::SelectedRow() const
{
    QListWidgetItem* current = m_pBlocks->currentItem();
    return current != nullptr && current->isSelected() ? m_pBlocks->row(current) : -1;
}

int CS70Dlg::BlockOfRow(int row) const
{
    if (m_pBlocks->count() == kLargeSectorRows) return m_anBlocks[row];
    return FirstBlockOfSector(m_pSectors->currentIndex()) + row;
}

void CS70Dlg::OnDblclkBlocks()
{
    const int row = SelectedRow();
    if (row < 0) {
        fw::messageBox(this, QString::asprintf("ERRor :%d", row));
        return;
    }

    m_nEditRow = row;
    if (row == m_pBlocks->count() - 1) {
        fw::messageBox(this, fw::loadString(IDS_CODE_BLOCK));
        return;
    }

    // A row that could not be read offers no text to edit.
    QListWidgetItem* item = m_pBlocks->item(row);
    m_pEditor->setGeometry(m_pBlocks->visualItemRect(item));
    m_pEditor->setText(ReadFailed(item) ? QString() : item->text());
    m_pEditor->show();
    m_pEditor->setFocus(Qt::OtherFocusReason);
    update();
}

void CS70Dlg::OnSelchangeBlocks() { CommitEditor(); }

void CS70Dlg::CommitEditor()
{
    if (SelectedRow() < 0) return;

    // Only an entry of a whole block is taken.
    m_pEditor->hide();
    if (m_pEditor->m_bComplete && m_nEditRow >= 0 && m_nEditRow < m_pBlocks->count()) {
        m_strEdit = m_pEditor->text();
        QListWidgetItem* item = m_pBlocks->item(m_nEditRow);
        item->setText(m_strEdit.toUpper());
        item->setData(kReadFailedRole, QVariant());
        m_pEditor->clear();
        m_nEditRow = -1;
    }
    m_pEditor->m_bComplete = 0;
}

void CS70Dlg::DiscardEditor()
{
    m_pEditor->hide();
    m_pEditor->clear();
    m_pEditor->m_bComplete = 0;
    m_nEditRow = -1;
}

void CS70Dlg::OnWrite()
{
    CommitEditor();

    // The last row, the sector trailer, is never written.
    const int rows = m_pBlocks->count() - 1;

    // Every row is converted before the first write, so that a bad row
    // leaves the card as it was; rows that could not be read are left out.
    struct Pending {
        int block = 0;
        unsigned char bytes[kBlockBufferBytes] = {};
    };
    Pending pending[kLargeSectorRows];
    int pendingCount = 0;
    QStringList skipped;
    for (int i = 0; i < rows && i < kLargeSectorRows; ++i) {
        const QListWidgetItem* item = m_pBlocks->item(i);
        if (ReadFailed(item)) {
            skipped << QString::number(BlockOfRow(i));
            continue;
        }
        Pending& next = pending[pendingCount];
        next.block = BlockOfRow(i);
        const QByteArray text = item->text().toLatin1();
        if (text.size() < kBlockHexChars || a_hex(next.bytes, text.constData(), kBlockBytes) != 0) {
            fw::messageBox(this, fw::loadString(IDS_INPUT_INCORRECT));
            return;
        }
        ++pendingCount;
    }
    for (int i = 0; i < pendingCount; ++i) {
        if (rk_write_S70(g_nReaderHandle, static_cast<unsigned char>(pending[i].block), pending[i].bytes) != 0) {
            fw::messageBox(this, QString::number(pending[i].block));
            return;
        }
    }

    QString done = fw::loadString(IDS_WRITE_SUCCESS);
    if (!skipped.isEmpty()) done += fw::loadString(IDS_UNREAD_ROWS_SKIPPED) + skipped.join(QStringLiteral(", "));
    fw::messageBox(this, done);
}
