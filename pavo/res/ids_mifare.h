// Control ids of the Mifare Classic dialogs and pages. The numbers are the
// templates' own; one number names different controls in different templates,
// so names carry the dialog they belong to where they would clash.
#pragma once

namespace pavo::ids {

// Pages 168 and 155.
inline constexpr int IDC_KEY_SET = 1001; // combo, hidden: key set 1 to 3
inline constexpr int IDC_KEYA = 1003;
inline constexpr int IDC_KEYB = 1004;

// Page 168.
inline constexpr int IDC_KEY_ROWS = 1002; // list: one key per key slot
inline constexpr int IDC_LOAD_KEYS = 1005;
inline constexpr int IDC_KEY_ROW_LABELS = 1007; // "00" to "15", one per line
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
inline constexpr int IDC_BLOCKS = 1082; // the blocks of the verified sector

// Page 160, Value Operate.
inline constexpr int IDC_VALUE_BLOCK_INDEX = 1001;
inline constexpr int IDC_VALUE_KEYA = 1003;
inline constexpr int IDC_VALUE_KEYB = 1004;
inline constexpr int IDC_VALUE_BLOCK_LABEL = 1006;
inline constexpr int IDC_VALUE_SECTOR_LABEL = 1007;
inline constexpr int IDC_VALUE_ADDRESS = 1009;
inline constexpr int IDC_VALUE_SECTOR = 1013;
inline constexpr int IDC_VALUE_INIT = 1014;
inline constexpr int IDC_VALUE_READ = 1015;
inline constexpr int IDC_VALUE_ADD = 1016;
inline constexpr int IDC_VALUE_SUB = 1017;
inline constexpr int IDC_VALUE_INIT_BUTTON = 1019;
inline constexpr int IDC_VALUE_READ_BUTTON = 1020;
inline constexpr int IDC_VALUE_ADD_BUTTON = 1021;
inline constexpr int IDC_VALUE_SUB_BUTTON = 1022;

// Page 162, Update Key.
inline constexpr int IDC_UPDATE_SECTOR = 1001;
inline constexpr int IDC_UPDATE_KEYA_LABEL = 1006;
inline constexpr int IDC_UPDATE_SECTOR_LABEL = 1007;
inline constexpr int IDC_UPDATE_KEYB_LABEL = 1009;
inline constexpr int IDC_UPDATE_CONTROL_LABEL = 1010;
inline constexpr int IDC_UPDATE_KEYA = 1014;
inline constexpr int IDC_UPDATE_KEYB = 1015;
inline constexpr int IDC_UPDATE_CONTROL_WORD = 1016;
inline constexpr int IDC_UPDATE_CHANGE_WORD = 3;
inline constexpr int IDC_UPDATE_WRITE = 2;

// Page 158, Auto Test.
inline constexpr int IDC_AUTO_TEST = 4;
inline constexpr int IDC_AUTO_KEY_SET = 1001;
inline constexpr int IDC_AUTO_LINES = 1002;
inline constexpr int IDC_AUTO_KEYA = 1003;
inline constexpr int IDC_AUTO_KEYB = 1004;
inline constexpr int IDC_AUTO_FAULT_LABEL = 1006;
inline constexpr int IDC_AUTO_OK_LABEL = 1007;
inline constexpr int IDC_AUTO_SERIAL_LABEL = 1009;
inline constexpr int IDC_AUTO_SERIAL = 1010;
inline constexpr int IDC_AUTO_KEY_SET_LABEL = 1011;
inline constexpr int IDC_AUTO_STATUS = 1012;
inline constexpr int IDC_AUTO_OK_COUNT = 1013;
inline constexpr int IDC_AUTO_FAULT_COUNT = 1014;
inline constexpr int IDC_AUTO_STOP = 1018;

// Control ids of the Mifare shortcut dialogs: prefixed, as other Mifare
// templates give the same numbers other names.
// 144, the multi-sector read and write: per sector a check box, a label and a
// list, sector s at index s of the tables.
inline constexpr int IDC_MRW_KEYA = 1003;
inline constexpr int IDC_MRW_KEYB = 1004;
inline constexpr int IDC_MRW_SELECT_ALL = 1020;
inline constexpr int IDC_MRW_CLEAR_ALL = 1021;
inline constexpr int IDC_MRW_SECTOR_CHECK0 = 1022; // sector s: 1022 + s
inline constexpr int IDC_MRW_READ = 1038;
inline constexpr int IDC_MRW_STATUS = 1043;
inline constexpr int IDC_MRW_BLOCK_DATA = 1063;
inline constexpr int IDC_MRW_WRITE = 1064;
inline constexpr int IDC_MRW_MESSAGES = 1065;
inline constexpr int IDC_MRW_PROGRESS = 1077;
inline constexpr int kMrwSectorCount = 16;
inline constexpr int IDC_MRW_SECTOR_LIST[kMrwSectorCount] = { 1002, 1005, 1006, 1008, 1013, 1015, 1017, 1019,
    1048, 1050, 1052, 1054, 1056, 1058, 1060, 1062 };
inline constexpr int IDC_MRW_SECTOR_LABEL[kMrwSectorCount] = { 1007, 1009, 1010, 1011, 1012, 1014, 1016, 1018,
    1047, 1049, 1051, 1053, 1055, 1057, 1059, 1061 };
// 188, the S70 shortcut read-write.
inline constexpr int IDC_S70_SECTOR = 1001;
inline constexpr int IDC_S70_BLOCKS = 1002;
inline constexpr int IDC_S70_KEY_SET = 1003;
inline constexpr int IDC_S70_KEYA = 1004;
inline constexpr int IDC_S70_KEYB = 1005;
inline constexpr int IDC_S70_BLOCK_NUMBERS = 1006;
inline constexpr int IDC_S70_SECTOR_LABEL = 1007;
inline constexpr int IDC_S70_KEY_SET_LABEL = 1011;
inline constexpr int IDC_S70_EDITOR = 1013;
inline constexpr int IDC_S70_WRITE = 1018;

} // namespace pavo::ids
