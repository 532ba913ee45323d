// Ids of the reader's own dialogs: the device panel, the LCD dialog, the More
// Test host and its two pages (common functions, device functions). The
// control numbers are the templates' own; names carry their dialog where one
// number names different controls (COM, DEV, PANEL, LCD).
#pragma once

namespace pavo::ids {

inline constexpr int IDD_COM_FUNC_TEST = 105;
inline constexpr int IDD_DEVICE = 131;
inline constexpr int IDD_MORE_TEST = 143;
inline constexpr int IDD_DEV_FUN_TEST = 149;
inline constexpr int IDD_LCD = 187;

// Page 105 "Common function test".
inline constexpr int IDC_COM_TRANSFER_RESULT = 1002;
inline constexpr int IDC_COM_KEY = 1013;
inline constexpr int IDC_COM_RESULT = 1014;
inline constexpr int IDC_COM_ADDR = 1015;
inline constexpr int IDC_COM_SOURCE = 1016;
inline constexpr int IDC_COM_ENCRYPT = 1025;
inline constexpr int IDC_COM_DECRYPT = 1026;
inline constexpr int IDC_COM_TO_EEPROM = 1029;
inline constexpr int IDC_COM_TO_REGISTER = 1030;

// Page 149 "Device functions test".
inline constexpr int IDC_DEV_RESET_TIME = 1022;
inline constexpr int IDC_DEV_HEX_SOURCE = 1029;
inline constexpr int IDC_DEV_READ = 1030;
inline constexpr int IDC_DEV_WRITE = 1031;
inline constexpr int IDC_DEV_RESET_TEST = 1032;
inline constexpr int IDC_DEV_VERSION_TEST = 1033;
inline constexpr int IDC_DEV_HEX_TO_BYTES = 1034;
inline constexpr int IDC_DEV_BYTES_TO_HEX = 1036;
inline constexpr int IDC_DEV_ASC_SOURCE = 1038;
inline constexpr int IDC_DEV_OFFSET = 1039;
inline constexpr int IDC_DEV_LENGTH = 1040;
inline constexpr int IDC_DEV_WRITE_DATA = 1041;
inline constexpr int IDC_DEV_ASC_LENGTH = 1044;
inline constexpr int IDC_DEV_RESULTS = 1098;

// Dialog 131 "Device".
inline constexpr int IDC_PANEL_BEEP = 3;
inline constexpr int IDC_PANEL_REFRESH_LED = 4;
inline constexpr int IDC_PANEL_REFRESH_TIME = 5;
inline constexpr int IDC_PANEL_BEEP_TIME = 1000;
inline constexpr int IDC_PANEL_LED_DATE = 1003;
inline constexpr int IDC_PANEL_LED_TIME = 1004;
inline constexpr int IDC_PANEL_LED_DIGITS = 1005;
inline constexpr int IDC_PANEL_YEAR = 1076;
inline constexpr int IDC_PANEL_MONTH = 1077;
inline constexpr int IDC_PANEL_DAY = 1078;
inline constexpr int IDC_PANEL_HOUR = 1079;
inline constexpr int IDC_PANEL_MINUTE = 1080;
inline constexpr int IDC_PANEL_SECOND = 1081;
inline constexpr int IDC_PANEL_DIGITS = 1082;

// Dialog 187 "LCD operation".
inline constexpr int IDC_LCD_EXIT = 3;
inline constexpr int IDC_LCD_TEXT = 1013;
inline constexpr int IDC_LCD_LIGHT_ON = 1069;
inline constexpr int IDC_LCD_LIGHT_OFF = 1070;
inline constexpr int IDC_LCD_SHOW = 1071;
inline constexpr int IDC_LCD_CLEAR = 1072;

// Strings only this area shows.
inline constexpr int IDS_TRANSFER_ERROR = 62500; // "rk_transfer ERROR!"
inline constexpr int IDS_TRANSFER_OK = 62501; // "rk_transfer OK!"
inline constexpr int IDS_RESTORE_ERROR = 62502; // "rk_restore ERROR!"
inline constexpr int IDS_RESTORE_OK = 62503; // "rk_restore OK!"
inline constexpr int IDS_FIRST_CHARS = 62504; // "The First %d chars"
inline constexpr int IDS_CONTENT_HEX = 62505; // "Content(HEX)is：%s"
inline constexpr int IDS_REFRESH_LED_ERROR = 62506; // "Refrush LED error!"
inline constexpr int IDS_LIGHT = 62507; // "Light"
inline constexpr int IDS_BACKLIGHT_OFF = 62508; // "Backlight off"
inline constexpr int IDS_SHOW = 62509; // "Show"
inline constexpr int IDS_CLEAR = 62510; // "Clear"
inline constexpr int IDS_CONVERSION_TOO_LONG = 62511; // a conversion refused before the library is called

} // namespace pavo::ids
