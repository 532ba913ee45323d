#include "mifare/ChangKeyPageDlg.h"

#include "res/pavo/ids.h"

ChangKeyPageDlg::ChangKeyPageDlg(QWidget* parent) : fw::PropertyPage(pavo::ids::IDD_CHANG_KEY_PAGE, parent) {}
