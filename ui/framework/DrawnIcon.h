// Icons drawn in code rather than read from image files. The drawing runs
// when a size is first asked for (usually at the first paint of whatever
// shows the icon), at that size, and its pixmap is kept for the next paint:
// making every image at every size up front, as a pixmap icon needs, was
// most of what the main windows spent before they first appeared.
#pragma once

#include <QIcon>
#include <QList>
#include <QSize>

#include <functional>

class QPainter;

namespace fw {

// Paints the image on a transparent canvas of the given size.
using IconDrawing = std::function<void(QPainter& painter, const QSize& size)>;

// An icon offering `sizes` (the first is its own size; none may be empty).
// Like an icon made of pixmaps of those sizes, a request is answered with the
// largest offered size that fits it, or with the first size scaled down to
// fit a smaller request; other modes than Normal are made from the Normal
// image by the application's style, as Qt makes them for pixmap icons.
QIcon drawnIcon(IconDrawing draw, QList<QSize> sizes);

} // namespace fw
