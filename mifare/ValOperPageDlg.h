// The "Value Operate" page of the Mifare One sheet.
#pragma once

#include "framework/PropertySheet.h"

class ValOperPageDlg : public fw::PropertyPage {
    Q_OBJECT
public:
    explicit ValOperPageDlg(QWidget* parent = nullptr);
};
