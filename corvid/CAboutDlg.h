// The About box: the icon, "Corvid 1.0 版" and "确定".
#pragma once

#include "ui/framework/Dialog.h"

class CAboutDlg : public fw::Dialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};
