// The "Value Operate" page: one block of the card as a value block, set to a
// value, read, increased and decreased. Each operation finds the card and
// authenticates the block's sector itself with the key mode chosen last.
#pragma once

#include "pavo/res/ids_mifare.h"

#include "ui/framework/PropertySheet.h"
#include "pavo/shell/ReaderLibrary.h"

#include <QString>

class CBlueStatic;

class ValOperPageDlg : public fw::PropertyPage {
    Q_OBJECT
public:
    explicit ValOperPageDlg(QWidget* parent = nullptr);

    int m_nInitValue = 0;
    QString m_strReadValue;
    int m_nAddValue = 0;
    int m_nSubValue = 0;
    int m_nSector = 1;
    int m_nBlockIndex = 0;
    int m_nBlock = 0; // the block the operations use, as last computed

protected:
    void DoDataExchange(fw::DataExchange& dx) override;
    bool OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnSelchangeBlockIndex();
    // quietly: the focus went to another window or a popup, so a refused
    // entry is not reported.
    void OnKillfocusSector(bool quietly);
    void OnInitialValue();
    void OnReadValue();
    void OnAddValue();
    void OnSubtractValue();

    bool SectorInRange() const;
    // Shows "This is the code block!" when m_nBlock is a sector trailer.
    bool RefuseTrailer() const;
    // The card-serial lookup and the authentication of m_nSector, each failure
    // reported; unlike FindCardAndAuthenticate there is no request first.
    bool FindCardAndAuthenticateSector();
    bool IncrementStep();
    static void Report(const QString& operation, const QString& outcome);

    CBlueStatic* m_pAddress = nullptr;
    bool m_bInKillFocus = false;
    QString m_strInitialValue;
    QString m_strIncreaseValue;
    QString m_strDecreaseValue;
    QString m_strSuccess;
    QString m_strFailed;

    pavo::ReaderLibrary m_library;
    KELT_FUNCTION(rk_authentication);
    KELT_FUNCTION(rk_initval);
    KELT_FUNCTION(rk_readval);
    KELT_FUNCTION(rk_increment);
    KELT_FUNCTION(rk_decrement);
    KELT_FUNCTION(rk_transfer);
};
