// The "Auto Test" page of the Mifare One sheet.
#pragma once

#include "framework/PropertySheet.h"

class AutoTestPageDlg : public fw::PropertyPage {
    Q_OBJECT
public:
    explicit AutoTestPageDlg(QWidget* parent = nullptr);
};
