#include "pavo/device/CMoreTestDlg.h"

#include "pavo/res/ids_device.h"

using namespace pavo::ids;

namespace {

// Where the sheet sits in the dialog, in dialog units.
constexpr int kSheetX = 5;
constexpr int kSheetY = 5;
constexpr int kDeviceFunctionsPage = 1;

} // namespace

CMoreTestDlg::CMoreTestDlg(QWidget* parent)
    : fw::Dialog(IDD_MORE_TEST, parent)
{
}

bool CMoreTestDlg::OnInitDialog()
{
    fw::Dialog::OnInitDialog();
    m_sheet.AddPage(&m_comFuncTest);
    m_sheet.AddPage(&m_devFunTestPage);
    m_sheet.SetActivePage(kDeviceFunctionsPage);
    // Embedded, the sheet is a child: Tab moves into the page's controls.
    const QPoint at = fw::dialogUnitsToPixels(controls().baseUnits(), kSheetX, kSheetY, 0, 0).topLeft();
    m_sheet.CreateEmbedded(this, QRect(at, QSize()));
    return true;
}
