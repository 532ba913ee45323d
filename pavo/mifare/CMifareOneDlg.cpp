#include "pavo/mifare/CMifareOneDlg.h"

#include "ui/framework/Resources.h"
#include "pavo/mifare/MifareShared.h"
#include "pavo/res/ids.h"

using namespace pavo::ids;

namespace {

// Where the sheet sits in the dialog, in dialog units.
constexpr int kSheetX = 5;
constexpr int kSheetY = 5;

struct StartPage {
    int value; // as the card operation tree passes it
    int index; // position in the sheet
};

// Sheet positions: 0 Load key, 1 Verify Key, 2 Read and write, 3 Auto Test,
// 4 Value Operate, 5 Update Key.
constexpr StartPage kStartPages[] = {
    { 0, 1 },
    { 1, 2 },
    { 2, 3 },
    { 4, 4 },
    { 6, 5 },
    { 7, 0 },
};

} // namespace

CMifareOneDlg::CMifareOneDlg(int nStartPage, QWidget* parent)
    : fw::Dialog(IDD_MIFARE_ONE, parent)
    , m_nStartPage(nStartPage)
{
    // The pages are made, in member order, before this body runs.
    setRunArgument(nStartPage);
}

int CMifareOneDlg::StartPageIndex(int nStartPage)
{
    for (const StartPage& page : kStartPages)
        if (page.value == nStartPage) return page.index;
    return 0;
}

bool CMifareOneDlg::OnInitDialog()
{
    fw::Dialog::OnInitDialog();

    for (fw::PropertyPage* page : std::initializer_list<fw::PropertyPage*> {
             &m_loadKeyPage, &m_authenPage, &m_rwOperPage, &m_autoTestPage, &m_valOperPage, &m_changKeyPage })
        m_sheet.AddPage(page);
    m_sheet.SetActivePage(StartPageIndex(m_nStartPage));
    fw::EmbedSheetInDialog(m_sheet, *this, kSheetX, kSheetY, item(IDCANCEL));

    if (g_nTagType == kTagTypeS70) setWindowTitle(fw::loadString(IDS_S70_OPERATION));
    return true;
}
