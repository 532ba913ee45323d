// "AT88RF020 CARD", the page dialog: verifies the card, reads and writes its
// 32 pages in two sets of 16 with an in-place line editor, changes the
// password (and keeps it in the key file), and runs COUNT and HALT.
#pragma once

#include "ui/framework/Dialog.h"
#include "pavo/shell/ReaderLibrary.h"

#include <QString>

class InPlaceLineEditor;
class QListWidget;

class CAt88rf020Dlg : public fw::Dialog {
    Q_OBJECT
public:
    explicit CAt88rf020Dlg(QWidget* parent = nullptr);

    static constexpr int kKeyBytes = 8;
    static constexpr int kPageBytes = 8;

    int m_nReaderHandle = 0;
    QString m_strPassword;
    QString m_strNewPassword;
    unsigned char m_abKey[kKeyBytes] = {}; // the password of the last Verify; zeros before
    int m_nPage = 1; // 1: pages 0 to 15 shown, 2: pages 16 to 31
    int m_nEditLine = -1;

protected:
    void DoDataExchange(fw::DataExchange& dx) override;
    bool OnInitDialog() override;

private:
    void EnableWriteControls(bool on);
    void OnUpdateKeyClicked();
    void OnVerify();
    void ReadPages(int set);
    void OnReadLow();
    void OnReadHigh();
    void OnWrite();
    void OnUpdatePassword();
    void OnCount();
    void OnHalt();
    void SetStatus(const QString& text);

    QListWidget* m_pPages = nullptr;
    InPlaceLineEditor* m_pEditor = nullptr;

    pavo::ReaderLibrary m_library;
    KELT_FUNCTION(rk_request_b);
    KELT_FUNCTION(rk_attrib);
    KELT_FUNCTION(rk_check_at);
    KELT_FUNCTION(rk_changekey_at);
    KELT_FUNCTION(rk_read_at);
    KELT_FUNCTION(rk_write_at);
    KELT_FUNCTION(rk_count_at);
    KELT_FUNCTION(rk_halt_at);
    KELT_FUNCTION(a_hex);
    KELT_FUNCTION(hex_a);
};
