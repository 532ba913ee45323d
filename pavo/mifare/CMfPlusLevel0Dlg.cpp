#include "pavo/mifare/CMfPlusLevel0Dlg.h"

#include "ui/controls/CHexEdit.h"
#include "pavo/mifare/CMfPlusCard.h"
#include "pavo/mifare/CMfPlusDlg.h"
#include "pavo/res/ids_mifare_plus.h"

#include <QLineEdit>

using namespace pavo::ids;

CMfPlusLevel0Dlg::CMfPlusLevel0Dlg(QWidget* parent)
    : fw::Dialog(IDD_MF_PLUS_LEVEL0, parent)
{
    // Enter and Escape belong to the MF-PLUS dialog around the page.
    setDialogKeysEnabled(false);
}

bool CMfPlusLevel0Dlg::OnInitDialog()
{
    itemAs<QLineEdit>(IDC_MFP_L0_KEY)->setMaxLength(32);
    attach<CHexEdit>(IDC_MFP_L0_KEY_NUMBER)->setMaxLength(4);
    fw::Dialog::OnInitDialog();
    onCommand(IDC_MFP_L0_WRITE_PERSO, [this] { OnKeySetting(); });
    onCommand(IDC_MFP_L0_COMMIT_PERSO, [this] { OnUpgradeToLevel1(); });
    return true;
}

void CMfPlusLevel0Dlg::OnKeySetting()
{
    unsigned char key[16] = {};
    int keyNumber = 0;
    if (MfpKeyAndNumberFromText(itemText(IDC_MFP_L0_KEY), itemText(IDC_MFP_L0_KEY_NUMBER), key, keyNumber))
        MfpLogOutcome(g_pMfPlusCard->WritePerso(key, keyNumber));
}

void CMfPlusLevel0Dlg::OnUpgradeToLevel1() { MfpLogOutcome(g_pMfPlusCard->CommitPerso()); }
