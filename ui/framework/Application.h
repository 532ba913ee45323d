// Application-wide look: the title used as message-box caption, the dialog
// colours, and the mapping of the Windows font faces onto installed fonts.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

namespace fw {

inline const QColor kDialogBackground { 240, 255, 240 };
inline const QColor kDialogText { 0, 0, 0 };

void setApplicationTitle(const QString& title);
QString applicationTitle();

// Paints a dialog or message box with the dialog background and black text.
void applyDialogColours(QWidget* widget);

// Maps "MS Sans Serif", "System", "宋体" and the like onto the installed sans
// and CJK fonts; call once after the QApplication exists.
void installFontSubstitutions();

// A font as CreateFont would make it: height in points converted with the
// vertical resolution of the widget's screen (-MulDiv(points, dpiY, 72) pixels).
QFont logicalFont(const QString& face, int points, int weight, const QWidget* reference = nullptr);

// Windows' MulDiv: a * b / c rounded to nearest, 64-bit intermediate.
int mulDiv(int a, int b, int c);

} // namespace fw
