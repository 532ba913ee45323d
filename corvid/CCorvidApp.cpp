#include "corvid/CCorvidApp.h"

#include "corvid/CCorvidDoc.h"
#include "corvid/CMainFrame.h"
#include "ui/framework/Application.h"
#include "ui/framework/Resources.h"
#include "ui/framework/Style.h"
#include "corvid/res/CorvidResources.h"

#include <QApplication>

CCorvidApp::CCorvidApp() = default;

CCorvidApp::~CCorvidApp()
{
    // Widgets cannot outlive the QApplication; a frame left at exit is abandoned.
    if (m_pMainWnd && QApplication::instance() == nullptr) static_cast<void>(m_pMainWnd.release());
}

bool CCorvidApp::InitInstance()
{
    // The profile; its recent-file list is never shown.
    QCoreApplication::setOrganizationName(QString::fromLatin1(kSettingsOrganisation));
    QCoreApplication::setApplicationName(QString::fromLatin1(kSettingsApplication));
    // The single document with its frame and views.
    m_pDocument = std::make_unique<CCorvidDoc>();
    m_pMainWnd = std::make_unique<CMainFrame>(m_pDocument.get());
    if (!m_pMainWnd->LoadFrame()) {
        m_pMainWnd.reset();
        return false;
    }
    // The framework's title of a new document: its name, then the template's title.
    m_pMainWnd->setWindowTitle(QStringLiteral("无标题 - Demo"));
    m_pMainWnd->show();
    m_pMainWnd->update();
    return true;
}

void CCorvidApp::ExitInstance()
{
    m_pMainWnd.reset();
    m_pDocument.reset();
}

void installCorvidFonts()
{
    fw::installFontSubstitutions();
    fw::installApplicationStyle();
    QApplication::setFont(fw::logicalFont(QString::fromUtf8(corvid::kDialogFont), corvid::kDialogPoints, 400));
}

void prepareCorvid()
{
    corvid::installCorvidResources();
    installCorvidFonts();
    fw::setApplicationTitle(fw::loadString(corvid::ids::IDS_APP_TITLE));
}
