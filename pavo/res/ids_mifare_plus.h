// Control ids of the MF-PLUS dialog and its four level pages. The numbers are
// the templates' own; the level-3 page reuses numbers of the dialog and of
// the other pages for controls of its own.
#pragma once

namespace pavo::ids {

inline constexpr int IDD_MF_PLUS = 217;
inline constexpr int IDD_MF_PLUS_LEVEL0 = 218;
inline constexpr int IDD_MF_PLUS_LEVEL1 = 219;
inline constexpr int IDD_MF_PLUS_LEVEL2 = 220;
inline constexpr int IDD_MF_PLUS_LEVEL3 = 221;

// Dialog 217.
inline constexpr int IDC_MFP_LOG = 1002; // list box: the last outcomes, at most 4 lines
inline constexpr int IDC_MFP_LEVELS = 1113; // tab control, one tab per level page

// Page 218, level 0.
inline constexpr int IDC_MFP_L0_KEY = 1101;
inline constexpr int IDC_MFP_L0_KEY_NUMBER = 1102;
inline constexpr int IDC_MFP_L0_WRITE_PERSO = 1103; // "Key-Setting"
inline constexpr int IDC_MFP_L0_COMMIT_PERSO = 1104; // "Upgrade to Level-1"

// Page 219, level 1: each key field with its button.
inline constexpr int IDC_MFP_L1_AUTH_KEY = 1108;
inline constexpr int IDC_MFP_L1_AUTHENTICATE = 1105;
inline constexpr int IDC_MFP_L1_TO_L2_KEY = 1109;
inline constexpr int IDC_MFP_L1_TO_L2 = 1106;
inline constexpr int IDC_MFP_L1_TO_L3_KEY = 1110;
inline constexpr int IDC_MFP_L1_TO_L3 = 1107;

// Page 220, level 2.
inline constexpr int IDC_MFP_L2_TO_L3_KEY = 1111;
inline constexpr int IDC_MFP_L2_TO_L3 = 1107;

// Page 221, level 3.
inline constexpr int IDC_MFP_L3_KEY = 1114;
inline constexpr int IDC_MFP_L3_KEY_NUMBER = 1115;
inline constexpr int IDC_MFP_L3_VERIFY = 1112;
inline constexpr int IDC_MFP_L3_UPDATE = 1087;
inline constexpr int IDC_MFP_L3_SECTOR = 1116;
inline constexpr int IDC_MFP_L3_SECTOR_KEY = 1117;
inline constexpr int IDC_MFP_L3_VERIFY_SECTOR = 1113;
inline constexpr int IDC_MFP_L3_FIRST_BLOCK = 1118; // "Blk-Start"
inline constexpr int IDC_MFP_L3_BLOCK_COUNT = 1019; // "Blocks:"
inline constexpr int IDC_MFP_L3_BLOCK = 1119; // "Block:", of Write and the value operations
inline constexpr int IDC_MFP_L3_READ = 1038;
inline constexpr int IDC_MFP_L3_BLOCKS_READ = 1001; // drop-down list, one hex line per block
inline constexpr int IDC_MFP_L3_WRITE = 1039;
inline constexpr int IDC_MFP_L3_DATA = 1020;
inline constexpr int IDC_MFP_L3_INIT_VALUE = 1120; // "Initival"
inline constexpr int IDC_MFP_L3_INCREMENT = 1121;
inline constexpr int IDC_MFP_L3_DECREMENT = 1122;
inline constexpr int IDC_MFP_L3_READ_VALUE = 1123;
inline constexpr int IDC_MFP_L3_INITIAL_VALUE = 1124;
inline constexpr int IDC_MFP_L3_ADD_AMOUNT = 1125;
inline constexpr int IDC_MFP_L3_SUBTRACT_AMOUNT = 1126;
inline constexpr int IDC_MFP_L3_VALUE_READ = 1127;

} // namespace pavo::ids
