#include "mifare/ValOperPageDlg.h"

#include "res/pavo/ids.h"

ValOperPageDlg::ValOperPageDlg(QWidget* parent) : fw::PropertyPage(pavo::ids::IDD_VAL_OPER_PAGE, parent) {}
