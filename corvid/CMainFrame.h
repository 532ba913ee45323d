// Corvid's main frame: menu, toolbar, status bar, and the splitter with the
// form pane above the log pane. It connects and disconnects the reader and
// switches the form pane between the four views.
#pragma once

#include "corvid/CView.h"
#include "ui/framework/Frame.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class CCorvidDoc;
class CMySplitter;
class QToolBar;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    // Status bar: the message pane, then the caps, num and scroll lock indicators.
    static constexpr int kPaneWidths[] = { 300, 40, 40, 40 }; // pixels

    explicit CMainFrame(CCorvidDoc* document);
    ~CMainFrame() override;

    // The frame of the running program, or nullptr.
    static CMainFrame* instance();

    // Creates toolbar, status bar and the splitter with its two views, and
    // shows the frame maximised. False when the window could not be made.
    bool LoadFrame();

    CCorvidDoc* GetDocument() const { return m_pDocument; }
    CMySplitter* splitter() const { return m_pSplitter; }
    fw::CommandRouter& commands() { return m_router; }
    fw::StatusPanes* statusPanes() const { return m_pStatusPanes.get(); }
    QToolBar* toolBar() const { return m_pToolBar; }

    CView* GetActiveView() const { return m_pActiveView; }
    void SetActiveView(CView* view);

    // Command handlers.
    void OnConnect();
    void OnDisconnect();
    void OnViewDirectory();
    void OnViewKeys();
    void OnViewFiles();
    void OnViewPurse();
    void OnAppAbout();

private:
    bool OnCreate();
    void OnCreateClient();
    void AddCommand(int id, std::function<void()> handler);
    void ActivateNextPane(int step);

    CCorvidDoc* m_pDocument;
    fw::CommandRouter m_router;
    std::unique_ptr<fw::StatusPanes> m_pStatusPanes;
    QToolBar* m_pToolBar = nullptr;
    CMySplitter* m_pSplitter = nullptr;
    QPointer<CView> m_pActiveView;
};
