// Dialog and control ids of the label, ID card and AT88RF020 dialogs. The
// numbers are the templates' own; one number names different controls in
// different templates, so names carry the dialog they belong to.
#pragma once

namespace pavo::ids {

inline constexpr int IDD_ICODE2 = 202;
inline constexpr int IDD_AT88RF020 = 203; // the page dialog
inline constexpr int IDD_ID_CARD = 214;
inline constexpr int IDD_AT88RF020_CMD = 215;

// 202, the I-CODE2 label.
inline constexpr int IDC_ICODE_COMMANDS = 1001; // further commands
inline constexpr int IDC_ICODE_BLOCKS = 1002;
inline constexpr int IDC_ICODE_SERIAL_LABEL = 1007;
inline constexpr int IDC_ICODE_ROW_NUMBERS = 1008;
inline constexpr int IDC_ICODE_AFI_LABEL = 1011;
inline constexpr int IDC_ICODE_DSFID_LABEL = 1012;
inline constexpr int IDC_ICODE_SERIAL = 1013;
inline constexpr int IDC_ICODE_AFI = 1014;
inline constexpr int IDC_ICODE_BLOCK_STATUS = 1015;
inline constexpr int IDC_ICODE_STATUS = 1016; // parameter operations
inline constexpr int IDC_ICODE_DSFID = 1017;
inline constexpr int IDC_ICODE_EDITOR = 1018;
inline constexpr int IDC_ICODE_SPARE = 1028; // nothing ever writes it
inline constexpr int IDC_ICODE_WRITE = 1064;
inline constexpr int IDC_ICODE_LOCK_BLOCK = 1065;
inline constexpr int IDC_ICODE_READ_HIGH = 1066; // blocks 16 to 27
inline constexpr int IDC_ICODE_READ_LOW = 1067; // blocks 0 to 15
inline constexpr int IDC_ICODE_WRITE_AFI = 1078;
inline constexpr int IDC_ICODE_WRITE_DSFID = 1079;
inline constexpr int IDC_ICODE_LOCK_AFI = 1080;
inline constexpr int IDC_ICODE_LOCK_DSFID = 1081;
inline constexpr int IDC_ICODE_SYSTEM_INFO = 1082;

// 214, the ID card.
inline constexpr int IDC_ID_READ = 1038;
inline constexpr int IDC_ID_CLEAR = 1072;
inline constexpr int IDC_ID_SERIALS = 1086;

// 215, the AT88RF020 command dialog.
inline constexpr int IDC_ATCMD_EXAMPLES = 1001;
inline constexpr int IDC_ATCMD_PASSWORD_LABEL = 1006;
inline constexpr int IDC_ATCMD_UPDATE = 1023;
inline constexpr int IDC_ATCMD_VERIFY = 1024;
inline constexpr int IDC_ATCMD_TRANSMIT = 1047;
inline constexpr int IDC_ATCMD_PAGES = 1048; // "A Application"
inline constexpr int IDC_ATCMD_CLEAR = 1072;
inline constexpr int IDC_ATCMD_LOG = 1086;
inline constexpr int IDC_ATCMD_PASSWORD = 1088;
inline constexpr int IDC_ATCMD_COMMAND = 1099;
inline constexpr int IDC_ATCMD_NEW_PASSWORD = 1100;

// 203, the AT88RF020 page dialog.
inline constexpr int IDC_AT_PAGES = 1002;
inline constexpr int IDC_AT_PASSWORD_LABEL = 1006;
inline constexpr int IDC_AT_LINE_NUMBERS = 1007;
inline constexpr int IDC_AT_NOTE = 1009;
inline constexpr int IDC_AT_CARD_NOTE = 1010;
inline constexpr int IDC_AT_PASSWORD = 1013;
inline constexpr int IDC_AT_NEW_PASSWORD = 1014;
inline constexpr int IDC_AT_STATUS = 1015;
inline constexpr int IDC_AT_EDITOR = 1018;
inline constexpr int IDC_AT_UPDATE_KEY = 1022; // check box
inline constexpr int IDC_AT_UPDATE = 1023;
inline constexpr int IDC_AT_VERIFY = 1024;
inline constexpr int IDC_AT_WRITE = 1064;
inline constexpr int IDC_AT_READ_HIGH = 1066; // pages 16 to 31
inline constexpr int IDC_AT_READ_LOW = 1067; // pages 0 to 15
inline constexpr int IDC_AT_HALT = 1080;
inline constexpr int IDC_AT_COUNT = 1081;

// Refusals of the label and AT88RF020 dialogs.
inline constexpr int IDS_LABEL_LINE_NOT_BLOCK = 61940; // %1 line index, %2 bytes a line
inline constexpr int IDS_KEY_FILE_NOT_WRITTEN = 61941; // %1 the key file's path

} // namespace pavo::ids
