#include "contact/C4442CardDlg.h"

#include "res/pavo/ids.h"
#include "res/pavo/ids_contact.h"

#include <QTabWidget>

#include <algorithm>

using namespace pavo::ids;

namespace {

// Where the sheet sits in the dialog, in dialog units.
constexpr int kSheetX = 5;
constexpr int kSheetY = 5;

} // namespace

C4442CardDlg::C4442CardDlg(int startPage, QWidget* parent)
    : fw::Dialog(IDD_4442_CARD, parent)
    , m_nStartPage(startPage)
{
    setRunArgument(startPage);
}

bool C4442CardDlg::OnInitDialog()
{
    fw::Dialog::OnInitDialog();
    for (fw::PropertyPage* page : std::initializer_list<fw::PropertyPage*> { &m_authenPage, &m_crwPage, &m_protectPage })
        m_sheet.AddPage(page);
    const bool known = m_nStartPage >= 0 && m_nStartPage < m_sheet.GetPageCount();
    m_sheet.SetActivePage(known ? m_nStartPage : 0);
    m_sheet.tabs()->setUsesScrollButtons(false);
    // Embedded, the sheet is a child: Tab moves into the page's controls.
    const QPoint at = fw::dialogUnitsToPixels(controls().baseUnits(), kSheetX, kSheetY, 0, 0).topLeft();
    m_sheet.CreateEmbedded(this, QRect(at, QSize()));

    // A sheet larger than the template foresees is not cut off: the dialog
    // grows around it and keeps Exit below it.
    QWidget* exit = item(IDCANCEL);
    const QRect sheetArea = m_sheet.geometry();
    const int needWidth = sheetArea.right() + 1 + at.x();
    const int needHeight = sheetArea.bottom() + 1 + at.y() + exit->height() + at.y();
    if (needWidth > width() || needHeight > height()) {
        setFixedSize(std::max(width(), needWidth), std::max(height(), needHeight));
        exit->move(width() - at.x() - exit->width(), height() - at.y() - exit->height());
    }
    return true;
}
