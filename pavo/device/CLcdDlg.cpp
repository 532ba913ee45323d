#include "pavo/device/CLcdDlg.h"

#include "ui/framework/MessageBox.h"
#include "ui/framework/Resources.h"
#include "pavo/res/ids.h"
#include "pavo/res/ids_device.h"
#include "pavo/shell/Globals.h"

using namespace pavo::ids;

CLcdDlg::CLcdDlg(QWidget* parent)
    : fw::Dialog(IDD_LCD, parent)
{
}

void CLcdDlg::DoDataExchange(fw::DataExchange& dx) { dx.text(IDC_LCD_TEXT, m_strLcdText); }

bool CLcdDlg::OnInitDialog()
{
    fw::Dialog::OnInitDialog();
    onCommand(IDC_LCD_LIGHT_ON, [this] { Report(IDS_LIGHT, rk_lcd_setbright(g_nReaderHandle, kBacklightOn)); });
    onCommand(IDC_LCD_LIGHT_OFF,
        [this] { Report(IDS_BACKLIGHT_OFF, rk_lcd_setbright(g_nReaderHandle, kBacklightOff)); });
    onCommand(IDC_LCD_SHOW, [this] {
        UpdateData(true);
        Report(IDS_SHOW, rk_lcd_dispstr(g_nReaderHandle, m_strLcdText.toLatin1().constData()));
    });
    onCommand(IDC_LCD_CLEAR, [this] { Report(IDS_CLEAR, rk_lcd_dispclear(g_nReaderHandle)); });
    onCommand(IDC_LCD_EXIT, [this] { reject(); });
    return true;
}

void CLcdDlg::Report(int operationWord, int status)
{
    fw::messageBox(this, fw::joinStrings({ operationWord, status == 0 ? IDS_SUCCESS : IDS_FAILED }));
}
