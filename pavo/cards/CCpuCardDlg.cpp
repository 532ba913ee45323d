#include "pavo/cards/CCpuCardDlg.h"

#include "pavo/cards/CpuCommandText.h"
#include "ui/framework/MessageBox.h"
#include "ui/framework/Resources.h"
#include "pavo/res/ids.h"
#include "pavo/res/ids_cpu.h"
#include "pavo/shell/Globals.h"

#include <QRadioButton>

#include <array>
#include <vector>

using namespace pavo::ids;

namespace {

constexpr int kResetInfoSize = 255;
constexpr int kResponseSize = 1024;
constexpr std::array<int, 4> kSlotButtons = { IDC_CPU_SAM1, IDC_CPU_SAM2, IDC_CPU_SAM3, IDC_CPU_SLOT };

bool Succeeded(int status) { return (status & 0xFFFF) == 0; }

} // namespace

CCpuCardDlg::CCpuCardDlg(QWidget* parent)
    : fw::Dialog(IDD_CPU_CARD, parent)
{
}

void CCpuCardDlg::DoDataExchange(fw::DataExchange& dx)
{
    dx.text(IDC_CPU_COMMAND, m_strCommand);
    dx.text(IDC_CPU_RESET_INFO, m_strResetInfo);
    dx.text(IDC_CPU_RESPONSE, m_strResponse);
    dx.integer(IDC_CPU_PROTOCOL, m_nProtocol);
    dx.integer(IDC_CPU_TIME_PARA, m_nTimePara);
}

bool CCpuCardDlg::OnInitDialog()
{
    fw::Dialog::OnInitDialog();
    for (int id : kSlotButtons) onCommand(id, [this, id] { CheckOnly(id); });
    onCommand(IDC_CPU_RESET, [this] { OnCardReset(); });
    onCommand(IDC_CPU_SETUP, [this] { OnSetupParameter(); });
    onCommand(IDC_CPU_SEND, [this] { OnSend(); });
    onCommand(IDC_CPU_POWER_DOWN, [this] { OnPowerDown(); });

    CheckOnly(IDC_CPU_SAM1);
    // The probe does not stop at a success: the last reader that accepts the slot wins.
    for (int i = 0; i < g_nReaderCount; ++i) {
        if (Succeeded(rk_setcpu(g_anReaderHandles[i], GetSelectedSlot()))) g_nReaderHandle = g_anReaderHandles[i];
    }
    return true;
}

void CCpuCardDlg::CheckOnly(int id)
{
    for (int button : kSlotButtons) itemAs<QRadioButton>(button)->setChecked(button == id);
}

unsigned char CCpuCardDlg::GetSelectedSlot() const
{
    static constexpr std::array<unsigned char, 4> kCodes = { kSlotSam1, kSlotSam2, kSlotSam3, kSlotCpu };
    for (std::size_t i = 0; i < kSlotButtons.size(); ++i) {
        if (itemAs<QRadioButton>(kSlotButtons[i])->isChecked()) return kCodes[i];
    }
    return 0;
}

// The controls are not read first: every edit shows its member again.
void CCpuCardDlg::OnCardReset()
{
    std::array<unsigned char, kResetInfoSize> info {};
    unsigned char length = 0;
    if (Succeeded(rk_setcpu(g_nReaderHandle, GetSelectedSlot())) && Succeeded(rk_cpureset(g_nReaderHandle, &length, info.data()))) {
        m_strResetInfo = cpucard::ToHexText(hex_a, info.data(), length);
    } else {
        m_strResetInfo = fw::loadString(IDS_RESET) + fw::loadString(IDS_FAILED);
    }
    UpdateData(false);
}

void CCpuCardDlg::OnSetupParameter()
{
    if (!UpdateData(true)) return;
    // Only the low byte of each goes to the reader.
    const int status = rk_setcpupara(g_nReaderHandle, GetSelectedSlot(), static_cast<unsigned char>(m_nProtocol & 0xFF),
        static_cast<unsigned char>(m_nTimePara & 0xFF));
    fw::messageBox(this, fw::loadString(IDS_SETUP) + fw::loadString(IDS_PARAMETER) + fw::loadString(Succeeded(status) ? IDS_SUCCESS : IDS_FAILED));
}

void CCpuCardDlg::OnSend()
{
    if (!UpdateData(true)) return;
    std::vector<unsigned char> command;
    const cpucard::CommandText check = cpucard::ToCommandBytes(a_hex, m_strCommand, kCommandBytes, command);
    if (check == cpucard::CommandText::Empty) return; // nothing, not even a refresh
    if (check != cpucard::CommandText::Ok) {
        fw::messageBox(this, cpucard::RefusalText(check, kCommandBytes));
        return;
    }
    // No slot here: the one of the last successful rk_setcpu.
    std::array<unsigned char, kResponseSize> response {};
    unsigned char length = 0;
    const int status = rk_cpuapdu(g_nReaderHandle, static_cast<unsigned short>(command.size()), command.data(), &length,
        response.data());
    m_strResponse = Succeeded(status) ? cpucard::ToHexText(hex_a, response.data(), length)
                                      : fw::loadString(IDS_COMMAND) + fw::loadString(IDS_FAILED);
    UpdateData(false);
}

void CCpuCardDlg::OnPowerDown()
{
    const int status = rk_cpudown(g_nReaderHandle, GetSelectedSlot());
    fw::messageBox(this, fw::loadString(IDS_CPU_POWER_OFF) + fw::loadString(Succeeded(status) ? IDS_SUCCESS : IDS_FAILED));
}
