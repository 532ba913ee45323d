// "AT88RF020 CARD", the command dialog: selects and verifies the card, sends
// raw commands typed as hex or chosen from the examples with a running log,
// changes the password (and keeps it in the key file), and opens the page
// dialog.
#pragma once

#include "ui/framework/Dialog.h"
#include "pavo/shell/ReaderLibrary.h"

#include <QString>

class CAt88rf020CmdDlg : public fw::Dialog {
    Q_OBJECT
public:
    explicit CAt88rf020CmdDlg(QWidget* parent = nullptr);

    int m_nReaderHandle = 0;
    QString m_strPassword;
    QString m_strNewPassword;
    QString m_strLog; // every line followed by CR LF

protected:
    void DoDataExchange(fw::DataExchange& dx) override;
    bool OnInitDialog() override;

private:
    void AppendLog(const QString& text);
    void EnableCardControls(bool on);
    void SendCommand(const QString& text);
    void OnVerify();
    void OnTransmit();
    void OnSelchangeExamples(int index);
    void OnClear();
    void OnPages();
    void OnUpdatePassword();

    pavo::ReaderLibrary m_library;
    KELT_FUNCTION(rk_request_b);
    KELT_FUNCTION(rk_attrib);
    KELT_FUNCTION(rk_check_at);
    KELT_FUNCTION(rk_changekey_at);
    KELT_FUNCTION(rk_CommandLink_at);
    KELT_FUNCTION(a_hex);
    KELT_FUNCTION(hex_a);
};
