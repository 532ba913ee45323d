#include "pavo/contact/C4442CardDlg.h"

#include "pavo/res/ids.h"
#include "pavo/res/ids_contact.h"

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
    fw::EmbedSheetInDialog(m_sheet, *this, kSheetX, kSheetY, item(IDCANCEL));
    return true;
}
