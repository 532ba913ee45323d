// Label text in red on the dialog background.
#pragma once

#include "ui/controls/ColouredStatic.h"

class CRedStatic : public ColouredStatic {
    Q_OBJECT
public:
    explicit CRedStatic(QWidget* parent = nullptr);
};
