// "About PavoDemo".
#pragma once

#include "ui/framework/Dialog.h"

class CAboutDlg : public fw::Dialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};
