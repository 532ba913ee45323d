// Application-wide look: the title used as message-box caption, the dialog
// colours, and the mapping of the Windows font faces onto installed fonts.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include "ui/framework/Fonts.h"

class QWidget;

namespace fw {

// The light green of Pavo's dialogs and message boxes.
inline const QColor kDialogBackground { 240, 255, 240 };
inline const QColor kDialogText { 0, 0, 0 };

// The colour a program gives its dialogs and message boxes (with black text);
// without one (an invalid colour, the default) they keep the platform's.
void setDialogBackground(const QColor& colour);
QColor dialogBackground();

void setApplicationTitle(const QString& title);
QString applicationTitle();

// Paints a dialog or message box with the program's dialog background and
// black text; leaves it alone when the program has none.
void applyDialogColours(QWidget* widget);

// Windows' MulDiv: a * b / c rounded to nearest, 64-bit intermediate.
int mulDiv(int a, int b, int c);

} // namespace fw
