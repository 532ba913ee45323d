#include "cosdemo/CAboutDlg.h"

#include "res/corvid/ids.h"

CAboutDlg::CAboutDlg(QWidget* parent)
    : fw::Dialog(corvid::ids::IDD_ABOUTBOX, parent)
{
}
