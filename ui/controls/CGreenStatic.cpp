#include "ui/controls/CGreenStatic.h"

CGreenStatic::CGreenStatic(QWidget* parent)
    : ColouredStatic(QColor(0, 255, 0), parent)
{
}
