// Looking at rendered controls pixel by pixel.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

#include <ostream>

// Readable colours in failure messages.
inline void PrintTo(const QColor& colour, std::ostream* os)
{
    *os << "RGB(" << colour.red() << "," << colour.green() << "," << colour.blue() << ")";
}

namespace pixels {

inline QImage render(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

inline int count(const QImage& image, const QColor& colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == colour;
    return n;
}

} // namespace pixels
