// Colours a control keeps for itself, in front of those its dialog hands down.
#pragma once

#include <QColor>
#include <QPalette>

#include <initializer_list>

class QWidget;

namespace controls {

struct RoleColour {
    QPalette::ColorRole role;
    QColor colour;
    // Text roles leave the disabled group alone, so a disabled control still
    // looks disabled; background roles hold in every group.
    bool disabledToo;
};

// Sets the colours as the widget's own palette entries and sets them again
// whenever someone replaces the widget's palette or moves it to another parent.
void keepColours(QWidget* widget, std::initializer_list<RoleColour> colours);

} // namespace controls
