// Dialog templates of the auto test page, in dialog units. The page has the
// size of the other pages of the Mifare One sheet.
#include "pavo/res/PavoData.h"
#include "pavo/res/ids.h"
#include "pavo/res/ids_mifare.h"

namespace pavo::res {
namespace {

using namespace pavo::ids;
using fw::ControlKind;
using fw::ControlTemplate;

constexpr ControlTemplate kAutoTestPage[] = {
    { ControlKind::PushButton, IDC_AUTO_TEST, "Test(&B)", 7, 7, 50, 14 },
    { ControlKind::PushButton, IDC_AUTO_STOP, "Stop(&S)", 62, 7, 50, 14 },
    // 53 units from 117, not 50 from 118: six Chinese characters in the bold font.
    { ControlKind::Label, IDC_AUTO_KEY_SET_LABEL, "密码套选择：", 117, 9, 53, 10, fw::Hidden },
    { ControlKind::ComboDropList, IDC_AUTO_KEY_SET, kKeySetItems, 170, 7, 83, 14,
        fw::Hidden | fw::VScroll },
    { ControlKind::Label, IDC_AUTO_OK_LABEL, "Number of OK-CARD", 7, 27, 118, 10 },
    { ControlKind::Edit, IDC_AUTO_OK_COUNT, "", 128, 25, 44, 12, fw::ReadOnly },
    { ControlKind::RadioButton, IDC_AUTO_KEYA, "KeyA", 182, 26, 34, 10, fw::Group },
    { ControlKind::RadioButton, IDC_AUTO_KEYB, "KeyB", 219, 26, 34, 10 },
    { ControlKind::Label, IDC_AUTO_FAULT_LABEL, "Number of FAULT-CARD", 7, 43, 118, 10, fw::Group },
    { ControlKind::Edit, IDC_AUTO_FAULT_COUNT, "", 128, 41, 44, 12, fw::ReadOnly },
    { ControlKind::Label, IDC_AUTO_SERIAL_LABEL, "Card Serial Number:", 7, 58, 118, 10 },
    { ControlKind::Label, IDC_AUTO_SERIAL, "", 128, 58, 80, 10 },
    { ControlKind::Label, IDC_AUTO_STATUS, "", 7, 73, 246, 10 },
    { ControlKind::ListBox, IDC_AUTO_LINES, "", 7, 86, 246, 77, fw::VScroll | fw::Border },
};

constexpr fw::DialogTemplate kDialogs[] = {
    { IDD_AUTO_TEST_PAGE, "Auto Test", kMifarePageWidth, kMifarePageHeight, kDialogFont, kDialogPoints,
        fw::DialogChild, kAutoTestPage },
};

} // namespace

std::span<const fw::DialogTemplate> autoTestDialogs() { return kDialogs; }

} // namespace pavo::res
