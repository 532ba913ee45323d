// The SLE4442 sheet's "Protect Zone" page: shows the protection memory of
// bytes 0-31 and protects, for good, the bytes its field marks.
#pragma once

#include "ui/framework/PropertySheet.h"
#include "pavo/shell/ReaderLibrary.h"

#include <QString>

class C42ProtectOperPageDlg : public fw::PropertyPage {
    Q_OBJECT
public:
    explicit C42ProtectOperPageDlg(QWidget* parent = nullptr);

    // Four bytes as "XX XX XX XX ": bit b of byte k stands for memory byte
    // 8k + b, a 0 bit protects its byte.
    QString m_strProtectBits;

protected:
    void DoDataExchange(fw::DataExchange& dx) override;
    bool OnInitDialog() override;

private:
    void OnReadProtect();
    void OnWriteProtect();
    bool ProtectMarkedBytes(const unsigned char* wanted);

    pavo::ReaderLibrary m_library;
    KELT_FUNCTION(rk_cntReadError_4442);
    KELT_FUNCTION(rk_read_4442);
    KELT_FUNCTION(rk_getProtectData_4442);
    KELT_FUNCTION(rk_setProtectData_4442);
    KELT_FUNCTION(hex_a);
    KELT_FUNCTION(a_hex);
};
