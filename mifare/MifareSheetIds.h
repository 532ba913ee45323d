// Control ids of the Mifare One dialog (154) and its Load key (168), Verify Key
// (155) and Read and write (157) pages. The numbers are the templates' own;
// one number names different controls in different templates.
#pragma once

namespace pavo::ids {

// Pages 168 and 155.
inline constexpr int IDC_KEY_SET = 1001;  // combo, hidden: key set 1 to 3
inline constexpr int IDC_KEYA = 1003;
inline constexpr int IDC_KEYB = 1004;

// Page 168.
inline constexpr int IDC_KEY_ROWS = 1002;        // list: one key per key slot
inline constexpr int IDC_LOAD_KEYS = 1005;
inline constexpr int IDC_KEY_ROW_LABELS = 1007;  // "00" to "15", one per line
inline constexpr int IDC_KEY_TEXT = 1009;
inline constexpr int IDC_CHANGE_ROWS = 1010;
inline constexpr int IDC_PRESET_1 = 1011;
inline constexpr int IDC_PRESET_2 = 1012;
inline constexpr int IDC_PRESET_3 = 1013;

// Page 155.
inline constexpr int IDC_KEY_SET_LABEL = 1007;
inline constexpr int IDC_SECTOR_LABEL = 1006;
inline constexpr int IDC_SECTOR_RANGE = 1009;
inline constexpr int IDC_VERIFY = 1012;
inline constexpr int IDC_SECTOR = 1013;

// Page 157.
inline constexpr int IDC_BLOCK_LABEL = 1007;
inline constexpr int IDC_BLOCK_RANGE = 1006;
inline constexpr int IDC_ASCII_LABEL = 1009;
inline constexpr int IDC_HEX_LABEL = 1010;
inline constexpr int IDC_RW_STATUS = 1011;
inline constexpr int IDC_ASCII_DATA = 1015;
inline constexpr int IDC_HEX_DATA = 1016;
inline constexpr int IDC_READ_BLOCK = 1017;
inline constexpr int IDC_WRITE_HEX = 1018;
inline constexpr int IDC_WRITE_ASCII = 1019;
inline constexpr int IDC_BLOCKS = 1082;  // the blocks of the verified sector

}  // namespace pavo::ids
