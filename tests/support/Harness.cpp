#include "tests/support/Harness.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace fwtest {
namespace {

int firstButton(unsigned type)
{
    switch (type & 0x0f) {
    case fw::MB_ABORTRETRYIGNORE:
        return fw::IDABORT;
    case fw::MB_YESNOCANCEL:
    case fw::MB_YESNO:
        return fw::IDYES;
    case fw::MB_RETRYCANCEL:
        return fw::IDRETRY;
    default:
        return fw::IDOK;
    }
}

// Shows and activates the control's window and focuses the control; returns
// the widget that takes its keys (an editable combo box's field, say).
QWidget* focusForKeys(QWidget* control)
{
    QWidget* window = control->window();
    if (!window->isVisible()) window->show();
    if (QApplication::activeWindow() != window) {
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window)) ADD_FAILURE() << "window did not become active";
    }
    control->setFocus(Qt::OtherFocusReason);
    QWidget* focused = QApplication::focusWidget();
    return focused && (focused == control || control->isAncestorOf(focused)) ? focused : control;
}

} // namespace

ScriptedMessageBoxes::ScriptedMessageBoxes()
    : m_previous(fw::setMessageBoxHook(this))
{
}

ScriptedMessageBoxes::~ScriptedMessageBoxes() { fw::setMessageBoxHook(m_previous); }

int ScriptedMessageBoxes::answer(const QString& text, const QString& caption, unsigned type)
{
    m_texts.append(text);
    m_captions.append(caption);
    if (m_answers.empty()) return firstButton(type);
    const int button = m_answers.front();
    m_answers.pop_front();
    return button;
}

ModalRecorder::ModalRecorder()
    : m_previous(fw::setModalHook([this](fw::Dialog& dialog) {
        const QString className = QString::fromLatin1(dialog.metaObject()->className());
        m_runs.push_back({ className, dialog.runArgument() });
        const auto found = m_actions.find(className);
        if (found == m_actions.end()) return static_cast<int>(fw::IDCANCEL);
        const Action action = found->second; // the action may register others
        return action(dialog);
    }))
{
}

ModalRecorder::~ModalRecorder() { fw::setModalHook(std::move(m_previous)); }

QStringList ModalRecorder::classNames() const
{
    QStringList names;
    for (const Run& run : m_runs) names.append(run.className);
    return names;
}

void typeInto(QWidget* control, const QString& keys)
{
    if (!control) {
        ADD_FAILURE() << "typeInto: no control";
        return;
    }
    QTest::keyClicks(focusForKeys(control), keys);
}

void typeReplacing(QWidget* control, const QString& keys)
{
    if (!control) {
        ADD_FAILURE() << "typeReplacing: no control";
        return;
    }
    QWidget* target = focusForKeys(control);
    if (auto* edit = qobject_cast<QLineEdit*>(target)) {
        edit->selectAll();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(target)) {
        plain->selectAll();
    } else if (auto* combo = qobject_cast<QComboBox*>(target); combo && combo->lineEdit()) {
        combo->lineEdit()->selectAll();
    }
    QTest::keyClicks(target, keys);
}

void pressKey(QWidget* control, int qtKey, Qt::KeyboardModifiers modifiers)
{
    if (!control) {
        ADD_FAILURE() << "pressKey: no control";
        return;
    }
    QTest::keyClick(focusForKeys(control), static_cast<Qt::Key>(qtKey), modifiers);
}

void click(QWidget* button)
{
    if (!button) {
        ADD_FAILURE() << "click: no button";
        return;
    }
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

void click(fw::TemplateWindow& window, int id)
{
    QWidget* button = window.item(id);
    if (!button) {
        ADD_FAILURE() << "click: no control " << id;
        return;
    }
    click(button);
}

void doubleClick(QWidget* widget, const QPoint& position)
{
    if (!widget) {
        ADD_FAILURE() << "doubleClick: no widget";
        return;
    }
    QWidget* target = widget;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) target = area->viewport();
    // As a real double-click arrives: press, release, then the double-click
    // press and its release. Item views select on the first press and act on
    // the double-click, so the first click must not be left out.
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, position);
    QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, position);
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, position);
}

} // namespace fwtest
