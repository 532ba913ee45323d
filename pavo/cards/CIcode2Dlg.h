// "I-CODE2 CARD": one ISO 15693 label in the field, addressed by the UID of
// the last inventory: its UID, AFI, DSFID and block count, its 28 blocks in
// two pages with an in-place line editor, AFI/DSFID writes and locks, block
// locks, and four further addressed commands.
#pragma once

#include "ui/framework/Dialog.h"
#include "pavo/shell/ReaderLibrary.h"

#include <QString>

class InPlaceLineEditor;
class QComboBox;
class QListWidget;

class CIcode2Dlg : public fw::Dialog {
    Q_OBJECT
public:
    explicit CIcode2Dlg(QWidget* parent = nullptr);

    static constexpr int kUidBytes = 8;
    static constexpr int kBlockBytes = 4;

    int m_nReaderHandle = 0;
    unsigned char m_abUid[kUidBytes] = {};
    int m_nPage = 1; // 1: blocks 0 to 15 shown, 2: blocks 16 to 27
    int m_nEditLine = -1;
    QString m_strSerial;
    QString m_strAfi;
    QString m_strDsfid;

protected:
    void DoDataExchange(fw::DataExchange& dx) override;
    bool OnInitDialog() override;

private:
    QString GetUidText();
    void OnSystemInfo();
    void ReadBlocks(int first, int end);
    void OnReadLow();
    void OnReadHigh();
    void OnWrite();
    void OnWriteAfi();
    void OnWriteDsfid();
    void OnLockAfi();
    void OnLockDsfid();
    void OnLockBlock();
    void OnSelchangeCommands();

    // Write AFI / Write DSFID and Lock AFI / Lock DSFID differ only in these.
    struct Setting {
        int edit;
        int writeFailed, writeDone;
        int lockQuestion, lockFailed, lockDone;
    };
    void WriteSetting(const Setting& setting, bool afi);
    void LockSetting(const Setting& setting, bool afi);
    void ReadPage(int first, int end, const char* rowNumbers, int page);
    int LineCount() const;

    QListWidget* m_pBlocks = nullptr;
    QComboBox* m_pCommands = nullptr;
    InPlaceLineEditor* m_pEditor = nullptr;

    pavo::ReaderLibrary m_library;
    KELT_FUNCTION(rk_inventory);
    KELT_FUNCTION(rk_get_systeminfo);
    KELT_FUNCTION(rk_readblock);
    KELT_FUNCTION(rk_writeblock);
    KELT_FUNCTION(rk_lock_block);
    KELT_FUNCTION(rk_write_afi);
    KELT_FUNCTION(rk_lock_afi);
    KELT_FUNCTION(rk_write_dsfid);
    KELT_FUNCTION(rk_lock_dsfid);
    KELT_FUNCTION(rk_get_securityinfo);
    KELT_FUNCTION(rk_reset_to_ready);
    KELT_FUNCTION(rk_select_uid);
    KELT_FUNCTION(rk_stay_quiet);
    KELT_FUNCTION(a_hex);
    KELT_FUNCTION(hex_a);
};
