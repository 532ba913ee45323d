// The fonts of the platform the programs were laid out on, and the fonts that
// stand in for them here. One table (Fonts.cpp) says which installed family
// draws each Windows face and which dialog base units a face gives a template,
// so that a template keeps the size its designer saw (docs/fonts.md).
#pragma once

#include <QFont>
#include <QString>

class QWidget;

namespace fw {

// Dialog base units: pixels per 4 horizontal and per 8 vertical dialog units.
struct DialogBaseUnits {
    int x = 0;
    int y = 0;
    bool operator==(const DialogBaseUnits&) const = default;
};

// Maps "MS Sans Serif", "System", "宋体" and the like onto the installed
// families that have their metrics; call once after the QApplication exists.
void installFontSubstitutions();

// A font as CreateFont would make it: height in points converted with the
// vertical resolution of the widget's screen (-MulDiv(points, dpiY, 72) pixels);
// a raster face (MS Sans Serif, System) at the nearest of its sizes not larger.
QFont logicalFont(const QString& face, int points, int weight, const QWidget* reference = nullptr);

// The base units a dialog template in that face and size had on its own
// platform: the known values of the Windows faces where their raster fonts
// differ from the stand-in, else the stand-in's own (as for a metric-compatible
// family they are the same). font is the template font as logicalFont made it.
DialogBaseUnits templateBaseUnits(const QString& face, const QFont& font);

// The platform's fixed-pitch font at the pixel size of font, for texts whose
// columns must line up (hex lines and their headers).
QFont fixedPitchFont(const QFont& font);

} // namespace fw
