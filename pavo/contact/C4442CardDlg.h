// The SLE4442 card dialog: a property sheet of the Password, Common data read
// and write, and Protect Zone pages.
#pragma once

#include "pavo/contact/C42CrwDlg.h"
#include "pavo/contact/C42ProtectOperPageDlg.h"
#include "pavo/contact/C42authenPageDlg.h"
#include "ui/framework/Dialog.h"
#include "ui/framework/PropertySheet.h"

class C4442CardDlg : public fw::Dialog {
    Q_OBJECT
public:
    // startPage: 0 Password, 1 Common data read and write, 2 Protect Zone;
    // any other value shows the first page.
    explicit C4442CardDlg(int startPage, QWidget* parent = nullptr);

    fw::PropertySheet& sheet() { return m_sheet; }

    int m_nStartPage;

protected:
    bool OnInitDialog() override;

private:
    C42authenPageDlg m_authenPage;
    C42CrwDlg m_crwPage;
    C42ProtectOperPageDlg m_protectPage;
    // Declared last so that it goes first and hands the pages back.
    fw::PropertySheet m_sheet { QString() };
};
