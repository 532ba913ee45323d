// Control ids of the CPU card dialogs. The numbers are the templates' own;
// one number names different controls in the three templates, so names
// carry their dialog.
#pragma once

namespace pavo::ids {

inline constexpr int IDD_CPU_CARD = 151;
inline constexpr int IDD_MIFARE_PRO = 182;
inline constexpr int IDD_FCPU = 208;

// 182: "Mifare Pro  CARD".
inline constexpr int IDC_PRO_RESET = 1046;
inline constexpr int IDC_PRO_SEND = 1047;
inline constexpr int IDC_PRO_HALT = 1048;
inline constexpr int IDC_PRO_CLEAR = 1049;
inline constexpr int IDC_PRO_COMMAND = 1073;
inline constexpr int IDC_PRO_LOG = 1081;
inline constexpr int IDC_PRO_LOG_LABEL = 1006;
inline constexpr int IDC_PRO_EXIT = 3;

// 151: "CPU card operation".
inline constexpr int IDC_CPU_SLOT_GROUP = 1007;
inline constexpr int IDC_CPU_SAM1 = 1043;
inline constexpr int IDC_CPU_SAM2 = 1044;
inline constexpr int IDC_CPU_SAM3 = 1045;
inline constexpr int IDC_CPU_SLOT = 1056; // "CPU": the contact slot
inline constexpr int IDC_CPU_RESET = 1046;
inline constexpr int IDC_CPU_SETUP = 1047;
inline constexpr int IDC_CPU_PROTOCOL = 1048;
inline constexpr int IDC_CPU_TIME_PARA = 1049;
inline constexpr int IDC_CPU_RESET_INFO = 1050;
inline constexpr int IDC_CPU_SEND = 1051;
inline constexpr int IDC_CPU_COMMAND = 1052;
inline constexpr int IDC_CPU_RESPONSE = 1053;
inline constexpr int IDC_CPU_POWER_DOWN = 1054;

// 208: "FCPU".
inline constexpr int IDC_FCPU_CARD_RESET = 1084;
inline constexpr int IDC_FCPU_RF_RESET = 1046;
inline constexpr int IDC_FCPU_HINT = 1007;
inline constexpr int IDC_FCPU_COMMAND = 1085;
inline constexpr int IDC_FCPU_SEND = 1047;
inline constexpr int IDC_FCPU_LOG = 1086;
inline constexpr int IDC_FCPU_CLEAR = 1072;

} // namespace pavo::ids

namespace pavo::ids {

// Refusals of a command text the CPU card dialogs cannot send.
inline constexpr int IDS_COMMAND_NOT_HEX = 61950;
inline constexpr int IDS_COMMAND_TOO_LONG = 61951; // %1: the most bytes a command may have

} // namespace pavo::ids
