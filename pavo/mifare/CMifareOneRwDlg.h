// "Mifare One Read and Write": reads any of the 16 sectors of an S50 into a
// list each, and writes an edited line back to its block. Problems of a Read
// go to the message list, not to message boxes.
#pragma once

#include "pavo/res/ids_mifare.h"

#include "ui/framework/Dialog.h"
#include "pavo/shell/ReaderLibrary.h"

#include <QString>

#include <optional>

class QListWidget;
class QProgressBar;

class CMifareOneRwDlg : public fw::Dialog {
    Q_OBJECT
public:
    explicit CMifareOneRwDlg(QWidget* parent = nullptr);

    QString m_strBlockData; // the line being edited, at most 32 characters
    std::optional<int> m_nSelBlock; // block of the line last selected; none before the first

protected:
    void DoDataExchange(fw::DataExchange& dx) override;
    bool OnInitDialog() override;

private:
    void OnSelAll();
    void OnClearAll();
    void OnRead();
    void OnWrite();
    void OnSelchangeSector(int sector);

    void SetAllSectorChecks(bool checked);
    bool SectorChecked(int sector) const;
    QListWidget* SectorList(int sector) const;
    void ReadSector(int sector);
    void AddMessage(const QString& line);
    void AdvanceProgress(int remaining);

    QProgressBar* m_pProgress = nullptr;
    QListWidget* m_pMessages = nullptr;

    pavo::ReaderLibrary m_library;
    KELT_FUNCTION(rk_authentication);
    KELT_FUNCTION(rk_read);
    KELT_FUNCTION(rk_write);
    KELT_FUNCTION(rk_beep);
    KELT_FUNCTION(hex_a);
    KELT_FUNCTION(a_hex);
};
