#include "ui/controls/CHoverButton.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <array>

namespace {

// Windows' 3-D edge (SM_CXEDGE, SM_CYEDGE). A constant rather than the style's
// frame width: the gradient's row bounds below assume an inset of 2 and would
// paint over the outline with a thinner frame.
constexpr int kEdge = 2;
constexpr int kMaxCaption = 260;
constexpr int kGradientSteps = 64;

QPen framePen(int r, int g, int b, int width)
{
    return QPen(QColor(r, g, b), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Floor of a / 2, also for negative a.
int half(int a)
{
    return a >= 0 ? a / 2 : -((1 - a) / 2);
}

// Windows' focus rectangle: every other pixel of the outline inverted.
void drawFocusRect(QPainter& dc, const QRect& rect)
{
    dc.save();
    dc.setCompositionMode(QPainter::RasterOp_NotDestination);
    QPen dots(Qt::black, 1);
    dots.setCosmetic(true);
    dots.setDashPattern({ 1.0, 1.0 });
    dc.setPen(dots);
    dc.setBrush(Qt::NoBrush);
    dc.drawRect(rect.adjusted(0, 0, -1, -1));
    dc.restore();
}

} // namespace

CHoverButton::CHoverButton(QWidget* parent)
    : QPushButton(parent)
    , m_penOutline(framePen(0, 0, 0, 1))
    , m_penHoverLeft(framePen(250, 196, 88, 3))
    , m_penHoverRight(framePen(251, 202, 106, 3))
    , m_penHoverTop(framePen(252, 210, 121, 2))
    , m_penHoverBottom(framePen(229, 151, 0, 2))
    , m_penFocusLeft(framePen(153, 198, 252, 3))
    , m_penFocusRight(framePen(162, 189, 252, 3))
    , m_penFocusTop(framePen(162, 201, 255, 2))
    , m_penFocusBottom(framePen(162, 201, 255, 2))
    , m_brushHoverFace(QColor(223, 222, 236))
    , m_brushNormalFace(QColor(222, 223, 236))
{
    setMouseTracking(true);
}

void CHoverButton::trackMouse()
{
    if (m_bTracking) return;
    m_bTracking = 1;
    m_bHover = 1;
    update();
}

void CHoverButton::enterEvent(QEnterEvent* event)
{
    trackMouse();
    QPushButton::enterEvent(event);
}

void CHoverButton::mouseMoveEvent(QMouseEvent* event)
{
    trackMouse();
    QPushButton::mouseMoveEvent(event);
}

void CHoverButton::leaveEvent(QEvent* event)
{
    m_bHover = 0;
    m_bTracking = 0;
    update();
    QPushButton::leaveEvent(event);
}

void CHoverButton::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    dc.save();
    const QString caption = text().left(kMaxCaption);

    QRect item = rect();
    dc.setPen(m_penOutline);
    dc.setBrush(Qt::white); // a fresh device context's brush
    dc.drawRoundedRect(QRectF(item.adjusted(0, 0, -1, -1)), 2.5, 2.5);

    m_bFocus = hasFocus() ? 1 : 0;
    m_bActive = (hasFocus() || isDown() || isDefault()) ? 1 : 0;

    item.adjust(kEdge, kEdge, -kEdge, -kEdge);
    const QBrush previous = dc.brush();
    dc.setBrush(m_bHover ? m_brushHoverFace : m_brushNormalFace);
    FillGradient(dc, item);
    if (m_bHover || m_bFocus) DrawFrame(dc, item);
    dc.setBrush(previous);

    dc.setFont(font());
    const QSize extent = QFontMetrics(font()).size(Qt::TextShowMnemonic, caption);
    const int right = item.left() + item.width();
    const int bottom = item.top() + item.height();
    QPoint origin(half(item.left() + right) - extent.width() / 2,
        half(item.top() + bottom) - extent.height() / 2);
    if (isDown()) origin += QPoint(1, 1);
    const int flags = Qt::TextShowMnemonic | Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip;
    if (isEnabled()) {
        dc.setPen(palette().color(QPalette::ButtonText));
        dc.drawText(QRect(origin, extent), flags, caption);
    } else {
        dc.setPen(palette().color(QPalette::Light));
        dc.drawText(QRect(origin + QPoint(1, 1), extent), flags, caption);
        dc.setPen(palette().color(QPalette::Dark));
        dc.drawText(QRect(origin, extent), flags, caption);
    }
    dc.restore();
}

void CHoverButton::FillGradient(QPainter& dc, const QRect& rect)
{
    // Blue fades at a different rate from red and green, by state.
    const int redGreenStep = m_bHover ? 4 : 3;
    const int blueStep = m_bHover ? (m_bActive ? 3 : 5) : (m_bActive ? 4 : 5);
    std::array<QBrush, kGradientSteps> brushes;
    for (int i = 0; i < kGradientSteps; ++i) {
        const int rg = 255 - i / redGreenStep;
        brushes[static_cast<std::size_t>(i)] = QBrush(QColor(rg, rg, 255 - i / blueStep));
    }

    const long long l = rect.left();
    const long long t = rect.top();
    const long long w = rect.width();
    const long long h = rect.height();
    if (h <= 0) return;
    // The rows run to h + 2 and the columns to w + 2, as the original drawing
    // did; with the button's 2-pixel inset these are the inset's own bounds.
    for (long long y = t; y <= h + 2; ++y) {
        const long long index = std::clamp((63 * y) / h, 0LL, 63LL);
        if (w + 2 > l)
            dc.fillRect(QRect(static_cast<int>(l), static_cast<int>(y), static_cast<int>(w + 2 - l), 1),
                brushes[static_cast<std::size_t>(index)]);
    }
}

void CHoverButton::DrawFrame(QPainter& dc, const QRect& rect)
{
    const bool focusPens = m_bFocus && !m_bHover;
    const QPen& leftPen = focusPens ? m_penFocusLeft : m_penHoverLeft;
    const QPen& rightPen = focusPens ? m_penFocusRight : m_penHoverRight;
    const QPen& topPen = focusPens ? m_penFocusTop : m_penHoverTop;
    const QPen& bottomPen = focusPens ? m_penFocusBottom : m_penHoverBottom;

    const int l = rect.left();
    const int t = rect.top();
    const int r = rect.left() + rect.width();
    const int b = rect.top() + rect.height();

    const QPen previous = dc.pen();
    dc.setPen(leftPen);
    dc.drawLine(l, b - 1, l, t + 1);
    dc.setPen(rightPen);
    dc.drawLine(r - 1, b - 1, r - 1, t);
    dc.setPen(topPen);
    dc.drawLine(l - 1, t, r - 1, t);
    dc.setPen(bottomPen);
    dc.drawLine(l, b, r - 1, b);
    dc.setPen(previous);

    if (focusPens) drawFocusRect(dc, rect);
}
