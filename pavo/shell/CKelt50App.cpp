#include "pavo/shell/CKelt50App.h"

#include "ui/framework/Application.h"
#include "ui/framework/Resources.h"
#include "pavo/res/ids.h"
#include "pavo/shell/CKelt50Doc.h"
#include "pavo/shell/CMainFrame.h"
#include "pavo/shell/KeyFile.h"
#include "pavo/shell/ReaderLibrary.h"

#include <QApplication>

CKelt50App theApp;

namespace {

constexpr unsigned char kRequestAll = 1; // wakes halted cards too

QString hex8(uint32_t value)
{
    return QString::asprintf("%08X", static_cast<unsigned>(value));
}

// The serial lookup's binding, made at its first call (the program's folder is
// known once the QApplication exists) and kept for the process: the lookup runs
// before most card operations, and on the auto test's worker for every pass.
struct SerialLookup {
    pavo::ReaderLibrary m_library;
    KELT_FUNCTION(rk_card);
    KELT_FUNCTION(rk_anticoll2);
    KELT_FUNCTION(rk_select2);
};

SerialLookup& serialLookup()
{
    static SerialLookup lookup; // thread-safe first construction
    return lookup;
}

} // namespace

CKelt50App::CKelt50App() = default;

CKelt50App::~CKelt50App()
{
    // Widgets cannot outlive the QApplication; a frame left at exit is abandoned.
    if (m_pMainWnd && QApplication::instance() == nullptr) static_cast<void>(m_pMainWnd.release());
}

bool CKelt50App::InitInstance()
{
    // The profile: no recent-file list is ever shown.
    QCoreApplication::setOrganizationName(QString::fromLatin1(pavo::kSettingsOrganisation));
    QCoreApplication::setApplicationName(QString::fromLatin1(pavo::kSettingsApplication));

    // The single document with its frame and view.
    m_pDocument = std::make_unique<CKelt50Doc>();
    if (!m_pDocument->OnNewDocument()) return false;
    m_pMainWnd = std::make_unique<CMainFrame>();
    if (!m_pMainWnd->LoadFrame()) {
        m_pMainWnd.reset();
        return false;
    }

    // A normal show keeps the frame maximised.
    m_pMainWnd->show();
    m_pMainWnd->update();

    // Dialogs and message boxes paint themselves with the dialog colours; the
    // title never changes afterwards, as the document name is not added to it.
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
    SerialLookup& lookup = serialLookup();
    if (!lookup.m_library.isLoaded()) return {};

    uint32_t a = 0;
    if (lookup.rk_card(hReader, kRequestAll, &a) != 0) return {};
    QString text = hex8(a);
    serial = a;

    uint32_t b = 0;
    if (lookup.rk_anticoll2(hReader, 0, &b) == 0) {
        // A double-size identifier: its second cascade level follows the first.
        lookup.rk_select2(hReader, b);
        return text + hex8(b);
    }

    // A single-size card: the failed second-level anticollision left it
    // unselected, so it is found once more and left selected for the caller.
    if (lookup.rk_card(hReader, kRequestAll, &a) == 0) {
        serial = a;
        return hex8(a);
    }
    return text;
}
