#include "ui/framework/Fonts.h"

#include "ui/framework/Application.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <array>

namespace fw {
namespace {

enum class Script { Latin,
    Chinese };

// The faces the resources and the programs name. Liberation Sans has Arial's
// metrics, the nearest outline family to the raster MS Sans Serif; AR PL UMing
// is a Song face with SimSun's metrics (half-width Latin, lines one em high),
// so a Chinese template lays out as with 宋体.
struct WindowsFace {
    const char* name;
    Script script;
};
constexpr std::array kWindowsFaces {
    WindowsFace { "MS Sans Serif", Script::Latin },
    WindowsFace { "MS Shell Dlg", Script::Latin },
    WindowsFace { "MS Shell Dlg 2", Script::Latin },
    WindowsFace { "System", Script::Latin },
    WindowsFace { "Arial", Script::Latin },
    WindowsFace { "宋体", Script::Chinese },
    WindowsFace { "SimSun", Script::Chinese },
    WindowsFace { "新宋体", Script::Chinese },
};

// Each list goes on with the other script's families, so that a Chinese text
// in a Latin face (or Latin in a Chinese one) falls back glyph by glyph.
QStringList standIns(Script script)
{
    static const QStringList latin = {
        QStringLiteral("Liberation Sans"),
        QStringLiteral("DejaVu Sans"),
        QStringLiteral("AR PL UMing CN"),
        QStringLiteral("Noto Sans CJK SC"),
    };
    static const QStringList chinese = {
        QStringLiteral("AR PL UMing CN"),
        QStringLiteral("Noto Sans Mono CJK SC"),
        QStringLiteral("Noto Sans CJK SC"),
        QStringLiteral("Liberation Sans"),
        QStringLiteral("DejaVu Sans"),
    };
    return script == Script::Chinese ? chinese : latin;
}

// Base units the Windows raster faces give, where the outline stand-in's own
// would differ: MS Sans Serif at 8 points is 6 x 13 (its letters are narrower
// than Arial's, its cell taller), and the System font has a single size.
struct KnownUnits {
    const char* face;
    int pixelSize; // 0: every size
    DialogBaseUnits units;
};
constexpr std::array kKnownUnits {
    KnownUnits { "MS Sans Serif", 11, { 6, 13 } },
    KnownUnits { "MS Shell Dlg", 11, { 6, 13 } },
    KnownUnits { "MS Shell Dlg 2", 11, { 6, 13 } },
    KnownUnits { "System", 0, { 8, 16 } },
};

// The raster faces come in a few sizes only, and Windows draws a request
// between two of them with the smaller: MS Sans Serif at 11 points (15 pixels)
// is its 10-point size. The stand-in is drawn at the em of the size drawn.
struct RasterFace {
    const char* face;
    std::array<int, 6> ems; // pixels at 96 dpi, ascending; 0 ends the list
};
constexpr std::array kRasterFaces {
    RasterFace { "MS Sans Serif", { 11, 13, 16, 19, 24, 32 } }, // 8, 10, 12, 14, 18, 24 points
    RasterFace { "System", { 13, 0, 0, 0, 0, 0 } },
};

QString drawnFamily(const QString& face)
{
    for (const WindowsFace& windows : kWindowsFaces) {
        if (face.compare(QString::fromUtf8(windows.name), Qt::CaseInsensitive) == 0) return standIns(windows.script).front();
    }
    return face;
}

int rasterPixels(const QString& face, int pixels)
{
    for (const RasterFace& raster : kRasterFaces) {
        if (face.compare(QString::fromUtf8(raster.face), Qt::CaseInsensitive) != 0) continue;
        int drawn = raster.ems.front();
        for (const int em : raster.ems) {
            if (em > 0 && em <= pixels) drawn = em;
        }
        return drawn;
    }
    return pixels;
}

} // namespace

void installFontSubstitutions()
{
    for (const WindowsFace& face : kWindowsFaces) {
        const QString name = QString::fromUtf8(face.name);
        QFont::removeSubstitutions(name);
        QFont::insertSubstitutions(name, standIns(face.script));
    }
    // Resources spell faces as their authors typed them ("MS sans Serif").
    QFont::removeSubstitutions(QStringLiteral("MS sans Serif"));
    QFont::insertSubstitutions(QStringLiteral("MS sans Serif"), standIns(Script::Latin));
    // A font asks for a Windows face's first stand-in by name (see
    // logicalFont); the rest of its list follows that family.
    for (const Script script : { Script::Latin, Script::Chinese }) {
        const QStringList families = standIns(script);
        QFont::removeSubstitutions(families.front());
        QFont::insertSubstitutions(families.front(), families.mid(1));
    }
}

QFont logicalFont(const QString& face, int points, int weight, const QWidget* reference)
{
    // A Windows face is asked for by its stand-in's name: Qt knows no family
    // of the Windows name, and a family it does not know first costs a search
    // of every installed font for fallbacks, for each size and weight used.
    QFont font(drawnFamily(face));
    font.setStyleHint(QFont::SansSerif);
    int dpiY = 96;
    if (reference) {
        dpiY = reference->logicalDpiY();
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        dpiY = qRound(screen->logicalDotsPerInchY());
    }
    // A negative CreateFont height is the character height without internal
    // leading, which is what Qt calls the pixel size.
    const int pixels = mulDiv(points, dpiY, 72);
    if (pixels > 0) font.setPixelSize(rasterPixels(face, pixels));
    const int clamped = weight <= 0 ? 400 : std::min(weight, 1000);
    font.setWeight(static_cast<QFont::Weight>(clamped));
    return font;
}

DialogBaseUnits templateBaseUnits(const QString& face, const QFont& font)
{
    for (const KnownUnits& known : kKnownUnits) {
        if (face.compare(QString::fromUtf8(known.face), Qt::CaseInsensitive) != 0) continue;
        if (known.pixelSize == 0 || known.pixelSize == font.pixelSize()) return known.units;
    }
    // As GetDialogBaseUnits: the average width of the 52 letters, rounded,
    // and the character cell's height.
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const QFontMetrics metrics(font);
    return { (metrics.horizontalAdvance(alphabet) + 26) / 52, metrics.height() };
}

QFont fixedPitchFont(const QFont& font)
{
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setStyleHint(QFont::Monospace);
    fixed.setFixedPitch(true);
    if (font.pixelSize() > 0) {
        fixed.setPixelSize(font.pixelSize());
    } else {
        fixed.setPointSizeF(font.pointSizeF());
    }
    fixed.setWeight(font.weight());
    return fixed;
}

} // namespace fw
