#include "ui/controls/FilteredEdit.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>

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

namespace {

QString kept(const QString& typed, Accepts accepts)
{
    QString result;
    for (const QChar c : typed)
        if (accepts(c)) result.append(c);
    return result;
}

// Lets an event on through with only the characters accepted: an event that
// keeps all of them goes on as it is, one that keeps some goes again with
// those, one that keeps none is consumed.
class TypingFilter : public QObject {
public:
    TypingFilter(QObject* parent, Accepts accepts)
        : QObject(parent)
        , m_accepts(accepts)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const QString typed = typedCharacters(*key);
            const QString accepted = kept(typed, m_accepts);
            if (typed.isEmpty() || accepted == typed) return false;
            if (!accepted.isEmpty()) {
                QKeyEvent filtered(key->type(), key->key(), key->modifiers(), accepted, key->isAutoRepeat(),
                    static_cast<quint16>(accepted.size()));
                QCoreApplication::sendEvent(watched, &filtered);
            }
            return true;
        }
        if (event->type() == QEvent::InputMethod) {
            auto* input = static_cast<QInputMethodEvent*>(event);
            const QString accepted = kept(input->commitString(), m_accepts);
            if (accepted == input->commitString()) return false;
            QInputMethodEvent filtered(input->preeditString(), input->attributes());
            filtered.setCommitString(accepted, input->replacementStart(), input->replacementLength());
            QCoreApplication::sendEvent(watched, &filtered);
            return true;
        }
        return false;
    }

private:
    Accepts m_accepts;
};

} // namespace

void filterTyping(QPlainTextEdit* edit, Accepts accepts)
{
    if (edit) edit->installEventFilter(new TypingFilter(edit, accepts));
}

} // namespace controls

FilteredEdit::FilteredEdit(Accepts accepts, QWidget* parent)
    : QLineEdit(parent)
    , m_accepts(accepts)
{
}

QString FilteredEdit::accepted(const QString& typed) const { return controls::kept(typed, m_accepts); }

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
