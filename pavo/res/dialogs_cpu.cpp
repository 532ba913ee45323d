// Dialog templates of the CPU card dialogs, in dialog units.
#include "pavo/res/PavoData.h"
#include "pavo/res/ids.h"
#include "pavo/res/ids_cpu.h"

namespace pavo::res {
namespace {

using namespace pavo::ids;
using fw::ControlKind;
using fw::ControlTemplate;

// 182: the command line and its buttons on top, the log below; HALT is
// there but never shown.
constexpr ControlTemplate kMifarePro[] = {
    { ControlKind::PushButton, IDC_PRO_RESET, "Reset(&R)", 7, 7, 50, 14 },
    { ControlKind::Edit, IDC_PRO_COMMAND, "", 63, 8, 190, 12, fw::Border, "Command" },
    { ControlKind::PushButton, IDC_PRO_SEND, "Sent(&S)", 259, 7, 50, 14 },
    { ControlKind::Label, IDC_PRO_LOG_LABEL, "Information returned:", 7, 28, 100, 8 },
    { ControlKind::Edit, IDC_PRO_LOG, "", 7, 39, 302, 140,
        fw::Multiline | fw::VScroll | fw::WantReturn | fw::Border },
    { ControlKind::PushButton, IDC_PRO_CLEAR, "Clear(&C)", 147, 185, 50, 14 },
    { ControlKind::PushButton, IDC_PRO_HALT, "&HALT", 203, 185, 50, 14, fw::Hidden },
    { ControlKind::PushButton, IDC_PRO_EXIT, "Exit(&E)", 259, 185, 50, 14 },
};

// 151: the slot buttons, reset and parameters, then the command and its answer.
constexpr ControlTemplate kCpuCard[] = {
    { ControlKind::GroupBox, IDC_CPU_SLOT_GROUP, "", 7, 3, 250, 24 },
    { ControlKind::RadioButton, IDC_CPU_SAM1, "SAM1", 15, 12, 40, 10, fw::Group },
    { ControlKind::RadioButton, IDC_CPU_SAM2, "SAM2", 65, 12, 40, 10 },
    { ControlKind::RadioButton, IDC_CPU_SAM3, "SAM3", 115, 12, 40, 10 },
    { ControlKind::RadioButton, IDC_CPU_SLOT, "CPU", 165, 12, 40, 10, fw::Group },
    { ControlKind::PushButton, IDC_CPU_RESET, "Card Reset(&R)", 264, 8, 60, 14, fw::Group },
    { ControlKind::PushButton, IDC_CPU_SETUP, "setup parameter ", 7, 34, 64, 14 },
    { ControlKind::Label, -1, "Protocol: ", 78, 37, 36, 8 },
    { ControlKind::Edit, IDC_CPU_PROTOCOL, "", 115, 35, 30, 12, fw::Border },
    { ControlKind::Label, -1, "time-para", 155, 37, 36, 8 },
    { ControlKind::Edit, IDC_CPU_TIME_PARA, "", 192, 35, 30, 12, fw::Border },
    { ControlKind::Label, -1, "reset info: ", 7, 57, 44, 8 },
    { ControlKind::Edit, IDC_CPU_RESET_INFO, "", 52, 55, 272, 12, fw::Border | fw::UpperCase },
    { ControlKind::PushButton, IDC_CPU_SEND, "Send(&S)", 7, 74, 50, 14 },
    { ControlKind::Label, -1, "data of command", 62, 77, 60, 8 },
    { ControlKind::Edit, IDC_CPU_COMMAND, "", 124, 75, 200, 12, fw::Border },
    { ControlKind::Label, -1, "returned:", 7, 97, 44, 8 },
    { ControlKind::Edit, IDC_CPU_RESPONSE, "", 52, 95, 272, 12, fw::Border },
    { ControlKind::PushButton, IDC_CPU_POWER_DOWN, "power down(&D)", 200, 114, 60, 14 },
    { ControlKind::PushButton, IDCANCEL, "Exit(&E)", 266, 114, 58, 14 },
};

// 208: the reset buttons and the hint, the command, the log.
constexpr ControlTemplate kFcpu[] = {
    { ControlKind::PushButton, IDC_FCPU_CARD_RESET, "Card reset", 7, 7, 56, 16 },
    { ControlKind::PushButton, IDC_FCPU_RF_RESET, "RF reset", 69, 7, 56, 16 },
    // Three lines of the RF reset hint: 24 units high from 4, not 20 from 6.
    { ControlKind::Label, IDC_FCPU_HINT, "", 131, 4, 170, 24 },
    { ControlKind::Edit, IDC_FCPU_COMMAND, "", 7, 29, 238, 34, fw::Multiline | fw::VScroll | fw::Border, "Command" },
    // 54 units from 247, not 50 from 251: the caption with room to its frame.
    { ControlKind::PushButton, IDC_FCPU_SEND, "sent command", 247, 38, 54, 16 },
    { ControlKind::Edit, IDC_FCPU_LOG, "", 7, 69, 294, 120, fw::Multiline | fw::VScroll | fw::Border, "Log" },
    { ControlKind::PushButton, IDC_FCPU_CLEAR, "clear", 189, 195, 50, 16 },
    { ControlKind::PushButton, IDCANCEL, "exit", 251, 195, 50, 16 },
};

constexpr fw::DialogTemplate kDialogs[] = {
    { IDD_CPU_CARD, "CPU card operation", 331, 135, "System", 10, fw::DialogPopup, kCpuCard },
    { IDD_MIFARE_PRO, "Mifare Pro  CARD", 316, 206, "System", 10, fw::DialogPopup, kMifarePro },
    { IDD_FCPU, "FCPU", 308, 218, "宋体", 9, fw::DialogPopup, kFcpu },
};

} // namespace

std::span<const fw::DialogTemplate> cpuDialogs() { return kDialogs; }

} // namespace pavo::res
