// The "Verify Key" page: proves the keys loaded into the reader against one
// sector of the card and records that sector for the other pages.
#pragma once

#include "ui/framework/PropertySheet.h"

class AuthenPageDlg : public fw::PropertyPage {
    Q_OBJECT
public:
    explicit AuthenPageDlg(QWidget* parent = nullptr);

    int m_nKeySet = 0;
    int m_nSector = 0;

protected:
    void DoDataExchange(fw::DataExchange& dx) override;
    bool OnInitDialog() override;

private:
    void OnVerify();
};
