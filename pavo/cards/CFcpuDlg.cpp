#include "pavo/cards/CFcpuDlg.h"

#include "pavo/cards/CpuCommandText.h"
#include "ui/controls/CHoverButton.h"
#include "ui/controls/CRedStatic.h"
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

constexpr int kResetInfoSize = 255;
constexpr int kResponseSize = 256;
constexpr int kTypeBResetInfo = 14; // the ATQB as on air
constexpr unsigned short kRfOffMilliseconds = 2;
// rk_pro_commandlink's timing parameters: fixed values, which the lab ignores.
constexpr unsigned char kWaitTime = 7;
constexpr unsigned char kFrameSize = 52;

bool Succeeded(int status) { return (status & 0xFFFF) == 0; }

} // namespace

CFcpuDlg::CFcpuDlg(int mode, QWidget* parent)
    : fw::Dialog(IDD_FCPU, parent)
    , m_nMode(mode)
{
    setRunArgument(mode);
    for (int id : { IDC_FCPU_CARD_RESET, IDC_FCPU_RF_RESET, IDC_FCPU_SEND, IDC_FCPU_CLEAR, IDCANCEL })
        attach<CHoverButton>(id);
    attach<CRedStatic>(IDC_FCPU_HINT);
}

void CFcpuDlg::DoDataExchange(fw::DataExchange& dx) { dx.text(IDC_FCPU_LOG, m_strLog); }

bool CFcpuDlg::OnInitDialog()
{
    fw::Dialog::OnInitDialog();
    if (m_nMode == kModeTypeB)
        setWindowTitle(QStringLiteral("CPU") + fw::loadString(IDS_CARD) + QStringLiteral(" [ TYPEB ]"));
    setItemText(IDC_FCPU_HINT, fw::loadString(IDS_RF_RESET_HINT));
    onCommand(IDC_FCPU_CARD_RESET, [this] { OnCardReset(); });
    onCommand(IDC_FCPU_RF_RESET, [this] { OnRfReset(); });
    onCommand(IDC_FCPU_SEND, [this] { OnSendCommand(); });
    onCommand(IDC_FCPU_CLEAR, [this] { OnClear(); });
    return true;
}

void CFcpuDlg::PrependLog(const QString& text)
{
    m_strLog = text + QStringLiteral("\r\n") + m_strLog;
    UpdateData(false);
}

void CFcpuDlg::OnRfReset()
{
    PrependLog(Succeeded(rk_reset(g_nReaderHandle, kRfOffMilliseconds)) ? QStringLiteral("rk_reset OK!")
                                                                        : QStringLiteral("rk_reset Error!"));
}

void CFcpuDlg::OnCardReset()
{
    std::array<unsigned char, kResetInfoSize> info {};
    unsigned char length = 0;
    if (m_nMode == kModeTypeB) {
        if (!Succeeded(rk_request_b(g_nReaderHandle, 0, 0, 0, info.data()))) {
            PrependLog(fw::loadString(IDS_FIND_CARD_FAILED));
            return;
        }
        // Bytes 1 to 4 of the ATQB are the card's PUPI.
        if (!Succeeded(rk_attrib(g_nReaderHandle, info.data() + 1, 0))) {
            PrependLog(fw::loadString(IDS_FIND_CARD_ERROR));
            return;
        }
        LogResetInformation(info.data(), kTypeBResetInfo);
        return;
    }
    // The reset is tried whether or not the serial lookup found the card.
    uint32_t serial = 0;
    if (theApp.ReadCardSerial(g_nReaderHandle, serial).isEmpty()) {
        PrependLog(QStringLiteral("rk_card Error!"));
    } else {
        PrependLog(QStringLiteral("rk_card OK!"));
        PrependLog(QString::asprintf("Card Serial Number: %u", serial));
    }
    if (!Succeeded(rk_pro_reset(g_nReaderHandle, &length, info.data()))) {
        PrependLog(QStringLiteral("rk_pro_reset Error!"));
        return;
    }
    LogResetInformation(info.data(), length);
}

void CFcpuDlg::LogResetInformation(const unsigned char* info, int length)
{
    PrependLog(QStringLiteral("Card reset OK!"));
    PrependLog(QStringLiteral("Reset Information: ") + cpucard::ToHexText(hex_a, info, length));
}

void CFcpuDlg::OnSendCommand()
{
    const QString text = itemText(IDC_FCPU_COMMAND);
    std::vector<unsigned char> command;
    const cpucard::CommandText check = cpucard::ToCommandBytes(a_hex, text, kCommandBytes, command);
    // An empty command goes to the card as a command of 0 bytes.
    if (check != cpucard::CommandText::Ok && check != cpucard::CommandText::Empty) {
        PrependLog(cpucard::RefusalText(check, kCommandBytes));
        return;
    }
    std::array<unsigned char, kResponseSize> response {};
    unsigned char length = 0;
    const int status = rk_pro_commandlink(g_nReaderHandle, static_cast<unsigned char>(command.size()), command.data(),
        &length, response.data(), kWaitTime, kFrameSize);
    if (!Succeeded(status)) {
        PrependLog(QStringLiteral("Command Error!"));
        return;
    }
    PrependLog(QStringLiteral("Command OK!"));
    PrependLog(QStringLiteral("Returned Information: ") + cpucard::ToHexText(hex_a, response.data(), length));
}

void CFcpuDlg::OnClear()
{
    m_strLog.clear();
    UpdateData(false);
}
