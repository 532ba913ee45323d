#include "pavo/shell/CReaderVersionDlg.h"

#include "ui/controls/CBlueStatic.h"
#include "pavo/res/ids.h"
#include "pavo/shell/Globals.h"

using namespace pavo::ids;

namespace {

constexpr int kVersionBufferSize = 512;

} // namespace

CReaderVersionDlg::CReaderVersionDlg(QWidget* parent)
    : fw::Dialog(IDD_READER_VERSION, parent)
{
}

bool CReaderVersionDlg::OnInitDialog()
{
    fw::Dialog::OnInitDialog();
    m_pVersion = attach<CBlueStatic>(IDC_VERSION_TEXT);

    // The result is not examined: a failed read shows the cleared buffer.
    char version[kVersionBufferSize] = {};
    rk_getver(g_nReaderHandle, version);
    version[sizeof version - 1] = '\0';

    m_pVersion->setText(QString::asprintf("%s", version));

    m_pVersion->setFont(g_fontBold);
    if (QWidget* caption = item(IDC_VERSION_CAPTION)) caption->setFont(g_fontBold);
    return true;
}
