#include "ui/controls/CHexLineEdit.h"

#include "ui/controls/ControlColours.h"
#include "ui/controls/FilteredEdit.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>
#include <memory>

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

// Pasted or dropped text goes in as typed digits do: each hex digit
// overwrites the next digit of the line from the caret (or the selection's
// start) on, the line's blanks are stepped over, and anything else is
// dropped, so neither another character nor a change of length gets in.
void CHexLineEdit::typeText(const QString& pasted)
{
    if (isReadOnly()) return;
    const int length = static_cast<int>(text().size());
    int p = hasSelectedText() ? selectionStart() : cursorPosition();
    for (const QChar c : pasted) {
        if (!controls::isHexDigit(c)) continue;
        while (p < length && text().at(p) == u' ')
            ++p;
        if (p >= length) break;
        setSelection(p, 1);
        insert(QString(c));
        ++p;
    }
    setCursorPosition(std::min(p, length));
}

// Other edits (Delete, cut, undo) are undone when they would change the
// length: the line keeps the length its dialog gave it, which is what the
// dialogs read back pair by pair.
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
    if (event->matches(QKeySequence::Paste)) {
        typeText(QGuiApplication::clipboard()->text());
        event->accept();
        return;
    }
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
    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    for (QAction* action : menu->actions()) {
        if (action->objectName() != QLatin1String("edit-paste")) continue;
        disconnect(action, &QAction::triggered, nullptr, nullptr);
        connect(action, &QAction::triggered, this, [this] { typeText(QGuiApplication::clipboard()->text()); });
    }
    keepingLength([&] { menu->exec(event->globalPos()); });
    event->accept();
}

void CHexLineEdit::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    deselect();
    setCursorPosition(cursorPositionAt(event->position().toPoint()));
    typeText(event->mimeData()->text());
    event->acceptProposedAction();
}

// The middle button pastes the selection on X11.
void CHexLineEdit::mouseReleaseEvent(QMouseEvent* event)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (event->button() == Qt::MiddleButton && clipboard->supportsSelection()) {
        deselect();
        setCursorPosition(cursorPositionAt(event->position().toPoint()));
        typeText(clipboard->text(QClipboard::Selection));
        event->accept();
        return;
    }
    keepingLength([&] { QLineEdit::mouseReleaseEvent(event); });
}
