// The "Init port" dialog: opens every USB reader, or the reader on one serial
// port, fills the reader table and makes the last one opened current.
#pragma once

#include "ui/framework/Dialog.h"
#include "pavo/shell/ReaderLibrary.h"

class CInitPortDlg : public fw::Dialog {
    Q_OBJECT
public:
    explicit CInitPortDlg(QWidget* parent = nullptr);
    // Runs the operation after a successful open.
    explicit CInitPortDlg(int nPendingOperation, QWidget* parent = nullptr);

    // Rate in bits per second of an index of the rate list.
    static int BaudRate(int index);
    // Status-bar name of a port number as rk_init takes it.
    static QString PortName(int port);

    int m_nPort = 0; // index of the port list: 0 USB, 1 to 6 COM1 to COM6
    int m_nBaud = 0; // index of the rate list
    bool m_bPending = false;
    int m_nPendingOperation = 0;

protected:
    void DoDataExchange(fw::DataExchange& dx) override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void OnSelchangePort();
    void OpenUsbReaders(char* version, int size);
    void OpenSerialReader(char* version, int size);
    // The library's backend other than the lab ("pcsc"), or empty for the lab.
    QString RealReaderBackend();

    pavo::ReaderLibrary m_library;
    KELT_FUNCTION(rk_init);
    KELT_FUNCTION(rk_beep);
    KELT_FUNCTION(rk_getver);
    KELT_FUNCTION(kelt_backend_name);
};
