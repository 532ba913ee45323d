// "Mifare Pro  CARD": resets the Type A CPU card in the field and sends it
// commands typed as hex, each exchange written into a log.
#pragma once

#include "ui/framework/Dialog.h"
#include "pavo/shell/ReaderLibrary.h"

#include <QString>

class CMifareProDlg : public fw::Dialog {
    Q_OBJECT
public:
    explicit CMifareProDlg(QWidget* parent = nullptr);

    // The most command bytes: the size of the command buffer.
    static constexpr int kCommandBytes = 255;

    QString m_strCommand; // as typed, hex text
    QString m_strLog; // the whole log

protected:
    void DoDataExchange(fw::DataExchange& dx) override;
    bool OnInitDialog() override;

private:
    void OnReset();
    void OnSend();
    void OnHalt();
    void OnClear();
    void AppendLine(const QString& line);

    pavo::ReaderLibrary m_library;
    KELT_FUNCTION(rk_reset_mifarepro);
    KELT_FUNCTION(rk_apdu_mifarepro);
    KELT_FUNCTION(rk_halt_mifarepro);
    KELT_FUNCTION(a_hex);
    KELT_FUNCTION(hex_a);
};
