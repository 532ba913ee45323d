#include "ui/framework/Style.h"

#include <QApplication>
#include <QGroupBox>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QProxyStyle>
#include <QStyleOption>

#include <algorithm>

namespace fw {
namespace {

constexpr int kIconPixels = 16;

// Two chevrons pointing right (or down): "more of this bar".
QIcon extensionIcon(bool horizontal, const QColor& colour)
{
    QPixmap pixmap(kIconPixels, kIconPixels);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QPen(colour, 1.5));
    painter.setRenderHint(QPainter::Antialiasing);
    for (const int offset : { 4, 9 }) {
        const QPolygon chevron = horizontal ? QPolygon({ QPoint(offset, 4), QPoint(offset + 3, 8), QPoint(offset, 12) })
                                            : QPolygon({ QPoint(4, offset), QPoint(8, offset + 3), QPoint(12, offset) });
        painter.drawPolyline(chevron);
    }
    painter.end();
    return QIcon(pixmap);
}

// The space above a group box's frame beside its title, as Fusion keeps it.
constexpr int kGroupBoxTopMargin = 3; // pixels

class ApplicationStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    // Fusion draws a group box's frame from an image file; this draws the same
    // rounded frame and lightly shaded interior with the painter.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget) const override
    {
        if (element != PE_FrameGroupBox) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        int top = kGroupBoxTopMargin;
        const auto* box = qobject_cast<const QGroupBox*>(widget);
        if (!box || box->isCheckable() || !box->title().isEmpty()) {
            top += std::max(pixelMetric(PM_ExclusiveIndicatorHeight, option, widget), option->fontMetrics.height());
        }
        const QRectF frame = QRectF(option->rect.adjusted(0, top, 0, 0)).adjusted(0.5, 0.5, -0.5, -0.5);
        const QColor window = option->palette.color(QPalette::Window);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(window.darker(140));
        painter->setBrush(window.darker(101));
        painter->drawRoundedRect(frame, 2, 2);
        painter->restore();
    }

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override
    {
        const QColor colour = QApplication::palette().color(QPalette::WindowText);
        switch (icon) {
        case SP_ToolBarHorizontalExtensionButton:
            return extensionIcon(true, colour);
        case SP_ToolBarVerticalExtensionButton:
            return extensionIcon(false, colour);
        default:
            return QProxyStyle::standardIcon(icon, option, widget);
        }
    }
};

} // namespace

void installApplicationStyle()
{
    if (dynamic_cast<const ApplicationStyle*>(QApplication::style())) return;
    // The proxy takes the current style as its base; the application owns it.
    QApplication::setStyle(new ApplicationStyle(QApplication::style()->name()));
}

} // namespace fw
