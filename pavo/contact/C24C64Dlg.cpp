#include "pavo/contact/C24C64Dlg.h"

#include "pavo/contact/ContactShared.h"
#include "ui/controls/CDigitEdit.h"
#include "ui/controls/CHexLineEdit.h"
#include "ui/framework/MessageBox.h"
#include "ui/framework/Resources.h"
#include "pavo/res/ids.h"
#include "pavo/res/ids_contact.h"
#include "pavo/shell/Globals.h"

#include <QListWidget>
#include <QStringList>

#include <vector>

using namespace pavo::ids;

C24C64Dlg::C24C64Dlg(QWidget* parent)
    : fw::Dialog(IDD_24C64_CARD, parent)
{
}

void C24C64Dlg::DoDataExchange(fw::DataExchange& dx)
{
    // No range here: a page outside 1-32 makes Read and Write do nothing.
    dx.integer(IDC_64_PAGE, m_nPage);
}

bool C24C64Dlg::OnInitDialog()
{
    attach<CDigitEdit>(IDC_64_PAGE);
    m_pEditor = attach<CHexLineEdit>(IDC_64_LINE_EDITOR);
    fw::Dialog::OnInitDialog();
    m_pLines = itemAs<QListWidget>(IDC_64_LINES);
    m_pEditor->hide();

    connect(m_pLines, &QListWidget::itemDoubleClicked, this, [this] { OnDblclkLines(); });
    connect(m_pLines, &QListWidget::itemSelectionChanged, this, [this] { OnSelchangeLines(); });
    onCommand(IDC_64_READ, [this] { OnRead(); });
    onCommand(IDC_64_WRITE, [this] { OnWrite(); });

    SetMemoryLines(m_pLines, nullptr, QStringList(kPageLines, ErasedLine()));
    m_nEditLine = -1;
    return true;
}

void C24C64Dlg::OnDblclkLines()
{
    const int line = SelectedLine(m_pLines);
    if (line < 0) return;
    OpenLineEditor(m_pLines, m_pEditor, line);
    m_nEditLine = line;
}

void C24C64Dlg::OnSelchangeLines()
{
    CommitLineEditor(m_pLines, m_pEditor, m_nEditLine);
}

bool C24C64Dlg::CardAndPageReady()
{
    if (rk_check_24c64(g_nReaderHandle) != 0) {
        fw::messageBox(this, fw::loadString(IDS_CHECK_CARD_INSERTED));
        return false;
    }
    return UpdateData(true) && m_nPage >= kFirstPage && m_nPage <= kLastPage;
}

void C24C64Dlg::OnRead()
{
    if (!CardAndPageReady()) return;
    bool allRead = true;
    for (int line = 0; line < kPageLines; ++line) {
        unsigned char bytes[kLineBytes] = {};
        const auto address = static_cast<unsigned short>(PageStart() + kLineBytes * line);
        if (rk_read_24c64(g_nReaderHandle, address, kLineBytes, bytes) != 0) {
            allRead = false;
            continue;
        }
        char hex[kLineHexChars + 1] = {};
        hex_a(hex, bytes, kLineHexChars);
        m_pLines->item(line)->setText(MemoryLine(hex, false));
    }
    fw::messageBox(this, fw::joinStrings({ IDS_READ, IDS_CARD, allRead ? IDS_COMPLETE : IDS_FAILED }));
}

void C24C64Dlg::OnWrite()
{
    if (!CardAndPageReady()) return;
    OnSelchangeLines();
    // All 16 lines are checked before the first one goes to the card.
    std::vector<QByteArray> digits;
    for (int line = 0; line < kPageLines; ++line) {
        digits.push_back(WholeLineDigits(m_pLines->item(line)->text()));
        if (digits.back().isEmpty()) {
            fw::messageBox(this, LineRefusal(line));
            return;
        }
    }
    bool allWritten = true;
    for (int line = 0; line < kPageLines; ++line) {
        unsigned char bytes[kLineBytes] = {};
        a_hex(bytes, digits[static_cast<size_t>(line)].constData(), kLineBytes);
        const auto address = static_cast<unsigned short>(PageStart() + kLineBytes * line);
        if (rk_write_24c64(g_nReaderHandle, address, kLineBytes, bytes) != 0) allWritten = false;
    }
    fw::messageBox(this, fw::joinStrings({ IDS_WRITE, IDS_CARD, allWritten ? IDS_COMPLETE : IDS_FAILED }));
}
