#include "ui/controls/ColouredStatic.h"

#include "ui/controls/ControlColours.h"
#include "ui/framework/Application.h"

ColouredStatic::ColouredStatic(const QColor& textColour, QWidget* parent)
    : QLabel(parent)
{
    setAutoFillBackground(true);
    controls::keepColours(this, { { QPalette::WindowText, textColour, false }, { QPalette::Window, fw::kDialogBackground, true } });
}
