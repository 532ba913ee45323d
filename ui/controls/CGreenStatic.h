// Label text in green on the dialog background.
#pragma once

#include "ui/controls/ColouredStatic.h"

class CGreenStatic : public ColouredStatic {
    Q_OBJECT
public:
    explicit CGreenStatic(QWidget* parent = nullptr);
};
