#include "ui/framework/MessageBox.h"

#include "ui/framework/Application.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <utility>
#include <vector>

namespace fw {
namespace {

MessageBoxHook*& hookStorage()
{
    static MessageBoxHook* hook = nullptr;
    return hook;
}

constexpr unsigned kButtonMask = 0x0f;
constexpr unsigned kIconMask = 0xf0;
constexpr unsigned kDefaultMask = 0xf00;

struct ButtonSet {
    std::vector<std::pair<QMessageBox::StandardButton, int>> buttons; // in Windows order
    int escape; // answer of Escape and the close button
};

ButtonSet buttonSet(unsigned type)
{
    switch (type & kButtonMask) {
    case MB_OKCANCEL:
        return { { { QMessageBox::Ok, IDOK }, { QMessageBox::Cancel, IDCANCEL } }, IDCANCEL };
    case MB_ABORTRETRYIGNORE:
        return { { { QMessageBox::Abort, IDABORT }, { QMessageBox::Retry, IDRETRY }, { QMessageBox::Ignore, IDIGNORE } },
            IDABORT };
    case MB_YESNOCANCEL:
        return { { { QMessageBox::Yes, IDYES }, { QMessageBox::No, IDNO }, { QMessageBox::Cancel, IDCANCEL } }, IDCANCEL };
    case MB_YESNO:
        return { { { QMessageBox::Yes, IDYES }, { QMessageBox::No, IDNO } }, IDNO };
    case MB_RETRYCANCEL:
        return { { { QMessageBox::Retry, IDRETRY }, { QMessageBox::Cancel, IDCANCEL } }, IDCANCEL };
    default:
        return { { { QMessageBox::Ok, IDOK } }, IDOK };
    }
}

QMessageBox::Icon iconOf(unsigned type)
{
    switch (type & kIconMask) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

int messageBox(QWidget* parent, const QString& text, unsigned type, const QString& caption)
{
    const QString title = caption.isEmpty() ? applicationTitle() : caption;
    if (MessageBoxHook* hook = hookStorage()) return hook->answer(text, title, type);

    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setIcon(iconOf(type));
    applyDialogColours(&box);

    const ButtonSet set = buttonSet(type);
    QAbstractButton* escape = nullptr;
    std::vector<std::pair<QAbstractButton*, int>> answers;
    for (const auto& [standard, answer] : set.buttons) {
        QPushButton* button = box.addButton(standard);
        answers.emplace_back(button, answer);
        if (answer == set.escape) escape = button;
    }
    const std::size_t defaultIndex = (type & kDefaultMask) >> 8;
    box.setDefaultButton(
        qobject_cast<QPushButton*>(answers[defaultIndex < answers.size() ? defaultIndex : 0].first));
    box.setEscapeButton(escape);

    box.exec();
    for (const auto& [button, answer] : answers) {
        if (box.clickedButton() == button) return answer;
    }
    return set.escape;
}

int AfxMessageBox(const QString& text, unsigned type)
{
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent) parent = QApplication::activeWindow();
    return messageBox(parent, text, type);
}

MessageBoxHook* setMessageBoxHook(MessageBoxHook* hook) { return std::exchange(hookStorage(), hook); }

} // namespace fw
