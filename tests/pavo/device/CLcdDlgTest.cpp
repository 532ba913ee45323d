// The LCD dialog on the lab's reader: each button's message box, what the
// reader's LCD then holds, an empty text sent all the same, a text too long
// for the LCD, and injected failures.
#include "tests/pavo/device/DeviceFixture.h"

#include "pavo/device/CLcdDlg.h"
#include "pavo/res/ids.h"
#include "pavo/res/ids_device.h"

using namespace pavo::ids;

namespace {

class Lcd : public devicetest::DeviceTest {
protected:
    void TearDown() override
    {
        dialog.reset();
        DeviceTest::TearDown();
    }
    void press(int id) { fwtest::click(*dialog, id); }
    void enter(const QString& text) { dialog->setItemText(IDC_LCD_TEXT, text); }
    bool lcdShows(const char* line) { return panel().contains(QLatin1String(line)); }

    std::unique_ptr<CLcdDlg> dialog;
};

TEST_F(Lcd, EachButtonReportsAndTheReadersLcdFollows)
{
    showNew(dialog);
    press(IDC_LCD_LIGHT_ON);
    enter(QStringLiteral("HELLO LAB"));
    press(IDC_LCD_SHOW);
    EXPECT_TRUE(lcdShows("  lcd backlight 15 text \"HELLO LAB\"")) << panel().join(u'\n').toStdString();
    press(IDC_LCD_CLEAR);
    press(IDC_LCD_LIGHT_OFF);
    EXPECT_TRUE(lcdShows("  lcd backlight 0 cleared"));
    EXPECT_EQ(boxes.texts(), (QStringList { QStringLiteral("Light success!"), QStringLiteral("Show success!"), QStringLiteral("Clear success!"), QStringLiteral("Backlight off success!") }));
}

TEST_F(Lcd, AnEmptyTextIsSentAndATooLongOneFails)
{
    showNew(dialog);
    press(IDC_LCD_SHOW);
    EXPECT_EQ(callsOf("rk_lcd_dispstr"), QStringList { QStringLiteral("rk_lcd_dispstr(%1, \"\") = 0").arg(g_nReaderHandle) });
    EXPECT_EQ(boxes.last(), QStringLiteral("Show success!"));

    enter(QString(33, u'A'));
    press(IDC_LCD_SHOW);
    EXPECT_EQ(boxes.last(), QStringLiteral("Show failed!"));
    EXPECT_TRUE(lcdShows("  lcd backlight 0 text \"\"")) << "the LCD keeps what it showed";
}

TEST_F(Lcd, AReturnTypedInTheTextMovesToTheSecondLine)
{
    showNew(dialog);
    fwtest::typeInto(dialog->item(IDC_LCD_TEXT), QStringLiteral("Hello LCD"));
    fwtest::pressKey(dialog->item(IDC_LCD_TEXT), Qt::Key_Return);
    fwtest::typeInto(dialog->item(IDC_LCD_TEXT), QStringLiteral("second line"));
    press(IDC_LCD_SHOW);
    EXPECT_EQ(boxes.last(), QStringLiteral("Show success!"));
    EXPECT_TRUE(lcdShows("  lcd backlight 0 text \"Hello LCD       second line\"")) << panel().join(u'\n').toStdString();

    enter(QStringLiteral("a first line of 17\nsecond"));
    press(IDC_LCD_SHOW);
    EXPECT_EQ(boxes.last(), QStringLiteral("Show failed!")) << "what does not fit is refused";
}

TEST_F(Lcd, InjectedFailuresAreReported)
{
    showNew(dialog);
    const std::pair<const char*, int> cases[] = {
        { "rk_lcd_setbright", IDC_LCD_LIGHT_ON }, { "rk_lcd_setbright", IDC_LCD_LIGHT_OFF },
        { "rk_lcd_dispstr", IDC_LCD_SHOW }, { "rk_lcd_dispclear", IDC_LCD_CLEAR }
    };
    for (const auto& [function, button] : cases) {
        ASSERT_EQ(kelt_lab_fail_call(function, 1, KELT_E_READER_NOT_ANSWERING), 0);
        press(button);
    }
    EXPECT_EQ(boxes.texts(), (QStringList { QStringLiteral("Light failed!"), QStringLiteral("Backlight off failed!"), QStringLiteral("Show failed!"), QStringLiteral("Clear failed!") }));
    EXPECT_TRUE(lcdShows("  lcd backlight 0 cleared")) << "nothing reached the reader";
}

TEST_F(Lcd, ExitClosesAsACancel)
{
    showNew(dialog);
    press(IDC_LCD_EXIT);
    EXPECT_EQ(dialog->result(), IDCANCEL);
    EXPECT_FALSE(dialog->isVisible());
}

} // namespace
