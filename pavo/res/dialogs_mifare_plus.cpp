// Dialog templates of the MF-PLUS dialog and its four level pages, in dialog
// units. The pages fill the tab control's client area under the tabs; they
// share one size so that a tab change does not move anything. The dialog has
// no close button: its title bar and Escape close it.
#include "pavo/res/PavoData.h"
#include "pavo/res/ids.h"
#include "pavo/res/ids_mifare_plus.h"

namespace pavo::res {
namespace {

using namespace pavo::ids;
using fw::ControlKind;
using fw::ControlTemplate;

constexpr int kPageWidth = 284;
constexpr int kPageHeight = 162;

// The tabs are added by the dialog from the string table.
constexpr ControlTemplate kMfPlus[] = {
    { ControlKind::TabControl, IDC_MFP_LEVELS, "", 7, 7, 290, 184 },
    { ControlKind::ListBox, IDC_MFP_LOG, "", 7, 196, 290, 44, fw::VScroll | fw::Border | fw::NoHideSelection },
};

constexpr ControlTemplate kLevel0[] = {
    { ControlKind::Label, -1, "Key:", 12, 14, 44, 8 },
    { ControlKind::Edit, IDC_MFP_L0_KEY, "", 60, 12, 160, 12, fw::UpperCase },
    { ControlKind::Label, -1, "Key Number:", 12, 32, 44, 8 },
    { ControlKind::Edit, IDC_MFP_L0_KEY_NUMBER, "", 60, 30, 30, 12 },
    { ControlKind::PushButton, IDC_MFP_L0_WRITE_PERSO, "Key-Setting", 60, 50, 70, 14 },
    { ControlKind::HorizontalLine, -1, "", 12, 76, 260, 2 },
    { ControlKind::PushButton, IDC_MFP_L0_COMMIT_PERSO, "Upgrade to Level-1", 60, 86, 90, 14 },
};

constexpr ControlTemplate kLevel1[] = {
    { ControlKind::Edit, IDC_MFP_L1_AUTH_KEY, "", 12, 14, 150, 12, fw::StyleNone, "Key to verify at level 1" },
    { ControlKind::PushButton, IDC_MFP_L1_AUTHENTICATE, "Verify Key Level-1", 168, 13, 108, 14 },
    { ControlKind::Edit, IDC_MFP_L1_TO_L2_KEY, "", 12, 38, 150, 12, fw::StyleNone, "Key to switch from level 1 to level 2" },
    { ControlKind::PushButton, IDC_MFP_L1_TO_L2, "Verify and upgrade to Level-2", 168, 37, 108, 14 },
    { ControlKind::Edit, IDC_MFP_L1_TO_L3_KEY, "", 12, 62, 150, 12, fw::StyleNone, "Key to switch from level 1 to level 3" },
    { ControlKind::PushButton, IDC_MFP_L1_TO_L3, "Verify and upgrade to Level-3", 168, 61, 108, 14 },
};

constexpr ControlTemplate kLevel2[] = {
    { ControlKind::Edit, IDC_MFP_L2_TO_L3_KEY, "", 12, 14, 150, 12, fw::StyleNone, "Key to switch from level 2 to level 3" },
    { ControlKind::PushButton, IDC_MFP_L2_TO_L3, "Verify and upgrade to Level-3", 168, 13, 108, 14 },
};

constexpr ControlTemplate kLevel3[] = {
    { ControlKind::Label, -1, "Key", 6, 8, 22, 8 },
    { ControlKind::Edit, IDC_MFP_L3_KEY, "", 30, 6, 142, 12 },
    { ControlKind::Label, -1, "Key Number", 178, 8, 42, 8 },
    { ControlKind::Edit, IDC_MFP_L3_KEY_NUMBER, "", 222, 6, 30, 12 },
    { ControlKind::PushButton, IDC_MFP_L3_VERIFY, "Verify", 30, 22, 50, 14 },
    { ControlKind::PushButton, IDC_MFP_L3_UPDATE, "Update", 86, 22, 50, 14 },

    { ControlKind::GroupBox, -1, "R / W", 4, 40, 276, 80 },
    { ControlKind::Label, -1, "Sector", 10, 54, 24, 8 },
    { ControlKind::Edit, IDC_MFP_L3_SECTOR, "0", 36, 52, 22, 12 },
    { ControlKind::Edit, IDC_MFP_L3_SECTOR_KEY, "", 62, 52, 142, 12, fw::StyleNone, "Sector key" },
    { ControlKind::PushButton, IDC_MFP_L3_VERIFY_SECTOR, "Verify sector key", 208, 51, 66, 14 },
    { ControlKind::Label, -1, "Blk-Start", 10, 72, 32, 8 },
    { ControlKind::Edit, IDC_MFP_L3_FIRST_BLOCK, "0", 44, 70, 24, 12 },
    { ControlKind::Label, -1, "Blocks:", 74, 72, 26, 8 },
    { ControlKind::Edit, IDC_MFP_L3_BLOCK_COUNT, "1", 102, 70, 20, 12 },
    { ControlKind::Label, -1, "Block:", 128, 72, 24, 8 },
    { ControlKind::Edit, IDC_MFP_L3_BLOCK, "0", 154, 70, 24, 12 },
    { ControlKind::PushButton, IDC_MFP_L3_READ, "Read", 208, 69, 66, 14 },
    { ControlKind::ComboDropList, IDC_MFP_L3_BLOCKS_READ, "", 10, 88, 194, 14, fw::VScroll },
    { ControlKind::PushButton, IDC_MFP_L3_WRITE, "Write", 208, 87, 66, 14 },
    { ControlKind::Edit, IDC_MFP_L3_DATA, "", 10, 104, 194, 12, fw::StyleNone, "Data to write" },

    { ControlKind::GroupBox, -1, "Value operation", 4, 124, 276, 34 },
    // Increment, Decrement and Read value are 43 and 45 units wide, not 38 and
    // 40, so that their captions keep clear of the frames; the amount fields
    // gave up the room.
    { ControlKind::PushButton, IDC_MFP_L3_INIT_VALUE, "Initival", 8, 137, 34, 14 },
    { ControlKind::Edit, IDC_MFP_L3_INITIAL_VALUE, "1000", 43, 138, 26, 12, fw::StyleNone, "Initial value" },
    { ControlKind::PushButton, IDC_MFP_L3_INCREMENT, "Increment", 71, 137, 43, 14 },
    { ControlKind::Edit, IDC_MFP_L3_ADD_AMOUNT, "10", 115, 138, 19, 12, fw::StyleNone, "Amount to add" },
    { ControlKind::PushButton, IDC_MFP_L3_DECREMENT, "Decrement", 136, 137, 43, 14 },
    { ControlKind::Edit, IDC_MFP_L3_SUBTRACT_AMOUNT, "10", 180, 138, 19, 12, fw::StyleNone, "Amount to subtract" },
    { ControlKind::PushButton, IDC_MFP_L3_READ_VALUE, "Read value", 201, 137, 45, 14 },
    { ControlKind::Edit, IDC_MFP_L3_VALUE_READ, "0", 247, 138, 30, 12, fw::StyleNone, "Value read" },
};

constexpr fw::DialogTemplate kDialogs[] = {
    { IDD_MF_PLUS, "MF-PLUS", 304, 246, kDialogFont, kDialogPoints, fw::DialogPopup, kMfPlus },
    { IDD_MF_PLUS_LEVEL0, "", kPageWidth, kPageHeight, kDialogFont, kDialogPoints, fw::DialogChild, kLevel0 },
    { IDD_MF_PLUS_LEVEL1, "", kPageWidth, kPageHeight, kDialogFont, kDialogPoints, fw::DialogChild, kLevel1 },
    { IDD_MF_PLUS_LEVEL2, "", kPageWidth, kPageHeight, kDialogFont, kDialogPoints, fw::DialogChild, kLevel2 },
    { IDD_MF_PLUS_LEVEL3, "", kPageWidth, kPageHeight, kDialogFont, kDialogPoints, fw::DialogChild, kLevel3 },
};

} // namespace

std::span<const fw::DialogTemplate> mifarePlusDialogs() { return kDialogs; }

} // namespace pavo::res
