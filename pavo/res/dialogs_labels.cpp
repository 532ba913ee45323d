// Dialog templates of the I-CODE2 label, ID card and AT88RF020 dialogs, in
// dialog units. Combo boxes are given the height of their closed field.
#include "pavo/res/PavoData.h"
#include "pavo/res/ids.h"
#include "pavo/res/ids_labels.h"

namespace pavo::res {
namespace {

using namespace pavo::ids;
using fw::ControlKind;
using fw::ControlTemplate;

constexpr const char* kSongti = "宋体";
constexpr const char* kSystem = "System";

// 202: the label's parameters on top, the block list with its row numbers,
// the block buttons and the block status below.
constexpr ControlTemplate kIcode2[] = {
    { ControlKind::GroupBox, -1, "Parameter of card", 7, 4, 326, 78 },
    { ControlKind::Label, IDC_ICODE_SERIAL_LABEL, "Serial number:", 14, 18, 54, 8 },
    { ControlKind::Edit, IDC_ICODE_SERIAL, "", 70, 16, 110, 12, fw::UpperCase },
    { ControlKind::Label, IDC_ICODE_AFI_LABEL, "AFI:", 188, 18, 18, 8 },
    { ControlKind::Edit, IDC_ICODE_AFI, "", 208, 16, 20, 12, fw::UpperCase },
    { ControlKind::Label, IDC_ICODE_DSFID_LABEL, "DSFID:", 236, 18, 26, 8 },
    { ControlKind::Edit, IDC_ICODE_DSFID, "", 264, 16, 20, 12, fw::UpperCase },
    { ControlKind::PushButton, IDC_ICODE_SYSTEM_INFO, "SystemInfo", 14, 34, 56, 14 },
    { ControlKind::PushButton, IDC_ICODE_WRITE_AFI, "Write AFI", 76, 34, 56, 14 },
    { ControlKind::PushButton, IDC_ICODE_WRITE_DSFID, "Write DSFID", 138, 34, 56, 14 },
    { ControlKind::PushButton, IDC_ICODE_LOCK_AFI, "Lock AFI", 200, 34, 56, 14 },
    { ControlKind::PushButton, IDC_ICODE_LOCK_DSFID, "Lock DSFID", 262, 34, 56, 14 },
    { ControlKind::ComboDropList, IDC_ICODE_COMMANDS,
        "[ Other functions test ]\nrk_get_securityinfo\nrk_reset_to_ready\nrk_select_uid\nrk_stay_quiet\n", 14, 54, 110,
        14, fw::VScroll },
    { ControlKind::Label, IDC_ICODE_STATUS, "", 130, 52, 196, 26, fw::CenterText },
    { ControlKind::GroupBox, -1, "", 7, 86, 326, 196 },
    { ControlKind::Label, IDC_ICODE_ROW_NUMBERS,
        "00\n01\n02\n03\n04\n05\n06\n07\n08\n09\n10\n11\n12\n13\n14\n15", 12, 97, 14, 150, fw::RightText },
    { ControlKind::ListBox, IDC_ICODE_BLOCKS, "", 30, 96, 100, 154, fw::VScroll | fw::Border },
    { ControlKind::Edit, IDC_ICODE_EDITOR, "", 80, 252, 10, 4, fw::Hidden | fw::UpperCase },
    { ControlKind::Edit, IDC_ICODE_BLOCK_STATUS, "", 136, 96, 190, 154,
        fw::Multiline | fw::ReadOnly | fw::VScroll | fw::Border, "Status of the block operations" },
    { ControlKind::Label, IDC_ICODE_SPARE, "", 12, 254, 60, 8 },
    { ControlKind::PushButton, IDC_ICODE_READ_LOW, "read (0-15)", 30, 262, 56, 14 },
    { ControlKind::PushButton, IDC_ICODE_READ_HIGH, "read(16-27)", 92, 262, 56, 14 },
    { ControlKind::PushButton, IDC_ICODE_WRITE, "write", 154, 262, 56, 14 },
    { ControlKind::PushButton, IDC_ICODE_LOCK_BLOCK, "lock block", 216, 262, 56, 14 },
    { ControlKind::PushButton, IDCANCEL, "close", 278, 262, 48, 14 },
};

// 214: the list of numbers read and the two buttons under it.
constexpr ControlTemplate kIdCard[] = {
    { ControlKind::Edit, IDC_ID_SERIALS, "", 7, 7, 173, 112,
        fw::Multiline | fw::VScroll | fw::Border | fw::UpperCase | fw::WantReturn, "Card numbers read" },
    { ControlKind::PushButton, IDC_ID_READ, "read ", 40, 123, 50, 14 },
    { ControlKind::PushButton, IDC_ID_CLEAR, "clear", 98, 123, 50, 14 },
};

// 215: password and command on top, the new password, the log below.
constexpr ControlTemplate kAt88rf020Cmd[] = {
    { ControlKind::Label, IDC_ATCMD_PASSWORD_LABEL, "Password:", 7, 9, 36, 8 },
    { ControlKind::Edit, IDC_ATCMD_PASSWORD, "", 46, 7, 90, 12, fw::UpperCase },
    { ControlKind::PushButton, IDC_ATCMD_VERIFY, "Verify", 142, 6, 50, 14 },
    { ControlKind::ComboDropDown, IDC_ATCMD_EXAMPLES,
        "[ example ]\n03090000000000000000\n04091122334455667788", 7, 26, 185, 14, fw::VScroll | fw::Disabled },
    { ControlKind::Edit, IDC_ATCMD_COMMAND, "", 7, 44, 185, 28, fw::Multiline | fw::VScroll | fw::Border, "Command to transmit" },
    { ControlKind::PushButton, IDC_ATCMD_TRANSMIT, "Transmit command", 198, 44, 70, 14, fw::Disabled },
    { ControlKind::PushButton, IDC_ATCMD_PAGES, "A Application", 198, 62, 70, 14 },
    { ControlKind::PushButton, IDC_ATCMD_CLEAR, "Clear", 198, 80, 70, 14 },
    { ControlKind::Edit, IDC_ATCMD_NEW_PASSWORD, "", 7, 80, 120, 12, fw::UpperCase | fw::Disabled, "New password" },
    { ControlKind::PushButton, IDC_ATCMD_UPDATE, "Update password", 132, 79, 60, 14, fw::Disabled },
    { ControlKind::Edit, IDC_ATCMD_LOG, "", 7, 100, 261, 110, fw::Multiline | fw::ReadOnly | fw::VScroll | fw::Border, "Log" },
    { ControlKind::PushButton, IDCANCEL, "Exit", 218, 214, 50, 14 },
};

// 203: the page list with its line numbers and status on the left, password
// and the strengthen test on the right; no close button.
constexpr ControlTemplate kAt88rf020[] = {
    { ControlKind::Label, IDC_AT_LINE_NUMBERS, "00\n01\n02\n03\n04\n05\n06\n07\n08\n09\n10\n11\n12\n13\n14\n15", 7,
        8, 14, 150, fw::RightText },
    { ControlKind::ListBox, IDC_AT_PAGES, "", 24, 7, 130, 154, fw::VScroll | fw::Border },
    { ControlKind::Edit, IDC_AT_EDITOR, "", 7, 181, 10, 4, fw::Hidden | fw::UpperCase },
    { ControlKind::Edit, IDC_AT_STATUS, "", 160, 7, 120, 154, fw::Multiline | fw::ReadOnly | fw::VScroll | fw::Border, "Status" },
    { ControlKind::PushButton, IDC_AT_READ_LOW, "Read(0-15)", 24, 166, 50, 14 },
    { ControlKind::PushButton, IDC_AT_READ_HIGH, "Read(16-31)", 80, 166, 50, 14 },
    { ControlKind::PushButton, IDC_AT_WRITE, "Write", 136, 166, 50, 14 },
    { ControlKind::Label, IDC_AT_PASSWORD_LABEL, "Password", 288, 9, 40, 8 },
    { ControlKind::Edit, IDC_AT_PASSWORD, "", 288, 20, 90, 12 },
    { ControlKind::PushButton, IDC_AT_VERIFY, "Verify", 288, 36, 50, 14 },
    { ControlKind::Label, IDC_AT_NOTE, "Note: Verify before Read and Write!", 288, 54, 110, 8 },
    { ControlKind::Label, IDC_AT_CARD_NOTE, "Before Verify,card off reader,then replace it!", 288, 66, 110, 18 },
    { ControlKind::CheckBox, IDC_AT_UPDATE_KEY, "update key", 288, 88, 60, 10 },
    { ControlKind::Edit, IDC_AT_NEW_PASSWORD, "", 288, 100, 90, 12, fw::UpperCase, "New password" },
    { ControlKind::PushButton, IDC_AT_UPDATE, "update PWD", 288, 116, 50, 14 },
    { ControlKind::GroupBox, -1, "Strengthen test", 288, 136, 110, 44 },
    { ControlKind::PushButton, IDC_AT_HALT, "HALT", 296, 154, 44, 14 },
    { ControlKind::PushButton, IDC_AT_COUNT, "COUNT", 346, 154, 44, 14 },
};

constexpr fw::DialogTemplate kDialogs[] = {
    { IDD_ICODE2, "I-CODE2 CARD", 340, 284, kSongti, 11, fw::DialogPopup, kIcode2 },
    { IDD_ID_CARD, "ID CARD    read card serial number", 187, 142, kSongti, 10, fw::DialogPopup, kIdCard },
    { IDD_AT88RF020_CMD, "AT88RF020 CARD", 275, 232, kSystem, 10, fw::DialogPopup, kAt88rf020Cmd },
    { IDD_AT88RF020, "AT88RF020 CARD", 405, 186, kSongti, 11, fw::DialogPopup, kAt88rf020 },
};

} // namespace

std::span<const fw::DialogTemplate> labelDialogs() { return kDialogs; }

} // namespace pavo::res
