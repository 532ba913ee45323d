// Dialog templates of the S50 and S70 shortcut read-write dialogs, in dialog units.
// Combo boxes are given the height of their closed field.
#include "pavo/res/PavoData.h"
#include "pavo/res/ids.h"
#include "pavo/res/ids_mifare.h"

#include <array>
#include <cstddef>

namespace pavo::res {
namespace {

using namespace pavo::ids;
using fw::ControlKind;
using fw::ControlTemplate;

// 144: a row of sector boxes and the buttons on top, the sixteen sector lists
// in a 4 x 4 grid, the edit line and the message list below.
constexpr const char* kSectorBoxCaptions[kMrwSectorCount] = { "0", "1", "2", "3", "4", "5", "6", "7",
    "8", "9", "10", "11", "12", "13", "14", "15" };
constexpr const char* kSectorLabelCaptions[kMrwSectorCount] = {
    "Setor0", "Sector1", "Sector2", "Sector3", "Sector4", "Sector5", "Sector6", "Sector7",
    "Sector8", "Sector9", "Secotr10", "Sector11", "Sector12", "Sector13", "Sector14", "Sector15"
};

constexpr int kGridColumns = 4;
constexpr int kGridLeft = 7;
constexpr int kGridTop = 44;
// Cells of 153 units and lists of 150, not 141 and 138, and so the dialog 626
// units wide, not 575: a block's 32 digits in the fixed-pitch font need them.
constexpr int kCellWidth = 153;
constexpr int kCellHeight = 54;
constexpr int kListWidth = 150;
constexpr int kListHeight = 40; // four lines without a scroll bar
constexpr int kLabelHeight = 8;

constexpr ControlTemplate kRwHead[] = {
    { ControlKind::GroupBox, -1, "Sector", 7, 4, 376, 34 },
    { ControlKind::PushButton, IDC_MRW_SELECT_ALL, "Sel-All", 391, 8, 50, 14 },
    { ControlKind::PushButton, IDC_MRW_CLEAR_ALL, "Clear-All", 391, 24, 50, 14 },
    { ControlKind::GroupBox, -1, "Key", 449, 4, 60, 34 },
    { ControlKind::RadioButton, IDC_MRW_KEYA, "KeyA", 457, 14, 44, 10, fw::Group },
    { ControlKind::RadioButton, IDC_MRW_KEYB, "KeyB", 457, 25, 44, 10 },
    { ControlKind::PushButton, IDC_MRW_READ, "Read", 518, 8, 50, 14, fw::Group },
    { ControlKind::PushButton, IDCANCEL, "Exit", 518, 24, 50, 14 },
};

constexpr ControlTemplate kRwFoot[] = {
    { ControlKind::Label, -1, "Block data:", 7, 266, 44, 8 },
    { ControlKind::Edit, IDC_MRW_BLOCK_DATA, "", 52, 264, 150, 12, fw::UpperCase },
    { ControlKind::PushButton, IDC_MRW_WRITE, "Write(&W)", 207, 263, 50, 14 },
    { ControlKind::Label, IDC_MRW_STATUS, "", 263, 266, 70, 8 },
    // The progress bar and the message list reach the wider grid's right edge.
    { ControlKind::ProgressBar, IDC_MRW_PROGRESS, "", 337, 265, 282, 10 },
    { ControlKind::ListBox, IDC_MRW_MESSAGES, "", 7, 282, 612, 52, fw::VScroll | fw::Border },
};

constexpr std::size_t kRwCount = std::size(kRwHead) + 3 * kMrwSectorCount + std::size(kRwFoot);

constexpr std::array<ControlTemplate, kRwCount> kMifareOneRw = [] {
    std::array<ControlTemplate, kRwCount> controls {};
    std::size_t next = 0;
    for (const ControlTemplate& control : kRwHead) controls[next++] = control;
    // The boxes after the buttons in tab order, as they sit inside the group box;
    // 22 units wide, not 20, so that the two-digit sectors show whole beside
    // this platform's wider check mark.
    for (int s = 0; s < kMrwSectorCount; ++s)
        controls[next++] = { ControlKind::CheckBox, IDC_MRW_SECTOR_CHECK0 + s, kSectorBoxCaptions[s], 14 + 22 * s, 18,
            22, 10, s == 0 ? fw::Group : fw::StyleNone };
    for (int s = 0; s < kMrwSectorCount; ++s) {
        const int x = kGridLeft + (s % kGridColumns) * kCellWidth;
        const int y = kGridTop + (s / kGridColumns) * kCellHeight;
        controls[next++] = { ControlKind::Label, IDC_MRW_SECTOR_LABEL[s], kSectorLabelCaptions[s], x, y, kListWidth,
            kLabelHeight };
        controls[next++] = { ControlKind::ListBox, IDC_MRW_SECTOR_LIST[s], "", x, y + kLabelHeight + 2, kListWidth,
            kListHeight, fw::Border | fw::FixedPitch };
    }
    for (const ControlTemplate& control : kRwFoot) controls[next++] = control;
    return controls;
}();

// 188: key and sector choice on top, the block numbers beside the block list.
constexpr ControlTemplate kS70[] = {
    { ControlKind::Label, IDC_S70_KEY_SET_LABEL, "Key Serial:", 7, 10, 40, 8 },
    { ControlKind::ComboDropList, IDC_S70_KEY_SET, kKeySetItems, 50, 7, 72, 14, fw::VScroll },
    { ControlKind::RadioButton, IDC_S70_KEYA, "KeyA", 134, 9, 40, 10, fw::Group },
    { ControlKind::RadioButton, IDC_S70_KEYB, "KeyB", 178, 9, 40, 10 },
    { ControlKind::Label, IDC_S70_SECTOR_LABEL, "Sector:", 7, 28, 40, 8, fw::Group },
    { ControlKind::ComboDropList, IDC_S70_SECTOR,
        "0扇区\n1扇区\n2扇区\n3扇区\n4扇区\n5扇区\n6扇区\n7扇区\n8扇区\n9扇区\n"
        "10扇区\n11扇区\n12扇区\n13扇区\n14扇区\n15扇区\n16扇区\n17扇区\n18扇区\n19扇区\n"
        "20扇区\n21扇区\n22扇区\n23扇区\n24扇区\n25扇区\n26扇区\n27扇区\n28扇区\n29扇区\n"
        "30扇区\n31扇区\n32扇区\n33扇区\n34扇区\n35扇区\n36扇区\n37扇区\n38扇区\n39扇区",
        50, 25, 72, 14, fw::VScroll },
    { ControlKind::Label, -1, "Block", 7, 46, 24, 8, fw::RightText },
    { ControlKind::Label, IDC_S70_BLOCK_NUMBERS, "", 7, 57, 24, 132, fw::RightText },
    { ControlKind::ListBox, IDC_S70_BLOCKS, "", 34, 56, 200, 134,
        fw::VScroll | fw::HScroll | fw::Border | fw::FixedPitch },
    { ControlKind::Edit, IDC_S70_EDITOR, "", 7, 200, 10, 4, fw::Hidden | fw::UpperCase },
    { ControlKind::PushButton, IDC_S70_WRITE, "Write", 128, 198, 50, 14 },
    { ControlKind::PushButton, IDCANCEL, "Exit(&E)", 184, 198, 50, 14 },
};

constexpr fw::DialogTemplate kDialogs[] = {
    { IDD_MIFARE_ONE_RW, "Mifare One Read and Write", 626, 341, kDialogFont, kDialogPoints, fw::DialogPopup,
        kMifareOneRw },
    { IDD_S70, "S70 easy operate", 241, 219, kDialogFont, kDialogPoints, fw::DialogPopup, kS70 },
};

} // namespace

std::span<const fw::DialogTemplate> mifareShortcutDialogs() { return kDialogs; }

} // namespace pavo::res
