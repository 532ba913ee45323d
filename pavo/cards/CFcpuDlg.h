// "FCPU": a small terminal for contactless CPU cards of Type A (mode 10) or
// Type B (mode 11): RF reset, card activation with its reset information,
// commands typed as hex, all in a log with the newest entry on top.
#pragma once

#include "ui/framework/Dialog.h"
#include "pavo/shell/ReaderLibrary.h"

#include <QString>

class CFcpuDlg : public fw::Dialog {
    Q_OBJECT
public:
    static constexpr int kModeTypeA = 10;
    static constexpr int kModeTypeB = 11;
    // The most command bytes: the command's length goes to the reader as one byte.
    static constexpr int kCommandBytes = 255;

    explicit CFcpuDlg(int mode, QWidget* parent = nullptr);

    int m_nMode;
    QString m_strLog; // newest entry first

protected:
    void DoDataExchange(fw::DataExchange& dx) override;
    bool OnInitDialog() override;

private:
    void OnRfReset();
    void OnCardReset();
    void OnSendCommand();
    void OnClear();
    void PrependLog(const QString& text);
    // Both forms end alike once the card gave its reset information.
    void LogResetInformation(const unsigned char* info, int length);

    pavo::ReaderLibrary m_library;
    KELT_FUNCTION(rk_reset);
    KELT_FUNCTION(rk_pro_reset);
    KELT_FUNCTION(rk_pro_commandlink);
    KELT_FUNCTION(rk_request_b);
    KELT_FUNCTION(rk_attrib);
    KELT_FUNCTION(a_hex);
    KELT_FUNCTION(hex_a);
};
