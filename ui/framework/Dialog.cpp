#include "ui/framework/Dialog.h"

#include "ui/framework/Application.h"
#include "ui/framework/MessageBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QWindow>

#include <utility>

namespace fw {
namespace {

const DialogTemplate& templateOrEmpty(int id)
{
    if (const DialogTemplate* found = findDialog(id)) return *found;
    qWarning("fw: no dialog template %d", id);
    static const DialogTemplate empty { 0, "", 0, 0, nullptr, 0, DialogPopup, {} };
    return empty;
}

ModalHook& modalHookStorage()
{
    static ModalHook hook;
    return hook;
}

} // namespace

bool TemplateWindow::UpdateData(bool saveAndValidate)
{
    DataExchange exchange(*m_controls, saveAndValidate);
    DoDataExchange(exchange);
    return !exchange.failed();
}

void TemplateWindow::buildControls(QWidget* host, int templateId)
{
    m_controls = std::make_unique<ControlSet>(host, templateOrEmpty(templateId));
}

Dialog::Dialog(int templateId, QWidget* parent)
    : QDialog(parent)
    , m_templateId(templateId)
{
    buildControls(this, templateId);
    const DialogTemplate& dialogTemplate = controls().dialogTemplate();
    setWindowTitle(QString::fromUtf8(dialogTemplate.caption ? dialogTemplate.caption : ""));
    applyDialogColours(this);

    const QSize client = dialogUnitsToPixels(controls().baseUnits(), 0, 0, dialogTemplate.cx, dialogTemplate.cy).size();
    if (dialogTemplate.style & DialogChild) {
        resize(client);
    } else {
        setFixedSize(client);
        setWindowFlag(Qt::WindowContextHelpButtonHint, false);
        if (dialogTemplate.style & DialogMinimizeBox) setWindowFlag(Qt::WindowMinimizeButtonHint, true);
        if (dialogTemplate.style & DialogNoSysMenu) {
            setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint) & ~(Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint));
        }
    }

    if (item(IDOK)) controls().onClicked(IDOK, [this] { OnOK(); });
    if (item(IDCANCEL)) controls().onClicked(IDCANCEL, [this] { OnCancel(); });
}

Dialog::~Dialog() = default;

int Dialog::DoModal()
{
    m_ended = false;
    ensureInitialised();
    if (m_ended) return result();

    // A copy: the hook may install another while it runs.
    if (const ModalHook hook = modalHookStorage()) {
        const int code = hook(*this);
        if (isVisible()) hide();
        return code;
    }

    // Owned by the active window, as a dialog without a parent is on Windows.
    if (!parentWidget()) {
        QWidget* owner = QApplication::activeModalWidget();
        if (!owner) owner = QApplication::activeWindow();
        if (owner && owner != this) {
            winId();
            if (QWindow* window = windowHandle()) window->setTransientParent(owner->window()->windowHandle());
        }
    }
    return exec();
}

void Dialog::CreateChild(QWidget* parent)
{
    setParent(parent, Qt::Widget);
    const DialogTemplate& dialogTemplate = controls().dialogTemplate();
    resize(dialogUnitsToPixels(controls().baseUnits(), 0, 0, dialogTemplate.cx, dialogTemplate.cy).size());
    ensureInitialised();
    show();
}

void Dialog::ensureInitialised()
{
    if (m_initialised) return;
    m_initialised = true;
    OnInitDialog();
}

void Dialog::EndDialog(int result)
{
    m_ended = true;
    done(result);
}

bool Dialog::OnInitDialog()
{
    UpdateData(false);
    return true;
}

void Dialog::OnOK()
{
    if (UpdateData(true)) EndDialog(IDOK);
}

void Dialog::OnCancel() { EndDialog(IDCANCEL); }

void Dialog::reject()
{
    if (!controls().trigger(IDCANCEL)) OnCancel();
}

void Dialog::showEvent(QShowEvent* event)
{
    ensureInitialised();
    QDialog::showEvent(event);
}

void Dialog::keyPressEvent(QKeyEvent* event)
{
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (m_dialogKeys && plain) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            pressDefault();
            return;
        case Qt::Key_Escape:
            reject();
            return;
        default:
            break;
        }
    }
    // Not QDialog's handler: it would treat Enter and Escape its own way.
    QWidget::keyPressEvent(event);
}

void Dialog::pressDefault()
{
    QWidget* focus = focusWidget();
    if (auto* focused = qobject_cast<QPushButton*>(focus); focused && focused->isEnabled()) {
        focused->click();
        return;
    }
    // The default button of the page (or pane) the focus is in, else this dialog's.
    QPushButton* defaultButton = nullptr;
    for (QWidget* widget = focus; widget && !defaultButton && widget != this; widget = widget->parentWidget()) {
        if (auto* window = dynamic_cast<TemplateWindow*>(widget)) defaultButton = window->controls().defaultButton();
    }
    if (!defaultButton) defaultButton = controls().defaultButton();
    if (defaultButton) {
        if (defaultButton->isEnabled()) defaultButton->click();
        return;
    }
    // No default button: Windows sends IDOK.
    if (QWidget* ok = item(IDOK); ok && !ok->isEnabled()) return;
    if (!controls().trigger(IDOK)) OnOK();
}

ModalHook setModalHook(ModalHook hook) { return std::exchange(modalHookStorage(), std::move(hook)); }

} // namespace fw
