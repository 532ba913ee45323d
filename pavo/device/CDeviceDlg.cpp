#include "pavo/device/CDeviceDlg.h"

#include "ui/controls/CDigitEdit.h"
#include "ui/framework/MessageBox.h"
#include "ui/framework/Resources.h"
#include "pavo/res/ids.h"
#include "pavo/res/ids_device.h"
#include "pavo/shell/Globals.h"

#include <QLineEdit>
#include <QRadioButton>

#include <utility>

using namespace pavo::ids;

namespace {

unsigned char TwoDigitsAsHex(int value)
{
    return static_cast<unsigned char>(QString::asprintf("%02d", value).right(2).toUInt(nullptr, 16));
}

} // namespace

CDeviceDlg::CDeviceDlg(QWidget* parent)
    : fw::Dialog(IDD_DEVICE, parent)
{
    attach<CDigitEdit>(IDC_PANEL_BEEP_TIME);
    attach<CDigitEdit>(IDC_PANEL_DIGITS);
    connect(&m_clockTimer, &QTimer::timeout, this, [this] { OnTimer(kClockTimer); });
}

std::array<unsigned char, 7> CDeviceDlg::ClockBytes(int year, int month, int day, int hour, int minute, int second)
{
    const QString fullYear = QString::asprintf("%04d", year);
    const int century = fullYear.left(2).toInt();
    const int inCentury = fullYear.right(2).toInt();
    return { TwoDigitsAsHex(inCentury), TwoDigitsAsHex(century), TwoDigitsAsHex(month), TwoDigitsAsHex(day),
        TwoDigitsAsHex(hour), TwoDigitsAsHex(minute), TwoDigitsAsHex(second) };
}

void CDeviceDlg::DoDataExchange(fw::DataExchange& dx)
{
    dx.integer(IDC_PANEL_BEEP_TIME, m_nBeepTime, 0, kMaxBeepTime);
    dx.integer(IDC_PANEL_YEAR, m_nYear);
    dx.integer(IDC_PANEL_MONTH, m_nMonth);
    dx.integer(IDC_PANEL_DAY, m_nDay);
    dx.integer(IDC_PANEL_HOUR, m_nHour);
    dx.integer(IDC_PANEL_MINUTE, m_nMinute);
    dx.integer(IDC_PANEL_SECOND, m_nSecond);
    dx.text(IDC_PANEL_DIGITS, m_strDigits, kDigitChars);
}

bool CDeviceDlg::OnInitDialog()
{
    fw::Dialog::OnInitDialog();
    if (auto* digits = itemAs<QLineEdit>(IDC_PANEL_DIGITS)) digits->setMaxLength(kDigitChars);
    onCommand(IDC_PANEL_BEEP, [this] { OnBeep(); });
    onCommand(IDC_PANEL_REFRESH_TIME, [this] { OnRefreshTime(); });
    onCommand(IDC_PANEL_LED_TIME, [this] { OnLedTime(); });
    onCommand(IDC_PANEL_LED_DATE, [this] { OnLedDate(); });
    onCommand(IDC_PANEL_LED_DIGITS, [this] { OnLedDigits(); });
    onCommand(IDC_PANEL_REFRESH_LED, [this] { OnRefreshLed(); });
    // Only what the user types stops the clock: the dialog's own updates of
    // these fields do not.
    for (int id : { IDC_PANEL_BEEP_TIME, IDC_PANEL_DIGITS }) {
        if (auto* edit = itemAs<QLineEdit>(id)) connect(edit, &QLineEdit::textEdited, this, [this] { StopClock(); });
    }
    // "LED show time" looks chosen, but the mode stays none until a click.
    CheckLedButton(IDC_PANEL_LED_TIME);
    m_clockTimer.start(kClockPeriodMs);
    return true;
}

void CDeviceDlg::OnTimer(int nIDEvent)
{
    if (nIDEvent != kClockTimer) return;
    const QDateTime now = m_now();
    m_nYear = now.date().year();
    m_nMonth = now.date().month();
    m_nDay = now.date().day();
    m_nHour = now.time().hour();
    m_nMinute = now.time().minute();
    m_nSecond = now.time().second();
    // Only the clock fields: the buzzer time and digits keep what the user
    // typed there, also after Refresh time started the clock again.
    const std::pair<int, int> fields[] = { { IDC_PANEL_YEAR, m_nYear }, { IDC_PANEL_MONTH, m_nMonth },
        { IDC_PANEL_DAY, m_nDay }, { IDC_PANEL_HOUR, m_nHour },
        { IDC_PANEL_MINUTE, m_nMinute }, { IDC_PANEL_SECOND, m_nSecond } };
    for (const auto& [id, value] : fields) setItemText(id, QString::number(value));
}

void CDeviceDlg::OnBeep()
{
    if (!UpdateData(true)) return;
    rk_beep(g_nReaderHandle, static_cast<unsigned short>(m_nBeepTime));
}

void CDeviceDlg::OnRefreshTime() { m_clockTimer.start(kClockPeriodMs); }

void CDeviceDlg::CheckLedButton(int id)
{
    for (int button : { IDC_PANEL_LED_TIME, IDC_PANEL_LED_DATE, IDC_PANEL_LED_DIGITS }) {
        if (auto* radio = itemAs<QRadioButton>(button)) radio->setChecked(button == id);
    }
}

void CDeviceDlg::OnLedTime()
{
    CheckLedButton(IDC_PANEL_LED_TIME);
    rk_ctl_mode(g_nReaderHandle, 1);
    rk_disp_mode(g_nReaderHandle, 1);
    m_nLedMode = kLedTime;
}

void CDeviceDlg::OnLedDate()
{
    CheckLedButton(IDC_PANEL_LED_DATE);
    rk_ctl_mode(g_nReaderHandle, 1);
    rk_disp_mode(g_nReaderHandle, 0);
    m_nLedMode = kLedDate;
}

void CDeviceDlg::OnLedDigits()
{
    CheckLedButton(IDC_PANEL_LED_DIGITS);
    rk_ctl_mode(g_nReaderHandle, 0);
    m_nLedMode = kLedDigits;
}

void CDeviceDlg::OnRefreshLed()
{
    if (!rk_settime.available()) return;
    if (m_nLedMode == kLedTime || m_nLedMode == kLedDate) {
        if (!UpdateData(true)) return;
        // Both modes send the same bytes: the display shows time or date as
        // the radio button's rk_disp_mode chose.
        const auto bytes = ClockBytes(m_nYear, m_nMonth, m_nDay, m_nHour, m_nMinute, m_nSecond);
        if (rk_settime(g_nReaderHandle, bytes.data()) != 0)
            fw::messageBox(this, fw::loadString(IDS_REFRESH_LED_ERROR));
    } else if (m_nLedMode == kLedDigits) {
        if (!UpdateData(true)) return;
        const QString digits = itemText(IDC_PANEL_DIGITS);
        if (digits.size() < kDigitChars) {
            fw::messageBox(this, fw::loadString(IDS_INPUT_TOO_SHORT));
            return;
        }
        unsigned char bytes[kDigitChars / 2] = {};
        a_hex(bytes, digits.left(kDigitChars).toLatin1().constData(), kDigitChars / 2);
        if (rk_LED_disp8(g_nReaderHandle, kDigitChars / 2, bytes) != 0)
            fw::messageBox(this, fw::loadString(IDS_REFRESH_LED_ERROR));
    }
}
