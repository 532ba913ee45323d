#include "ui/controls/CHexLineEdit.h"

#include "ui/controls/ControlColours.h"
#include "ui/controls/FilteredEdit.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

CHexLineEdit::CHexLineEdit(QWidget* parent)
    : QLineEdit(parent)
{
    controls::keepColours(this, { { QPalette::Text, QColor(255, 0, 0), false }, { QPalette::Base, QColor(255, 255, 255), true } });
}

void CHexLineEdit::typeCharacter(QChar c)
{
    const int length = static_cast<int>(text().size());
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int end = hasSelectedText() ? selectionEnd() : cursorPosition();

    if (start == end && start == length) {
        if (c == u'\b') setCursorPosition(std::max(0, length - 1));
        return;
    }
    const int p = start == end ? start : 0;
    if (c == u'\b') {
        setCursorPosition(std::max(0, p - 1));
        return;
    }
    if (text().at(p) == u' ') {
        setCursorPosition(p + 1);
        return;
    }
    if (!controls::isHexDigit(c) || isReadOnly()) return;
    setSelection(p, 1);
    insert(QString(c));
}

// Edits that do not go through typeCharacter (Delete, cut, paste, undo, drops)
// are undone when they would change the length: the dialog reads the line back
// pair by pair.
template <class Edit>
void CHexLineEdit::keepingLength(Edit&& edit)
{
    const QString before = text();
    const int cursor = cursorPosition();
    edit();
    if (text().size() != before.size()) {
        setText(before);
        setCursorPosition(cursor);
    }
}

void CHexLineEdit::keyPressEvent(QKeyEvent* event)
{
    const QString typed = controls::typedCharacters(*event);
    if (typed.isEmpty()) {
        keepingLength([&] { QLineEdit::keyPressEvent(event); });
        return;
    }
    for (const QChar c : typed) typeCharacter(c);
    event->accept();
}

void CHexLineEdit::inputMethodEvent(QInputMethodEvent* event)
{
    for (const QChar c : event->commitString()) typeCharacter(c);
    event->accept();
}

void CHexLineEdit::contextMenuEvent(QContextMenuEvent* event)
{
    keepingLength([&] { QLineEdit::contextMenuEvent(event); });
}

void CHexLineEdit::dropEvent(QDropEvent* event)
{
    keepingLength([&] { QLineEdit::dropEvent(event); });
}

// The middle button pastes the selection on X11.
void CHexLineEdit::mouseReleaseEvent(QMouseEvent* event)
{
    keepingLength([&] { QLineEdit::mouseReleaseEvent(event); });
}
