#include "pavo/cards/CIdCardDlg.h"

#include "pavo/res/ids_labels.h"
#include "pavo/shell/Globals.h"

#include <QPlainTextEdit>

#include <algorithm>

using namespace pavo::ids;

namespace {
constexpr unsigned char kTenHexDigits = 10; // the library's text form of the number
constexpr int kNumberBufferBytes = 12;
} // namespace

CIdCardDlg::CIdCardDlg(QWidget* parent)
    : fw::Dialog(IDD_ID_CARD, parent)
{
}

void CIdCardDlg::DoDataExchange(fw::DataExchange& dx)
{
    dx.text(IDC_ID_SERIALS, m_strEditText);
    m_ctlSerials = itemAs<QPlainTextEdit>(IDC_ID_SERIALS);
}

bool CIdCardDlg::OnInitDialog()
{
    fw::Dialog::OnInitDialog();
    onCommand(IDC_ID_READ, [this] { OnRead(); });
    onCommand(IDC_ID_CLEAR, [this] { OnClear(); });
    return true;
}

void CIdCardDlg::OnRead()
{
    char number[kNumberBufferBytes] = {};
    if (rk_read_SerialNumberID(g_nReaderHandle, kTenHexDigits, number) != 0) return;
    // The library terminates the text; the last byte stays a terminator all the same.
    number[kNumberBufferBytes - 1] = '\0';
    m_strSerials = QStringLiteral("\r\n") + m_strSerials;
    m_strSerials = QString::fromLatin1(number) + m_strSerials;
    m_ctlSerials->setPlainText(m_strSerials);
}

void CIdCardDlg::OnClear()
{
    m_strSerials.clear();
    m_strEditText = m_strSerials;
    UpdateData(false);
}
