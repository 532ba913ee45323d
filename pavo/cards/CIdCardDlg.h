// "ID CARD    read card serial number": reads the number of the 125 kHz card
// at each press of "read " and lists the numbers read, newest first.
#pragma once

#include "ui/framework/Dialog.h"
#include "pavo/shell/ReaderLibrary.h"

#include <QString>

class QPlainTextEdit;

class CIdCardDlg : public fw::Dialog {
    Q_OBJECT
public:
    explicit CIdCardDlg(QWidget* parent = nullptr);

    QString m_strSerials; // newest first, each followed by CR LF
    QString m_strEditText;
    QPlainTextEdit* m_ctlSerials = nullptr;

protected:
    void DoDataExchange(fw::DataExchange& dx) override;
    bool OnInitDialog() override;

private:
    void OnRead();
    void OnClear();

    pavo::ReaderLibrary m_library;
    KELT_FUNCTION(rk_read_SerialNumberID);
};
