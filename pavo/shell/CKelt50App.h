// The application object: start-up of the program, and the card-serial lookup
// that the card dialogs call before most operations.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

class CKelt50Doc;
class CMainFrame;

class CKelt50App {
public:
    CKelt50App();
    ~CKelt50App();
    CKelt50App(const CKelt50App&) = delete;
    CKelt50App& operator=(const CKelt50App&) = delete;

    // Builds the document, the main frame and its view and shows the frame.
    // False when the main window could not be made. Needs the QApplication.
    bool InitInstance();
    // Destroys the frame and the document; call before the QApplication goes.
    void ExitInstance();

    CMainFrame* mainFrame() const { return m_pMainWnd.get(); }

    // Serial of the card in the field of reader hReader as upper-case hex text
    // (8 characters, or 16 for a double-size identifier), "" when no card
    // answers. serial receives the first cascade level; unchanged on "".
    QString ReadCardSerial(int hReader, uint32_t& serial);

private:
    std::unique_ptr<CKelt50Doc> m_pDocument;
    std::unique_ptr<CMainFrame> m_pMainWnd;
};

extern CKelt50App theApp;
