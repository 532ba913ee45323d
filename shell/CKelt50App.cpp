#include "shell/CKelt50App.h"

#include "framework/Application.h"
#include "framework/Resources.h"
#include "res/pavo/ids.h"
#include "shell/CKelt50Doc.h"
#include "shell/CMainFrame.h"
#include "shell/KeyFile.h"
#include "shell/ReaderLibrary.h"

#include <QApplication>

CKelt50App theApp;

namespace {

constexpr unsigned char kRequestAll = 1;  // wakes halted cards too

QString hex8(uint32_t value)
{
    return QString::asprintf("%08X", static_cast<unsigned>(value));
}

}  // namespace

CKelt50App::CKelt50App() = default;

CKelt50App::~CKelt50App()
{
    // Widgets cannot outlive the QApplication; a frame left at exit is abandoned.
    if (m_pMainWnd && QApplication::instance() == nullptr) static_cast<void>(m_pMainWnd.release());
}

bool CKelt50App::InitInstance()
{
    // 1. Controls contained in dialogs and three-dimensional controls are how
    //    every widget works here.

    // 2. The profile: no recent-file list is ever shown.
    QCoreApplication::setOrganizationName(QString::fromLatin1(pavo::kSettingsOrganisation));
    QCoreApplication::setApplicationName(QString::fromLatin1(pavo::kSettingsApplication));

    // 3. The single document with its frame and view.
    m_pDocument = std::make_unique<CKelt50Doc>();
    if (!m_pDocument->OnNewDocument()) return false;
    m_pMainWnd = std::make_unique<CMainFrame>();
    if (!m_pMainWnd->LoadFrame()) {
        m_pMainWnd.reset();
        return false;
    }

    // 4. A normal show keeps the frame maximised.
    m_pMainWnd->show();
    m_pMainWnd->update();

    // 5. Dialogs and message boxes paint themselves with the dialog colours.

    // 6. The title never changes afterwards: the document name is not added.
    m_pMainWnd->setWindowTitle(fw::loadString(pavo::ids::IDS_MAIN_TITLE));
    return true;
}

void CKelt50App::ExitInstance()
{
    m_pMainWnd.reset();
    m_pDocument.reset();
}

QString CKelt50App::ReadCardSerial(int hReader, uint32_t& serial)
{
    // 1.
    pavo::ReaderLibrary library;
    if (!library.isLoaded()) return {};
    pavo::ReaderFunction<decltype(&::rk_card)> card{library, "rk_card"};
    pavo::ReaderFunction<decltype(&::rk_anticoll2)> anticoll2{library, "rk_anticoll2"};
    pavo::ReaderFunction<decltype(&::rk_select2)> select2{library, "rk_select2"};

    // 2.
    uint32_t a = 0;
    if (card(hReader, kRequestAll, &a) != 0) return {};

    // 3.
    QString text = hex8(a);
    serial = a;

    // 4.
    uint32_t b = 0;
    if (anticoll2(hReader, 0, &b) == 0) {
        // 5. A second cascade level.
        select2(hReader, b);
        return text + hex8(b);
    }

    // 6. No second cascade level.
    if (card(hReader, kRequestAll, &a) == 0) {
        serial = a;
        return hex8(a);
    }
    return text;
}
