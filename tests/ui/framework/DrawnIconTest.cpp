// Icons drawn in code are drawn when a size is first asked for, once per size
// and mode, and answer requests as an icon of pixmaps of the offered sizes
// would: the windows that show them look as before, only sooner.
#include "ui/framework/DrawnIcon.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A red square inset by one pixel on each side; records each size it drew.
struct RecordedDrawing {
    std::vector<QSize> drawn;

    fw::IconDrawing drawing()
    {
        return [this](QPainter& painter, const QSize& size) {
            drawn.push_back(size);
            painter.fillRect(QRect(QPoint(1, 1), size - QSize(2, 2)), Qt::red);
        };
    }
};

QImage imageOf(const QPixmap& pixmap) { return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied); }

TEST(DrawnIcon, DrawsEachSizeWhenFirstAskedAndOnlyThen)
{
    RecordedDrawing recorded;
    const QIcon icon = fw::drawnIcon(recorded.drawing(), { QSize(16, 16), QSize(32, 32) });
    EXPECT_TRUE(recorded.drawn.empty());
    EXPECT_FALSE(icon.isNull());
    EXPECT_EQ(icon.availableSizes(), (QList<QSize> { QSize(16, 16), QSize(32, 32) }));

    const QPixmap small = icon.pixmap(QSize(16, 16));
    ASSERT_EQ(small.size(), QSize(16, 16));
    const QImage image = imageOf(small);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(14, 14), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(15, 15).alpha(), 0);

    icon.pixmap(QSize(16, 16));
    EXPECT_EQ(recorded.drawn, (std::vector<QSize> { QSize(16, 16) }));
    EXPECT_EQ(icon.pixmap(QSize(32, 32)).size(), QSize(32, 32));
    EXPECT_EQ(recorded.drawn, (std::vector<QSize> { QSize(16, 16), QSize(32, 32) }));
}

TEST(DrawnIcon, AnswersARequestAsAnIconOfThoseSizesWould)
{
    RecordedDrawing recorded;
    const QIcon icon = fw::drawnIcon(recorded.drawing(), { QSize(16, 15), QSize(32, 30) });
    struct Case {
        QSize asked;
        QSize given;
    };
    const Case cases[] = {
        { QSize(16, 16), QSize(16, 15) }, // the largest offered size that fits
        { QSize(24, 24), QSize(16, 15) },
        { QSize(64, 64), QSize(32, 30) }, // never larger than the largest offered
        { QSize(4, 8), QSize(4, 3) }, // smaller than all: the first, scaled down to fit
    };
    for (const Case& c : cases) {
        EXPECT_EQ(icon.actualSize(c.asked), c.given) << c.asked.width() << "x" << c.asked.height();
        EXPECT_EQ(icon.pixmap(c.asked).size(), c.given) << c.asked.width() << "x" << c.asked.height();
    }
}

TEST(DrawnIcon, OtherModesAreTheStylesImagesOfTheNormalOne)
{
    RecordedDrawing recorded;
    const QIcon icon = fw::drawnIcon(recorded.drawing(), { QSize(16, 16) });
    const QPixmap normal = icon.pixmap(QSize(16, 16));
    QStyleOption option;
    option.palette = QApplication::palette();
    const QPixmap expected = QApplication::style()->generatedIconPixmap(QIcon::Disabled, normal, &option);
    const QPixmap disabled = icon.pixmap(QSize(16, 16), QIcon::Disabled);
    EXPECT_EQ(imageOf(disabled), imageOf(expected));
    EXPECT_NE(imageOf(disabled), imageOf(normal));
    EXPECT_EQ(recorded.drawn.size(), 1u);
}

TEST(DrawnIcon, PaintsCentredInALargerRectangle)
{
    RecordedDrawing recorded;
    const QIcon icon = fw::drawnIcon(recorded.drawing(), { QSize(16, 16) });
    QImage canvas(QSize(24, 24), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        icon.paint(&painter, canvas.rect());
    }
    EXPECT_EQ(canvas.pixelColor(4, 4), QColor(Qt::white)); // the image's transparent edge
    EXPECT_EQ(canvas.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(18, 18), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(19, 19), QColor(Qt::white));
}

TEST(DrawnIcon, NoDrawingOrNoSizeIsANullIcon)
{
    RecordedDrawing recorded;
    EXPECT_TRUE(fw::drawnIcon({}, { QSize(16, 16) }).isNull());
    EXPECT_TRUE(fw::drawnIcon(recorded.drawing(), {}).isNull());
    EXPECT_TRUE(fw::drawnIcon(recorded.drawing(), { QSize(0, 16) }).isNull());
}

} // namespace
