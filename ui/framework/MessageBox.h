// Message boxes captioned with the application title, on the dialog background,
// with Windows' button sets and answer codes. Tests answer them through a hook.
#pragma once

#include <QString>

class QWidget;

namespace fw {

// Answers, as the Windows dialog codes that callers compare against.
enum DialogResult : int {
    IDOK = 1,
    IDCANCEL = 2,
    IDABORT = 3,
    IDRETRY = 4,
    IDIGNORE = 5,
    IDYES = 6,
    IDNO = 7,
};

// Button sets and icons; combine one of each with '|'.
enum MessageBoxType : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
    // The other Windows names of the same icons.
    MB_ICONHAND = MB_ICONERROR,
    MB_ICONSTOP = MB_ICONERROR,
    MB_ICONEXCLAMATION = MB_ICONWARNING,
    MB_ICONASTERISK = MB_ICONINFORMATION,
    // Which button is the default (the first when none is given).
    MB_DEFBUTTON1 = 0x000,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
};

// Shows text modally and returns the button pressed. caption defaults to the
// application title. Escape and the close button give IDCANCEL where the set has
// Cancel, IDNO for Yes/No, and IDOK for a lone OK.
int messageBox(QWidget* parent, const QString& text, unsigned type = MB_OK,
    const QString& caption = QString());

// The application-wide variant: parented to the active window.
int AfxMessageBox(const QString& text, unsigned type = MB_OK);

// When installed, every message box goes to the hook instead of the screen.
class MessageBoxHook {
public:
    virtual ~MessageBoxHook() = default;
    virtual int answer(const QString& text, const QString& caption, unsigned type) = 0;
};

// Returns the hook that was installed before; nullptr removes the hook.
MessageBoxHook* setMessageBoxHook(MessageBoxHook* hook);

} // namespace fw
