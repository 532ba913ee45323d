#include "mifare/AutoTestPageDlg.h"

#include "res/pavo/ids.h"

AutoTestPageDlg::AutoTestPageDlg(QWidget* parent) : fw::PropertyPage(pavo::ids::IDD_AUTO_TEST_PAGE, parent) {}
