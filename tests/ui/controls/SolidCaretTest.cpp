// The solid caret inverts what its host painted under it, so the digit it
// stands on stays readable, and blinks at the platform's cursor flash time.
#include "ui/controls/CSolidCaret.h"
#include "tests/ui/controls/Pixels.h"

#include <QApplication>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QColor kCell(100, 149, 237);
const QColor kInverseCell(155, 106, 18);

// Paints the cell colour with a black bar standing for a digit's stroke.
class Host : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), kCell);
        painter.fillRect(QRect(12, 10, 2, 10), Qt::black);
    }
};

class SolidCaret : public testing::Test {
protected:
    void SetUp() override
    {
        host.resize(60, 40);
        caret = new CSolidCaret(&host);
        caret->setGeometry(10, 8, 8, 13);
        caret->show();
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    QImage render() { return pixels::render(host); }

    Host host;
    CSolidCaret* caret = nullptr;
};

TEST_F(SolidCaret, InvertsThePixelsUnderItAndLeavesTheRest)
{
    const QImage image = render();
    EXPECT_EQ(image.pixelColor(11, 9), kInverseCell); // the cell under the caret
    EXPECT_EQ(image.pixelColor(12, 12), QColor(Qt::white)); // the digit, inverted, still shows
    EXPECT_EQ(image.pixelColor(30, 30), kCell);
    EXPECT_EQ(image.pixelColor(12, 25), kCell); // below the caret
}

TEST_F(SolidCaret, BlinksAtHalfTheFlashTimeAndShowsAtOnceWhenMoved)
{
    ASSERT_GT(QApplication::cursorFlashTime(), 0);
    EXPECT_EQ(caret->blinkInterval(), QApplication::cursorFlashTime() / 2);
    EXPECT_TRUE(caret->lit());
    QTRY_VERIFY_WITH_TIMEOUT(!caret->lit(), QApplication::cursorFlashTime() * 2);
    EXPECT_EQ(render().pixelColor(11, 9), kCell); // the dark half shows the cell as it is
    caret->move(20, 8);
    EXPECT_TRUE(caret->lit());
    EXPECT_EQ(render().pixelColor(21, 9), kInverseCell);
}

TEST_F(SolidCaret, StaysLitWhenThePlatformDoesNotBlink)
{
    const int flash = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    caret->hide();
    caret->show();
    EXPECT_EQ(caret->blinkInterval(), 0);
    QTest::qWait(50);
    EXPECT_TRUE(caret->lit());
    QApplication::setCursorFlashTime(flash);
}

} // namespace
