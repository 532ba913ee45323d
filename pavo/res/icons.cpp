// Pavo's icons and toolbar images, drawn on a 16-unit grid and scaled to each
// size asked for, so that one drawing serves 16 x 16 and 32 x 32 alike.
#include "pavo/res/PavoData.h"
#include "pavo/res/ids.h"
#include "ui/framework/DrawnIcon.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pavo::res {
namespace {

using namespace pavo::ids;

constexpr qreal kGrid = 16.0; // drawing units across every image

const QColor kInk { 30, 45, 70 };
const QColor kCardFace { 120, 170, 230 };
const QColor kCardEdge { 30, 70, 140 };
const QColor kChip { 235, 190, 60 };
const QColor kChipEdge { 140, 100, 20 };
const QColor kReaderBody { 75, 85, 100 };
const QColor kReaderTop { 120, 132, 150 };
const QColor kDisplay { 150, 220, 150 };
// Bright enough to show on the dark cyan tree and on the light dialog background.
const QColor kWave { 255, 190, 30 };
const QColor kGo { 40, 160, 60 };
const QColor kStop { 210, 40, 40 };
const QColor kSteel { 150, 155, 165 };

void useOutline(QPainter& p, const QColor& edge, const QColor& fill, qreal width = 0.8)
{
    p.setPen(QPen(edge, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
}

void drawCard(QPainter& p, const QRectF& r)
{
    useOutline(p, kCardEdge, kCardFace);
    const qreal corner = r.height() * 0.15;
    p.drawRoundedRect(r, corner, corner);
    const QRectF chip(r.left() + r.width() * 0.14, r.top() + r.height() * 0.3, r.width() * 0.26, r.height() * 0.38);
    useOutline(p, kChipEdge, kChip, 0.5);
    p.drawRect(chip);
    p.drawLine(QPointF(chip.center().x(), chip.top()), QPointF(chip.center().x(), chip.bottom()));
    p.drawLine(QPointF(chip.left(), chip.center().y()), QPointF(chip.right(), chip.center().y()));
}

// A desk reader seen from the front: body, display window and a status lamp.
void drawReader(QPainter& p, const QRectF& r, const QColor& lamp = kGo)
{
    useOutline(p, kInk, kReaderBody);
    p.drawRoundedRect(r, r.height() * 0.18, r.height() * 0.18);
    useOutline(p, kInk, kReaderTop, 0.4);
    p.drawRect(QRectF(r.left() + r.width() * 0.12, r.top() + r.height() * 0.18, r.width() * 0.56, r.height() * 0.36));
    p.setPen(Qt::NoPen);
    p.setBrush(kDisplay);
    p.drawRect(QRectF(r.left() + r.width() * 0.17, r.top() + r.height() * 0.26, r.width() * 0.46, r.height() * 0.2));
    p.setBrush(lamp);
    const qreal lampSize = std::min(r.width(), r.height()) * 0.2;
    p.drawEllipse(QRectF(r.right() - r.width() * 0.12 - lampSize, r.top() + r.height() * 0.26, lampSize, lampSize));
}

// Arcs opening to the right of origin, as waves spreading from an antenna.
void drawWaves(QPainter& p, const QPointF& origin, qreal step, int count)
{
    p.setPen(QPen(kWave, 1.1, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    for (int i = 1; i <= count; ++i) {
        const qreal r = step * i;
        p.drawArc(QRectF(origin.x() - r, origin.y() - r, 2 * r, 2 * r), -45 * 16, 90 * 16);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(kWave);
    p.drawEllipse(origin, step * 0.4, step * 0.4);
}

void drawGear(QPainter& p, const QPointF& centre, qreal radius)
{
    constexpr int kTeeth = 8;
    QPainterPath gear;
    for (int i = 0; i < 2 * kTeeth; ++i) {
        // Each tooth is two corners at the outer radius, each gap two at the inner.
        const qreal r = (i % 2 == 0) ? radius : radius * 0.72;
        for (int corner = 0; corner < 2; ++corner) {
            const qreal angle = (i + corner * 0.7 + 0.15) * std::numbers::pi / kTeeth;
            const QPointF point = centre + QPointF(r * std::cos(angle), r * std::sin(angle));
            if (gear.elementCount() == 0)
                gear.moveTo(point);
            else
                gear.lineTo(point);
        }
    }
    gear.closeSubpath();
    gear.addEllipse(centre, radius * 0.3, radius * 0.3);
    gear.setFillRule(Qt::OddEvenFill);
    useOutline(p, kInk, kSteel, 0.6);
    p.drawPath(gear);
}

void drawFolder(QPainter& p, const QRectF& r)
{
    useOutline(p, QColor(150, 110, 20), QColor(240, 200, 80));
    QPainterPath back;
    back.moveTo(r.left(), r.bottom());
    back.lineTo(r.left(), r.top());
    back.lineTo(r.left() + r.width() * 0.38, r.top());
    back.lineTo(r.left() + r.width() * 0.48, r.top() + r.height() * 0.16);
    back.lineTo(r.right(), r.top() + r.height() * 0.16);
    back.lineTo(r.right(), r.bottom());
    back.closeSubpath();
    p.drawPath(back);
    useOutline(p, QColor(150, 110, 20), QColor(255, 225, 120));
    p.drawRect(QRectF(r.left(), r.top() + r.height() * 0.34, r.width(), r.height() * 0.66));
}

// A cable entering from the left into a plug whose pins point right.
void drawPlug(QPainter& p, const QRectF& r, const QColor& colour)
{
    const qreal midY = r.center().y();
    p.setPen(QPen(kInk, 1.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(r.left(), midY), QPointF(r.left() + r.width() * 0.3, midY));
    useOutline(p, kInk, colour);
    p.drawRoundedRect(QRectF(r.left() + r.width() * 0.3, r.top(), r.width() * 0.4, r.height()), 1, 1);
    p.setPen(QPen(kInk, 1.0, Qt::SolidLine, Qt::FlatCap));
    for (qreal pinY : { r.top() + r.height() * 0.28, r.top() + r.height() * 0.72 }) {
        p.drawLine(QPointF(r.left() + r.width() * 0.7, pinY), QPointF(r.right(), pinY));
    }
}

void drawCross(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(kStop, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomLeft());
}

void drawAppIcon(QPainter& p)
{
    drawCard(p, QRectF(3.5, 0.8, 9, 8));
    drawReader(p, QRectF(0.8, 6.5, 14.4, 8.7));
}

void drawOperationIcon(QPainter& p) { drawGear(p, QPointF(8, 8), 7); }
void drawRootIcon(QPainter& p) { drawFolder(p, QRectF(1, 2.5, 14, 11)); }
void drawCardIcon(QPainter& p) { drawCard(p, QRectF(0.8, 3, 14.4, 10)); }
void drawProtocolIcon(QPainter& p) { drawWaves(p, QPointF(3, 8), 3.6, 3); }

void drawReaderIcon(QPainter& p)
{
    drawReader(p, QRectF(0.8, 6, 14.4, 9.2));
    drawWaves(p, QPointF(3.5, 3.2), 2.2, 2);
}

// Toolbar images fit 16 x 15.
void drawOpenPortButton(QPainter& p)
{
    drawPlug(p, QRectF(0.5, 3.5, 10, 8), kGo);
    useOutline(p, kInk, kSteel);
    p.drawRect(QRectF(11, 1.5, 4, 12));
}

void drawDeviceButton(QPainter& p)
{
    drawReader(p, QRectF(0.5, 1.5, 12, 9));
    drawGear(p, QPointF(11.5, 10.5), 4);
}

void drawCardTypeButton(QPainter& p)
{
    drawCard(p, QRectF(0.5, 1, 11.5, 8.5));
    useOutline(p, kInk, QColor(255, 255, 255, 170), 1.2);
    p.drawEllipse(QPointF(10, 9.5), 3, 3);
    p.setPen(QPen(kInk, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(12.2, 11.7), QPointF(15, 14.2));
}

void drawClosePortButton(QPainter& p)
{
    drawPlug(p, QRectF(0.5, 3.5, 10, 8), kSteel);
    drawCross(p, QRectF(10.5, 4, 4.5, 7));
}

// A list of readers with the chosen one highlighted.
void drawChooseDeviceButton(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(51, 153, 255));
    p.drawRect(QRectF(0.5, 5, 15, 5));
    for (int row = 0; row < 3; ++row) {
        const qreal top = 0.5 + row * 5;
        drawReader(p, QRectF(1.5, top + 0.5, 6, 4), row == 1 ? kGo : kSteel);
        p.setPen(QPen(row == 1 ? QColor(255, 255, 255) : kInk, 1.0));
        p.drawLine(QPointF(9, top + 2.5), QPointF(15, top + 2.5));
    }
}

void drawAboutButton(QPainter& p)
{
    useOutline(p, QColor(20, 60, 150), QColor(50, 110, 210));
    p.drawEllipse(QRectF(1, 0.5, 14, 14));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(8, 4.2), 1.3, 1.3);
    p.drawRoundedRect(QRectF(6.9, 6.5, 2.2, 5.8), 0.6, 0.6);
}

using Drawing = void (*)(QPainter&);

struct Entry {
    int id;
    Drawing draw;
};

constexpr Entry kIcons[] = {
    { IDI_APP, drawAppIcon },
    { IDI_OPERATION, drawOperationIcon },
    { IDI_ROOT, drawRootIcon },
    { IDI_CARD, drawCardIcon },
    { IDI_PROTOCOL, drawProtocolIcon },
    { IDI_READER, drawReaderIcon },
};

constexpr Entry kMainToolbarButtons[] = {
    { ID_OPEN_SERIAL_PORT, drawOpenPortButton },
    { ID_DEVICE_OPERATION, drawDeviceButton },
    { ID_GET_CARD_TYPE, drawCardTypeButton },
    { ID_CLOSE_SERIAL_PORT, drawClosePortButton },
    { ID_CHOOSE_DEVICE, drawChooseDeviceButton },
    { ID_APP_ABOUT, drawAboutButton },
};

Drawing find(std::span<const Entry> entries, int id)
{
    const auto it = std::ranges::find(entries, id, &Entry::id);
    return it == entries.end() ? nullptr : it->draw;
}

// The image at its own size and at twice that size for high-density screens,
// each drawn when first shown.
QIcon iconOf(Drawing draw, int width, int height)
{
    return fw::drawnIcon(
        [draw](QPainter& painter, const QSize& size) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.scale(size.width() / kGrid, size.width() / kGrid);
            draw(painter);
        },
        { QSize(width, height), QSize(2 * width, 2 * height) });
}

} // namespace

QIcon icon(int id)
{
    const Drawing draw = find(kIcons, id);
    return draw ? iconOf(draw, 16, 16) : QIcon();
}

QIcon toolbarButton(int toolbarId, int command)
{
    const auto bars = toolbars();
    const auto bar = std::ranges::find(bars, toolbarId, &fw::ToolbarTemplate::id);
    const Drawing draw = toolbarId == IDR_MAINFRAME ? find(kMainToolbarButtons, command) : nullptr;
    if (bar == bars.end() || !draw) return {};
    return iconOf(draw, bar->buttonWidth, bar->buttonHeight);
}

} // namespace pavo::res
