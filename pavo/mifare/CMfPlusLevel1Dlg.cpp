#include "pavo/mifare/CMfPlusLevel1Dlg.h"

#include "ui/controls/CHexEdit.h"
#include "pavo/mifare/CMfPlusCard.h"
#include "pavo/mifare/CMfPlusDlg.h"
#include "pavo/res/ids_mifare_plus.h"

using namespace pavo::ids;

CMfPlusLevel1Dlg::CMfPlusLevel1Dlg(QWidget* parent)
    : fw::Dialog(IDD_MF_PLUS_LEVEL1, parent)
{
    // Enter and Escape belong to the MF-PLUS dialog around the page.
    setDialogKeysEnabled(false);
}

bool CMfPlusLevel1Dlg::OnInitDialog()
{
    for (int id : { IDC_MFP_L1_AUTH_KEY, IDC_MFP_L1_TO_L2_KEY, IDC_MFP_L1_TO_L3_KEY }) attach<CHexEdit>(id)->setMaxLength(32);
    fw::Dialog::OnInitDialog();
    onCommand(IDC_MFP_L1_AUTHENTICATE, [this] { OnVerifyKeyLevel1(); });
    onCommand(IDC_MFP_L1_TO_L2, [this] { OnUpgradeToLevel2(); });
    onCommand(IDC_MFP_L1_TO_L3, [this] { OnUpgradeToLevel3(); });
    return true;
}

void CMfPlusLevel1Dlg::OnVerifyKeyLevel1()
{
    unsigned char key[16] = {};
    if (MfpKeyFromText(itemText(IDC_MFP_L1_AUTH_KEY), key)) MfpLogOutcome(g_pMfPlusCard->AuthenKeyL1(key));
}

void CMfPlusLevel1Dlg::OnUpgradeToLevel2()
{
    unsigned char key[16] = {};
    if (MfpKeyFromText(itemText(IDC_MFP_L1_TO_L2_KEY), key)) MfpLogOutcome(g_pMfPlusCard->SwitchToL2(key));
}

void CMfPlusLevel1Dlg::OnUpgradeToLevel3()
{
    unsigned char key[16] = {};
    if (MfpKeyFromText(itemText(IDC_MFP_L1_TO_L3_KEY), key)) MfpLogOutcome(g_pMfPlusCard->L1SwitchToL3(key));
}
