#include "pavo/mifare/AuthenPageDlg.h"

#include "ui/controls/CDigitEdit.h"
#include "ui/framework/MessageBox.h"
#include "ui/framework/Resources.h"
#include "pavo/mifare/MifareShared.h"
#include "pavo/res/ids_mifare.h"
#include "pavo/res/ids.h"
#include "pavo/shell/Globals.h"

#include <QRadioButton>

using namespace pavo::ids;

AuthenPageDlg::AuthenPageDlg(QWidget* parent)
    : fw::PropertyPage(IDD_AUTHEN_PAGE, parent)
{
}

void AuthenPageDlg::DoDataExchange(fw::DataExchange& dx)
{
    dx.comboIndex(IDC_KEY_SET, m_nKeySet);
    // No range here: Verify gives its own message for a sector the card lacks.
    dx.integer(IDC_SECTOR, m_nSector);
}

bool AuthenPageDlg::OnInitDialog()
{
    attach<CDigitEdit>(IDC_SECTOR);
    fw::PropertyPage::OnInitDialog();
    onCommand(IDC_VERIFY, [this] { OnVerify(); });

    itemAs<QRadioButton>(IDC_KEYA)->setChecked(true);
    for (const int label : { IDC_KEY_SET_LABEL, IDC_SECTOR_LABEL, IDC_SECTOR_RANGE })
        item(label)->setFont(g_fontBold);
    if (g_nTagType == kTagTypeS70) setItemText(IDC_SECTOR_RANGE, fw::loadString(IDS_S70_SECTOR_RANGE));
    return true;
}

void AuthenPageDlg::OnVerify()
{
    // A refused entry has been reported; the last accepted sector stands.
    UpdateData(true);

    // A negative sector (pasted in) is out of range too: it would reach the
    // card as a byte.
    const int lastSector = g_nTagType == kTagTypeS70 ? kS70LastSector : kS50LastSector;
    if (m_nSector < 0 || m_nSector > lastSector) {
        fw::AfxMessageBox(fw::loadString(IDS_SECTOR_OUT_OF_RANGE));
        return;
    }

    const int keyMode = KeyModeFor(itemAs<QRadioButton>(IDC_KEYA)->isChecked(), m_nKeySet);

    // A failure has been reported by the search itself.
    if (!FindCardAndAuthenticate(g_nReaderHandle, m_nSector, keyMode)) return;
    g_bSectorVerified = true;
    fw::AfxMessageBox(fw::loadString(IDS_AUTH_SUCCESS));
    g_nVerifiedSector = m_nSector;
}
