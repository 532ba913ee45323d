// Drawing of the owner-drawn hover button.
#include "ui/controls/CHoverButton.h"
#include "tests/ui/controls/Pixels.h"

#include <QCursor>
#include <QEnterEvent>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

// The button's two drawing steps, opened for the test.
class ProbeButton : public CHoverButton {
public:
    using CHoverButton::CHoverButton;
    using CHoverButton::FillGradient;
};

using Pixels = std::set<std::pair<int, int>>;

using pixels::render;

// Pixels of one colour inside the face, clear of the outline and frames.
Pixels pixelsOf(const QImage& image, const QColor& colour)
{
    Pixels found;
    for (int y = 4; y < image.height() - 4; ++y)
        for (int x = 5; x < image.width() - 5; ++x)
            if (image.pixelColor(x, y) == colour) found.insert({ x, y });
    return found;
}

Pixels shifted(const Pixels& pixels, int dx, int dy)
{
    Pixels moved;
    for (const auto& [x, y] : pixels) moved.insert({ x + dx, y + dy });
    return moved;
}

// A 75 x 23 button, the size of a dialog's push button; its face is the
// rectangle (2, 2)-(73, 21) inside a 2-pixel edge.
class HoverButtonTest : public testing::Test {
protected:
    void SetUp() override
    {
        window.resize(120, 60);
        button = new ProbeButton(&window);
        button->setGeometry(10, 10, 75, 23);
        button->setText("Go");
        QFont font;
        font.setPixelSize(14);
        font.setStyleStrategy(QFont::NoAntialias);
        button->setFont(font);
    }

    void showActive()
    {
        QCursor::setPos(1000, 1000); // not where the button will show
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        ASSERT_EQ(button->m_bHover, 0);
    }

    void hover()
    {
        QEnterEvent enter(QPointF(5, 5), QPointF(15, 15), QPointF(15, 15));
        QApplication::sendEvent(button, &enter);
    }

    QWidget window;
    ProbeButton* button = nullptr;
};

const QColor kHoverLeft(250, 196, 88), kHoverRight(251, 202, 106), kHoverTop(252, 210, 121),
    kHoverBottom(229, 151, 0);
const QColor kFocusLeft(153, 198, 252), kFocusRight(162, 189, 252), kFocusTop(162, 201, 255);

TEST_F(HoverButtonTest, PlainButtonHasOutlineAndGradientOnly)
{
    const QImage image = render(*button);
    EXPECT_EQ(image.pixelColor(0, 11), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(37, 0), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(74, 11), QColor(Qt::black));
    // Row 11 of a face 19 rows high: brush 63 * 11 / 19 = 36.
    EXPECT_EQ(image.pixelColor(3, 11), QColor(243, 243, 248));
    EXPECT_EQ(image.pixelColor(71, 11), QColor(243, 243, 248));
}

TEST_F(HoverButtonTest, MouseOverShowsTheOrangeFrameUntilItLeaves)
{
    hover();
    EXPECT_EQ(button->m_bHover, 1);
    EXPECT_EQ(button->m_bTracking, 1);
    QImage image = render(*button);
    EXPECT_EQ(image.pixelColor(3, 11), kHoverLeft);
    EXPECT_EQ(image.pixelColor(71, 11), kHoverRight);
    EXPECT_EQ(image.pixelColor(37, 1), kHoverTop);
    EXPECT_EQ(image.pixelColor(37, 21), kHoverBottom);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_EQ(button->m_bHover, 0);
    EXPECT_EQ(button->m_bTracking, 0);
    image = render(*button);
    EXPECT_EQ(image.pixelColor(3, 11), QColor(243, 243, 248));
}

TEST_F(HoverButtonTest, RealMouseMoveHovers)
{
    showActive();
    QTest::mouseMove(button, QPoint(30, 10));
    EXPECT_TRUE(QTest::qWaitFor([&] { return button->m_bHover == 1; }));
    QTest::mouseMove(&window, QPoint(110, 50));
    EXPECT_TRUE(QTest::qWaitFor([&] { return button->m_bHover == 0; }));
}

TEST_F(HoverButtonTest, FocusWithoutMouseShowsTheBlueFrameAndFocusRectangle)
{
    showActive();
    button->setFocus();
    ASSERT_TRUE(button->hasFocus());
    const QImage image = render(*button);
    EXPECT_EQ(button->m_bFocus, 1);
    EXPECT_EQ(button->m_bActive, 1);
    EXPECT_EQ(image.pixelColor(3, 11), kFocusLeft);
    EXPECT_EQ(image.pixelColor(71, 11), kFocusRight);
    EXPECT_EQ(image.pixelColor(37, 1), kFocusTop);
    // The focus rectangle inverts every other pixel of the face's left column.
    const QColor inverted(255 - 153, 255 - 198, 255 - 252);
    int dots = 0, gaps = 0;
    for (int y = 4; y < 19; ++y) {
        dots += image.pixelColor(2, y) == inverted;
        gaps += image.pixelColor(2, y) == kFocusLeft;
    }
    EXPECT_GE(dots, 6);
    EXPECT_GE(gaps, 6);
}

TEST_F(HoverButtonTest, HoverWinsOverFocus)
{
    showActive();
    button->setFocus();
    hover();
    const QImage image = render(*button);
    EXPECT_EQ(image.pixelColor(3, 11), kHoverLeft);
    for (int y = 4; y < 19; ++y) EXPECT_EQ(image.pixelColor(2, y), kHoverLeft) << "no focus rectangle";
}

TEST_F(HoverButtonTest, PressedTextMovesOneRightAndDown)
{
    button->setDefault(true); // active either way, so the face stays the same
    const Pixels up = pixelsOf(render(*button), Qt::black);
    button->setDown(true);
    const Pixels down = pixelsOf(render(*button), Qt::black);
    ASSERT_GT(up.size(), 20u);
    EXPECT_EQ(down, shifted(up, 1, 1));
}

TEST_F(HoverButtonTest, AmpersandUnderlinesTheAccessKey)
{
    const Pixels plain = pixelsOf(render(*button), Qt::black);
    button->setText("&Go");
    const Pixels marked = pixelsOf(render(*button), Qt::black);
    Pixels extra;
    for (const auto& p : marked)
        if (!plain.count(p)) extra.insert(p);
    ASSERT_GE(extra.size(), 3u);
    EXPECT_EQ(marked.size(), plain.size() + extra.size()) << "the same glyphs in the same place";
    const int row = extra.begin()->second;
    int bottomOfGlyphs = 0;
    for (const auto& p : plain) bottomOfGlyphs = std::max(bottomOfGlyphs, p.second);
    for (const auto& p : extra) EXPECT_EQ(p.second, row) << "one underline row";
    EXPECT_GE(row, bottomOfGlyphs - 3);
}

TEST_F(HoverButtonTest, DisabledTextIsEmbossed)
{
    button->setEnabled(false);
    const QImage image = render(*button);
    const Pixels light = pixelsOf(image, button->palette().color(QPalette::Light));
    const Pixels dark = pixelsOf(image, button->palette().color(QPalette::Dark));
    EXPECT_TRUE(pixelsOf(image, Qt::black).empty());
    ASSERT_GT(dark.size(), 20u);
    // The light copy lies one pixel right and down, under the dark one.
    int lightBelow = 0;
    for (const auto& p : shifted(dark, 1, 1)) lightBelow += light.count(p) + dark.count(p);
    EXPECT_GT(lightBelow, static_cast<int>(dark.size()) / 2);
}

struct GradientCase {
    int hover, active;
    QColor row2, row5, row10; // brushes 15, 39 and 63 (clamped)
};

void PrintTo(const GradientCase& c, std::ostream* os)
{
    *os << "hover " << c.hover << " active " << c.active;
}

const GradientCase kGradients[] = {
    { 1, 1, QColor(252, 252, 250), QColor(246, 246, 242), QColor(240, 240, 234) },
    { 1, 0, QColor(252, 252, 252), QColor(246, 246, 248), QColor(240, 240, 243) },
    { 0, 1, QColor(250, 250, 252), QColor(242, 242, 246), QColor(234, 234, 240) },
    { 0, 0, QColor(250, 250, 252), QColor(242, 242, 248), QColor(234, 234, 243) },
};

class GradientTest : public testing::TestWithParam<GradientCase> {
protected:
    QImage fill(const QRect& rect)
    {
        QImage image(20, 16, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        button.m_bHover = GetParam().hover;
        button.m_bActive = GetParam().active;
        QPainter dc(&image);
        button.FillGradient(dc, rect);
        return image;
    }

    ProbeButton button;
};

// Rect (2, 2) 10 x 8: rows 2 to h + 2 = 10, columns 2 to w + 2 = 12 exclusive,
// row y with brush 63 * y / 8.
TEST_P(GradientTest, RowsAndColours)
{
    const QImage image = fill(QRect(2, 2, 10, 8));
    EXPECT_EQ(image.pixelColor(2, 2), GetParam().row2);
    EXPECT_EQ(image.pixelColor(11, 2), GetParam().row2);
    EXPECT_EQ(image.pixelColor(5, 5), GetParam().row5);
    EXPECT_EQ(image.pixelColor(7, 10), GetParam().row10);
    for (int x = 0; x < 20; ++x) {
        EXPECT_EQ(image.pixelColor(x, 1), QColor(Qt::magenta));
        EXPECT_EQ(image.pixelColor(x, 11), QColor(Qt::magenta));
    }
    for (int y = 0; y < 16; ++y) {
        EXPECT_EQ(image.pixelColor(1, y), QColor(Qt::magenta));
        EXPECT_EQ(image.pixelColor(12, y), QColor(Qt::magenta));
    }
}

TEST_P(GradientTest, EmptyRectanglesGetNoRows)
{
    const QImage flat = fill(QRect(2, 2, 10, 0));
    EXPECT_EQ(flat.pixelColor(2, 2), QColor(Qt::magenta));
    // The columns end at w + 2, so a rectangle starting right of that is not filled.
    const QImage narrow = fill(QRect(8, 2, 4, 8));
    for (int x = 0; x < 20; ++x) EXPECT_EQ(narrow.pixelColor(x, 5), QColor(Qt::magenta));
}

INSTANTIATE_TEST_SUITE_P(States, GradientTest, testing::ValuesIn(kGradients));

} // namespace
