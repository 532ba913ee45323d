#include "pavo/shell/CCardTypeDlg.h"

#include "ui/controls/CBlueStatic.h"
#include "ui/framework/Resources.h"
#include "pavo/res/ids.h"
#include "pavo/shell/Globals.h"

using namespace pavo::ids;

CCardTypeDlg::CCardTypeDlg(QWidget* parent)
    : fw::Dialog(IDD_CARD_TYPE, parent)
    , m_nReaderHandle(g_nReaderHandle)
{
}

bool CCardTypeDlg::OnInitDialog()
{
    fw::Dialog::OnInitDialog();
    m_pResult = attach<CBlueStatic>(IDC_CARD_TYPE_RESULT);
    m_pResult->setFont(g_fontBold);

    onCommand(IDC_TYPEA, [this] { SetCardType('A', "TYPEA", kCardTypeA); });
    onCommand(IDC_TYPEB, [this] { SetCardType('B', "TYPEB", kCardTypeB); });
    onCommand(IDC_ISO15693, [this] { SetCardType('1', "ISO15693", kCardTypeIso15693); });
    return true;
}

void CCardTypeDlg::SetCardType(unsigned char letter, const char* name, int value)
{
    const unsigned short status = rk_config_card(m_nReaderHandle, letter);
    m_pResult->setText(fw::loadString(IDS_SETUP_CARD_TYPE) + QString::fromLatin1(name) + fw::loadString(status != 0 ? IDS_FAILED : IDS_SUCCESS));
    if (status == 0) g_nCardType = value;
}
