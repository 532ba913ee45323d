// Overwrite-mode editor for a line of hex pairs separated by single blanks, red
// on white. Typing replaces one digit at a time and skips the blanks; pasted
// and dropped text is filtered the same way. The line keeps the length its
// dialog gave it: no edit can shorten or lengthen it.
#pragma once

#include <QLineEdit>

class CHexLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CHexLineEdit(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void typeCharacter(QChar c);
    void typeText(const QString& pasted);
    template <class Edit>
    void keepingLength(Edit&& edit);
};
