// The Mifare One (S50) and S70 card dialog: a property sheet of six pages for
// loading and verifying keys, block reads and writes, the auto test, value
// blocks and key update.
#pragma once

#include "ui/framework/Dialog.h"
#include "ui/framework/PropertySheet.h"
#include "pavo/mifare/AuthenPageDlg.h"
#include "pavo/mifare/AutoTestPageDlg.h"
#include "pavo/mifare/CLoadKeyPageDlg.h"
#include "pavo/mifare/ChangKeyPageDlg.h"
#include "pavo/mifare/RwOperPageDlg.h"
#include "pavo/mifare/ValOperPageDlg.h"

class CMifareOneDlg : public fw::Dialog {
    Q_OBJECT
public:
    // nStartPage: the tree's start value (0, 1, 2, 4, 6, 7); see StartPageIndex.
    explicit CMifareOneDlg(int nStartPage, QWidget* parent = nullptr);

    // Sheet position of the page a start value shows first; Load key for any
    // value the tree does not pass.
    static int StartPageIndex(int nStartPage);

    fw::PropertySheet& sheet() { return m_sheet; }

    int m_nStartPage;

protected:
    bool OnInitDialog() override;

private:
    // Constructed in this order: the Update Key page requests the card and so
    // sets the tag type before any page initialises.
    AuthenPageDlg m_authenPage;
    RwOperPageDlg m_rwOperPage;
    AutoTestPageDlg m_autoTestPage;
    ChangKeyPageDlg m_changKeyPage;
    ValOperPageDlg m_valOperPage;
    CLoadKeyPageDlg m_loadKeyPage;
    // Declared last so that it goes first and hands the pages back.
    fw::PropertySheet m_sheet { QString() };
};
