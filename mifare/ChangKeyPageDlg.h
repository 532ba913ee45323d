// The "Update Key" page of the Mifare One sheet.
#pragma once

#include "framework/PropertySheet.h"

class ChangKeyPageDlg : public fw::PropertyPage {
    Q_OBJECT
public:
    explicit ChangKeyPageDlg(QWidget* parent = nullptr);
};
