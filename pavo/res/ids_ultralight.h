// Control ids of the Ultralight and Ultralight C dialogs. The numbers are the
// templates' own; names carry their dialog (IDC_UL_ for the page grid,
// IDC_ULC_ for the Ultralight C) where one number names different controls.
#pragma once

namespace pavo::ids {

inline constexpr int IDD_ULTRALIGHT = 181;
inline constexpr int IDD_ULTRALIGHT_C = 222;

// Dialog 181; the page grid is painted on the dialog itself and has no id.
inline constexpr int IDC_UL_FIND_CARD = 1068;
inline constexpr int IDC_UL_READ_CARD = 1038;
inline constexpr int IDC_UL_WRITE_CARD = 1039;
inline constexpr int IDC_UL_HALT = 1040;
inline constexpr int IDC_UL_STATUS = 1007;

// Dialog 222.
inline constexpr int IDC_ULC_FIND_CARD = 1068;
inline constexpr int IDC_ULC_CARD_NUMBER = 1128;
inline constexpr int IDC_ULC_KEY = 1129;
inline constexpr int IDC_ULC_VERIFY_KEY = 1042;
inline constexpr int IDC_ULC_READ_CARD = 1038;
inline constexpr int IDC_ULC_PAGES = 1002;
inline constexpr int IDC_ULC_PAGE_NUMBER = 1134;
inline constexpr int IDC_ULC_PAGE_DATA = 1133;
inline constexpr int IDC_ULC_WRITE_PAGE = 1039;
inline constexpr int IDC_ULC_LOCK_PAGE = 1040;
inline constexpr int IDC_ULC_PAGE_DESCRIPTION = 1135;
inline constexpr int IDC_ULC_READ_PROTECT = 1022;
inline constexpr int IDC_ULC_SET_SAFE_PAGE = 1041;
inline constexpr int IDC_ULC_OLD_KEY = 1130;
inline constexpr int IDC_ULC_NEW_KEY = 1131;
inline constexpr int IDC_ULC_UPDATE_KEY = 1043;
inline constexpr int IDC_ULC_LOG = 1132;

} // namespace pavo::ids
