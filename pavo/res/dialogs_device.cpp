// Dialog templates of the reader's own dialogs, in dialog units: the device
// panel (buzzer, clock, LED), the LCD dialog, the More Test host and its two
// pages.
#include "pavo/res/PavoData.h"
#include "pavo/res/ids.h"
#include "pavo/res/ids_device.h"

namespace pavo::res {
namespace {

using namespace pavo::ids;
using fw::ControlKind;
using fw::ControlTemplate;

constexpr const char* kPageFont = "宋体";

constexpr ControlTemplate kComFuncTest[] = {
    { ControlKind::GroupBox, 1010, "en/decry test", 7, 7, 266, 92 },
    { ControlKind::Label, 1007, "key", 15, 22, 40, 8 },
    { ControlKind::Edit, IDC_COM_KEY, "", 60, 20, 100, 12 },
    { ControlKind::Label, 1006, "source data", 15, 39, 44, 8 },
    { ControlKind::Edit, IDC_COM_SOURCE, "", 60, 37, 100, 12 },
    { ControlKind::Label, 1009, "result", 15, 56, 40, 8 },
    { ControlKind::Edit, IDC_COM_RESULT, "", 60, 54, 100, 36, fw::Multiline | fw::ReadOnly },
    { ControlKind::PushButton, IDC_COM_ENCRYPT, "encry", 172, 20, 50, 14 },
    { ControlKind::PushButton, IDC_COM_DECRYPT, "decry", 172, 40, 50, 14 },
    { ControlKind::GroupBox, -1, "data transfer between EEPROM and Register", 7, 106, 266, 90 },
    { ControlKind::ListBox, IDC_COM_TRANSFER_RESULT, "", 15, 120, 250, 30, fw::Sort | fw::Border },
    { ControlKind::GroupBox, -1, "", 15, 152, 250, 38 },
    { ControlKind::Label, 1011, "Addr", 23, 168, 20, 8 },
    { ControlKind::Edit, IDC_COM_ADDR, "", 46, 166, 30, 12 },
    { ControlKind::PushButton, IDC_COM_TO_EEPROM, "Register-EEPROM", 90, 165, 80, 14 },
    { ControlKind::PushButton, IDC_COM_TO_REGISTER, "EEPROM-Register", 178, 165, 80, 14 },
};

constexpr ControlTemplate kDevFunTest[] = {
    { ControlKind::GroupBox, 1007, "read note info of reader", 7, 7, 210, 92 },
    { ControlKind::Label, -1, "addr-offset", 15, 22, 44, 8 },
    { ControlKind::Edit, IDC_DEV_OFFSET, "", 62, 20, 40, 12 },
    { ControlKind::Label, -1, "( 0-1278 )", 106, 22, 50, 8 },
    { ControlKind::Label, -1, "setup length", 15, 39, 46, 8 },
    { ControlKind::Edit, IDC_DEV_LENGTH, "", 62, 37, 40, 12 },
    { ControlKind::Label, -1, "(1-512)", 106, 39, 40, 8 },
    { ControlKind::Edit, IDC_DEV_WRITE_DATA, "", 15, 56, 194, 12, fw::UpperCase, "Data to write" },
    { ControlKind::PushButton, IDC_DEV_READ, "read", 40, 76, 50, 14 },
    { ControlKind::PushButton, IDC_DEV_WRITE, "write", 120, 76, 50, 14 },
    { ControlKind::GroupBox, 1020, "RF reset", 7, 104, 210, 62 },
    { ControlKind::Label, -1, "setup Reset-Time", 15, 119, 62, 8 },
    { ControlKind::Edit, IDC_DEV_RESET_TIME, "", 80, 117, 40, 12 },
    { ControlKind::Label, -1, "(MS as unit,case 0 means close RF,case 1,2...", 15, 134, 196, 8 },
    { ControlKind::Label, -1, "means reset 1ms,2ms...)", 15, 144, 196, 8 },
    { ControlKind::PushButton, IDC_DEV_RESET_TEST, "test", 150, 116, 50, 14 },
    { ControlKind::Label, 1043, "read device version", 15, 176, 80, 8 },
    { ControlKind::PushButton, IDC_DEV_VERSION_TEST, "test", 150, 173, 50, 14 },
    { ControlKind::GroupBox, 1025, "transform (HEX-String to ASC-array)", 224, 7, 207, 64 },
    { ControlKind::Label, -1, "source data", 232, 22, 50, 8 },
    { ControlKind::Edit, IDC_DEV_HEX_SOURCE, "", 290, 20, 132, 12, fw::StyleNone, "Hex source data" },
    { ControlKind::Label, -1, "length of ASC-Array", 232, 39, 72, 8 },
    { ControlKind::Edit, IDC_DEV_ASC_LENGTH, "", 310, 37, 40, 12 },
    { ControlKind::PushButton, IDC_DEV_HEX_TO_BYTES, "test", 372, 52, 50, 14 },
    { ControlKind::GroupBox, 1035, "transform (ASC-Array to HEX-String)", 224, 78, 207, 48 },
    { ControlKind::Label, -1, "source data", 232, 93, 50, 8 },
    { ControlKind::Edit, IDC_DEV_ASC_SOURCE, "", 290, 91, 132, 12, fw::StyleNone, "Text source data" },
    { ControlKind::PushButton, IDC_DEV_BYTES_TO_HEX, "test", 372, 107, 50, 14 },
    { ControlKind::GroupBox, -1, " result ", 7, 194, 424, 102 },
    { ControlKind::Edit, IDC_DEV_RESULTS, "", 15, 206, 408, 84, fw::Multiline | fw::VScroll | fw::WantReturn, "Result box" },
};

constexpr ControlTemplate kMoreTest[] = {
    { ControlKind::PushButton, IDCANCEL, "Exit(&E)", 398, 330, 50, 14 },
};

constexpr ControlTemplate kDevice[] = {
    { ControlKind::Label, 1007, "Time-Len(Unit 10ms)", 7, 9, 76, 8 },
    { ControlKind::Edit, IDC_PANEL_BEEP_TIME, "", 86, 7, 40, 12 },
    { ControlKind::PushButton, IDC_PANEL_BEEP, "Beep", 134, 6, 50, 14 },
    { ControlKind::GroupBox, -1, "LED Test", 7, 28, 236, 124 },
    { ControlKind::Label, 1006, "Year", 15, 44, 22, 8 },
    { ControlKind::Edit, IDC_PANEL_YEAR, "", 40, 42, 32, 12, fw::ReadOnly | fw::RightText },
    { ControlKind::Label, 1009, "Month", 82, 44, 24, 8 },
    { ControlKind::Edit, IDC_PANEL_MONTH, "", 108, 42, 24, 12, fw::ReadOnly | fw::RightText },
    { ControlKind::Label, 1010, "Day", 142, 44, 18, 8 },
    { ControlKind::Edit, IDC_PANEL_DAY, "", 162, 42, 24, 12, fw::ReadOnly | fw::RightText },
    { ControlKind::Label, 1008, "Hour", 15, 62, 22, 8 },
    { ControlKind::Edit, IDC_PANEL_HOUR, "", 40, 60, 32, 12, fw::ReadOnly | fw::RightText },
    { ControlKind::Label, 1011, "Minute", 82, 62, 24, 8 },
    { ControlKind::Edit, IDC_PANEL_MINUTE, "", 108, 60, 24, 12, fw::ReadOnly | fw::RightText },
    // 26 units from 135, not 18 from 142: the whole word before its field.
    { ControlKind::Label, 1012, "Secend", 135, 62, 26, 8 },
    { ControlKind::Edit, IDC_PANEL_SECOND, "", 162, 60, 24, 12, fw::ReadOnly | fw::RightText },
    // 52 units from 191, not 46 from 192: the caption with room to its frame.
    { ControlKind::PushButton, IDC_PANEL_REFRESH_TIME, "Refresh time", 191, 50, 52, 14 },
    { ControlKind::RadioButton, IDC_PANEL_LED_TIME, "LED show time", 15, 82, 70, 10, fw::Group | fw::ManualCheck },
    { ControlKind::RadioButton, IDC_PANEL_LED_DATE, "LED show date", 100, 82, 70, 10, fw::ManualCheck },
    { ControlKind::Label, 1016, "Enter digit: ", 15, 100, 46, 8 },
    { ControlKind::Edit, IDC_PANEL_DIGITS, "", 64, 98, 90, 12 },
    { ControlKind::RadioButton, IDC_PANEL_LED_DIGITS, "LED show digit", 160, 100, 70, 10, fw::ManualCheck },
    { ControlKind::PushButton, IDC_PANEL_REFRESH_LED, "Refresh LED", 96, 126, 60, 14 },
    { ControlKind::PushButton, IDCANCEL, "Exit", 193, 158, 50, 14 },
};

constexpr ControlTemplate kLcd[] = {
    { ControlKind::PushButton, IDC_LCD_LIGHT_ON, "Light ON", 7, 7, 50, 14 },
    { ControlKind::PushButton, IDC_LCD_LIGHT_OFF, "Light OFF", 64, 7, 50, 14 },
    { ControlKind::Label, 1007, "Enter the string to LCD show", 7, 30, 120, 8 },
    { ControlKind::Edit, IDC_LCD_TEXT, "", 7, 42, 170, 40, fw::Multiline | fw::WantReturn },
    { ControlKind::PushButton, IDC_LCD_SHOW, "Show", 7, 90, 50, 14 },
    { ControlKind::PushButton, IDC_LCD_CLEAR, "Clear", 64, 90, 50, 14 },
    { ControlKind::PushButton, IDC_LCD_EXIT, "Exit(&E)", 127, 90, 50, 14 },
};

constexpr fw::DialogTemplate kDialogs[] = {
    { IDD_COM_FUNC_TEST, "Common function test", 280, 203, kPageFont, 9, fw::DialogChild, kComFuncTest },
    { IDD_DEVICE, "Device", 250, 178, kDialogFont, kDialogPoints, fw::DialogPopup, kDevice },
    { IDD_MORE_TEST, "More Test", 455, 350, kDialogFont, kDialogPoints, fw::DialogPopup, kMoreTest },
    { IDD_DEV_FUN_TEST, "Device functions test", 438, 303, kPageFont, 8, fw::DialogChild, kDevFunTest },
    { IDD_LCD, "LCD operation", 184, 111, kDialogFont, kDialogPoints, fw::DialogPopup, kLcd },
};

} // namespace

std::span<const fw::DialogTemplate> deviceDialogs() { return kDialogs; }

} // namespace pavo::res
