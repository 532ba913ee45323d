// Resource ids of Corvid: commands, strings, templates and controls. One
// number names different controls in different forms, so control names carry
// their form (IDC_DIR_..., IDC_KEY_..., IDC_FILE_..., IDC_PURSE_...).
#pragma once

namespace corvid::ids {

// Main frame resources (menu, toolbar, accelerators, document template string).
inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDS_DOCUMENT_TEMPLATE = 128;
inline constexpr int IDS_APP_TITLE = 57344; // "Corvid"
inline constexpr int IDS_IDLE_MESSAGE = 57345; // "就绪"

// Commands.
inline constexpr int ID_CONNECT = 32771;
inline constexpr int ID_DISCONNECT = 32772;
inline constexpr int ID_VIEW_DIRECTORY = 32773;
inline constexpr int ID_VIEW_KEYS = 32774;
inline constexpr int ID_VIEW_FILES = 32775;
inline constexpr int ID_VIEW_PURSE = 32776;
inline constexpr int ID_EXIT_SYSTEM = 32777;
inline constexpr int ID_APP_ABOUT = 57664;
// Framework commands reached only through the standard accelerator table.
inline constexpr int ID_FILE_NEW = 57600;
inline constexpr int ID_FILE_OPEN = 57601;
inline constexpr int ID_FILE_SAVE = 57603;
inline constexpr int ID_FILE_PRINT = 57607;
inline constexpr int ID_EDIT_UNDO = 57643;
inline constexpr int ID_EDIT_CUT = 57635;
inline constexpr int ID_EDIT_COPY = 57634;
inline constexpr int ID_EDIT_PASTE = 57637;
inline constexpr int ID_NEXT_PANE = 57680;
inline constexpr int ID_PREV_PANE = 57681;

// Icon.
inline constexpr int IDI_MAINFRAME = 128;

// Templates.
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_OPEN_PORT = 136;
inline constexpr int IDD_DIRECTORY_FORM = 101;
inline constexpr int IDD_KEY_FORM = 131;
inline constexpr int IDD_FILE_FORM = 132;
inline constexpr int IDD_PURSE_FORM = 134;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// The log pane's list box.
inline constexpr int IDC_LOG_LIST = 1234;

// Open-port dialog.
inline constexpr int IDC_PORT_USB = 1001;
inline constexpr int IDC_PORT_SERIAL = 1002;
inline constexpr int IDC_PORT_LIST = 1033;
inline constexpr int IDC_BAUD_LIST = 1034;
inline constexpr int IDC_PORT_OK = 1035;
inline constexpr int IDC_PORT_CANCEL = 1036;

// Directory form.
inline constexpr int IDC_DIR_SELECT = 1000;
inline constexpr int IDC_DIR_MAIN_APP = 1001;
inline constexpr int IDC_DIR_GENERAL_APP = 1002;
inline constexpr int IDC_DIR_SELECT_ID = 1003;
inline constexpr int IDC_DIR_EXTERNAL_KEY = 1004;
inline constexpr int IDC_DIR_VERIFY = 1005;
inline constexpr int IDC_DIR_DELETE = 1006;
inline constexpr int IDC_DIR_NEW_ID = 1007;
inline constexpr int IDC_DIR_CREATE = 1008;
inline constexpr int IDC_DIR_SPACE = 1009;
inline constexpr int IDC_DIR_RIGHT_NONE = 1010;
inline constexpr int IDC_DIR_RIGHT_EXTERNAL = 1011;
inline constexpr int IDC_DIR_RIGHT_PIN = 1012;
inline constexpr int IDC_DIR_KIND = 1031;
inline constexpr int IDC_DIR_NAME = 1032;

// Key form.
inline constexpr int IDC_KEY_EXTERNAL_AUTH = 1001;
inline constexpr int IDC_KEY_USER_PIN = 1002;
inline constexpr int IDC_KEY_LINE_PROTECTION = 1003;
inline constexpr int IDC_KEY_LOAD = 1004;
inline constexpr int IDC_KEY_PURCHASE = 1005;
inline constexpr int IDC_KEY_FILE_ID = 1013;
inline constexpr int IDC_KEY_FILE_SIZE = 1014;
inline constexpr int IDC_KEY_CREATE_FILE = 1015;
inline constexpr int IDC_KEY_INSTALL_TEXT = 1016;
inline constexpr int IDC_KEY_INSTALL = 1017;
inline constexpr int IDC_KEY_CHANGE_EXTERNAL = 1018;
inline constexpr int IDC_KEY_CHANGE_OLD = 1019;
inline constexpr int IDC_KEY_CHANGE_NEW = 1020;
inline constexpr int IDC_KEY_UPDATE = 1021;
inline constexpr int IDC_KEY_INSTALL_HINT = 1028;
inline constexpr int IDC_KEY_OLD_HINT = 1029;
inline constexpr int IDC_KEY_NEW_HINT = 1030;

// Application file form.
inline constexpr int IDC_FILE_BINARY = 1001;
inline constexpr int IDC_FILE_FIXED = 1002;
inline constexpr int IDC_FILE_VARIABLE = 1003;
inline constexpr int IDC_FILE_CYCLIC = 1004;
inline constexpr int IDC_FILE_VERIFY_EXTERNAL = 1010;
inline constexpr int IDC_FILE_VERIFY_PIN = 1011;
inline constexpr int IDC_FILE_NEW_ID = 1013;
inline constexpr int IDC_FILE_NEW_LENGTH = 1014;
inline constexpr int IDC_FILE_CREATE = 1015;
inline constexpr int IDC_FILE_VERIFY = 1016;
inline constexpr int IDC_FILE_READ = 1017;
inline constexpr int IDC_FILE_NEW_ENCRYPTION = 1020;
inline constexpr int IDC_FILE_READ_RIGHT = 1021;
inline constexpr int IDC_FILE_WRITE_RIGHT = 1022;
inline constexpr int IDC_FILE_VERIFY_TEXT = 1023;
inline constexpr int IDC_FILE_WRITE = 1024;
inline constexpr int IDC_FILE_DATA_READ = 1025;
inline constexpr int IDC_FILE_DATA_WRITE = 1026;
inline constexpr int IDC_FILE_ID = 1027;
inline constexpr int IDC_FILE_LENGTH = 1028;
inline constexpr int IDC_FILE_OFFSET = 1029;
inline constexpr int IDC_FILE_MODE = 1030;
inline constexpr int IDC_FILE_LINE_KEY = 1031;

// Purse form.
inline constexpr int IDC_PURSE_VERIFY = 1016;
inline constexpr int IDC_PURSE_CREDIT = 1017;
inline constexpr int IDC_PURSE_PURCHASE_AMOUNT = 1020;
inline constexpr int IDC_PURSE_PURCHASE = 1021;
inline constexpr int IDC_PURSE_BALANCE = 1022;
inline constexpr int IDC_PURSE_BALANCE_TEXT = 1023;
inline constexpr int IDC_PURSE_PIN = 1026;
inline constexpr int IDC_PURSE_CREDIT_AMOUNT = 1027;
inline constexpr int IDC_PURSE_LOAD_KEY = 1028;
inline constexpr int IDC_PURSE_PURCHASE_KEY = 1029;

} // namespace corvid::ids
