// Conversions that every dialog's layout rests on: MulDiv, logical fonts,
// dialog base units and the Windows font faces.
#include "ui/framework/Application.h"
#include "ui/framework/Dialog.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <climits>

namespace {

struct MulDivCase {
    int a, b, c, expected;
};

TEST(MulDiv, RoundsHalfAwayFromZeroWithWideIntermediate)
{
    const MulDivCase cases[] = {
        { 1, 1, 2, 1 }, { -1, 1, 2, -1 }, { 3, 1, 2, 2 }, { -3, 1, 2, -2 },
        { 5, 1, -2, -3 }, { -5, 1, -2, 3 }, { 7, 1, 3, 2 }, { 8, 1, 3, 3 },
        { 8, 96, 72, 11 }, { 10, 96, 72, 13 }, { 9, 120, 72, 15 },
        { INT_MAX, INT_MAX, INT_MAX, INT_MAX }, // the product needs 62 bits
        { 1, 1, 0, -1 }, // division by zero
        { INT_MAX, 2, 1, -1 }, // overflow
    };
    for (const MulDivCase& row : cases) {
        EXPECT_EQ(fw::mulDiv(row.a, row.b, row.c), row.expected) << row.a << " * " << row.b << " / " << row.c;
    }
}

TEST(LogicalFont, ConvertsPointsWithTheScreenResolutionAndKeepsTheWeight)
{
    struct Case {
        const char* face;
        int points, weight, pixels;
        QFont::Weight qtWeight;
    };
    const Case cases[] = {
        { "MS Shell Dlg", 8, 0, 11, QFont::Normal }, // 0 is the default weight
        { "MS Shell Dlg", 11, 700, 15, QFont::Bold },
        { "宋体", 9, 400, 12, QFont::Normal },
        // The raster faces at the largest of their sizes not above the request.
        { "MS sans Serif", 11, 700, 13, QFont::Bold },
        { "MS Sans Serif", 8, 400, 11, QFont::Normal },
        { "MS Sans Serif", 6, 400, 11, QFont::Normal }, // below the smallest size
        { "MS Sans Serif", 12, 400, 16, QFont::Normal },
        { "System", 11, 400, 13, QFont::Normal },
    };
    for (const Case& row : cases) {
        const QFont font = fw::logicalFont(QString::fromUtf8(row.face), row.points, row.weight);
        EXPECT_EQ(font.pixelSize(), row.pixels) << row.face; // the offscreen screen has 96 dpi
        EXPECT_EQ(font.weight(), row.qtWeight) << row.face;
    }
}

TEST(DialogUnits, BaseUnitsAreTheAverageLetterWidthAndTheFontHeight)
{
    // DejaVu Sans: the 52 letters are 353 pixels wide at 11 pixels, 417 at 13, 514 at 16.
    struct Case {
        int pixelSize, x, y;
    };
    const Case cases[] = { { 11, 7, 13 }, { 13, 8, 15 }, { 16, 10, 19 } };
    for (const Case& row : cases) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(row.pixelSize);
        const fw::DialogBaseUnits units = fw::baseUnitsOf(font);
        EXPECT_EQ(units.x, row.x) << row.pixelSize;
        EXPECT_EQ(units.y, row.y) << row.pixelSize;
    }
}

TEST(DialogUnits, MapEachCoordinateWithItsOwnRounding)
{
    const fw::DialogBaseUnits units { 7, 13 };
    EXPECT_EQ(fw::dialogUnitsToPixels(units, 7, 9, 50, 14), QRect(12, 15, 88, 23));
    EXPECT_EQ(fw::dialogUnitsToPixels(units, 0, 0, 187, 324), QRect(0, 0, 327, 527));
}

TEST(DialogUnits, TemplatesGetTheBaseUnitsOfTheirOwnPlatformsFaces)
{
    struct Case {
        const char* face;
        int points;
        fw::DialogBaseUnits units;
    };
    const Case cases[] = {
        { "MS Sans Serif", 8, { 6, 13 } }, // the raster face, narrower than its stand-in
        { "MS sans Serif", 8, { 6, 13 } },
        { "MS Shell Dlg", 8, { 6, 13 } },
        { "System", 10, { 8, 16 } }, // one size whatever the template asks
        { "System", 12, { 8, 16 } },
        { "宋体", 8, { 6, 11 } }, // SimSun's half-width Latin, lines one em high
        { "宋体", 9, { 6, 12 } },
        { "宋体", 10, { 7, 13 } },
        { "宋体", 11, { 8, 15 } },
    };
    for (const Case& row : cases) {
        const QString face = QString::fromUtf8(row.face);
        const fw::DialogBaseUnits units = fw::templateBaseUnits(face, fw::logicalFont(face, row.points, 400));
        EXPECT_EQ(units.x, row.units.x) << row.face << " " << row.points;
        EXPECT_EQ(units.y, row.units.y) << row.face << " " << row.points;
    }
}

TEST(FontSubstitutions, WindowsFacesBecomeTheirMetricCompatibleFamilies)
{
    for (const char* face : { "MS Sans Serif", "MS sans Serif", "MS Shell Dlg", "System", "Arial" }) {
        const QFont font = fw::logicalFont(QString::fromUtf8(face), 9, 400);
        EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Liberation Sans")) << face;
    }
    for (const char* face : { "宋体", "SimSun" }) {
        const QFont font = fw::logicalFont(QString::fromUtf8(face), 9, 400);
        EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("AR PL UMing CN")) << face;
    }
    // Chinese text in a Latin face is drawn from a CJK family.
    QTextLayout layout(QStringLiteral("错误码"), fw::logicalFont(QStringLiteral("MS Sans Serif"), 9, 400));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    ASSERT_FALSE(runs.isEmpty());
    const QString family = runs.front().rawFont().familyName();
    EXPECT_TRUE(family.contains(QStringLiteral("UMing")) || family.contains(QStringLiteral("CJK"))) << qPrintable(family);
}

TEST(FixedPitchFont, KeepsThePixelSizeAndGivesEveryHexDigitOneWidth)
{
    const QFont proportional = fw::logicalFont(QStringLiteral("MS Sans Serif"), 8, 700);
    const QFont fixed = fw::fixedPitchFont(proportional);
    EXPECT_EQ(fixed.pixelSize(), proportional.pixelSize());
    EXPECT_EQ(fixed.weight(), proportional.weight());
    const QFontMetrics metrics(fixed);
    EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("FF FF FF FF")), metrics.horizontalAdvance(QStringLiteral("00 11 00 11")));
}

} // namespace
