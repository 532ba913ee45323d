// The "Device functions test" page of More Test: the reader's note memory
// read and written, an RF reset, the reader's version and the library's two
// hex conversions, each adding its result lines at the top of a result box.
#pragma once

#include "ui/framework/PropertySheet.h"
#include "pavo/shell/ReaderLibrary.h"

#include <QString>

class DevFunTestPage : public fw::PropertyPage {
    Q_OBJECT
public:
    explicit DevFunTestPage(QWidget* parent = nullptr);

    static constexpr int kMaxLength = 512;
    static constexpr int kMaxOffset = 1278;
    // An offset above this is shown before the write goes ahead.
    static constexpr int kOffsetShownAbove = 400;
    // The conversions' work buffers hold 1024 bytes with the terminator.
    static constexpr int kMaxConversion = 1023;

    int m_nLength = 1;
    int m_nOffset = 0;
    QString m_strWriteData;
    QString m_strHexSource;
    QString m_strAscSource;
    int m_nResetTime = 0;
    int m_nAscLength = 0;
    QString m_strResultBox;
    QString m_strResults;

protected:
    void DoDataExchange(fw::DataExchange& dx) override;
    bool OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnRead();
    void OnWrite();
    void OnSetfocusWriteData();
    void OnResetTest();
    void OnVersionTest();
    void OnHexToBytesTest();
    void OnBytesToHexTest();
    // The newest line goes on top.
    void AddResult(const QString& line);
    QString SuccessWord() const;
    QString FailureWord() const;

    pavo::ReaderLibrary m_library;
    KELT_FUNCTION(rk_srd_eeprom);
    KELT_FUNCTION(rk_swr_eeprom);
    KELT_FUNCTION(rk_reset);
    KELT_FUNCTION(rk_getver);
    KELT_FUNCTION(a_hex);
    KELT_FUNCTION(hex_a);
};
