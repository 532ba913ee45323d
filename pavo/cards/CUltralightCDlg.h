// "Ultralight_C": finds the card, authenticates with the 3DES key, lists pages
// 0 to 43, writes and locks single pages, sets the first protected page with
// or without read protection, changes the key and describes each page's kind
// and lock or protection state. Every result goes to a running log.
#pragma once

#include "pavo/res/ids_ultralight.h"

#include "ui/framework/Dialog.h"
#include "pavo/shell/ReaderLibrary.h"

#include <QString>

#include <array>
#include <cstdint>

class QTreeWidget;

class CUltralightCDlg : public fw::Dialog {
    Q_OBJECT
public:
    explicit CUltralightCDlg(QWidget* parent = nullptr);

    static constexpr int kListedPages = 44; // 0 to 43: the key pages never read back
    // Bits of m_abPageFlags.
    static constexpr uint8_t kPageLocked = 0x80;
    static constexpr uint8_t kPageProtected = 0x08;
    static constexpr uint8_t kPageReadProtected = 0x04;

    // The log shown in edit 1132, one line per result.
    QString m_strLog;
    // The page Write Page, Lock Page and Set To Safe Page act on: the first
    // selected row, the row count when none is selected, -1 before any.
    int m_nSelPage = -1;
    std::array<uint8_t, kListedPages> m_abPageFlags {};

    // The text of the page's kind, lock and protection, as label 1135 shows it.
    QString DescribePage(int page) const;

protected:
    bool OnInitDialog() override;

private:
    void OnFindCard();
    void OnVerifyKey();
    void OnReadCard();
    void OnItemChangedPages();
    void OnWritePage();
    void OnLockPage();
    void OnSetSafePage();
    void OnUpdateKey();

    void AppendLog(const QString& text);
    int HexToBytes(const QString& text, unsigned char* out, int count);
    // HexToBytes of a key edit into 16 bytes; true when it gave the key.
    bool KeyFromEdit(int id, unsigned char* key);
    bool IsCardMissing();
    void UpdatePageFlags();
    // False (with a log line) while no row is selected: the page operations
    // then send nothing to the card.
    bool PageChosen();
    void SetRow(int index, int page, const QString (&bytes)[4]);

    QTreeWidget* m_pPages = nullptr;
    QString m_strSerial; // the card-serial lookup's last answer

    pavo::ReaderLibrary m_library;
    KELT_FUNCTION(rk_ultralt_C_authen);
    KELT_FUNCTION(rk_read_ultralt);
    KELT_FUNCTION(rk_write_ultralt);
    KELT_FUNCTION(rk_ultralt_C_lockPage);
    KELT_FUNCTION(rk_ultralt_C_setSafePage);
    KELT_FUNCTION(rk_ultralt_C_changePwd);
    KELT_FUNCTION(a_hex);
    KELT_FUNCTION(hex_a);
};
