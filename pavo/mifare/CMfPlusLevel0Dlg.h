// Page "Level 0" of the MF-PLUS dialog: personalisation writes (a key, a
// configuration block or a data block at its key address) and the commit
// that takes the card to level 1.
#pragma once

#include "ui/framework/Dialog.h"

class CMfPlusLevel0Dlg : public fw::Dialog {
    Q_OBJECT
public:
    explicit CMfPlusLevel0Dlg(QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;

private:
    void OnKeySetting();
    void OnUpgradeToLevel1();
};
