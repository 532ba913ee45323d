// The "Read and write" page: reads one block of the sector verified last,
// shown as hex and as characters, and writes one typed either way. Sector
// trailers are read with key A masked and never written here.
#pragma once

#include "ui/framework/PropertySheet.h"
#include "pavo/shell/ReaderLibrary.h"

#include <QString>

class CRedStatic;

class RwOperPageDlg : public fw::PropertyPage {
    Q_OBJECT
public:
    explicit RwOperPageDlg(QWidget* parent = nullptr);

    QString m_strAscii;
    QString m_strHex;
    int m_nBlock = 0;
    bool m_bTrailer = false;

protected:
    void DoDataExchange(fw::DataExchange& dx) override;
    bool OnInitDialog() override;
    bool OnSetActive() override;

private:
    void OnSelchangeBlock(int index);
    void OnRead();
    void OnWriteHex();
    void OnWriteAscii();
    // Steps 1-3 of both writes: the block may be written and the edit holds enough.
    bool CanWrite(int editId, int minChars);
    void WriteBlock(const unsigned char* bytes);
    void SetDataEditable(bool editable);

    CRedStatic* m_pStatus = nullptr;
    pavo::ReaderLibrary m_library;
    KELT_FUNCTION(rk_authentication);
    KELT_FUNCTION(rk_read);
    KELT_FUNCTION(rk_read_S70);
    KELT_FUNCTION(rk_write);
    KELT_FUNCTION(rk_write_S70);
    KELT_FUNCTION(hex_a);
};
