#include "pavo/shell/CMainFrame.h"

#include "ui/framework/Application.h"
#include "ui/framework/DocumentCommands.h"
#include "ui/framework/MessageBox.h"
#include "ui/framework/Resources.h"
#include "pavo/res/ids.h"
#include "pavo/shell/CAboutDlg.h"
#include "pavo/shell/CInitPortDlg.h"
#include "pavo/shell/CKelt50View.h"
#include "pavo/shell/CReaderVersionDlg.h"
#include "pavo/shell/CSelectReaderDlg.h"
#include "pavo/shell/DialogRegistry.h"
#include "pavo/shell/Globals.h"
#include "pavo/shell/KeyFile.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

using namespace pavo::ids;

namespace {

CMainFrame* s_pMainFrame = nullptr;

constexpr int kFontPoints = 11;
// How long after the frame is first shown it binds its reader library.
constexpr int kBindLibraryAfterShowMs = 300;
constexpr int kFontWeightBold = 700;
constexpr int kFontWeightNormal = 400;

struct CardName {
    uint32_t tagType;
    const char* name;
};
constexpr CardName kCardNames[] = {
    { 0x0002, "S70" },
    { 0x0004, "Mifare one" },
    { 0x0008, "Mifare Pro" },
    { 0x0044, "UtraLight" },
};

QString cardNameOf(uint32_t tagType)
{
    for (const CardName& card : kCardNames)
        if (card.tagType == tagType) return QString::fromLatin1(card.name);
    return {};
}

} // namespace

CMainFrame::CMainFrame()
{
    s_pMainFrame = this;
    g_bPortOpen = 0;
    g_nReaderHandle = 0;
    g_nCardType = kCardTypeA;
}

CMainFrame::~CMainFrame()
{
    m_library.release();
    g_fontBold = QFont();
    g_fontSystem = QFont();
    if (s_pMainFrame == this) s_pMainFrame = nullptr;
}

void CMainFrame::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_libraryBindScheduled) return;
    m_libraryBindScheduled = true;
    // The frame binds the reader library itself, but only once its window is
    // up: loading the library (and OpenSSL and SQLite with it) then delays
    // neither the first paint nor, later, the user's first card operation.
    QTimer::singleShot(kBindLibraryAfterShowMs, this, [this] { m_library.isLoaded(); });
}

CMainFrame* CMainFrame::instance()
{
    return s_pMainFrame;
}

bool CMainFrame::LoadFrame()
{
    // The frame's client first, as the framework creates the view before the
    // frame's own creation steps.
    m_pView = new CKelt50View(this);
    setCentralWidget(m_pView);
    return OnCreate();
}

bool CMainFrame::OnCreate()
{
    // Commands of menu and toolbar, with the rules that enable them.
    const auto portClosed = [] { return g_bPortOpen == 0; };
    const auto portOpen = [] { return g_bPortOpen != 0; };
    const auto always = [] { return true; };
    AddCommand(
        ID_OPEN_PORT, [this] { OnOpenPort(); }, portClosed);
    AddCommand(
        ID_CLOSE_PORT, [this] { OnClosePort(); }, portOpen);
    AddCommand(
        ID_APP_EXIT_CMD, [this] { close(); }, always);
    AddCommand(
        ID_DEVICE_OPERATION, [this] { OnDeviceOperation(); }, portOpen);
    AddCommand(
        ID_OPEN_SERIAL_PORT, [this] { OnOpenPort(); }, portClosed);
    AddCommand(
        ID_CLOSE_SERIAL_PORT, [this] { OnClosePort(); }, portOpen);
    AddCommand(
        ID_SHOW_READER_VERSION, [this] { OnShowReaderVersion(); }, portOpen);
    AddCommand(
        ID_GET_CARD_TYPE, [this] { OnGetCardType(); }, portOpen);
    AddCommand(
        ID_CARD_TEST, [this] { OnGetCardType(); }, portOpen);
    AddCommand(
        ID_CHOOSE_DEVICE, [this] { OnChooseDevice(); }, portOpen);
    AddCommand(
        ID_APP_ABOUT, [this] { OnAppAbout(); }, always);
    // A new document is the same empty document again.
    AddCommand(
        ID_FILE_NEW, [] {}, always);
    fw::installDocumentCommands(this, m_router, { ID_FILE_OPEN, ID_FILE_PRINT_SETUP, ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW },
        [this](QPainter& painter, const QRect& page) { m_pView->OnDraw(painter, page); });
    fw::buildMenuBar(this, IDR_MAINFRAME, m_router);

    m_pToolBar = fw::buildToolBar(this, IDR_MAINFRAME, m_router);
    if (m_pToolBar == nullptr) return false;

    // Five fixed panes, each sized for the longest text it shows.
    m_pStatusPanes = std::make_unique<fw::StatusPanes>(
        statusBar(), std::vector<int>(std::begin(kPaneWidths), std::end(kPaneWidths)),
        std::vector<QString> { fw::loadString(0), fw::loadString(IDS_PORT_NOT_OPENED),
            fw::loadString(IDS_CURRENT_CARD_TYPE), fw::loadString(IDS_DEVICE_VERSION),
            fw::loadString(IDS_SOFTWARE_VERSION) });
    if (m_pStatusPanes->count() != static_cast<int>(std::size(kPaneWidths))) return false;

    // The toolbar docks on any side; it starts at the top.
    m_pToolBar->setAllowedAreas(Qt::AllToolBarAreas);
    m_pToolBar->setMovable(true);

    // Showing and hiding the bars.
    QAction* toolbarShown = m_router.action(ID_VIEW_TOOLBAR);
    toolbarShown->setCheckable(true);
    toolbarShown->setChecked(true);
    m_router.setHandler(ID_VIEW_TOOLBAR, [this] { m_pToolBar->setVisible(!m_pToolBar->isVisible()); });
    connect(m_pToolBar, &QToolBar::visibilityChanged, toolbarShown, &QAction::setChecked);
    QAction* statusShown = m_router.action(ID_VIEW_STATUS_BAR);
    statusShown->setCheckable(true);
    statusShown->setChecked(true);
    m_router.setHandler(ID_VIEW_STATUS_BAR, [this, statusShown] {
        statusBar()->setVisible(!statusBar()->isVisible());
        statusShown->setChecked(statusBar()->isVisible());
    });
    fw::installAccelerators(this, IDR_MAINFRAME, m_router);

    CreateFonts();

    pavo::ensureKeyFile();

    // Without a window manager (a bare X server) nothing maximises the
    // window, so it is also given the whole available screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    showMaximized();

    m_router.refresh();
    return true;
}

void CMainFrame::AddCommand(int id, std::function<void()> handler, std::function<bool()> enabledWhen)
{
    // The router brings the enabling up to date after each command and
    // whenever the program goes idle, as the framework's command update does.
    m_router.setHandler(id, std::move(handler));
    m_router.setEnabledWhen(id, std::move(enabledWhen));
}

void CMainFrame::CreateFonts()
{
    g_fontBold = fw::logicalFont(QStringLiteral("MS sans Serif"), kFontPoints, kFontWeightBold, this);
    g_fontSystem = fw::logicalFont(QStringLiteral("System"), kFontPoints, kFontWeightNormal, this);
}

void CMainFrame::SetPaneText(int pane, const QString& text)
{
    if (m_pStatusPanes) m_pStatusPanes->setText(pane, text);
}

QString CMainFrame::PaneText(int pane) const
{
    return m_pStatusPanes ? m_pStatusPanes->text(pane) : QString();
}

void CMainFrame::OnOpenPort()
{
    CInitPortDlg dlg(this);
    dlg.DoModal();
}

void CMainFrame::OnClosePort()
{
    for (int i = 0; i < g_nReaderCount && i < kMaxReaders; ++i) {
        const int status = rk_exit(g_anReaderHandles[i]);
        if (status != 0) fw::messageBox(this, QString::asprintf("%d", status));
    }
    g_bPortOpen = 0;
}

void CMainFrame::OnDeviceOperation()
{
    pavo::DialogRegistry::instance().run(QStringLiteral("CDeviceDlg"), pavo::kNoArgument, this);
}

void CMainFrame::OnShowReaderVersion()
{
    CReaderVersionDlg dlg(this);
    dlg.DoModal();
}

void CMainFrame::OnGetCardType()
{
    uint32_t tagType = 0;
    const int status = rk_request(g_nReaderHandle, g_bSerialPort == 1 ? 1 : 0, &tagType);
    const QString text = status != 0
        ? fw::loadString(IDS_FIND_CARD_ERROR)
        : fw::loadString(IDS_CURRENT_CARD_TYPE) + QStringLiteral(": ") + cardNameOf(tagType);
    SetPaneText(kPaneCardType, text);
}

void CMainFrame::OnChooseDevice()
{
    CSelectReaderDlg dlg(this);
    dlg.DoModal();
}

void CMainFrame::OnAppAbout()
{
    CAboutDlg dlg(this);
    dlg.DoModal();
}

namespace pavo {

void setStatusPaneText(int pane, const QString& text)
{
    if (CMainFrame* frame = CMainFrame::instance()) frame->SetPaneText(pane, text);
}

} // namespace pavo
