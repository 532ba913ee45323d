// The SLE4442 sheet's "Common data read and write" page: the 256 bytes of
// main memory as 16 lines, lines 2 to 15 edited in place and written back.
#pragma once

#include "ui/framework/PropertySheet.h"
#include "pavo/shell/ReaderLibrary.h"

#include <QFont>

class CHexLineEdit;
class QListWidget;

class C42CrwDlg : public fw::PropertyPage {
    Q_OBJECT
public:
    explicit C42CrwDlg(QWidget* parent = nullptr);

    // Lines 0 and 1 (the answer to reset and the protected bytes) are shown only.
    static constexpr int kFirstEditableLine = 2;

    int m_nEditLine = -1; // line last opened in the editor; -1 for none

    QListWidget* lines() const { return m_pLines; }
    CHexLineEdit* editor() const { return m_pEditor; }

protected:
    bool OnInitDialog() override;

private:
    void ReadCardIntoList();
    void OnRead();
    void OnDblclkLines();
    void OnSelchangeLines();
    void OnWrite();

    QListWidget* m_pLines = nullptr;
    CHexLineEdit* m_pEditor = nullptr;
    QFont m_editFont;

    pavo::ReaderLibrary m_library;
    KELT_FUNCTION(rk_cntReadError_4442);
    KELT_FUNCTION(rk_read_4442);
    KELT_FUNCTION(rk_write_4442);
    KELT_FUNCTION(hex_a);
    KELT_FUNCTION(a_hex);
};
