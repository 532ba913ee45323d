#include "ui/controls/CBlueStatic.h"

CBlueStatic::CBlueStatic(QWidget* parent)
    : ColouredStatic(QColor(0, 0, 255), parent)
{
}
