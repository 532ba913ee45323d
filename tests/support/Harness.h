// Test harness for dialogs: scripted message boxes, a recorder of modal runs,
// and real key and mouse input into controls found by resource id.
#pragma once

#include "ui/framework/Dialog.h"
#include "ui/framework/MessageBox.h"

#include <QString>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace fwtest {

// Answers message boxes from a script and records every text shown. Installed
// for its lifetime. A box with no scripted answer gets its first button
// (IDOK, IDYES, IDABORT or IDRETRY) and is recorded all the same.
class ScriptedMessageBoxes : public fw::MessageBoxHook {
public:
    ScriptedMessageBoxes();
    ~ScriptedMessageBoxes() override;

    void answerNext(int button) { m_answers.push_back(button); }

    const QStringList& texts() const { return m_texts; }
    const QStringList& captions() const { return m_captions; }
    QString last() const { return m_texts.isEmpty() ? QString() : m_texts.back(); }
    void clear()
    {
        m_texts.clear();
        m_captions.clear();
    }

    int answer(const QString& text, const QString& caption, unsigned type) override;

private:
    fw::MessageBoxHook* m_previous;
    std::deque<int> m_answers;
    QStringList m_texts;
    QStringList m_captions;
};

// Records each modal run (the dialog's class name and run argument) without
// blocking. An action registered for a class name works the live dialog (type,
// click, read controls) and returns its end code; without one the run ends
// with IDCANCEL.
class ModalRecorder {
public:
    struct Run {
        QString className;
        int argument;
    };
    using Action = std::function<int(fw::Dialog&)>;

    ModalRecorder();
    ~ModalRecorder();

    void onRun(const QString& className, Action action) { m_actions[className] = std::move(action); }

    const std::vector<Run>& runs() const { return m_runs; }
    QStringList classNames() const;

private:
    fw::ModalHook m_previous;
    std::map<QString, Action> m_actions;
    std::vector<Run> m_runs;
};

// Real input: focuses the control and sends key events (so character filters apply).
// The control's window is shown and activated first if it is not yet.
void typeInto(QWidget* control, const QString& keys);
// As typeInto, after selecting the edit's whole text so that the keys replace it.
void typeReplacing(QWidget* control, const QString& keys);
void pressKey(QWidget* control, int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Clicks a button with the mouse (release inside it); the handler runs before it returns.
void click(QWidget* button);
void click(fw::TemplateWindow& window, int id);
// Double-clicks at a point of a widget's viewport (or the widget itself).
void doubleClick(QWidget* widget, const QPoint& position);

// Makes the dialog anew with args and shows it (dialogs initialise when
// shown), expecting its window on the screen.
template <class Dialog, class... Args>
Dialog& showNew(std::unique_ptr<Dialog>& dialog, Args... args)
{
    dialog = std::make_unique<Dialog>(args...);
    dialog->ensureInitialised();
    dialog->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    return *dialog;
}

} // namespace fwtest
