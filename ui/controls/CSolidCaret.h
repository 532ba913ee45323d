// A solid caret, as the platform the dialogs come from draws one: a block
// that inverts the pixels under it, so the digit it stands on stays readable,
// and blinks at the platform's cursor flash time. It lies over its host
// (which paints what it stands on) and takes no mouse input.
#pragma once

#include <QTimer>
#include <QWidget>

class CSolidCaret : public QWidget {
    Q_OBJECT
public:
    explicit CSolidCaret(QWidget* host);

    // Shown, whether it is in the lit half of its blink or not; for tests.
    bool lit() const { return m_lit; }
    // Half a flash period in milliseconds; 0 when the platform does not blink.
    int blinkInterval() const { return m_blink.interval(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void restartBlink();
    QTimer m_blink;
    bool m_lit = true;
};
