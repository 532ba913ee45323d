#include "pavo/shell/CAboutDlg.h"

#include "pavo/res/ids.h"

CAboutDlg::CAboutDlg(QWidget* parent)
    : fw::Dialog(pavo::ids::IDD_ABOUTBOX, parent)
{
}
