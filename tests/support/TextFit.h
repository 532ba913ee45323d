// Texts that do not fit their controls in the font they are drawn with: each
// label, push button, check box and radio button under a window, measured as
// the control lays its text out, and each field's text as the dialog put it in. The dialog tests of both programs walk every
// dialog with it.
#pragma once

#include <QStringList>

class QWidget;

namespace fwtest {

// One line per control whose text is cut, elided, or touches its frame:
// "1007 \"text\": needs 240x34, has 234x26". Hidden controls count too, since
// a dialog shows them later with the same text.
QStringList clippedTexts(const QWidget* window);

// With FWTEST_SCREENSHOTS naming a folder, saves the window as NAME.png there,
// so that a person can look at every dialog a test walked.
void saveScreenshot(QWidget* window, const QString& name);

} // namespace fwtest
