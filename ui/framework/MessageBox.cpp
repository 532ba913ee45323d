#include "ui/framework/MessageBox.h"

#include "ui/framework/Application.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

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

// A box is centred over its owner's window. A dialog that shows a box while
// it initialises is not on the screen yet and has no place, so the box goes
// over the first window up its chain that is shown, where the dialog will
// appear; with none, over the screen.
QWidget* shownOwner(QWidget* parent)
{
    for (QWidget* widget = parent; widget; widget = widget->window()->parentWidget()) {
        if (widget->window()->isVisible()) return widget->window();
    }
    return nullptr;
}

// Room the title bar needs beside the caption: the icon, the close button and
// the window manager's margins.
constexpr int kTitleBarExtras = 96; // pixels

// A box with a short text is at least as wide as its whole caption.
void fitCaption(QMessageBox& box, const QString& caption)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    const int width = QFontMetrics(QApplication::font()).horizontalAdvance(caption) + kTitleBarExtras;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
        grid->columnCount());
}

} // namespace

int messageBox(QWidget* parent, const QString& text, unsigned type, const QString& caption)
{
    const QString title = caption.isEmpty() ? applicationTitle() : caption;
    if (MessageBoxHook* hook = hookStorage()) return hook->answer(text, title, type);

    QMessageBox box(shownOwner(parent));
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setIcon(iconOf(type));
    applyDialogColours(&box);
    fitCaption(box, title);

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
