// The in-place editor of a list line that the label and AT88RF020 dialogs
// share: a double-click opens it over the selected line with the line's text;
// losing the focus, or the selection moving to another line, puts its text
// back into that line.
#pragma once

#include <QObject>

#include <functional>

class QLineEdit;
class QListWidget;

class InPlaceLineEditor : public QObject {
    Q_OBJECT
public:
    // editLine is the dialog's member naming the line open in the editor (-1
    // for none); mayOpen, when given, says whether a line may be opened.
    InPlaceLineEditor(QListWidget* list, QLineEdit* editor, int& editLine,
        std::function<bool(int line)> mayOpen = {});

    // The double-click: opens the editor over the selected line.
    void open();
    // The editor lost the focus: with a line selected, its text replaces the
    // line open in it.
    void commit();
    // The selection changed: commits when it moved off the line being edited.
    void selectionChanged();
    // The lines are read anew: an open editor closes without committing.
    void discard();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int selectedLine() const;

    QListWidget* m_list;
    QLineEdit* m_editor;
    int& m_editLine;
    std::function<bool(int)> m_mayOpen;
};

// The bytes of a list line of hex pairs (blanks removed). False when the line
// is not exactly `count` whole hex bytes.
bool ParseHexLine(const QString& line, unsigned char* bytes, int count);
