// Dialog templates of the value block and key update pages of the Mifare One
// sheet, in dialog units. Labels that the pages set in the bold font are sized
// for it. Combo boxes are given the height of their closed field.
#include "res/pavo/PavoData.h"
#include "res/pavo/ids.h"

namespace pavo::res {
namespace {

using namespace pavo::ids;
using fw::ControlKind;
using fw::ControlTemplate;

constexpr const char* kDialogFont = "MS Sans Serif";
constexpr int kDialogPoints = 8;
constexpr int kPageWidth = 260;
constexpr int kPageHeight = 170;  // as the other pages of the sheet

constexpr ControlTemplate kValueOperate[] = {
    {ControlKind::GroupBox, -1, "", 10, 6, 70, 44},
    {ControlKind::RadioButton, 1003, "KeyA", 20, 17, 45, 10, fw::Group},
    {ControlKind::RadioButton, 1004, "KeyB", 20, 32, 45, 10},
    {ControlKind::Label, 1007, "Sector", 95, 11, 40, 12, fw::Group},
    {ControlKind::Edit, 1013, "", 137, 10, 30, 12},
    {ControlKind::Label, 1006, "Block", 95, 31, 40, 12},
    {ControlKind::ComboDropList, 1001, "0\n1\n2\n3", 137, 29, 30, 14, fw::VScroll},
    {ControlKind::Label, 1009, "", 175, 31, 80, 12},
    {ControlKind::PushButton, 1019, "Initial value", 20, 62, 64, 14},
    {ControlKind::Edit, 1014, "", 95, 63, 90, 12},
    {ControlKind::PushButton, 1020, "Read value", 20, 84, 64, 14},
    {ControlKind::Edit, 1015, "", 95, 85, 90, 12},
    {ControlKind::PushButton, 1021, "Add value", 20, 106, 64, 14},
    {ControlKind::Edit, 1016, "", 95, 107, 90, 12},
    {ControlKind::PushButton, 1022, "Subtract value", 20, 128, 64, 14},
    {ControlKind::Edit, 1017, "", 95, 129, 90, 12},
};

constexpr ControlTemplate kUpdateKey[] = {
    {ControlKind::Label, 1007, "Sector:", 15, 16, 80, 12},
    {ControlKind::ComboDropList, 1001, "0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15", 100, 14, 40, 14,
     fw::VScroll},
    {ControlKind::Label, 1006, "KeyA:", 15, 40, 80, 12},
    {ControlKind::Edit, 1014, "", 100, 39, 80, 12, fw::UpperCase},
    {ControlKind::Label, 1009, "KeyB:", 15, 60, 80, 12},
    {ControlKind::Edit, 1015, "", 100, 59, 80, 12, fw::UpperCase},
    {ControlKind::Label, 1010, "Control Word:", 15, 80, 80, 12},
    {ControlKind::Edit, 1016, "", 100, 79, 80, 12, fw::UpperCase},
    {ControlKind::PushButton, 3, "Change Word", 190, 78, 60, 14},
    {ControlKind::DefaultPushButton, 2, "Update", 100, 106, 60, 14},
};

constexpr fw::DialogTemplate kDialogs[] = {
    {IDD_VAL_OPER_PAGE, "Value Operate", kPageWidth, kPageHeight, kDialogFont, kDialogPoints, fw::DialogChild,
     kValueOperate},
    {IDD_CHANG_KEY_PAGE, "Update Key", kPageWidth, kPageHeight, kDialogFont, kDialogPoints, fw::DialogChild,
     kUpdateKey},
};

}  // namespace

std::span<const fw::DialogTemplate> mifareValueDialogs() { return kDialogs; }

}  // namespace pavo::res
