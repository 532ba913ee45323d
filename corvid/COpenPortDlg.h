// The "open port" dialog: opens the reader over USB or on COM1 to COM6 at a
// chosen rate and keeps its handle in g_hReader.
#pragma once

#include "ui/framework/Dialog.h"

class QComboBox;
class QRadioButton;

class COpenPortDlg : public fw::Dialog {
    Q_OBJECT
public:
    explicit COpenPortDlg(QWidget* parent = nullptr);

    // Port and rate as rk_init takes them for a serial port, by list index.
    static constexpr int kUsbPort = 100;

protected:
    bool OnInitDialog() override;

private:
    void OnUsb();
    void OnSerial();
    void OnOpen();

    QRadioButton* m_pUsb = nullptr;
    QComboBox* m_pPortList = nullptr;
    QComboBox* m_pBaudList = nullptr;
};
