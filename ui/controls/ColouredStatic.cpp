#include "ui/controls/ColouredStatic.h"

#include "ui/controls/ControlColours.h"

ColouredStatic::ColouredStatic(const QColor& textColour, QWidget* parent)
    : QLabel(parent)
{
    // The text's background is the dialog's own colour, so the label paints
    // none of its own: inside a group box it shows the box's interior.
    controls::keepColours(this, { { QPalette::WindowText, textColour, false } });
}
