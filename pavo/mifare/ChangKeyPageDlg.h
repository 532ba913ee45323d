// The "Update Key" page: rewrites the trailer of one sector with new keys and
// access bytes (the control word). Choosing a sector shows its access bytes;
// they can be edited only after the user accepts a warning. Constructing the
// page requests the card, so that the sheet's pages start with its tag type.
#pragma once

#include "pavo/res/ids_mifare.h"

#include "ui/framework/PropertySheet.h"
#include "pavo/shell/ReaderLibrary.h"

#include <QString>

class QLineEdit;

class ChangKeyPageDlg : public fw::PropertyPage {
    Q_OBJECT
public:
    explicit ChangKeyPageDlg(QWidget* parent = nullptr);

    QString m_strKeyA;
    QString m_strKeyB;
    QString m_strControlWord;
    int m_nSector = 0;

protected:
    void DoDataExchange(fw::DataExchange& dx) override;
    bool OnInitDialog() override;

private:
    // The card by its serial, then m_nSector with g_nKeyMode; reports a failure itself.
    bool SelectCardAndAuthenticate();
    void OnSelchangeSector();
    void OnChangeWord();
    void OnUpdate();
    // Step 2 of Update: "Password A" and so on followed by "The median is not enough!".
    static bool IsLongEnough(const QString& text, int chars, int nameId);
    QLineEdit* ControlWordEdit() const;

    pavo::ReaderLibrary m_library;
    KELT_FUNCTION(rk_request);
    KELT_FUNCTION(rk_card);
    KELT_FUNCTION(rk_authentication);
    KELT_FUNCTION(rk_read);
    KELT_FUNCTION(rk_read_S70);
    KELT_FUNCTION(rk_changeb3);
    KELT_FUNCTION(rk_halt);
};
