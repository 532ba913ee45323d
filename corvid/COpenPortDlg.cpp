#include "corvid/COpenPortDlg.h"

#include "corvid/CorvidLog.h"
#include "ui/framework/MessageBox.h"
#include "kelt/include/kelt.h"
#include "corvid/res/ids.h"

#include <QComboBox>
#include <QRadioButton>

using namespace corvid::ids;

COpenPortDlg::COpenPortDlg(QWidget* parent)
    : fw::Dialog(IDD_OPEN_PORT, parent)
{
    m_pUsb = itemAs<QRadioButton>(IDC_PORT_USB);
    m_pPortList = itemAs<QComboBox>(IDC_PORT_LIST);
    m_pBaudList = itemAs<QComboBox>(IDC_BAUD_LIST);
    onCommand(IDC_PORT_USB, [this] { OnUsb(); });
    onCommand(IDC_PORT_SERIAL, [this] { OnSerial(); });
    onCommand(IDC_PORT_OK, [this] { OnOpen(); });
    onCommand(IDC_PORT_CANCEL, [this] { OnCancel(); });
}

bool COpenPortDlg::OnInitDialog()
{
    fw::Dialog::OnInitDialog();
    m_pUsb->setChecked(true);
    m_pPortList->setCurrentIndex(0);
    m_pBaudList->setCurrentIndex(0);
    m_pPortList->setEnabled(false);
    m_pBaudList->setEnabled(false);
    return true;
}

void COpenPortDlg::OnUsb()
{
    m_pPortList->setEnabled(false);
    m_pBaudList->setEnabled(false);
}

void COpenPortDlg::OnSerial()
{
    m_pPortList->setEnabled(true);
    m_pBaudList->setEnabled(true);
}

void COpenPortDlg::OnOpen()
{
    const bool usb = m_pUsb->isChecked();
    int port = kUsbPort;
    if (!usb) {
        port = m_pPortList->currentIndex();
        if (port < 0) {
            fw::messageBox(this, QStringLiteral("参数设置错误"), fw::MB_ICONERROR);
            EndDialog(fw::IDCANCEL);
            return;
        }
    }
    const int baud = usb ? 0 : m_pBaudList->currentText().toInt();
    g_hReader = rk_init(port, baud);
    if (g_hReader > 0) {
        EndDialog(fw::IDOK);
    } else {
        g_hReader = 0;
        EndDialog(fw::IDCANCEL);
    }
}
