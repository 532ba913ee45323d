#include "corvid/CMainFrame.h"

#include "corvid/CAboutDlg.h"
#include "corvid/CCorvidView.h"
#include "corvid/CListBoxView.h"
#include "corvid/CMySplitter.h"
#include "corvid/COpenPortDlg.h"
#include "corvid/CView2.h"
#include "corvid/CView3.h"
#include "corvid/CView4.h"
#include "corvid/CorvidLog.h"
#include "ui/framework/MessageBox.h"
#include "ui/framework/Resources.h"
#include "kelt/include/kelt.h"
#include "corvid/res/ids.h"

#include <QAction>

#include <cstring>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

using namespace corvid::ids;

namespace {

CMainFrame* s_pMainFrame = nullptr;

// Initial pane sizes (width, height) in pixels.
constexpr QSize kFormPaneSize { 150, 600 };
constexpr QSize kLogPaneSize { 400, 60 };

} // namespace

CMainFrame::CMainFrame(CCorvidDoc* document)
    : m_pDocument(document)
{
    s_pMainFrame = this;
    setWindowIcon(fw::loadIcon(IDI_MAINFRAME));
}

CMainFrame::~CMainFrame()
{
    if (s_pMainFrame == this) s_pMainFrame = nullptr;
}

CMainFrame* CMainFrame::instance()
{
    return s_pMainFrame;
}

bool CMainFrame::LoadFrame()
{
    if (!OnCreate()) return false;
    OnCreateClient();
    // Shown maximised once its panes exist, so that they are shown with it.
    // Without a window manager nothing maximises the window, so it is also
    // given the whole available screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->availableGeometry());
    showMaximized();
    return true;
}

void CMainFrame::AddCommand(int id, std::function<void()> handler)
{
    m_router.setHandler(id, std::move(handler));
    m_router.setEnabledWhen(id, [] { return true; });
}

bool CMainFrame::OnCreate()
{
    AddCommand(ID_CONNECT, [this] { OnConnect(); });
    AddCommand(ID_DISCONNECT, [this] { OnDisconnect(); });
    AddCommand(ID_VIEW_DIRECTORY, [this] { OnViewDirectory(); });
    AddCommand(ID_VIEW_KEYS, [this] { OnViewKeys(); });
    AddCommand(ID_VIEW_FILES, [this] { OnViewFiles(); });
    AddCommand(ID_VIEW_PURSE, [this] { OnViewPurse(); });
    AddCommand(ID_EXIT_SYSTEM, [this] { close(); });
    AddCommand(ID_APP_ABOUT, [this] { OnAppAbout(); });
    // The framework's document commands work on the one empty document.
    AddCommand(ID_FILE_NEW, [] {});
    AddCommand(ID_NEXT_PANE, [this] { ActivateNextPane(1); });
    AddCommand(ID_PREV_PANE, [this] { ActivateNextPane(-1); });
    fw::buildMenuBar(this, IDR_MAINFRAME, m_router);

    // A flat toolbar with its gripper, docked at the top; the status bar.
    m_pToolBar = fw::buildToolBar(this, IDR_MAINFRAME, m_router);
    if (m_pToolBar == nullptr) return false;
    m_pToolBar->setMovable(true);
    m_pToolBar->setAllowedAreas(Qt::AllToolBarAreas);
    m_pStatusPanes = std::make_unique<fw::StatusPanes>(
        statusBar(), std::vector<int>(std::begin(kPaneWidths), std::end(kPaneWidths)), std::vector<QString> {});
    if (m_pStatusPanes->count() != static_cast<int>(std::size(kPaneWidths))) return false;
    static const char* const kIndicatorNames[] = { "CAP", "NUM", "SCRL" };
    for (int pane = 1; pane < m_pStatusPanes->count(); ++pane)
        m_pStatusPanes->pane(pane)->setAccessibleName(QString::fromLatin1(kIndicatorNames[pane - 1]));
    fw::installAccelerators(this, IDR_MAINFRAME, m_router);

    m_router.refresh();
    return true;
}

void CMainFrame::OnCreateClient()
{
    m_pSplitter = new CMySplitter(this);
    setCentralWidget(m_pSplitter);
    auto* form = new CCorvidView;
    m_pSplitter->CreateView(0, 0, form, kFormPaneSize);
    m_pSplitter->CreateView(1, 0, new CListBoxView, kLogPaneSize);
    SetActiveView(form);
}

void CMainFrame::SetActiveView(CView* view)
{
    m_pActiveView = view;
    if (view) view->setFocus(Qt::OtherFocusReason);
}

void CMainFrame::ActivateNextPane(int step)
{
    const int panes = CMySplitter::kRows * CMySplitter::kColumns;
    int current = 0;
    for (int row = 0; row < CMySplitter::kRows; ++row)
        if (m_pSplitter->GetPane(row, 0) == m_pActiveView) current = row;
    const int next = ((current + step) % panes + panes) % panes;
    SetActiveView(m_pSplitter->GetPane(next, 0));
}

void CMainFrame::OnConnect()
{
    if (g_hReader != 0) {
        AddLog(QStringLiteral("读写器还为未断开！"));
        return;
    }
    COpenPortDlg dlg(this);
    if (dlg.DoModal() == fw::IDOK) {
        // A backend other than the lab (KELT_BACKEND=pcsc: real readers) shows in the line.
        QString line = QStringLiteral("连接读写器成功");
        const char* backend = kelt_backend_name();
        if (backend != nullptr && std::strcmp(backend, "lab") != 0)
            line += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(backend));
        AddLog(line);
    } else
        AddLog(QStringLiteral("连接读写器失败"));
}

void CMainFrame::OnDisconnect()
{
    if (g_hReader < 1) {
        AddLog(QStringLiteral("读写器还未连接"));
        return;
    }
    if (rk_exit(g_hReader) == 0) {
        AddLog(QStringLiteral("断开读写器成功"));
        g_hReader = 0;
    } else {
        AddLog(QStringLiteral("断开读写器失败"));
    }
}

// A view switch empties the log, also when the view shown stays.
void CMainFrame::OnViewDirectory()
{
    m_pSplitter->ReplaceView<CCorvidView>(0, 0, QSize(200, 500));
    ClearLog();
}

void CMainFrame::OnViewKeys()
{
    m_pSplitter->ReplaceView<CView2>(0, 0, QSize(200, 600));
    ClearLog();
}

void CMainFrame::OnViewFiles()
{
    m_pSplitter->ReplaceView<CView3>(0, 0, QSize(200, 600));
    ClearLog();
}

void CMainFrame::OnViewPurse()
{
    m_pSplitter->ReplaceView<CView4>(0, 0, QSize(200, 600));
    ClearLog();
}

void CMainFrame::OnAppAbout()
{
    CAboutDlg dlg(this);
    dlg.DoModal();
}
