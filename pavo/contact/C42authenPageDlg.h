// The SLE4442 sheet's "Password" page: verifies the card's 3-byte code, which
// the other pages need before they write, and changes it.
#pragma once

#include "ui/framework/PropertySheet.h"
#include "pavo/shell/ReaderLibrary.h"

#include <QString>

class C42authenPageDlg : public fw::PropertyPage {
    Q_OBJECT
public:
    // Every new page starts the sheet unverified.
    explicit C42authenPageDlg(QWidget* parent = nullptr);

    QString m_strPassword;
    QString m_strNewPassword;

protected:
    void DoDataExchange(fw::DataExchange& dx) override;
    bool OnInitDialog() override;

private:
    void OnVerify();
    void OnUpdate();

    pavo::ReaderLibrary m_library;
    KELT_FUNCTION(rk_cntReadError_4442);
    KELT_FUNCTION(rk_authentikey_4442);
    KELT_FUNCTION(rk_changkey_4442);
    KELT_FUNCTION(a_hex);
};
