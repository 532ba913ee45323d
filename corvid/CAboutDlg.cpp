#include "corvid/CAboutDlg.h"

#include "corvid/res/ids.h"

CAboutDlg::CAboutDlg(QWidget* parent)
    : fw::Dialog(corvid::ids::IDD_ABOUTBOX, parent)
{
}
