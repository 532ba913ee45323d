#include "shell/CAboutDlg.h"

#include "res/pavo/ids.h"

CAboutDlg::CAboutDlg(QWidget* parent)
    : fw::Dialog(pavo::ids::IDD_ABOUTBOX, parent)
{
}
