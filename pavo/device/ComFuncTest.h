// The "Common function test" page of More Test: DES of one block with the
// library's engine, and the copy between the reader's key register and an
// entry of its EEPROM.
#pragma once

#include "ui/framework/PropertySheet.h"
#include "pavo/shell/ReaderLibrary.h"

#include <QString>

class QListWidget;

class ComFuncTest : public fw::PropertyPage {
    Q_OBJECT
public:
    explicit ComFuncTest(QWidget* parent = nullptr);

    static constexpr int kBlockHexChars = 16;
    static constexpr int kLastAddress = 63;

    QString m_strKey;
    QString m_strSource;
    QString m_strResult;
    int m_nAddr = 0;

    QListWidget* transferResults() const { return m_pTransferResult; }

protected:
    void DoDataExchange(fw::DataExchange& dx) override;
    bool OnInitDialog() override;

private:
    void OnEncrypt() { RunDes(1); }
    void OnDecrypt() { RunDes(0); }
    void RunDes(unsigned char mode);
    void OnRegisterToEeprom();
    void OnEepromToRegister();
    // Runs one copy and shows its line; copy is rk_transfer or rk_restore.
    template <class Copy>
    void RunCopy(const Copy& copy, int errorText, int okText);

    QListWidget* m_pTransferResult = nullptr;

    pavo::ReaderLibrary m_library;
    KELT_FUNCTION(rk_des);
    KELT_FUNCTION(rk_transfer);
    KELT_FUNCTION(rk_restore);
};
