#include "ui/controls/CRedStatic.h"

CRedStatic::CRedStatic(QWidget* parent)
    : ColouredStatic(QColor(255, 0, 0), parent)
{
}
