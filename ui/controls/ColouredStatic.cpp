#include "controls/ColouredStatic.h"

#include "controls/ControlColours.h"
#include "framework/Application.h"

ColouredStatic::ColouredStatic(const QColor& textColour, QWidget* parent)
    : QLabel(parent)
{
    setAutoFillBackground(true);
    controls::keepColours(this, { { QPalette::WindowText, textColour, false }, { QPalette::Window, fw::kDialogBackground, true } });
}
