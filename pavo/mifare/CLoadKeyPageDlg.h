// The "Load key" page: puts a key A or key B of one key set into the reader's
// 16 key slots, one key row per slot.
#pragma once

#include "ui/framework/PropertySheet.h"
#include "pavo/shell/ReaderLibrary.h"

#include <QString>

class CLoadKeyPageDlg : public fw::PropertyPage {
    Q_OBJECT
public:
    explicit CLoadKeyPageDlg(QWidget* parent = nullptr);

    int m_nKeySet = 0;
    QString m_strKey;
    QString m_strPresetKey;

protected:
    void DoDataExchange(fw::DataExchange& dx) override;
    bool OnInitDialog() override;

private:
    void OnPreset(int number);
    void OnChangeCurValue();
    void OnLoadKey();
    void FillKeyRows(const QString& key);
    void ShowS70RowLabels();

    pavo::ReaderLibrary m_library;
    KELT_FUNCTION(rk_load_key);
    KELT_FUNCTION(a_hex);
};
