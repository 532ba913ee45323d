// Dialog templates of the Ultralight page grid and the Ultralight C dialog, in
// dialog units. Both use the System font of 10 points.
#include "pavo/res/PavoData.h"
#include "pavo/res/ids.h"
#include "pavo/res/ids_ultralight.h"

namespace pavo::res {
namespace {

using namespace pavo::ids;
using fw::ControlKind;
using fw::ControlTemplate;

constexpr const char* kUltralightFont = "System";
constexpr int kUltralightPoints = 10;

// 181: the grid is painted on the left of the client area; the buttons stand
// right of it, beyond the 200 pixels the painting leaves free.
constexpr ControlTemplate kUltralight[] = {
    { ControlKind::GroupBox, -1, "", 160, 8, 92, 120 },
    { ControlKind::PushButton, IDC_UL_FIND_CARD, "Find Card(&S)", 171, 20, 70, 14 },
    { ControlKind::PushButton, IDC_UL_READ_CARD, "Read Card(&R)", 171, 42, 70, 14 },
    { ControlKind::PushButton, IDC_UL_WRITE_CARD, "Write Card(&W)", 171, 64, 70, 14 },
    { ControlKind::PushButton, IDC_UL_HALT, "HALT(H)", 171, 86, 70, 14 },
    { ControlKind::Label, IDC_UL_STATUS, "", 160, 136, 92, 48 },
    { ControlKind::PushButton, IDCANCEL, "Exit(&E)", 171, 206, 70, 14 },
};

// 222: card and key on top, the page list with the page's controls beside it,
// the key update below them and the log at the bottom. No close button: the
// title bar and Escape close it.
constexpr ControlTemplate kUltralightC[] = {
    { ControlKind::GroupBox, -1, "Read / Write / Setting", 7, 4, 406, 208 },
    { ControlKind::PushButton, IDC_ULC_FIND_CARD, "Find Card", 14, 16, 50, 14 },
    { ControlKind::Label, -1, "Card: ", 72, 19, 24, 8 },
    { ControlKind::Label, IDC_ULC_CARD_NUMBER, "", 98, 19, 120, 8 },
    { ControlKind::Edit, IDC_ULC_KEY, "", 14, 36, 150, 12, fw::UpperCase, "Key for Verify Key" },
    { ControlKind::PushButton, IDC_ULC_VERIFY_KEY, "Verify Key", 170, 35, 50, 14 },
    { ControlKind::PushButton, IDC_ULC_READ_CARD, "Read Card", 226, 35, 50, 14 },
    { ControlKind::ListView, IDC_ULC_PAGES, "", 14, 56, 210, 150, fw::Border | fw::FullRowSelect },
    { ControlKind::Label, -1, "Page", 232, 58, 20, 8 },
    { ControlKind::Label, IDC_ULC_PAGE_NUMBER, "", 254, 58, 30, 8 },
    { ControlKind::Edit, IDC_ULC_PAGE_DATA, "", 232, 70, 80, 12, fw::UpperCase, "Page data" },
    { ControlKind::PushButton, IDC_ULC_WRITE_PAGE, "Write Page", 232, 88, 50, 14 },
    { ControlKind::PushButton, IDC_ULC_LOCK_PAGE, "Lock Page", 288, 88, 50, 14 },
    { ControlKind::Label, IDC_ULC_PAGE_DESCRIPTION, "", 232, 108, 174, 18 },
    { ControlKind::CheckBox, IDC_ULC_READ_PROTECT, "Read Protect", 232, 132, 60, 10 },
    { ControlKind::PushButton, IDC_ULC_SET_SAFE_PAGE, "Set To Safe Page", 296, 130, 70, 14 },
    { ControlKind::GroupBox, -1, "Update Key", 228, 148, 180, 60 },
    { ControlKind::Label, -1, "Old Key", 234, 162, 30, 8 },
    { ControlKind::Edit, IDC_ULC_OLD_KEY, "", 266, 160, 136, 12, fw::UpperCase },
    { ControlKind::Label, -1, "New Key", 234, 178, 30, 8 },
    { ControlKind::Edit, IDC_ULC_NEW_KEY, "", 266, 176, 136, 12, fw::UpperCase },
    { ControlKind::PushButton, IDC_ULC_UPDATE_KEY, "Update Key", 266, 192, 60, 14 },
    { ControlKind::Edit, IDC_ULC_LOG, "", 7, 218, 406, 64, fw::Multiline | fw::VScroll, "Log" },
};

constexpr fw::DialogTemplate kDialogs[] = {
    { IDD_ULTRALIGHT, "Ultralight CARD", 260, 230, kUltralightFont, kUltralightPoints, fw::DialogPopup, kUltralight },
    { IDD_ULTRALIGHT_C, "Ultralight_C", 420, 290, kUltralightFont, kUltralightPoints, fw::DialogPopup, kUltralightC },
};

} // namespace

std::span<const fw::DialogTemplate> ultralightDialogs() { return kDialogs; }

} // namespace pavo::res
