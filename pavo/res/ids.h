// Resource and command ids of Pavo. The numbers are part of the program's
// identity (string-table entries and commands are found by them): never renumber.
#pragma once

namespace pavo::ids {

// Shared resources of the main frame (menu, toolbar, accelerators, icon, template).
inline constexpr int IDR_MAINFRAME = 128;

// Dialog templates.
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_INIT_PORT = 132;
inline constexpr int IDD_CARD_TREE = 152;
inline constexpr int IDD_READER_VERSION = 199;
inline constexpr int IDD_CARD_TYPE = 205;
inline constexpr int IDD_SELECT_READER = 206;
// Mifare Classic.
inline constexpr int IDD_MIFARE_ONE_RW = 144;
inline constexpr int IDD_MIFARE_ONE = 154;
inline constexpr int IDD_AUTHEN_PAGE = 155;
inline constexpr int IDD_RW_OPER_PAGE = 157;
inline constexpr int IDD_AUTO_TEST_PAGE = 158;
inline constexpr int IDD_VAL_OPER_PAGE = 160;
inline constexpr int IDD_CHANG_KEY_PAGE = 162;
inline constexpr int IDD_LOAD_KEY_PAGE = 168;
inline constexpr int IDD_S70 = 188;

// Icons.
inline constexpr int IDI_APP = 128;
inline constexpr int IDI_OPERATION = 164;
inline constexpr int IDI_ROOT = 165;
inline constexpr int IDI_CARD = 167;
inline constexpr int IDI_PROTOCOL = 200;
inline constexpr int IDI_READER = 207;

// Commands.
inline constexpr int ID_OPEN_PORT = 32771;
inline constexpr int ID_CLOSE_PORT = 32772;
inline constexpr int ID_APP_EXIT_CMD = 32775;
inline constexpr int ID_DEVICE_OPERATION = 32776;
inline constexpr int ID_OPEN_SERIAL_PORT = 32785;
inline constexpr int ID_CLOSE_SERIAL_PORT = 32786;
inline constexpr int ID_SHOW_READER_VERSION = 32789;
inline constexpr int ID_GET_CARD_TYPE = 32790;
inline constexpr int ID_CARD_TEST = 32791;
inline constexpr int ID_CHOOSE_DEVICE = 32795;
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_VIEW_TOOLBAR = 59392;
inline constexpr int ID_VIEW_STATUS_BAR = 59393;
// Framework commands reached only through the standard accelerator table (print
// setup and preview through none: the frame still handles them).
inline constexpr int ID_FILE_NEW = 57600;
inline constexpr int ID_FILE_OPEN = 57601;
inline constexpr int ID_FILE_SAVE = 57603;
inline constexpr int ID_FILE_PRINT_SETUP = 57606;
inline constexpr int ID_FILE_PRINT = 57607;
inline constexpr int ID_FILE_PRINT_PREVIEW = 57609;
inline constexpr int ID_EDIT_UNDO = 57643;
inline constexpr int ID_EDIT_CUT = 57635;
inline constexpr int ID_EDIT_COPY = 57634;
inline constexpr int ID_EDIT_PASTE = 57637;
inline constexpr int ID_NEXT_PANE = 57680;
inline constexpr int ID_PREV_PANE = 57681;

// Framework strings.
inline constexpr int IDS_APP_TITLE = 57344; // "PavoDemo", the message-box caption
inline constexpr int IDS_IDLE_MESSAGE = 57345; // "Ready"

// Controls shared by several templates.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// Control ids of the shell's templates. One number names different controls in
// different templates (1007 is the blue label of several dialogs).
inline constexpr int IDC_TREE_HINT = 1007; // 152
inline constexpr int IDC_CARD_TREE = 1050; // 152
inline constexpr int IDC_PORT = 1001; // 132
inline constexpr int IDC_BAUD = 1002; // 132
inline constexpr int IDC_VERSION_CAPTION = 1006; // 199
inline constexpr int IDC_VERSION_TEXT = 1007; // 199
inline constexpr int IDC_TYPEA = 1079; // 205
inline constexpr int IDC_TYPEB = 1080; // 205
inline constexpr int IDC_ISO15693 = 1081; // 205
inline constexpr int IDC_CARD_TYPE_RESULT = 1007; // 205
inline constexpr int IDC_READER_COUNT = 1083; // 206
inline constexpr int IDC_READER_LIST = 1002; // 206

// String table. Texts are often joined from several of these without separators.
inline constexpr int IDS_DOCUMENT_TEMPLATE = 128; // same number as IDR_MAINFRAME
inline constexpr int IDS_CURRENT_CARD_TYPE = 61447;
inline constexpr int IDS_DEVICE_VERSION = 61448;
inline constexpr int IDS_SOFTWARE_VERSION = 61449;
inline constexpr int IDS_INPUT_TOO_SHORT = 61451;
inline constexpr int IDS_FIND_CARD_ERROR = 61452;
inline constexpr int IDS_SECTOR_OUT_OF_RANGE = 61454;
inline constexpr int IDS_NO_CARD_OR_TYPE_ERROR = 61455;
inline constexpr int IDS_WRITE_AFI_ERROR = 61456;
inline constexpr int IDS_WRITE_DSFID_FAILED = 61458;
inline constexpr int IDS_WRITE_DSFID_SUCCESS = 61459;
inline constexpr int IDS_WRITE_THE = 61460;
inline constexpr int IDS_BLOCK_ERROR = 61461;
inline constexpr int IDS_WRITE_SUCCESS = 61462;
inline constexpr int IDS_BLOCK_SUCCESS = 61463;
inline constexpr int IDS_SYSTEM_INFO_ERROR = 61464;
inline constexpr int IDS_LOCK_AFI_CONFIRM = 61465;
inline constexpr int IDS_LOCK_AFI_ERROR = 61466;
inline constexpr int IDS_LOCK_AFI_SUCCESS = 61467;
inline constexpr int IDS_LOCK_DSFID_FAILED = 61468;
inline constexpr int IDS_LOCK_DSFID_SUCCESS = 61469;
inline constexpr int IDS_LOCK_DSFID_CONFIRM = 61470;
inline constexpr int IDS_LOCK_BLOCK_CONFIRM = 61471;
inline constexpr int IDS_FAILED = 61477;
inline constexpr int IDS_FIND_CARD_FAILED = 61478;
inline constexpr int IDS_READ = 61479;
inline constexpr int IDS_PAGE_FAILED = 61480;
inline constexpr int IDS_PAGE_SUCCESS = 61481;
inline constexpr int IDS_READ_THE = 61482;
inline constexpr int IDS_AUTHENTICATE = 61483;
inline constexpr int IDS_UPDATE = 61484;
inline constexpr int IDS_PASSWORD = 61485;
inline constexpr int IDS_S70_SECTOR_RANGE = 61486;
inline constexpr int IDS_AUTH_SUCCESS = 61488;
inline constexpr int IDS_READING = 61489;
inline constexpr int IDS_INPUT_INCORRECT = 61490;
inline constexpr int IDS_AUTH_FAILED = 61491;
inline constexpr int IDS_CARD = 61492;
inline constexpr int IDS_AUTH_FIRST = 61495;
inline constexpr int IDS_WRITE = 61496;
inline constexpr int IDS_SECTOR_AUTH_ERROR = 61498;
inline constexpr int IDS_ENTER_NUMBERS = 61499;
inline constexpr int IDS_PASSWORD_A = 61500;
inline constexpr int IDS_PASSWORD_B = 61501;
inline constexpr int IDS_CONTROL_WORD = 61502;
inline constexpr int IDS_CODE_BLOCK = 61514;
inline constexpr int IDS_MAIN_TITLE = 61515;
inline constexpr int IDS_TEST = 61516;
inline constexpr int IDS_CONVERSION_RESULT = 61517;
inline constexpr int IDS_PORT_TYPE = 61518;
inline constexpr int IDS_INIT_PORT_ERROR = 61519;
inline constexpr int IDS_PORT_OPENED = 61520;
inline constexpr int IDS_READ_SECTOR_ERROR = 61521;
inline constexpr int IDS_REASON = 61522;
inline constexpr int IDS_DATA = 61523;
inline constexpr int IDS_S70_OPERATION = 61524;
inline constexpr int IDS_BLOCK_OUT_OF_RANGE = 61525;
inline constexpr int IDS_CODE_BLOCK_MASKED = 61526;
inline constexpr int IDS_BLOCK_ADDRESS = 61527;
inline constexpr int IDS_CONTACTLESS_CARD = 61528;
inline constexpr int IDS_CONTACT_CARD = 61529;
inline constexpr int IDS_DEVICE_OPERATION = 61530;
inline constexpr int IDS_CARD_OPERATION = 61531;
inline constexpr int IDS_DEVICE_COMMON_OPERATION = 61532;
inline constexpr int IDS_OPERATION = 61533;
inline constexpr int IDS_CARD_SETTING = 61534;
inline constexpr int IDS_LOAD_KEY = 61535;
inline constexpr int IDS_VERIFY_KEY = 61536;
inline constexpr int IDS_READ_WRITE_BLOCK = 61537;
inline constexpr int IDS_AUTO_TEST = 61538;
inline constexpr int IDS_STRENGTHENED_TEST = 61539;
inline constexpr int IDS_VALUE_OPERATION = 61540;
inline constexpr int IDS_SHORTCUT_READ_WRITE = 61541;
inline constexpr int IDS_COMMON_DATA_READ_WRITE = 61542;
inline constexpr int IDS_PROTECTION_BITS_READ_WRITE = 61543;
inline constexpr int IDS_ASK_OPEN_PORT = 61544;
inline constexpr int IDS_NO_CARD_NOW = 61545;
inline constexpr int IDS_FIND_CARD_REQUEST_ERROR = 61546;
inline constexpr int IDS_FIND_CARD_ANTICOLL_ERROR = 61547;
inline constexpr int IDS_FIND_CARD_SELECT_ERROR = 61548;
inline constexpr int IDS_CARD_NUMBER = 61549;
inline constexpr int IDS_PAGES_WRITE_SUCCESS = 61550;
inline constexpr int IDS_INITIAL_VALUE = 61551;
inline constexpr int IDS_INCREASE_VALUE = 61552;
inline constexpr int IDS_DECREASE_VALUE = 61553;
inline constexpr int IDS_READ_VALUE = 61554;
inline constexpr int IDS_ABSOLUTE_ADDRESS = 61555;
inline constexpr int IDS_CONTROL_BITS_CONFIRM = 61556;
inline constexpr int IDS_ENTER_COMMANDS = 61558;
inline constexpr int IDS_INVALID_DEVICE = 61559;
inline constexpr int IDS_CONTACTLESS_CPU = 61560;
inline constexpr int IDS_CPU_POWER_OFF = 61564;
inline constexpr int IDS_COLUMN_DEVICE = 61565;
inline constexpr int IDS_COLUMN_DEVICE_TYPE = 61566;
inline constexpr int IDS_COLUMN_INDEX = 61567;
inline constexpr int IDS_RF_RESET_HINT = 61568;
inline constexpr int IDS_CARD_TYPE_WARNING = 61569;
inline constexpr int IDS_QUOTED_TYPEA = 61570;
inline constexpr int IDS_QUOTED_TYPEB = 61571;
inline constexpr int IDS_QUOTED_ISO15693 = 61573;
inline constexpr int IDS_PG = 61574;
inline constexpr int IDS_LEVEL_0 = 61575;
inline constexpr int IDS_LEVEL_1 = 61576;
inline constexpr int IDS_LEVEL_2 = 61577;
inline constexpr int IDS_LEVEL_3 = 61578;
inline constexpr int IDS_LOCK = 61579;
inline constexpr int IDS_SAFE = 61580;
inline constexpr int IDS_PROTECT = 61581;
inline constexpr int IDS_WRITE_AFI_SUCCESS = 61582;
inline constexpr int IDS_SETUP_CARD_TYPE = 61583;
inline constexpr int IDS_LOCK_BLOCK_SUCCESS = 61584;
inline constexpr int IDS_SELECT_BLOCK_FIRST = 61585;
inline constexpr int IDS_SUCCESS = 61586;
inline constexpr int IDS_LOCK_BLOCK_ERROR = 61587;
inline constexpr int IDS_PORT_NOT_OPENED = 61588;
inline constexpr int IDS_MEDIAN_NOT_ENOUGH = 61589;
inline constexpr int IDS_LOAD = 61594;
inline constexpr int IDS_RESET = 61595;
inline constexpr int IDS_SETUP = 61596;
inline constexpr int IDS_PARAMETER = 61597;
inline constexpr int IDS_COMMAND = 61598;
// Refusals and markers of the Mifare shortcut dialogs.
inline constexpr int IDS_SELECT_LINE_TO_WRITE = 61930; // Write before a line was selected
inline constexpr int IDS_ROW_READ_ERROR = 61931; // a list row whose block could not be read
inline constexpr int IDS_UNREAD_ROWS_SKIPPED = 61932; // joined after "Write success!"

} // namespace pavo::ids
