// "Select reader to operate": lists the reader table; a double-click on a row
// makes that reader current when it answers a beep.
#pragma once

#include "ui/framework/Dialog.h"
#include "pavo/shell/ReaderLibrary.h"

class QTreeWidget;

class CSelectReaderDlg : public fw::Dialog {
    Q_OBJECT
public:
    explicit CSelectReaderDlg(QWidget* parent = nullptr);

    QTreeWidget* readerList() const { return m_pList; }

protected:
    bool OnInitDialog() override;

private:
    void OnDblclkList();

    QTreeWidget* m_pList = nullptr;
    pavo::ReaderLibrary m_library;
    KELT_FUNCTION(rk_beep);
};
