#include "pavo/contact/C4428Dlg.h"

#include "pavo/contact/ContactShared.h"
#include "ui/controls/CDigitEdit.h"
#include "ui/controls/CHexEdit.h"
#include "ui/controls/CHexLineEdit.h"
#include "ui/framework/MessageBox.h"
#include "ui/framework/Resources.h"
#include "pavo/res/ids.h"
#include "pavo/res/ids_contact.h"
#include "pavo/shell/Globals.h"

#include <QComboBox>
#include <QListWidget>
#include <QStringList>

#include <algorithm>
#include <vector>

using namespace pavo::ids;

namespace {

constexpr int kCodeHexChars = 2 * k4428CodeBytes;
constexpr int kAddrChars = 4;
constexpr int kMaxProtLen = 255;

} // namespace

C4428Dlg::C4428Dlg(QWidget* parent)
    : fw::Dialog(IDD_4428_CARD, parent)
    , m_strPassword(Sle4428PresetCode())
{
}

void C4428Dlg::DoDataExchange(fw::DataExchange& dx)
{
    dx.text(IDC_28_PASSWORD, m_strPassword, kCodeHexChars);
    dx.text(IDC_28_NEW_PASSWORD, m_strNewPassword, kCodeHexChars);
    dx.text(IDC_28_ADDR, m_strAddr, kAddrChars);
    dx.text(IDC_28_PROT_DATA, m_strProtData);
    dx.integer(IDC_28_PROT_LEN, m_nProtLen, 0, kMaxProtLen);
}

bool C4428Dlg::OnInitDialog()
{
    for (const int id : { IDC_28_PASSWORD, IDC_28_NEW_PASSWORD, IDC_28_ADDR, IDC_28_PROT_DATA }) attach<CHexEdit>(id);
    attach<CDigitEdit>(IDC_28_PROT_LEN);
    m_pEditor = attach<CHexLineEdit>(IDC_28_LINE_EDITOR);
    fw::Dialog::OnInitDialog();
    m_pLines = itemAs<QListWidget>(IDC_28_LINES);
    m_pResults = itemAs<QListWidget>(IDC_28_RESULTS);
    m_pPage = itemAs<QComboBox>(IDC_28_PAGE);
    m_pEditor->hide();

    connect(m_pLines, &QListWidget::itemDoubleClicked, this, [this] { OnDblclkLines(); });
    connect(m_pLines, &QListWidget::itemSelectionChanged, this, [this] { OnSelchangeLines(); });
    onCommand(IDC_28_VERIFY, [this] { OnVerify(); });
    onCommand(IDC_28_READ, [this] { OnRead(); });
    onCommand(IDC_28_WRITE, [this] { OnWrite(); });
    onCommand(IDC_28_READ_PRO, [this] { OnReadPro(); });
    onCommand(IDC_28_WRITE_PRO, [this] { OnWritePro(); });
    onCommand(IDC_28_UPDATE_KEY, [this] { OnUpdateKey(); });
    onCommand(IDC_28_CLEAR, [this] { OnClear(); });

    m_pPage->setCurrentIndex(0);
    SetMemoryLines(m_pLines, nullptr, QStringList(kPageLines, ErasedLine()));
    m_nEditLine = -1;
    m_nLogCount = -1;
    fw::messageBox(this, fw::loadString(IDS_CHECK_CARD_INSERTED));
    return true;
}

void C4428Dlg::AddResult(const QString& text)
{
    m_pResults->addItem(text);
    ++m_nLogCount;
    m_pResults->setCurrentRow(m_nLogCount);
}

int C4428Dlg::PageStart() const
{
    return kPageBytes * std::max(0, m_pPage->currentIndex());
}

void C4428Dlg::OnDblclkLines()
{
    const int line = SelectedLine(m_pLines);
    if (line < 0) return;
    OpenLineEditor(m_pLines, m_pEditor, line);
    m_nEditLine = line;
}

void C4428Dlg::OnSelchangeLines()
{
    CommitLineEditor(m_pLines, m_pEditor, m_nEditLine);
}

void C4428Dlg::OnVerify()
{
    if (!UpdateData(true)) return;
    if (m_strPassword.size() < kCodeHexChars) {
        AddResult(fw::loadString(IDS_INPUT_TOO_SHORT));
        return;
    }
    // Every check spends a try of the card's eight: a code that is not hex
    // is refused here rather than sent as some other code.
    unsigned char code[k4428CodeBytes] = {};
    if (a_hex(code, m_strPassword.toLatin1().constData(), k4428CodeBytes) != 0) {
        AddResult(fw::loadString(IDS_INPUT_INCORRECT));
        return;
    }
    AddResult(fw::loadString(rk_authentikey_4428(g_nReaderHandle, code) == 0 ? IDS_AUTH_SUCCESS : IDS_AUTH_FAILED));
}

void C4428Dlg::OnRead()
{
    const int start = PageStart();
    for (int line = 0; line < kPageLines; ++line) {
        unsigned char bytes[kLineBytes] = {};
        const auto address = static_cast<unsigned short>(start + kLineBytes * line);
        if (rk_read_4428(g_nReaderHandle, address, bytes, kLineBytes) == 0) {
            char hex[kLineHexChars + 1] = {};
            hex_a(hex, bytes, kLineHexChars);
            m_pLines->item(line)->setText(MemoryLine(hex, false));
        } else {
            AddResult(fw::loadString(IDS_READ_THE) + QString::number(line) + fw::loadString(IDS_LINE_DATA) + fw::loadString(IDS_FAILED));
        }
    }
    AddResult(fw::joinStrings({ IDS_READ, IDS_CARD, IDS_COMPLETE }));
}

void C4428Dlg::OnWrite()
{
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
    const int start = PageStart();
    for (int line = 0; line < kPageLines; ++line) {
        unsigned char bytes[kLineBytes] = {};
        a_hex(bytes, digits[static_cast<size_t>(line)].constData(), kLineBytes);
        const auto address = static_cast<unsigned short>(start + kLineBytes * line);
        if (rk_write_4428(g_nReaderHandle, address, bytes, kLineBytes) != 0)
            AddResult(fw::loadString(IDS_WRITE_THE) + QString::number(line) + fw::loadString(IDS_LINE_DATA) + fw::loadString(IDS_FAILED));
    }
    AddResult(fw::joinStrings({ IDS_WRITE, IDS_CARD, IDS_COMPLETE }));
}

bool C4428Dlg::ProtectionAddress(int& address)
{
    QString digits = m_strAddr;
    digits.remove(u' ');
    if (digits.isEmpty()) {
        address = 0;
        return true;
    }
    bool ok = false;
    address = digits.toInt(&ok, 16);
    if (!ok) fw::messageBox(this, fw::loadString(IDS_INPUT_INCORRECT));
    return ok;
}

void C4428Dlg::OnReadPro()
{
    if (!UpdateData(true)) return;
    int address = 0;
    if (!ProtectionAddress(address)) return;
    const int count = m_nProtLen;
    unsigned char bits[kMaxProtLen] = {};
    const bool read = rk_getProtectData_4428(g_nReaderHandle, static_cast<unsigned short>(address), bits,
                          static_cast<unsigned short>(count))
        == 0;
    if (read) {
        char hex[2 * kMaxProtLen + 1] = {};
        hex_a(hex, bits, 2 * count);
        m_strProtData = QString::fromLatin1(hex);
        UpdateData(false);
    }
    AddResult(fw::joinStrings({ IDS_READ, IDS_PROTECTION_BITS, read ? IDS_SUCCESS : IDS_FAILED }));
}

void C4428Dlg::OnWritePro()
{
    if (!UpdateData(true)) return;
    const int count = m_nProtLen;
    if (m_strProtData.size() < 2 * count) {
        fw::messageBox(this, fw::loadString(IDS_INPUT_TOO_SHORT));
        return;
    }
    int address = 0;
    if (!ProtectionAddress(address)) return;
    // The card burns a bit only for a byte sent with its content; data that
    // is not hex would be some other content, so it is refused.
    unsigned char bytes[kMaxProtLen] = {};
    if (a_hex(bytes, m_strProtData.toLatin1().constData(), count) != 0) {
        fw::messageBox(this, fw::loadString(IDS_INPUT_INCORRECT));
        return;
    }
    const bool written = rk_setProtectData_4428(g_nReaderHandle, static_cast<unsigned short>(address), bytes,
                             static_cast<unsigned short>(count))
        == 0;
    AddResult(fw::joinStrings({ IDS_WRITE, IDS_PROTECTION_BITS, written ? IDS_SUCCESS : IDS_FAILED }));
}

void C4428Dlg::OnUpdateKey()
{
    if (!UpdateData(true)) return;
    if (m_strNewPassword.size() < kCodeHexChars) {
        fw::messageBox(this, fw::loadString(IDS_INPUT_TOO_SHORT));
        return;
    }
    // A new code that is not hex would lock the card's owner out.
    unsigned char code[k4428CodeBytes] = {};
    if (a_hex(code, m_strNewPassword.toLatin1().constData(), k4428CodeBytes) != 0) {
        fw::messageBox(this, fw::loadString(IDS_INPUT_INCORRECT));
        return;
    }
    const bool changed = rk_changkey_4428(g_nReaderHandle, code) == 0;
    AddResult(fw::joinStrings({ IDS_UPDATE, IDS_PASSWORD, changed ? IDS_SUCCESS : IDS_FAILED }));
}

void C4428Dlg::OnClear()
{
    m_pResults->clear();
    m_nLogCount = -1;
}
