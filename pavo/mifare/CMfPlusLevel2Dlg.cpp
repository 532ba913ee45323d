#include "pavo/mifare/CMfPlusLevel2Dlg.h"

#include "ui/controls/CHexEdit.h"
#include "pavo/mifare/CMfPlusCard.h"
#include "pavo/mifare/CMfPlusDlg.h"
#include "pavo/res/ids_mifare_plus.h"

using namespace pavo::ids;

CMfPlusLevel2Dlg::CMfPlusLevel2Dlg(QWidget* parent)
    : fw::Dialog(IDD_MF_PLUS_LEVEL2, parent)
{
    // Enter and Escape belong to the MF-PLUS dialog around the page.
    setDialogKeysEnabled(false);
}

bool CMfPlusLevel2Dlg::OnInitDialog()
{
    attach<CHexEdit>(IDC_MFP_L2_TO_L3_KEY)->setMaxLength(32);
    fw::Dialog::OnInitDialog();
    onCommand(IDC_MFP_L2_TO_L3, [this] { OnUpgradeToLevel3(); });
    return true;
}

void CMfPlusLevel2Dlg::OnUpgradeToLevel3()
{
    unsigned char key[16] = {};
    if (MfpKeyFromText(itemText(IDC_MFP_L2_TO_L3_KEY), key)) MfpLogOutcome(g_pMfPlusCard->L2SwitchToL3(key));
}
