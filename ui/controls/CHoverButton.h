// Owner-drawn push button: a rounded outline around a vertical gradient, lit
// with an orange frame while the mouse is over it and a blue frame while it has
// the keyboard focus.
#pragma once

#include <QBrush>
#include <QPen>
#include <QPushButton>

class QPainter;

class CHoverButton : public QPushButton {
    Q_OBJECT
public:
    explicit CHoverButton(QWidget* parent = nullptr);

    // State at the last drawing (focus, active) and of the mouse (hover, tracking).
    int m_bHover = 0; // the mouse is over the button
    int m_bTracking = 0; // the mouse's leaving will be reported
    int m_bFocus = 0; // the button had the keyboard focus
    int m_bActive = 0; // the button had the focus, was pressed or was the default

protected:
    // Fills rect's rows with the face gradient.
    virtual void FillGradient(QPainter& dc, const QRect& rect);
    // Draws the hover or focus frame along rect's edges.
    virtual void DrawFrame(QPainter& dc, const QRect& rect);

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void trackMouse();

    QPen m_penOutline;
    QPen m_penHoverLeft, m_penHoverRight, m_penHoverTop, m_penHoverBottom;
    QPen m_penFocusLeft, m_penFocusRight, m_penFocusTop, m_penFocusBottom;
    QBrush m_brushHoverFace;
    QBrush m_brushNormalFace;
};
