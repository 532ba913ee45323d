// Edits that take only some typed characters. Like the character message of a
// Windows edit, only keys that type a character are filtered: cursor keys,
// Delete, Tab, Enter and shortcuts such as Ctrl+V pass, and pasting is not
// filtered.
#pragma once

#include <QLineEdit>
#include <QString>

class QKeyEvent;
class QPlainTextEdit;

namespace controls {

// The characters a key press types, backspace included as '\b'; empty for a
// key that types none (cursor and function keys, Delete, Tab, Enter, Escape,
// anything with Ctrl, Alt or Meta held).
QString typedCharacters(const QKeyEvent& event);

bool isHexDigit(QChar c);

using Accepts = bool (*)(QChar);

// The filter of a FilteredEdit on a multi-line edit of a template: the edit
// keeps its own class (its Return handling, scroll bars and upper-case style),
// and the typed characters that accepts refuses are dropped, as a filtered
// edit drops them. The filter is a child of the edit and dies with it.
void filterTyping(QPlainTextEdit* edit, Accepts accepts);

} // namespace controls

class FilteredEdit : public QLineEdit {
    Q_OBJECT
protected:
    using Accepts = controls::Accepts;
    FilteredEdit(Accepts accepts, QWidget* parent);

    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    QString accepted(const QString& typed) const;

    Accepts m_accepts;
};
