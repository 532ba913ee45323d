// Ids of the contact memory card dialogs (SLE4442, SLE4428, AT24C64): the
// templates, their controls and the strings only this area shows. The control
// numbers are the templates' own; one number names different controls in
// different templates, so names carry their dialog (42, 28, 64).
#pragma once

namespace pavo::ids {

inline constexpr int IDD_4442_CARD = 176;
inline constexpr int IDD_42_CRW_PAGE = 178;
inline constexpr int IDD_42_AUTHEN_PAGE = 179;
inline constexpr int IDD_42_PROTECT_PAGE = 184;
inline constexpr int IDD_4428_CARD = 209;
inline constexpr int IDD_24C64_CARD = 213;

// Page 179 "Password".
inline constexpr int IDC_42_PASSWORD_HINT = 1006;
inline constexpr int IDC_42_VERIFY_LABEL = 1007;
inline constexpr int IDC_42_NEW_PASSWORD_LABEL = 1008;
inline constexpr int IDC_42_LOCK_NOTE = 1009;
inline constexpr int IDC_42_UPDATE_RESULT = 1010;
inline constexpr int IDC_42_PASSWORD = 1013;
inline constexpr int IDC_42_VERIFY = 1066;
inline constexpr int IDC_42_UPDATE = 1071;
inline constexpr int IDC_42_NEW_PASSWORD = 1072;

// Page 178 "Common data read and write".
inline constexpr int IDC_42_LINES = 1005;
inline constexpr int IDC_42_COLUMN_HEADER = 1006;
inline constexpr int IDC_42_ROW_LABELS = 1007;
inline constexpr int IDC_42_STATUS = 1009;
inline constexpr int IDC_42_LINE_EDITOR = 1013;
inline constexpr int IDC_42_READ = 1038;
inline constexpr int IDC_42_WRITE = 1039;

// Page 184 "Protect Zone".
inline constexpr int IDC_42_PROTECT_STATUS = 1006;
inline constexpr int IDC_42_PROTECT_LABEL = 1007;
inline constexpr int IDC_42_PROTECT_BITS = 1013;
inline constexpr int IDC_42_READ_PROTECT = 1070;
inline constexpr int IDC_42_WRITE_PROTECT = 1071;

// Dialog 209 "4428 CARD".
inline constexpr int IDC_28_STATUS = 1007;
inline constexpr int IDC_28_READ = 1038;
inline constexpr int IDC_28_WRITE = 1039;
inline constexpr int IDC_28_READ_PRO = 1040;
inline constexpr int IDC_28_WRITE_PRO = 1041;
inline constexpr int IDC_28_CLEAR = 1072;
inline constexpr int IDC_28_VERIFY = 1086;
inline constexpr int IDC_28_UPDATE_KEY = 1087;
inline constexpr int IDC_28_PASSWORD = 1088;
inline constexpr int IDC_28_PAGE = 1089;
inline constexpr int IDC_28_ADDR = 1090;
inline constexpr int IDC_28_NEW_PASSWORD = 1091;
inline constexpr int IDC_28_LINES = 1092;
inline constexpr int IDC_28_RESULTS = 1093;
inline constexpr int IDC_28_PROT_DATA = 1094;
inline constexpr int IDC_28_LINE_EDITOR = 1095;
inline constexpr int IDC_28_PROT_LEN = 1096;

// Dialog 213 "24C64 CARD".
inline constexpr int IDC_64_STATUS = 1007;
inline constexpr int IDC_64_READ = 1038;
inline constexpr int IDC_64_WRITE = 1039;
inline constexpr int IDC_64_LINES = 1092;
inline constexpr int IDC_64_LINE_EDITOR = 1096;
inline constexpr int IDC_64_PAGE = 1097;

// Strings of this area, in a block of their own.
inline constexpr int IDS_PROTECTION_BITS = 62100; // " protection bits"
inline constexpr int IDS_REOPEN_DIALOG = 62101; // the editor open without a selected line
inline constexpr int IDS_WRITING = 62102; // "Writing..."
inline constexpr int IDS_CHECK_CARD_INSERTED = 62103; // no memory card answers
inline constexpr int IDS_LINE_DATA = 62104; // "line data"
inline constexpr int IDS_COMPLETE = 62105; // " complete!"
inline constexpr int IDS_LINE_NOT_16_BYTES = 62106; // a line refused before anything is written; %1 its label
inline constexpr int IDS_PROTECT_BITS_FORMAT = 62107; // Write protect bit with a field that is not four bytes

} // namespace pavo::ids
