// Dialog templates of the Mifare One sheet and its pages, in dialog units.
// Combo boxes are given the height of their closed field. The pages share one
// size so that the sheet does not change size with the tab.
#include "pavo/res/PavoData.h"
#include "pavo/res/ids.h"

#include "pavo/res/ids_mifare.h"

namespace pavo::res {
namespace {

using namespace pavo::ids;
using fw::ControlKind;
using fw::ControlTemplate;

constexpr ControlTemplate kMifareOne[] = {
    { ControlKind::PushButton, IDCANCEL, "Exit(&E)", 235, 196, 50, 14 },
};

constexpr ControlTemplate kLoadKeyPage[] = {
    { ControlKind::Label, IDC_KEY_ROW_LABELS,
        "00\n01\n02\n03\n04\n05\n06\n07\n08\n09\n10\n11\n12\n13\n14\n15", 7, 9, 40, 152, fw::RightText },
    { ControlKind::ListBox, IDC_KEY_ROWS, "", 50, 7, 78, 156, fw::MultipleSelection | fw::VScroll | fw::Border },
    { ControlKind::RadioButton, IDC_KEYA, "KeyA", 138, 9, 40, 10, fw::Group },
    { ControlKind::RadioButton, IDC_KEYB, "KeyB", 186, 9, 40, 10 },
    { ControlKind::ComboDropList, IDC_KEY_SET, kKeySetItems, 138, 24, 80, 14, fw::Hidden | fw::VScroll | fw::Group },
    { ControlKind::Edit, IDC_KEY_TEXT, "", 138, 42, 80, 12, fw::UpperCase, "Key text for the selected rows" },
    { ControlKind::PushButton, IDC_CHANGE_ROWS, "Change Cur-Value(&C)", 138, 60, 90, 14 },
    { ControlKind::PushButton, IDC_LOAD_KEYS, "Load key(&L)", 138, 80, 90, 14 },
    { ControlKind::GroupBox, -1, "Select key", 135, 104, 118, 34 },
    { ControlKind::PushButton, IDC_PRESET_1, "&6B17...", 141, 117, 34, 14 },
    { ControlKind::PushButton, IDC_PRESET_2, "&3C8E...", 177, 117, 34, 14 },
    { ControlKind::PushButton, IDC_PRESET_3, "&D94F...", 213, 117, 34, 14 },
};

constexpr ControlTemplate kAuthenPage[] = {
    { ControlKind::GroupBox, -1, "Key type", 7, 7, 150, 30 },
    { ControlKind::RadioButton, IDC_KEYA, "KeyA", 17, 20, 50, 10, fw::Group },
    { ControlKind::RadioButton, IDC_KEYB, "KeyB", 87, 20, 50, 10 },
    { ControlKind::Label, IDC_KEY_SET_LABEL, "Key-Serial Select:", 7, 50, 76, 12, fw::Hidden | fw::Group },
    { ControlKind::ComboDropList, IDC_KEY_SET, kKeySetItems, 86, 48, 80, 14, fw::Hidden | fw::VScroll },
    { ControlKind::Label, IDC_SECTOR_LABEL, "Sector Select:", 7, 72, 76, 12 },
    { ControlKind::Edit, IDC_SECTOR, "", 86, 70, 40, 12 },
    { ControlKind::Label, IDC_SECTOR_RANGE, "(Range: 0-15)", 132, 72, 100, 12 },
    { ControlKind::PushButton, IDC_VERIFY, "Verify(&C)", 86, 96, 60, 14 },
};

constexpr ControlTemplate kRwOperPage[] = {
    { ControlKind::Label, IDC_BLOCK_LABEL, "block:", 7, 9, 34, 12 },
    { ControlKind::ComboDropList, IDC_BLOCKS, "", 44, 7, 50, 14, fw::VScroll },
    { ControlKind::PushButton, IDC_READ_BLOCK, "Read(&R)", 223, 7, 50, 14 },
    { ControlKind::Label, IDC_BLOCK_RANGE, "Address(0-63)", 7, 26, 200, 12 },
    { ControlKind::Label, IDC_ASCII_LABEL, "ASCII mode:", 7, 44, 100, 12 },
    { ControlKind::Edit, IDC_ASCII_DATA, "", 7, 57, 266, 12, fw::UpperCase },
    { ControlKind::Label, IDC_HEX_LABEL, "Hex mode:", 7, 75, 100, 12 },
    { ControlKind::Edit, IDC_HEX_DATA, "", 7, 88, 266, 12, fw::UpperCase },
    { ControlKind::Label, IDC_RW_STATUS, "", 7, 108, 266, 22 },
    { ControlKind::PushButton, IDC_WRITE_HEX, "Write as Hex mode(&H)", 46, 142, 88, 14 },
    { ControlKind::PushButton, IDC_WRITE_ASCII, "Write as &ASCII mode", 146, 142, 88, 14 },
};

constexpr fw::DialogTemplate kDialogs[] = {
    { IDD_MIFARE_ONE, "Mifare One CARD", 292, 216, kDialogFont, kDialogPoints, fw::DialogPopup, kMifareOne },
    { IDD_LOAD_KEY_PAGE, "Load key", kMifarePageWidth, kMifarePageHeight, kDialogFont, kDialogPoints, fw::DialogChild,
        kLoadKeyPage },
    { IDD_AUTHEN_PAGE, "Verify Key", kMifarePageWidth, kMifarePageHeight, kDialogFont, kDialogPoints, fw::DialogChild,
        kAuthenPage },
    { IDD_RW_OPER_PAGE, "Read and write", kMifarePageWidth, kMifarePageHeight, kDialogFont, kDialogPoints, fw::DialogChild,
        kRwOperPage },
};

} // namespace

std::span<const fw::DialogTemplate> mifareSheetDialogs() { return kDialogs; }

} // namespace pavo::res
