// Page "Level 2" of the MF-PLUS dialog: the switch to level 3.
#pragma once

#include "ui/framework/Dialog.h"

class CMfPlusLevel2Dlg : public fw::Dialog {
    Q_OBJECT
public:
    explicit CMfPlusLevel2Dlg(QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;

private:
    void OnUpgradeToLevel3();
};
