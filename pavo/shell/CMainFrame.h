// The main frame: menu, toolbar, the five status panes, the view, and the
// reader commands whose enabling follows g_bPortOpen.
#pragma once

#include "ui/framework/Frame.h"
#include "pavo/shell/ReaderLibrary.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class CKelt50View;
class QToolBar;

// Status panes.
inline constexpr int kPaneMessage = 0;
inline constexpr int kPanePortType = 1;
inline constexpr int kPaneCardType = 2;
inline constexpr int kPaneReaderVersion = 3;
inline constexpr int kPaneSoftwareVersion = 4;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kPaneWidths[] = { 180, 180, 250, 180, 180 }; // pixels

    CMainFrame();
    ~CMainFrame() override;

    // The frame of the running program, or nullptr.
    static CMainFrame* instance();

    // Creates the view, toolbar, status bar and fonts, the key file when it is
    // missing, and shows the frame maximised. False when the window could not be made.
    bool LoadFrame();

    // Sets a status pane's text and repaints it at once.
    void SetPaneText(int pane, const QString& text);
    QString PaneText(int pane) const;
    fw::StatusPanes* statusPanes() const { return m_pStatusPanes.get(); }

    fw::CommandRouter& commands() { return m_router; }
    CKelt50View* view() const { return m_pView; }
    QToolBar* toolBar() const { return m_pToolBar; }

    // Command handlers.
    void OnOpenPort();
    void OnClosePort();
    void OnDeviceOperation();
    void OnShowReaderVersion();
    void OnGetCardType();
    void OnChooseDevice();
    void OnAppAbout();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool OnCreate();
    void AddCommand(int id, std::function<void()> handler, std::function<bool()> enabledWhen);
    void CreateFonts();

    fw::CommandRouter m_router;
    std::unique_ptr<fw::StatusPanes> m_pStatusPanes;
    CKelt50View* m_pView = nullptr;
    QToolBar* m_pToolBar = nullptr;

    pavo::ReaderLibrary m_library;
    bool m_libraryBindScheduled = false;
    KELT_FUNCTION(rk_exit);
    KELT_FUNCTION(rk_request);
};

namespace pavo {

// Writes a status pane of the main frame; nothing when there is no frame.
void setStatusPaneText(int pane, const QString& text);

} // namespace pavo
