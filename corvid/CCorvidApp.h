// The application object: the profile, the one empty document, the main frame.
#pragma once

#include <memory>

class CCorvidDoc;
class CMainFrame;

inline constexpr const char* kSettingsOrganisation = "Local AppWizard-Generated Applications";
inline constexpr const char* kSettingsApplication = "Corvid";

class CCorvidApp {
public:
    CCorvidApp();
    ~CCorvidApp();
    CCorvidApp(const CCorvidApp&) = delete;
    CCorvidApp& operator=(const CCorvidApp&) = delete;

    // Builds the document and the main frame with its views and shows it.
    // False when the main window could not be made. Needs the QApplication.
    bool InitInstance();
    // Destroys the frame and the document; call before the QApplication goes.
    void ExitInstance();

    CMainFrame* mainFrame() const { return m_pMainWnd.get(); }

private:
    std::unique_ptr<CCorvidDoc> m_pDocument;
    std::unique_ptr<CMainFrame> m_pMainWnd;
};

// Maps the dialog face onto a CJK font first, so every Chinese text of the
// program shows in one face, and makes it the font of menus and bars too.
void installCorvidFonts();
// What Corvid sets up before its application object: its resources, its
// fonts and the title of its windows and message boxes.
void prepareCorvid();
