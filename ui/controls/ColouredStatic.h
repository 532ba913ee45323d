// A label drawing its text in one colour on the dialog background.
#pragma once

#include <QColor>
#include <QLabel>

class ColouredStatic : public QLabel {
    Q_OBJECT
protected:
    ColouredStatic(const QColor& textColour, QWidget* parent);
};
