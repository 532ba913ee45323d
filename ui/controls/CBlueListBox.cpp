#include "ui/controls/CBlueListBox.h"

#include "ui/controls/ControlColours.h"

CBlueListBox::CBlueListBox(QWidget* parent)
    : QListWidget(parent)
{
    controls::keepColours(this, { { QPalette::Text, QColor(0, 0, 255), false }, { QPalette::Base, QColor(255, 255, 255), true } });
}
