#include "ui/controls/FilteredEdit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

namespace controls {

QString typedCharacters(const QKeyEvent& event)
{
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return {};
    if (event.key() == Qt::Key_Backspace) return QStringLiteral("\b");
    const QString text = event.text();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u < 0xa0)) return {};
    }
    return text;
}

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

} // namespace controls

FilteredEdit::FilteredEdit(Accepts accepts, QWidget* parent)
    : QLineEdit(parent)
    , m_accepts(accepts)
{
}

QString FilteredEdit::accepted(const QString& typed) const
{
    QString kept;
    for (const QChar c : typed)
        if (m_accepts(c)) kept.append(c);
    return kept;
}

void FilteredEdit::keyPressEvent(QKeyEvent* event)
{
    const QString typed = controls::typedCharacters(*event);
    if (typed.isEmpty()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QString kept = accepted(typed);
    if (kept == typed) {
        QLineEdit::keyPressEvent(event);
    } else if (!kept.isEmpty()) {
        QKeyEvent filtered(event->type(), event->key(), event->modifiers(), kept,
            event->isAutoRepeat(), static_cast<quint16>(kept.size()));
        QLineEdit::keyPressEvent(&filtered);
    }
    // A dropped character is consumed silently, not passed on to the dialog.
    event->accept();
}

// Text committed by an input method is typed text too.
void FilteredEdit::inputMethodEvent(QInputMethodEvent* event)
{
    const QString kept = accepted(event->commitString());
    if (kept == event->commitString()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent filtered(event->preeditString(), event->attributes());
    filtered.setCommitString(kept, event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&filtered);
    event->accept();
}
