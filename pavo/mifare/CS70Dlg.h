// "S70 easy operate": lists the blocks of one of the 40 sectors of an S70,
// edits a line in place and writes the sector back, never its trailer.
#pragma once

#include "pavo/res/ids_mifare.h"

#include "ui/framework/Dialog.h"
#include "pavo/shell/ReaderLibrary.h"

#include <QString>

class CBlueListBox;
class CHexBlockEdit;
class QComboBox;
class QListWidgetItem;

class CS70Dlg : public fw::Dialog {
    Q_OBJECT
public:
    explicit CS70Dlg(QWidget* parent = nullptr);

    static constexpr int kLargeSectorRows = 16;

    QString m_strEdit; // text of the in-place editor, at most 32 characters
    int m_nKeySet = 0;
    int m_nEditRow = -1; // row the editor was opened on; -1 for none
    int m_anBlocks[kLargeSectorRows] = {};

protected:
    void DoDataExchange(fw::DataExchange& dx) override;
    bool OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnSelchangeSector();
    void OnDblclkBlocks();
    void OnSelchangeBlocks();
    void OnWrite();

    void ReadSector(int sector);
    void CommitEditor();
    void DiscardEditor();
    int BlockOfRow(int row) const;
    int SelectedRow() const;

    QComboBox* m_pSectors = nullptr;
    CBlueListBox* m_pBlocks = nullptr;
    CHexBlockEdit* m_pEditor = nullptr;

    pavo::ReaderLibrary m_library;
    KELT_FUNCTION(rk_authentication);
    KELT_FUNCTION(rk_read);
    KELT_FUNCTION(rk_read_S70);
    KELT_FUNCTION(rk_write_S70);
    KELT_FUNCTION(hex_a);
    KELT_FUNCTION(a_hex);
};
