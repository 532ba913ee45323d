#include "pavo/cards/CMifareProDlg.h"

#include "pavo/cards/CpuCommandText.h"
#include "ui/framework/MessageBox.h"
#include "ui/framework/Resources.h"
#include "pavo/res/ids.h"
#include "pavo/res/ids_cpu.h"
#include "pavo/shell/CKelt50App.h"
#include "pavo/shell/Globals.h"

#include <array>
#include <cstdint>
#include <vector>

using namespace pavo::ids;

namespace {

constexpr int kBufferSize = 255; // reset information and response buffers
const QString kLineEnd = QStringLiteral("\r\n");

bool Succeeded(int status) { return (status & 0xFFFF) == 0; }

} // namespace

CMifareProDlg::CMifareProDlg(QWidget* parent)
    : fw::Dialog(IDD_MIFARE_PRO, parent)
{
}

void CMifareProDlg::DoDataExchange(fw::DataExchange& dx)
{
    dx.text(IDC_PRO_COMMAND, m_strCommand);
    dx.text(IDC_PRO_LOG, m_strLog);
}

bool CMifareProDlg::OnInitDialog()
{
    fw::Dialog::OnInitDialog();
    onCommand(IDC_PRO_RESET, [this] { OnReset(); });
    onCommand(IDC_PRO_SEND, [this] { OnSend(); });
    onCommand(IDC_PRO_HALT, [this] { OnHalt(); });
    onCommand(IDC_PRO_CLEAR, [this] { OnClear(); });
    onCommand(IDC_PRO_EXIT, [this] { OnOK(); });
    return true;
}

void CMifareProDlg::AppendLine(const QString& line) { m_strLog += line + kLineEnd; }

// The controls are not read first: the refresh shows the command of the last Send again.
void CMifareProDlg::OnReset()
{
    uint32_t serial = 0;
    if (theApp.ReadCardSerial(g_nReaderHandle, serial).isEmpty()) {
        AppendLine(fw::loadString(IDS_FIND_CARD_FAILED));
        UpdateData(false);
        return;
    }
    std::array<unsigned char, kBufferSize> info {};
    unsigned char length = 0;
    if (!Succeeded(rk_reset_mifarepro(g_nReaderHandle, &length, info.data()))) {
        AppendLine(fw::loadString(IDS_CARD) + fw::loadString(IDS_RESET) + fw::loadString(IDS_FAILED));
    } else {
        AppendLine(cpucard::ToHexText(hex_a, info.data(), length));
    }
    UpdateData(false);
}

void CMifareProDlg::OnSend()
{
    if (!UpdateData(true)) return;
    // The edit gives its lines back with LF only; the log's lines end in CR LF.
    m_strLog.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), kLineEnd);
    std::vector<unsigned char> command;
    const cpucard::CommandText check = cpucard::ToCommandBytes(a_hex, m_strCommand, kCommandBytes, command);
    if (check == cpucard::CommandText::Empty) {
        fw::messageBox(this, fw::loadString(IDS_ENTER_COMMANDS));
        return;
    }
    if (check != cpucard::CommandText::Ok) {
        fw::messageBox(this, cpucard::RefusalText(check, kCommandBytes));
        return;
    }
    std::array<unsigned char, kBufferSize> response {};
    unsigned char length = 0;
    const int status = rk_apdu_mifarepro(g_nReaderHandle, static_cast<unsigned char>(command.size()), command.data(),
        &length, response.data());
    if (!Succeeded(status)) {
        m_strLog += QStringLiteral("Send command error!") + kLineEnd;
    } else {
        // The command as typed, an odd last character that was not sent included.
        AppendLine(QStringLiteral("Send :"));
        AppendLine(m_strCommand);
        AppendLine(QStringLiteral("Receive:"));
        AppendLine(cpucard::ToHexText(hex_a, response.data(), length));
    }
    UpdateData(false);
}

void CMifareProDlg::OnHalt()
{
    fw::messageBox(this, Succeeded(rk_halt_mifarepro(g_nReaderHandle)) ? QStringLiteral("Halt OK!") : QStringLiteral("Halt Error!"));
}

void CMifareProDlg::OnClear()
{
    m_strLog.clear();
    UpdateData(false);
}
