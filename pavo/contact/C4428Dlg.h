// The SLE4428 card dialog: verifies and changes the 2-byte code, reads and
// writes one page of 256 bytes line by line, reads and writes protection
// bits, and reports every result in its result list.
#pragma once

#include "ui/framework/Dialog.h"
#include "pavo/shell/ReaderLibrary.h"

#include <QString>

class CHexLineEdit;
class QComboBox;
class QListWidget;

class C4428Dlg : public fw::Dialog {
    Q_OBJECT
public:
    explicit C4428Dlg(QWidget* parent = nullptr);

    QString m_strPassword;
    QString m_strNewPassword;
    QString m_strAddr = QStringLiteral("0000");
    QString m_strProtData;
    int m_nProtLen = 1;
    int m_nEditLine = -1; // line of the memory list open in the editor; -1 for none
    int m_nLogCount = -1; // last line of the result list; -1 when empty

    QListWidget* lines() const { return m_pLines; }
    QListWidget* results() const { return m_pResults; }
    CHexLineEdit* editor() const { return m_pEditor; }

protected:
    void DoDataExchange(fw::DataExchange& dx) override;
    bool OnInitDialog() override;

private:
    void OnVerify();
    void OnRead();
    void OnWrite();
    void OnReadPro();
    void OnWritePro();
    void OnUpdateKey();
    void OnClear();
    void OnDblclkLines();
    void OnSelchangeLines();

    void AddResult(const QString& text);
    int PageStart() const;
    bool ProtectionAddress(int& address);

    QListWidget* m_pLines = nullptr;
    QListWidget* m_pResults = nullptr;
    QComboBox* m_pPage = nullptr;
    CHexLineEdit* m_pEditor = nullptr;

    pavo::ReaderLibrary m_library;
    KELT_FUNCTION(rk_cntReadError_4428);
    KELT_FUNCTION(rk_authentikey_4428);
    KELT_FUNCTION(rk_changkey_4428);
    KELT_FUNCTION(rk_read_4428);
    KELT_FUNCTION(rk_write_4428);
    KELT_FUNCTION(rk_getProtectData_4428);
    KELT_FUNCTION(rk_setProtectData_4428);
    KELT_FUNCTION(hex_a);
    KELT_FUNCTION(a_hex);
};
