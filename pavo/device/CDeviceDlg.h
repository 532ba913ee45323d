// "Device": the reader's buzzer, its clock set from the computer's, and its
// LED display switched between the time, the date and a row of digits. A
// 400 ms timer keeps the date and time fields on the computer's clock until
// the user types into the buzzer time or the digits.
#pragma once

#include "ui/framework/Dialog.h"
#include "pavo/shell/ReaderLibrary.h"

#include <QDateTime>
#include <QString>
#include <QTimer>

#include <array>
#include <functional>

class CDeviceDlg : public fw::Dialog {
    Q_OBJECT
public:
    explicit CDeviceDlg(QWidget* parent = nullptr);

    static constexpr int kClockTimer = 1;
    static constexpr int kClockPeriodMs = 400;
    static constexpr int kDigitChars = 16;
    // The library takes the buzzer time as 16 bits: a longer time would wrap.
    static constexpr int kMaxBeepTime = 65535;
    static constexpr int kLedNone = -1;
    static constexpr int kLedTime = 1;
    static constexpr int kLedDate = 2;
    static constexpr int kLedDigits = 3;

    // The 7 clock bytes for a date and time: year in the century, century,
    // month, day, hour, minute, second, each two decimal digits read as hex.
    static std::array<unsigned char, 7> ClockBytes(int year, int month, int day, int hour, int minute, int second);

    int m_nBeepTime = 10;
    int m_nYear = 0;
    int m_nMonth = 0;
    int m_nDay = 0;
    int m_nHour = 0;
    int m_nMinute = 0;
    int m_nSecond = 0;
    QString m_strDigits;
    int m_nLedMode = kLedNone;

    // The computer's local time; tests put a clock of their own here.
    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTime(); };

    bool clockRunning() const { return m_clockTimer.isActive(); }
    // The window timer's handler: one tick of the clock fields.
    void OnTimer(int nIDEvent);

protected:
    void DoDataExchange(fw::DataExchange& dx) override;
    bool OnInitDialog() override;

private:
    void OnBeep();
    void OnRefreshTime();
    void OnLedTime();
    void OnLedDate();
    void OnLedDigits();
    void OnRefreshLed();
    void CheckLedButton(int id);
    void StopClock() { m_clockTimer.stop(); }

    QTimer m_clockTimer;

    pavo::ReaderLibrary m_library;
    KELT_FUNCTION(rk_beep);
    KELT_FUNCTION(rk_settime);
    KELT_FUNCTION(rk_ctl_mode);
    KELT_FUNCTION(rk_disp_mode);
    KELT_FUNCTION(rk_LED_disp8);
    KELT_FUNCTION(a_hex);
};
