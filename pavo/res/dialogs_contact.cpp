// Dialog templates of the contact memory card dialogs, in dialog units: the
// SLE4442 sheet with its three pages, the SLE4428 dialog and the AT24C64
// dialog. Each shows a page of memory as 16 lines beside their row labels.
// Combo boxes are given the height of their closed field.
#include "pavo/res/PavoData.h"
#include "pavo/res/ids.h"
#include "pavo/res/ids_contact.h"

namespace pavo::res {
namespace {

using namespace pavo::ids;
using fw::ControlKind;
using fw::ControlTemplate;

constexpr const char* kColumnHeader = "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F";
constexpr const char* kRowLabels = "00\n01\n02\n03\n04\n05\n06\n07\n08\n09\n0A\n0B\n0C\n0D\n0E\n0F";

// The pages of the SLE4442 sheet share one size.
constexpr int k4442PageWidth = 290;
constexpr int k4442PageHeight = 182;

constexpr ControlTemplate k4442Card[] = {
    { ControlKind::PushButton, IDCANCEL, "Exit(&E)", 247, 210, 50, 14 },
};

constexpr ControlTemplate k42AuthenPage[] = {
    { ControlKind::GroupBox, -1, "Verify", 7, 7, 276, 72 },
    { ControlKind::Label, IDC_42_VERIFY_LABEL, "Verify password", 15, 23, 62, 8 },
    { ControlKind::Edit, IDC_42_PASSWORD, "", 80, 21, 50, 12, fw::UpperCase },
    { ControlKind::Label, IDC_42_PASSWORD_HINT, "(Enter:6 chars as HEX)", 136, 23, 100, 8 },
    { ControlKind::PushButton, IDC_42_VERIFY, "Verify(&A)", 80, 39, 50, 14 },
    { ControlKind::Label, IDC_42_LOCK_NOTE, "Note: Card will be locked if verify failed 3 times", 15, 60, 262, 10 },
    { ControlKind::GroupBox, -1, "Update Password", 7, 88, 276, 62 },
    { ControlKind::Label, IDC_42_NEW_PASSWORD_LABEL, "New Password:", 15, 104, 62, 8 },
    { ControlKind::Edit, IDC_42_NEW_PASSWORD, "", 80, 102, 50, 12, fw::UpperCase },
    { ControlKind::PushButton, IDC_42_UPDATE, "Update(&C)", 136, 101, 50, 14 },
    { ControlKind::Label, IDC_42_UPDATE_RESULT, "", 15, 128, 262, 10 },
};

constexpr ControlTemplate k42CrwPage[] = {
    { ControlKind::Label, IDC_42_COLUMN_HEADER, kColumnHeader, 32, 5, 250, 8, fw::FixedPitch },
    { ControlKind::Label, IDC_42_ROW_LABELS, kRowLabels, 7, 16, 22, 136, fw::RightText },
    { ControlKind::ListBox, IDC_42_LINES, "", 30, 14, 253, 140, fw::Border | fw::FixedPitch },
    { ControlKind::Edit, IDC_42_LINE_EDITOR, "", 7, 160, 10, 4, fw::Hidden | fw::UpperCase, "In-place line editor" },
    { ControlKind::PushButton, IDC_42_READ, "Read", 30, 160, 50, 14 },
    { ControlKind::PushButton, IDC_42_WRITE, "Write", 86, 160, 50, 14 },
    { ControlKind::Label, IDC_42_STATUS, "", 142, 163, 141, 10 },
};

constexpr ControlTemplate k42ProtectPage[] = {
    { ControlKind::PushButton, IDC_42_READ_PROTECT, "Read protect bit", 15, 20, 76, 14 },
    { ControlKind::PushButton, IDC_42_WRITE_PROTECT, "Write protect bit", 15, 42, 76, 14 },
    { ControlKind::Label, IDC_42_PROTECT_LABEL, "protect bit", 104, 23, 50, 10 },
    { ControlKind::Edit, IDC_42_PROTECT_BITS, "", 158, 21, 70, 12, fw::UpperCase },
    { ControlKind::Label, IDC_42_PROTECT_STATUS, "", 15, 70, 262, 10 },
};

constexpr ControlTemplate k4428Card[] = {
    // The header and the lines are 214 and 215 units wide, not 200 and 203,
    // and what stands right of them 10 units further right, the dialog 441
    // wide, not 431: sixteen bytes in the fixed-pitch font need them.
    { ControlKind::Label, -1, kColumnHeader, 32, 5, 214, 8, fw::FixedPitch },
    { ControlKind::Label, -1, kRowLabels, 7, 16, 22, 136, fw::RightText },
    { ControlKind::ListBox, IDC_28_LINES, "", 30, 14, 215, 140, fw::Border | fw::FixedPitch },
    { ControlKind::Edit, IDC_28_LINE_EDITOR, "", 410, 200, 10, 4, fw::Hidden | fw::UpperCase, "In-place line editor" },
    { ControlKind::Label, -1, "Password:", 253, 9, 40, 8 },
    { ControlKind::Edit, IDC_28_PASSWORD, "", 298, 7, 36, 12, fw::UpperCase },
    { ControlKind::PushButton, IDC_28_VERIFY, "Verify", 340, 6, 45, 14 },
    { ControlKind::GroupBox, -1, "Read/Write", 250, 26, 184, 34 },
    { ControlKind::Label, -1, "page", 258, 41, 18, 8 },
    { ControlKind::ComboDropList, IDC_28_PAGE, "1\n2\n3\n4", 278, 39, 34, 14, fw::VScroll },
    { ControlKind::PushButton, IDC_28_READ, "Read", 320, 38, 50, 14 },
    { ControlKind::PushButton, IDC_28_WRITE, "Write", 376, 38, 50, 14 },
    { ControlKind::GroupBox, -1, "Protection Bits", 250, 64, 184, 64 },
    { ControlKind::Label, -1, "Addr:", 258, 79, 20, 8 },
    { ControlKind::Label, -1, "0X", 279, 79, 10, 8 },
    { ControlKind::Edit, IDC_28_ADDR, "", 290, 77, 30, 12, fw::UpperCase },
    { ControlKind::Label, -1, "Len", 328, 79, 14, 8 },
    { ControlKind::Edit, IDC_28_PROT_LEN, "", 344, 77, 26, 12 },
    { ControlKind::PushButton, IDC_28_READ_PRO, "Read Pro", 258, 94, 50, 14 },
    { ControlKind::PushButton, IDC_28_WRITE_PRO, "Write Pro", 314, 94, 50, 14 },
    { ControlKind::Edit, IDC_28_PROT_DATA, "", 258, 111, 168, 12, fw::UpperCase, "Protection data" },
    { ControlKind::Label, -1, "New key:", 253, 137, 40, 8 },
    { ControlKind::Edit, IDC_28_NEW_PASSWORD, "", 298, 135, 36, 12, fw::UpperCase },
    { ControlKind::PushButton, IDC_28_UPDATE_KEY, "Update key", 340, 134, 50, 14 },
    { ControlKind::Label, -1, "Status:", 7, 160, 24, 8 },
    { ControlKind::Label, IDC_28_STATUS, "", 32, 160, 200, 8 },
    { ControlKind::ListBox, IDC_28_RESULTS, "", 7, 172, 360, 60, fw::VScroll | fw::Border },
    { ControlKind::PushButton, IDC_28_CLEAR, "Clear", 384, 172, 50, 14 },
};

constexpr ControlTemplate k24c64Card[] = {
    // The header and the lines are 214 and 215 units wide, not 200 and 203,
    // and the dialog 252, not 240: sixteen bytes in the fixed-pitch font.
    { ControlKind::Label, -1, kColumnHeader, 32, 5, 214, 8, fw::FixedPitch },
    { ControlKind::Label, -1, kRowLabels, 7, 16, 22, 136, fw::RightText },
    { ControlKind::ListBox, IDC_64_LINES, "", 30, 14, 215, 140, fw::Border | fw::FixedPitch },
    { ControlKind::Edit, IDC_64_LINE_EDITOR, "", 222, 176, 10, 4, fw::Hidden | fw::UpperCase, "In-place line editor" },
    { ControlKind::Label, -1, "page:", 7, 163, 22, 8 },
    { ControlKind::Edit, IDC_64_PAGE, "", 30, 161, 24, 12 },
    { ControlKind::Label, -1, "(1-32)", 57, 163, 26, 8 },
    { ControlKind::PushButton, IDC_64_READ, "Read", 86, 160, 45, 14 },
    { ControlKind::PushButton, IDC_64_WRITE, "Write", 136, 160, 45, 14 },
    { ControlKind::Label, IDC_64_STATUS, "", 186, 163, 47, 8 },
};

constexpr fw::DialogTemplate kDialogs[] = {
    { IDD_4442_CARD, "4442 CARD", 304, 230, kDialogFont, kDialogPoints, fw::DialogPopup, k4442Card },
    { IDD_42_CRW_PAGE, "Common data read and write", k4442PageWidth, k4442PageHeight, kDialogFont, kDialogPoints,
        fw::DialogChild, k42CrwPage },
    { IDD_42_AUTHEN_PAGE, "Password", k4442PageWidth, k4442PageHeight, kDialogFont, kDialogPoints, fw::DialogChild,
        k42AuthenPage },
    { IDD_42_PROTECT_PAGE, "Protect Zone", k4442PageWidth, k4442PageHeight, kDialogFont, kDialogPoints,
        fw::DialogChild, k42ProtectPage },
    { IDD_4428_CARD, "4428 CARD", 441, 240, kDialogFont, kDialogPoints, fw::DialogPopup, k4428Card },
    { IDD_24C64_CARD, "24C64 CARD", 252, 181, kDialogFont, kDialogPoints, fw::DialogPopup, k24c64Card },
};

} // namespace

std::span<const fw::DialogTemplate> contactDialogs() { return kDialogs; }

} // namespace pavo::res
