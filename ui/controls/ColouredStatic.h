// A label drawing its text in one colour on whatever lies behind it (the
// dialog background, or a group box inside it).
#pragma once

#include <QColor>
#include <QLabel>

class ColouredStatic : public QLabel {
    Q_OBJECT
protected:
    ColouredStatic(const QColor& textColour, QWidget* parent);
};
