// Label text in blue on the dialog background.
#pragma once

#include "ui/controls/ColouredStatic.h"

class CBlueStatic : public ColouredStatic {
    Q_OBJECT
public:
    explicit CBlueStatic(QWidget* parent = nullptr);
};
