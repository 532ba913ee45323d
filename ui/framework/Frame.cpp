#include "ui/framework/Frame.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStringList>
#include <QToolBar>

#include <algorithm>

namespace fw {
namespace {

constexpr int kIdleMessage = 57345; // the framework's idle prompt

QString menuTextOf(int command)
{
    for (const MenuTemplate& menu : resources().menus) {
        for (const MenuItemTemplate& item : menu.items) {
            if (item.kind == MenuItemKind::Command && item.command == command && item.text) {
                return QString::fromUtf8(item.text);
            }
        }
    }
    return {};
}

} // namespace

CommandRouter::CommandRouter(QObject* parent)
    : QObject(parent)
{
    // The frame's idle-time command update.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &CommandRouter::refresh);
    }
}

QAction* CommandRouter::action(int command)
{
    Command& entry = m_commands[command];
    if (entry.action) return entry.action;

    // The string of a command is "prompt\ntip".
    const QStringList parts = loadString(command).split(u'\n');
    const QString prompt = parts.value(0);
    const QString tip = parts.value(1);
    QString text = menuTextOf(command);
    if (text.isEmpty()) text = tip.isEmpty() ? prompt : tip;

    auto* action = new QAction(text, this);
    action->setData(command);
    action->setStatusTip(prompt);
    if (!tip.isEmpty()) action->setToolTip(tip);
    action->setEnabled(false);
    connect(action, &QAction::triggered, this, [this, command] { execute(command); });
    entry.action = action;
    return action;
}

void CommandRouter::setHandler(int command, std::function<void()> handler)
{
    QAction* commandAction = action(command);
    m_commands[command].handler = std::move(handler);
    commandAction->setEnabled(isEnabled(command));
}

void CommandRouter::setEnabledWhen(int command, std::function<bool()> rule)
{
    QAction* commandAction = action(command);
    m_commands[command].enabledWhen = std::move(rule);
    commandAction->setEnabled(isEnabled(command));
}

bool CommandRouter::execute(int command)
{
    const auto found = m_commands.find(command);
    if (found == m_commands.end()) return false;
    if (!isEnabled(command)) {
        if (found->second.action) found->second.action->setEnabled(false);
        return false;
    }
    // A copy: the handler may replace itself, and may end the router's window.
    const std::function<void()> handler = found->second.handler;
    const QPointer<CommandRouter> self(this);
    handler();
    if (self) refresh();
    return true;
}

void CommandRouter::refresh()
{
    for (auto& [command, entry] : m_commands) {
        if (entry.action) entry.action->setEnabled(isEnabled(command));
    }
}

bool CommandRouter::isEnabled(int command) const
{
    const auto found = m_commands.find(command);
    if (found == m_commands.end() || !found->second.handler) return false;
    return !found->second.enabledWhen || found->second.enabledWhen();
}

void buildMenuBar(QMainWindow* window, int menuId, CommandRouter& router)
{
    const MenuTemplate* menu = findMenu(menuId);
    if (!menu) {
        qWarning("fw: no menu %d", menuId);
        return;
    }
    QMenuBar* bar = window->menuBar();
    bar->clear();
    std::vector<QMenu*> open;
    for (const MenuItemTemplate& item : menu->items) {
        const QString text = item.text ? QString::fromUtf8(item.text) : QString();
        switch (item.kind) {
        case MenuItemKind::Popup: {
            QMenu* popup = open.empty() ? bar->addMenu(text) : open.back()->addMenu(text);
            QObject::connect(popup, &QMenu::aboutToShow, &router, &CommandRouter::refresh);
            open.push_back(popup);
            break;
        }
        case MenuItemKind::EndPopup:
            if (!open.empty()) open.pop_back();
            break;
        case MenuItemKind::Command: {
            QAction* action = router.action(item.command);
            if (!text.isEmpty()) action->setText(text);
            if (open.empty()) {
                bar->addAction(action);
            } else {
                open.back()->addAction(action);
            }
            break;
        }
        case MenuItemKind::Separator:
            if (!open.empty()) open.back()->addSeparator();
            break;
        }
    }
}

QToolBar* buildToolBar(QMainWindow* window, int toolbarId, CommandRouter& router)
{
    const ToolbarTemplate* toolbar = findToolbar(toolbarId);
    if (!toolbar) {
        qWarning("fw: no toolbar %d", toolbarId);
        return nullptr;
    }
    QToolBar* bar = window->addToolBar(QString());
    bar->setObjectName(QStringLiteral("toolbar%1").arg(toolbarId));
    bar->setIconSize(QSize(toolbar->buttonWidth, toolbar->buttonHeight));
    const auto buttonIcon = resources().toolbarButton;
    for (int command : toolbar->commands) {
        if (command == 0) {
            bar->addSeparator();
            continue;
        }
        QAction* action = router.action(command);
        if (buttonIcon) {
            const QIcon icon = buttonIcon(toolbarId, command);
            if (!icon.isNull()) {
                action->setIcon(icon);
                action->setIconVisibleInMenu(false); // classic menus show no toolbar images
            }
        }
        bar->addAction(action);
    }
    return bar;
}

void installAccelerators(QMainWindow* window, int tableId, CommandRouter& router)
{
    const AcceleratorTable* table = findAccelerators(tableId);
    if (!table) {
        qWarning("fw: no accelerator table %d", tableId);
        return;
    }
    for (const AcceleratorEntry& entry : table->entries) {
        const QKeySequence keys(QString::fromUtf8(entry.keys ? entry.keys : ""), QKeySequence::PortableText);
        if (keys.isEmpty()) continue;
        QAction* action = router.action(entry.command);
        QList<QKeySequence> shortcuts = action->shortcuts();
        if (!shortcuts.contains(keys)) {
            shortcuts.append(keys);
            action->setShortcuts(shortcuts);
        }
        // In the window too, so that the keys work for commands in no menu.
        if (!window->actions().contains(action)) window->addAction(action);
    }
}

StatusPanes::StatusPanes(QStatusBar* bar, std::vector<int> widths, const std::vector<QString>& texts)
    : QObject(bar)
    , m_widths(widths)
    , m_idleText(loadString(kIdleMessage))
{
    if (m_idleText.isEmpty()) m_idleText = QStringLiteral("Ready");
    for (std::size_t i = 0; i < widths.size(); ++i) {
        auto* label = new QLabel(bar);
        label->setTextFormat(Qt::PlainText);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setText(i < texts.size() ? texts[i] : QString());
        bar->addWidget(label);
        m_panes.push_back(label);
    }
    if (!m_panes.empty() && m_panes[0]->text().isEmpty()) m_panes[0]->setText(m_idleText);
    for (std::size_t i = 0; i < m_panes.size(); ++i) fit(i);
    if (QWidget* window = bar->window(); window != bar) window->installEventFilter(this);
}

QString StatusPanes::text(int pane) const
{
    const QLabel* label = this->pane(pane);
    return label ? label->text() : QString();
}

void StatusPanes::setText(int pane, const QString& text)
{
    QLabel* label = this->pane(pane);
    if (!label) return;
    label->setText(text);
    fit(static_cast<std::size_t>(pane));
    label->repaint();
}

void StatusPanes::fit(std::size_t pane)
{
    QLabel* label = m_panes[pane];
    // The frame, and a little room so that the text does not touch it.
    const int frame = 2 * label->frameWidth() + 2 * label->margin() + 4;
    const int needed = label->fontMetrics().horizontalAdvance(label->text()) + frame;
    label->setFixedWidth(std::max(m_widths[pane], needed));
}

int StatusPanes::width(int pane) const
{
    if (pane < 0 || pane >= count()) return 0;
    return m_widths[static_cast<std::size_t>(pane)];
}

QLabel* StatusPanes::pane(int index) const
{
    if (index < 0 || index >= count()) return nullptr;
    return m_panes[static_cast<std::size_t>(index)];
}

void StatusPanes::showPrompt(const QString& prompt) { setText(0, prompt.isEmpty() ? m_idleText : prompt); }

bool StatusPanes::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::StatusTip) {
        showPrompt(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace fw
