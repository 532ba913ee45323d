// The AT24C64 card dialog: one of the card's 32 pages of 256 bytes as 16
// lines, edited in place and written back.
#pragma once

#include "ui/framework/Dialog.h"
#include "pavo/shell/ReaderLibrary.h"

class CHexLineEdit;
class QListWidget;

class C24C64Dlg : public fw::Dialog {
    Q_OBJECT
public:
    explicit C24C64Dlg(QWidget* parent = nullptr);

    static constexpr int kFirstPage = 1;
    static constexpr int kLastPage = 32;

    int m_nPage = kFirstPage;
    int m_nEditLine = -1; // line open in the editor; -1 for none

    QListWidget* lines() const { return m_pLines; }
    CHexLineEdit* editor() const { return m_pEditor; }

protected:
    void DoDataExchange(fw::DataExchange& dx) override;
    bool OnInitDialog() override;

private:
    void OnRead();
    void OnWrite();
    void OnDblclkLines();
    void OnSelchangeLines();
    // The card and the page number checked as Read and Write both start.
    bool CardAndPageReady();
    int PageStart() const { return 256 * (m_nPage - 1); }

    QListWidget* m_pLines = nullptr;
    CHexLineEdit* m_pEditor = nullptr;

    pavo::ReaderLibrary m_library;
    KELT_FUNCTION(rk_read_24c64);
    KELT_FUNCTION(rk_write_24c64);
    KELT_FUNCTION(rk_check_24c64);
    KELT_FUNCTION(hex_a);
    KELT_FUNCTION(a_hex);
};
