// Dialog templates of the value block and key update pages of the Mifare One
// sheet, in dialog units. Labels that the pages set in the bold font are sized
// for it. Combo boxes are given the height of their closed field.
#include "pavo/res/PavoData.h"
#include "pavo/res/ids.h"
#include "pavo/res/ids_mifare.h"

namespace pavo::res {
namespace {

using namespace pavo::ids;
using fw::ControlKind;
using fw::ControlTemplate;

constexpr ControlTemplate kValueOperate[] = {
    { ControlKind::GroupBox, -1, "", 10, 6, 70, 44 },
    { ControlKind::RadioButton, IDC_VALUE_KEYA, "KeyA", 20, 17, 45, 10, fw::Group },
    { ControlKind::RadioButton, IDC_VALUE_KEYB, "KeyB", 20, 32, 45, 10 },
    { ControlKind::Label, IDC_VALUE_SECTOR_LABEL, "Sector", 95, 11, 40, 12, fw::Group },
    { ControlKind::Edit, IDC_VALUE_SECTOR, "", 137, 10, 30, 12 },
    { ControlKind::Label, IDC_VALUE_BLOCK_LABEL, "Block", 95, 31, 40, 12 },
    { ControlKind::ComboDropList, IDC_VALUE_BLOCK_INDEX, "0\n1\n2\n3", 137, 29, 30, 14, fw::VScroll },
    { ControlKind::Label, IDC_VALUE_ADDRESS, "", 175, 31, 80, 12 },
    { ControlKind::PushButton, IDC_VALUE_INIT_BUTTON, "Initial value", 20, 62, 64, 14 },
    { ControlKind::Edit, IDC_VALUE_INIT, "", 95, 63, 90, 12, fw::StyleNone, "Value to initialise with" },
    { ControlKind::PushButton, IDC_VALUE_READ_BUTTON, "Read value", 20, 84, 64, 14 },
    { ControlKind::Edit, IDC_VALUE_READ, "", 95, 85, 90, 12, fw::StyleNone, "Value read" },
    { ControlKind::PushButton, IDC_VALUE_ADD_BUTTON, "Add value", 20, 106, 64, 14 },
    { ControlKind::Edit, IDC_VALUE_ADD, "", 95, 107, 90, 12, fw::StyleNone, "Amount to add" },
    { ControlKind::PushButton, IDC_VALUE_SUB_BUTTON, "Subtract value", 20, 128, 64, 14 },
    { ControlKind::Edit, IDC_VALUE_SUB, "", 95, 129, 90, 12, fw::StyleNone, "Amount to subtract" },
};

constexpr ControlTemplate kUpdateKey[] = {
    { ControlKind::Label, IDC_UPDATE_SECTOR_LABEL, "Sector:", 15, 16, 80, 12 },
    { ControlKind::ComboDropList, IDC_UPDATE_SECTOR, "0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15", 100, 14, 40, 14,
        fw::VScroll },
    { ControlKind::Label, IDC_UPDATE_KEYA_LABEL, "KeyA:", 15, 40, 80, 12 },
    { ControlKind::Edit, IDC_UPDATE_KEYA, "", 100, 39, 80, 12, fw::UpperCase },
    { ControlKind::Label, IDC_UPDATE_KEYB_LABEL, "KeyB:", 15, 60, 80, 12 },
    { ControlKind::Edit, IDC_UPDATE_KEYB, "", 100, 59, 80, 12, fw::UpperCase },
    { ControlKind::Label, IDC_UPDATE_CONTROL_LABEL, "Control Word:", 15, 80, 80, 12 },
    { ControlKind::Edit, IDC_UPDATE_CONTROL_WORD, "", 100, 79, 80, 12, fw::UpperCase },
    { ControlKind::PushButton, IDC_UPDATE_CHANGE_WORD, "Change Word", 190, 78, 60, 14 },
    { ControlKind::DefaultPushButton, IDC_UPDATE_WRITE, "Update", 100, 106, 60, 14 },
};

constexpr fw::DialogTemplate kDialogs[] = {
    { IDD_VAL_OPER_PAGE, "Value Operate", kMifarePageWidth, kMifarePageHeight, kDialogFont, kDialogPoints, fw::DialogChild,
        kValueOperate },
    { IDD_CHANG_KEY_PAGE, "Update Key", kMifarePageWidth, kMifarePageHeight, kDialogFont, kDialogPoints, fw::DialogChild,
        kUpdateKey },
};

} // namespace

std::span<const fw::DialogTemplate> mifareValueDialogs() { return kDialogs; }

} // namespace pavo::res
