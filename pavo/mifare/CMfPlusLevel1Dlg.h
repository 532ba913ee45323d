// Page "Level 1" of the MF-PLUS dialog: the level-1 AES authentication and
// the switches to levels 2 and 3, each with its own key field.
#pragma once

#include "ui/framework/Dialog.h"

class CMfPlusLevel1Dlg : public fw::Dialog {
    Q_OBJECT
public:
    explicit CMfPlusLevel1Dlg(QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;

private:
    void OnVerifyKeyLevel1();
    void OnUpgradeToLevel2();
    void OnUpgradeToLevel3();
};
