#include "pavo/contact/C42CrwDlg.h"

#include "pavo/contact/ContactShared.h"
#include "ui/controls/CBlueStatic.h"
#include "ui/controls/CHexLineEdit.h"
#include "ui/framework/MessageBox.h"
#include "ui/framework/Resources.h"
#include "pavo/res/ids.h"
#include "pavo/res/ids_contact.h"
#include "pavo/shell/Globals.h"

#include <QListWidget>
#include <QStringList>

using namespace pavo::ids;

namespace {

constexpr int kMemoryBytes = 256;
constexpr int kWriteStart = C42CrwDlg::kFirstEditableLine * kLineBytes; // 0x20
constexpr int kWriteBytes = kMemoryBytes - kWriteStart; // 224
constexpr int kEditFontPixels = 12;

} // namespace

C42CrwDlg::C42CrwDlg(QWidget* parent)
    : fw::PropertyPage(IDD_42_CRW_PAGE, parent)
{
}

bool C42CrwDlg::OnInitDialog()
{
    attach<CBlueStatic>(IDC_42_COLUMN_HEADER);
    attach<CBlueStatic>(IDC_42_ROW_LABELS);
    m_pEditor = attach<CHexLineEdit>(IDC_42_LINE_EDITOR);
    fw::PropertyPage::OnInitDialog();
    m_pLines = itemAs<QListWidget>(IDC_42_LINES);
    m_pEditor->hide();

    connect(m_pLines, &QListWidget::itemDoubleClicked, this, [this] { OnDblclkLines(); });
    connect(m_pLines, &QListWidget::itemSelectionChanged, this, [this] { OnSelchangeLines(); });
    onCommand(IDC_42_READ, [this] { OnRead(); });
    onCommand(IDC_42_WRITE, [this] { OnWrite(); });

    // The first read goes to the reader that was current when the page
    // opened; the probe below may choose another for what follows.
    ReadCardIntoList();
    m_editFont = QFont(QStringLiteral("Times New Roman"));
    m_editFont.setPixelSize(kEditFontPixels);
    m_editFont.setWeight(QFont::Normal);
    m_editFont.setStyleHint(QFont::SansSerif);
    item(IDC_42_STATUS)->setFont(g_fontBold);
    ProbeFor4442Card(rk_cntReadError_4442);
    return true;
}

void C42CrwDlg::ReadCardIntoList()
{
    m_pLines->clear();
    unsigned char memory[kMemoryBytes] = {};
    if (rk_read_4442(g_nReaderHandle, 0, memory, kMemoryBytes) != 0) {
        m_pLines->addItem(fw::joinStrings({ IDS_READ, IDS_CARD, IDS_FAILED }));
        return;
    }
    char hex[2 * kMemoryBytes + 1] = {};
    hex_a(hex, memory, 2 * kMemoryBytes);
    QStringList texts;
    for (int line = 0; line < kPageLines; ++line) texts << MemoryLine(hex + line * kLineHexChars, true);
    SetMemoryLines(m_pLines, item(IDC_42_ROW_LABELS), texts);
}

void C42CrwDlg::OnRead()
{
    m_pEditor->hide();
    ReadCardIntoList();
    m_nEditLine = -1;
}

void C42CrwDlg::OnDblclkLines()
{
    const int line = SelectedLine(m_pLines);
    m_nEditLine = line;
    if (line < kFirstEditableLine) return;
    m_pEditor->setFont(m_editFont);
    OpenLineEditor(m_pLines, m_pEditor, line);
}

void C42CrwDlg::OnSelchangeLines()
{
    if (m_nEditLine < kFirstEditableLine || m_nEditLine >= m_pLines->count()) return;
    if (SelectedLine(m_pLines) < 0) return;
    // The line opened last takes the editor's text; the index stays, so a
    // later change of selection puts the same text there again.
    m_pLines->item(m_nEditLine)->setText(m_pEditor->text());
    m_pEditor->hide();
}

void C42CrwDlg::OnWrite()
{
    if (m_pEditor->isVisible()) {
        const int selected = SelectedLine(m_pLines);
        if (selected < 0) {
            fw::AfxMessageBox(fw::loadString(IDS_REOPEN_DIALOG));
            return;
        }
        m_pLines->item(selected)->setText(m_pEditor->text());
        m_pEditor->hide();
    }
    if (!g_bPasswordVerified) {
        fw::AfxMessageBox(fw::loadString(IDS_AUTH_FIRST));
        return;
    }

    // Every line must be whole before the first byte goes out.
    QByteArray digits;
    for (int line = kFirstEditableLine; line < kPageLines; ++line) {
        const QByteArray lineDigits = line < m_pLines->count() ? WholeLineDigits(m_pLines->item(line)->text()) : QByteArray();
        if (lineDigits.isEmpty()) {
            fw::AfxMessageBox(LineRefusal(line));
            return;
        }
        digits += lineDigits;
    }
    setItemText(IDC_42_STATUS, fw::loadString(IDS_WRITING));
    unsigned char bytes[kWriteBytes] = {};
    a_hex(bytes, digits.constData(), kWriteBytes);
    const bool written = rk_write_4442(g_nReaderHandle, kWriteStart, bytes, kWriteBytes) == 0;
    setItemText(IDC_42_STATUS, fw::joinStrings({ IDS_WRITE, IDS_CARD, written ? IDS_SUCCESS : IDS_FAILED }));
    m_nEditLine = -1;
}
