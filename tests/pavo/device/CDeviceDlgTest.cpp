// The device panel on the lab's reader: nothing sent before a radio button
// is clicked, the clock bytes in BCD, the clock timer stopped by typing and
// restarted by Refresh time, the LED digits, the buzzer; failures injected.
#include "tests/pavo/device/DeviceFixture.h"

#include "pavo/device/CDeviceDlg.h"
#include "pavo/res/ids_device.h"

#include <QRadioButton>

using namespace pavo::ids;

namespace {

class DevicePanel : public devicetest::DeviceTest {
protected:
    void TearDown() override
    {
        dialog.reset();
        DeviceTest::TearDown();
    }

    CDeviceDlg& open()
    {
        showNew(dialog);
        dialog->m_now = [this] { return now; };
        return *dialog;
    }
    void press(int id) { fwtest::click(*dialog, id); }
    bool checked(int id) { return dialog->itemAs<QRadioButton>(id)->isChecked(); }
    QString settimeCall(const char* bytes) const
    {
        return QStringLiteral("rk_settime(%1, %2) = 0").arg(g_nReaderHandle).arg(QLatin1String(bytes));
    }

    QDateTime now { QDate(2025, 12, 7), QTime(9, 5, 3) };
    std::unique_ptr<CDeviceDlg> dialog;
};

TEST(DevicePanelClock, BytesAreTwoDecimalDigitsReadAsHex)
{
    struct Case {
        int year, month, day, hour, minute, second;
        std::array<unsigned char, 7> bytes;
    };
    const Case cases[] = {
        { 2025, 12, 31, 23, 59, 58, { 0x25, 0x20, 0x12, 0x31, 0x23, 0x59, 0x58 } },
        { 2009, 1, 2, 3, 4, 5, { 0x09, 0x20, 0x01, 0x02, 0x03, 0x04, 0x05 } },
        { 1999, 7, 9, 0, 0, 0, { 0x99, 0x19, 0x07, 0x09, 0x00, 0x00, 0x00 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CDeviceDlg::ClockBytes(c.year, c.month, c.day, c.hour, c.minute, c.second), c.bytes) << c.year;
}

TEST_F(DevicePanel, RefreshLedBeforeAnyRadioButtonDoesNothing)
{
    open();
    EXPECT_TRUE(checked(IDC_PANEL_LED_TIME));
    EXPECT_EQ(dialog->m_nLedMode, CDeviceDlg::kLedNone);
    press(IDC_PANEL_REFRESH_LED);
    EXPECT_TRUE(traceLines().isEmpty());
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(DevicePanel, TimeAndDateSetTheReadersClockFromTheComputersInBcd)
{
    open();
    dialog->OnTimer(CDeviceDlg::kClockTimer);
    EXPECT_EQ(dialog->itemText(IDC_PANEL_YEAR), QStringLiteral("2025"));
    EXPECT_EQ(dialog->itemText(IDC_PANEL_SECOND), QStringLiteral("3"));

    press(IDC_PANEL_LED_TIME);
    EXPECT_EQ(traceLines(), (QStringList { QStringLiteral("rk_ctl_mode(%1, 1) = 0").arg(g_nReaderHandle), QStringLiteral("rk_disp_mode(%1, 1) = 0").arg(g_nReaderHandle) }));
    press(IDC_PANEL_REFRESH_LED);
    EXPECT_EQ(callsOf("rk_settime"), QStringList { settimeCall("25201207090503") });
    EXPECT_TRUE(panel().filter(QStringLiteral("  clock 2025-12-07 09:05:0")).size() == 1) << panel().join(u'\n').toStdString();

    kelt_lab_trace_clear();
    press(IDC_PANEL_LED_DATE);
    EXPECT_TRUE(checked(IDC_PANEL_LED_DATE) && !checked(IDC_PANEL_LED_TIME) && !checked(IDC_PANEL_LED_DIGITS));
    EXPECT_EQ(callsOf("rk_disp_mode"), QStringList { QStringLiteral("rk_disp_mode(%1, 0) = 0").arg(g_nReaderHandle) });
    press(IDC_PANEL_REFRESH_LED);
    EXPECT_EQ(callsOf("rk_settime"), QStringList { settimeCall("25201207090503") }) << "the same bytes for the date";
    EXPECT_TRUE(panel().contains(QStringLiteral("  led reader date shows 25-12-07")));

    ASSERT_EQ(kelt_lab_fail_call("rk_settime", 1, KELT_E_READER_NOT_ANSWERING), 0);
    press(IDC_PANEL_REFRESH_LED);
    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Refrush LED error!") });
}

TEST_F(DevicePanel, TypingStopsTheClockAndRefreshTimeStartsItAgain)
{
    open();
    ASSERT_TRUE(dialog->clockRunning());
    dialog->OnTimer(CDeviceDlg::kClockTimer);
    EXPECT_TRUE(dialog->clockRunning()) << "the dialog's own updates do not stop it";

    fwtest::typeInto(dialog->item(IDC_PANEL_BEEP_TIME), QStringLiteral("5"));
    EXPECT_FALSE(dialog->clockRunning());
    press(IDC_PANEL_REFRESH_TIME);
    EXPECT_TRUE(dialog->clockRunning());
    now = now.addSecs(2);
    dialog->OnTimer(CDeviceDlg::kClockTimer);
    EXPECT_EQ(dialog->itemText(IDC_PANEL_SECOND), QStringLiteral("5"));
    EXPECT_EQ(dialog->itemText(IDC_PANEL_BEEP_TIME), QStringLiteral("105")) << "what the user typed stays";
    fwtest::typeInto(dialog->item(IDC_PANEL_DIGITS), QStringLiteral("1"));
    EXPECT_FALSE(dialog->clockRunning());
    press(IDC_PANEL_REFRESH_TIME);
    EXPECT_TRUE(dialog->clockRunning());
}

TEST_F(DevicePanel, DigitsGoToTheLedAsEightBytes)
{
    open();
    press(IDC_PANEL_LED_DIGITS);
    EXPECT_EQ(callsOf("rk_ctl_mode"), QStringList { QStringLiteral("rk_ctl_mode(%1, 0) = 0").arg(g_nReaderHandle) });
    EXPECT_EQ(dialog->m_nLedMode, CDeviceDlg::kLedDigits);

    fwtest::typeReplacing(dialog->item(IDC_PANEL_DIGITS), QStringLiteral("123456789012345"));
    press(IDC_PANEL_REFRESH_LED);
    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Length of chars inserted not enough!") });
    EXPECT_TRUE(callsOf("rk_LED_disp8").isEmpty());

    boxes.clear();
    fwtest::typeReplacing(dialog->item(IDC_PANEL_DIGITS), QStringLiteral("1234567890123456789"));
    EXPECT_EQ(dialog->itemText(IDC_PANEL_DIGITS), QStringLiteral("1234567890123456")) << "16 digits at most";
    press(IDC_PANEL_REFRESH_LED);
    EXPECT_EQ(callsOf("rk_LED_disp8"),
        QStringList { QStringLiteral("rk_LED_disp8(%1, 8, 1234567890123456) = 0").arg(g_nReaderHandle) });
    EXPECT_TRUE(panel().contains(QStringLiteral("  led host digits shows 1234567890123456")));
    EXPECT_TRUE(boxes.texts().isEmpty());

    ASSERT_EQ(kelt_lab_fail_call("rk_LED_disp8", 1, KELT_E_READER_NOT_ANSWERING), 0);
    press(IDC_PANEL_REFRESH_LED);
    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Refrush LED error!") });
}

TEST_F(DevicePanel, TheBuzzerTimeTakesDigitsOnlyAndGoesUnchanged)
{
    open();
    fwtest::typeReplacing(dialog->item(IDC_PANEL_BEEP_TIME), QStringLiteral("1a2"));
    EXPECT_EQ(dialog->itemText(IDC_PANEL_BEEP_TIME), QStringLiteral("12"));
    press(IDC_PANEL_BEEP);
    EXPECT_EQ(callsOf("rk_beep"), QStringList { QStringLiteral("rk_beep(%1, 12) = 0").arg(g_nReaderHandle) });
    EXPECT_TRUE(panel().contains(QStringLiteral("  buzzer last sounded 120 ms, 0 s ago")) || panel().contains(QStringLiteral("  buzzer last sounded 120 ms, 1 s ago")));
    ASSERT_EQ(kelt_lab_fail_call("rk_beep", 1, KELT_E_READER_NOT_ANSWERING), 0);
    press(IDC_PANEL_BEEP);
    EXPECT_TRUE(boxes.texts().isEmpty()) << "a failed beep is not reported";
}

TEST_F(DevicePanel, ABuzzerTimeBeyondSixteenBitsIsRefusedAndNothingSounds)
{
    open();
    fwtest::typeReplacing(dialog->item(IDC_PANEL_BEEP_TIME), QStringLiteral("70000"));
    press(IDC_PANEL_BEEP);
    EXPECT_TRUE(callsOf("rk_beep").isEmpty());
    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Please enter an integer between 0 and 65535.") });

    fwtest::typeReplacing(dialog->item(IDC_PANEL_BEEP_TIME), QStringLiteral("65535"));
    press(IDC_PANEL_BEEP);
    EXPECT_EQ(callsOf("rk_beep"), QStringList { QStringLiteral("rk_beep(%1, 65535) = 0").arg(g_nReaderHandle) });
}

} // namespace
