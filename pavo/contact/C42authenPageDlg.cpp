#include "pavo/contact/C42authenPageDlg.h"

#include "pavo/contact/ContactShared.h"
#include "ui/controls/CBlueStatic.h"
#include "ui/controls/CHexEdit.h"
#include "ui/framework/MessageBox.h"
#include "ui/framework/Resources.h"
#include "pavo/res/ids.h"
#include "pavo/res/ids_contact.h"
#include "pavo/shell/Globals.h"

#include <algorithm>
#include <iterator>

using namespace pavo::ids;

namespace {

constexpr int kCodeHexChars = 2 * k4442CodeBytes;

} // namespace

C42authenPageDlg::C42authenPageDlg(QWidget* parent)
    : fw::PropertyPage(IDD_42_AUTHEN_PAGE, parent)
    , m_strPassword(Sle4442PresetCode())
{
    g_bPasswordVerified = false;
}

void C42authenPageDlg::DoDataExchange(fw::DataExchange& dx)
{
    dx.text(IDC_42_PASSWORD, m_strPassword, kCodeHexChars);
    dx.text(IDC_42_NEW_PASSWORD, m_strNewPassword, kCodeHexChars);
}

bool C42authenPageDlg::OnInitDialog()
{
    attach<CHexEdit>(IDC_42_PASSWORD);
    attach<CHexEdit>(IDC_42_NEW_PASSWORD);
    attach<CBlueStatic>(IDC_42_PASSWORD_HINT);
    attach<CBlueStatic>(IDC_42_LOCK_NOTE);
    fw::PropertyPage::OnInitDialog();
    onCommand(IDC_42_VERIFY, [this] { OnVerify(); });
    onCommand(IDC_42_UPDATE, [this] { OnUpdate(); });

    item(IDC_42_LOCK_NOTE)->setFont(g_fontBold);
    item(IDC_42_UPDATE_RESULT)->setFont(g_fontBold);
    ProbeFor4442Card(rk_cntReadError_4442);
    return true;
}

void C42authenPageDlg::OnVerify()
{
    if (!UpdateData(true)) return;
    unsigned char code[k4442CodeBytes] = {};
    if (a_hex(code, m_strPassword.toLatin1().constData(), k4442CodeBytes) != 0) {
        fw::AfxMessageBox(fw::loadString(IDS_INPUT_INCORRECT));
        return;
    }
    if (rk_authentikey_4442(g_nReaderHandle, 0, k4442CodeBytes, code) == 0) {
        fw::AfxMessageBox(fw::loadString(IDS_AUTH_SUCCESS));
        g_bPasswordVerified = true;
        std::copy(std::begin(code), std::end(code), std::begin(g_abVerifiedCode));
    } else {
        // A failed try leaves a verification of this power-up standing.
        fw::AfxMessageBox(fw::loadString(IDS_AUTH_FAILED));
    }
}

void C42authenPageDlg::OnUpdate()
{
    if (!UpdateData(true)) return;
    if (m_strNewPassword.size() < kCodeHexChars) {
        fw::AfxMessageBox(fw::loadString(IDS_INPUT_TOO_SHORT));
        return;
    }
    // Six characters that are not all hex digits would put an unknown code on
    // the card and lock its owner out: refused before the card is touched.
    unsigned char code[k4442CodeBytes] = {};
    if (a_hex(code, m_strNewPassword.toLatin1().constData(), k4442CodeBytes) != 0) {
        fw::AfxMessageBox(fw::loadString(IDS_INPUT_INCORRECT));
        return;
    }
    const bool changed = rk_changkey_4442(g_nReaderHandle, 0, k4442CodeBytes, code) == 0;
    setItemText(IDC_42_UPDATE_RESULT,
        fw::joinStrings({ IDS_PASSWORD, IDS_UPDATE, changed ? IDS_SUCCESS : IDS_FAILED }));
    UpdateData(false);
}
