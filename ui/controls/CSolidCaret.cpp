#include "ui/controls/CSolidCaret.h"

#include <QApplication>
#include <QPainter>

CSolidCaret::CSolidCaret(QWidget* host)
    : QWidget(host)
{
    setObjectName(QStringLiteral("caret"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Nothing of its own behind it: the host's pixels are what it inverts.
    setAutoFillBackground(false);
    setAttribute(Qt::WA_NoSystemBackground);
    QObject::connect(&m_blink, &QTimer::timeout, this, [this] {
        m_lit = !m_lit;
        update();
    });
    hide();
}

void CSolidCaret::paintEvent(QPaintEvent*)
{
    if (!m_lit) return;
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Difference);
    painter.fillRect(rect(), Qt::white);
}

void CSolidCaret::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    restartBlink();
}

void CSolidCaret::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_blink.stop();
}

// A caret put somewhere new shows at once, as typing or an arrow key expects.
void CSolidCaret::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (isVisible()) restartBlink();
}

void CSolidCaret::restartBlink()
{
    m_lit = true;
    update();
    // The flash time is a whole period, on and off; 0 or less: no blinking.
    const int flash = QApplication::cursorFlashTime();
    if (flash <= 0) {
        m_blink.stop();
        m_blink.setInterval(0);
        return;
    }
    m_blink.start(flash / 2);
}
