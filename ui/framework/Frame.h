// What a main frame needs from the framework: menus, toolbars and accelerators
// built from resources, commands with their enabling rules (updated as the
// framework updates its command UI when idle), and a status bar of fixed panes.
#pragma once

#include "Resources.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <vector>

class QAction;
class QLabel;
class QMainWindow;
class QMenuBar;
class QStatusBar;
class QToolBar;

namespace fw {

// Commands by id: the action shared by menu, toolbar and accelerator, its
// handler and its enabling rule. refresh() re-evaluates every rule; the router
// also refreshes whenever the event loop goes idle, when a menu opens and after
// each command. A command without a handler is disabled, as in MFC.
class CommandRouter : public QObject {
    Q_OBJECT
public:
    explicit CommandRouter(QObject* parent = nullptr);

    // The action of a command (created on first use); its text, tool tip and
    // status prompt come from the string of the same id ("prompt\ntip").
    QAction* action(int command);

    void setHandler(int command, std::function<void()> handler);
    void setEnabledWhen(int command, std::function<bool()> rule);

    // Runs a command as a click on its menu item would; false when it is disabled or unknown.
    bool execute(int command);

    // Re-evaluates every enabling rule now.
    void refresh();

    bool isEnabled(int command) const;

private:
    struct Command {
        QAction* action = nullptr;
        std::function<void()> handler;
        std::function<bool()> enabledWhen;
    };
    std::map<int, Command> m_commands;
};

// Fills the window's menu bar from a menu resource, with the router's actions.
void buildMenuBar(QMainWindow* window, int menuId, CommandRouter& router);
// Builds a toolbar from a toolbar resource, with the router's actions.
QToolBar* buildToolBar(QMainWindow* window, int toolbarId, CommandRouter& router);
// Attaches the shortcuts of an accelerator table to the router's actions.
void installAccelerators(QMainWindow* window, int tableId, CommandRouter& router);

// A status bar of fixed-width panes. Pane 0 is the message pane: "Ready" when
// idle and the prompt of the command under the mouse otherwise. The bar must
// already be in its main window (whose status tips it takes over); the panes
// object is a child of the bar unless deleted earlier.
class StatusPanes : public QObject {
    Q_OBJECT
public:
    // One pane per width, each with its text (empty when texts is shorter);
    // pane 0 with an empty text shows the idle text, string 57345.
    StatusPanes(QStatusBar* bar, std::vector<int> widths, const std::vector<QString>& texts);

    int count() const { return static_cast<int>(m_panes.size()); }
    QString text(int pane) const;
    // Sets the text and repaints the pane at once.
    void setText(int pane, const QString& text);
    // The pane's width as given. A text wider than that in the font here
    // (wider than the one the widths were chosen for) widens its pane.
    int width(int pane) const;
    QLabel* pane(int index) const;

    // Shows a command's prompt in pane 0, or the idle text for an empty prompt.
    void showPrompt(const QString& prompt);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fit(std::size_t pane);
    std::vector<QLabel*> m_panes;
    std::vector<int> m_widths;
    QString m_idleText;
};

} // namespace fw
