#include "pavo/cards/CAt88rf020CmdDlg.h"

#include "pavo/cards/At88KeyFile.h"
#include "pavo/cards/CAt88rf020Dlg.h"
#include "ui/controls/CHexEdit.h"
#include "ui/framework/MessageBox.h"
#include "ui/framework/Resources.h"
#include "pavo/res/ids.h"
#include "pavo/res/ids_cpu.h"
#include "pavo/res/ids_labels.h"
#include "pavo/shell/Globals.h"

#include <QComboBox>
#include <QPlainTextEdit>

#include <algorithm>

using namespace pavo::ids;

namespace {

constexpr int kPasswordChars = at88keyfile::kPasswordChars;
constexpr int kPasswordBytes = kPasswordChars / 2;
constexpr int kAnswerBytes = 14; // the ATQB
constexpr int kPupiAt = 1; // in the ATQB
constexpr int kMostCommandBytes = 255;
constexpr int kResponseBytes = 256;

bool Failed(int status) { return (status & 0xFFFF) != 0; }

} // namespace

CAt88rf020CmdDlg::CAt88rf020CmdDlg(QWidget* parent)
    : fw::Dialog(IDD_AT88RF020_CMD, parent)
    , m_nReaderHandle(g_nReaderHandle)
{
}

void CAt88rf020CmdDlg::DoDataExchange(fw::DataExchange& dx)
{
    dx.text(IDC_ATCMD_PASSWORD, m_strPassword, kPasswordChars);
    dx.text(IDC_ATCMD_NEW_PASSWORD, m_strNewPassword, kPasswordChars);
}

bool CAt88rf020CmdDlg::OnInitDialog()
{
    attach<CHexEdit>(IDC_ATCMD_PASSWORD);
    attach<CHexEdit>(IDC_ATCMD_NEW_PASSWORD);
    CHexEdit::attachToMultiLine(itemAs<QPlainTextEdit>(IDC_ATCMD_COMMAND));
    fw::Dialog::OnInitDialog();
    onCommand(IDC_ATCMD_VERIFY, [this] { OnVerify(); });
    onCommand(IDC_ATCMD_TRANSMIT, [this] { OnTransmit(); });
    onCommand(IDC_ATCMD_CLEAR, [this] { OnClear(); });
    onCommand(IDC_ATCMD_PAGES, [this] { OnPages(); });
    onCommand(IDC_ATCMD_UPDATE, [this] { OnUpdatePassword(); });
    auto* examples = itemAs<QComboBox>(IDC_ATCMD_EXAMPLES);
    connect(examples, &QComboBox::activated, this, [this](int index) { OnSelchangeExamples(index); });

    setItemText(IDC_ATCMD_PASSWORD, at88keyfile::ReadPassword());
    m_strLog.clear();
    setItemText(IDC_ATCMD_LOG, m_strLog);
    examples->setCurrentIndex(0);
    EnableCardControls(false);
    return true;
}

void CAt88rf020CmdDlg::AppendLog(const QString& text)
{
    m_strLog += text + QStringLiteral("\r\n");
    setItemText(IDC_ATCMD_LOG, m_strLog);
}

void CAt88rf020CmdDlg::EnableCardControls(bool on)
{
    for (int id : { IDC_ATCMD_EXAMPLES, IDC_ATCMD_NEW_PASSWORD, IDC_ATCMD_UPDATE, IDC_ATCMD_TRANSMIT })
        controls().enable(id, on);
}

void CAt88rf020CmdDlg::OnVerify()
{
    const QString password = itemText(IDC_ATCMD_PASSWORD);
    if (password.size() < kPasswordChars) {
        fw::messageBox(this, fw::loadString(IDS_INPUT_TOO_SHORT));
        return;
    }
    unsigned char answer[kAnswerBytes] = {};
    if (Failed(rk_request_b(m_nReaderHandle, 0, 0, 0, answer))) {
        AppendLog(fw::loadString(IDS_FIND_CARD_FAILED));
        return;
    }
    if (Failed(rk_attrib(m_nReaderHandle, answer + kPupiAt, 0))) {
        AppendLog(fw::loadString(IDS_FIND_CARD_ERROR));
        return;
    }
    unsigned char key[kPasswordBytes] = {};
    // A password that is not hex is not sent as whatever it would convert to.
    if (Failed(a_hex(key, password.left(kPasswordChars).toLatin1().constData(), kPasswordBytes))) {
        AppendLog(fw::loadString(IDS_INPUT_INCORRECT));
        return;
    }
    const bool accepted = !Failed(rk_check_at(m_nReaderHandle, 0, key));
    AppendLog(fw::joinStrings({ IDS_AUTHENTICATE, accepted ? IDS_SUCCESS : IDS_FAILED }));
    EnableCardControls(accepted);
}

void CAt88rf020CmdDlg::SendCommand(const QString& text)
{
    if (text.isEmpty()) {
        AppendLog(fw::loadString(IDS_MEDIAN_NOT_ENOUGH));
        return;
    }
    // A single character converts nothing and sends an empty command, as
    // the first 2n characters are what is sent.
    const int n = static_cast<int>(text.size() / 2);
    if (n > kMostCommandBytes) {
        AppendLog(fw::loadString(IDS_COMMAND_TOO_LONG).arg(kMostCommandBytes));
        return;
    }
    unsigned char command[kMostCommandBytes] = {};
    if (n > 0 && Failed(a_hex(command, text.left(2 * n).toLatin1().constData(), n))) {
        AppendLog(fw::loadString(IDS_INPUT_INCORRECT));
        return;
    }
    unsigned char response[kResponseBytes] = {};
    uint32_t length = 0;
    if (Failed(rk_CommandLink_at(m_nReaderHandle, command, static_cast<unsigned char>(n), response, &length))) {
        AppendLog(fw::joinStrings({ IDS_COMMAND, IDS_FAILED }));
        return;
    }
    AppendLog(fw::joinStrings({ IDS_COMMAND, IDS_SUCCESS }));
    char hex[2 * kResponseBytes + 1] = {};
    hex_a(hex, response, 2 * static_cast<int>(std::min<uint32_t>(length, kResponseBytes)));
    AppendLog(QString::fromLatin1(hex));
}

void CAt88rf020CmdDlg::OnTransmit() { SendCommand(itemText(IDC_ATCMD_COMMAND)); }

void CAt88rf020CmdDlg::OnSelchangeExamples(int index)
{
    // The first item, "[ example ]", sends nothing.
    if (index > 0) SendCommand(itemAs<QComboBox>(IDC_ATCMD_EXAMPLES)->itemText(index));
}

void CAt88rf020CmdDlg::OnClear()
{
    m_strLog.clear();
    setItemText(IDC_ATCMD_LOG, m_strLog);
}

void CAt88rf020CmdDlg::OnPages()
{
    CAt88rf020Dlg pages(this);
    pages.DoModal();
}

void CAt88rf020CmdDlg::OnUpdatePassword()
{
    const QString password = itemText(IDC_ATCMD_NEW_PASSWORD);
    if (password.size() < kPasswordChars) {
        fw::messageBox(this, fw::loadString(IDS_INPUT_TOO_SHORT));
        return;
    }
    unsigned char key[kPasswordBytes] = {};
    if (Failed(a_hex(key, password.left(kPasswordChars).toLatin1().constData(), kPasswordBytes))) {
        AppendLog(fw::loadString(IDS_INPUT_INCORRECT));
        return;
    }
    if (Failed(rk_changekey_at(m_nReaderHandle, key))) {
        AppendLog(fw::joinStrings({ IDS_UPDATE, IDS_FAILED }));
        return;
    }
    const auto saved = at88keyfile::WritePassword(password);
    if (saved != at88keyfile::WriteResult::Written)
        AppendLog(fw::loadString(IDS_KEY_FILE_NOT_WRITTEN).arg(at88keyfile::Path()));
    // The card must be verified again with the new password.
    if (saved != at88keyfile::WriteResult::NotOpened) EnableCardControls(false);
    AppendLog(fw::joinStrings({ IDS_UPDATE, IDS_SUCCESS }));
}
