#include "pavo/device/DevFunTestPage.h"

#include "ui/controls/CDigitEdit.h"
#include "ui/controls/CHexEdit.h"
#include "ui/framework/MessageBox.h"
#include "ui/framework/Resources.h"
#include "pavo/res/ids.h"
#include "pavo/res/ids_device.h"
#include "pavo/shell/Globals.h"

#include <QEvent>
#include <QLineEdit>

#include <algorithm>
#include <vector>

using namespace pavo::ids;

namespace {

constexpr std::size_t kNoteBufferSize = 65536;
constexpr std::size_t kConversionBufferSize = 1024;
constexpr std::size_t kVersionBufferSize = 255;

} // namespace

DevFunTestPage::DevFunTestPage(QWidget* parent)
    : fw::PropertyPage(IDD_DEV_FUN_TEST, parent)
{
}

void DevFunTestPage::DoDataExchange(fw::DataExchange& dx)
{
    dx.integer(IDC_DEV_LENGTH, m_nLength, 1, kMaxLength);
    dx.integer(IDC_DEV_OFFSET, m_nOffset, 0, kMaxOffset);
    dx.text(IDC_DEV_WRITE_DATA, m_strWriteData);
    dx.text(IDC_DEV_HEX_SOURCE, m_strHexSource);
    dx.text(IDC_DEV_ASC_SOURCE, m_strAscSource);
    dx.integer(IDC_DEV_RESET_TIME, m_nResetTime);
    dx.integer(IDC_DEV_ASC_LENGTH, m_nAscLength);
    dx.text(IDC_DEV_RESULTS, m_strResultBox);
}

bool DevFunTestPage::OnInitDialog()
{
    attach<CDigitEdit>(IDC_DEV_OFFSET);
    attach<CDigitEdit>(IDC_DEV_LENGTH);
    attach<CHexEdit>(IDC_DEV_WRITE_DATA);
    attach<CHexEdit>(IDC_DEV_HEX_SOURCE);
    fw::PropertyPage::OnInitDialog();
    item(IDC_DEV_WRITE_DATA)->installEventFilter(this);
    onCommand(IDC_DEV_READ, [this] { OnRead(); });
    onCommand(IDC_DEV_WRITE, [this] { OnWrite(); });
    onCommand(IDC_DEV_RESET_TEST, [this] { OnResetTest(); });
    onCommand(IDC_DEV_VERSION_TEST, [this] { OnVersionTest(); });
    onCommand(IDC_DEV_HEX_TO_BYTES, [this] { OnHexToBytesTest(); });
    onCommand(IDC_DEV_BYTES_TO_HEX, [this] { OnBytesToHexTest(); });
    return true;
}

bool DevFunTestPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == item(IDC_DEV_WRITE_DATA) && event->type() == QEvent::FocusIn) OnSetfocusWriteData();
    return fw::PropertyPage::eventFilter(watched, event);
}

QString DevFunTestPage::SuccessWord() const { return fw::joinStrings({ IDS_TEST, IDS_SUCCESS }); }

QString DevFunTestPage::FailureWord() const { return fw::joinStrings({ IDS_TEST, IDS_FAILED }); }

void DevFunTestPage::AddResult(const QString& line)
{
    m_strResults = line + QStringLiteral("\r\n") + m_strResults;
    m_strResultBox = m_strResults;
    UpdateData(false);
}

void DevFunTestPage::OnRead()
{
    if (!UpdateData(true)) return;
    std::vector<unsigned char> bytes(kNoteBufferSize);
    const int status = rk_srd_eeprom(g_nReaderHandle, static_cast<unsigned short>(m_nOffset),
        static_cast<unsigned short>(m_nLength), bytes.data());
    if (status != 0) {
        AddResult(FailureWord() + QString::asprintf("%d", status));
        return;
    }
    AddResult(SuccessWord());
    std::vector<char> hex(kNoteBufferSize);
    hex_a(hex.data(), bytes.data(), 2 * m_nLength);
    const QString text = QString::fromLatin1(hex.data());
    AddResult(fw::loadString(IDS_FIRST_CHARS).replace(QStringLiteral("%d"), QString::number(m_nLength)));
    AddResult(fw::loadString(IDS_CONTENT_HEX).replace(QStringLiteral("%s"), text));
    m_strWriteData = text;
    UpdateData(false);
}

void DevFunTestPage::OnWrite()
{
    if (!UpdateData(true)) return;
    const int digits = 2 * m_nLength;
    if (m_strWriteData.size() < digits) {
        fw::messageBox(this, fw::loadString(IDS_INPUT_TOO_SHORT));
        return;
    }
    const QByteArray text = itemText(IDC_DEV_WRITE_DATA).left(digits).toLatin1();
    std::vector<unsigned char> bytes(kNoteBufferSize);
    a_hex(bytes.data(), text.constData(), m_nLength);
    if (m_nOffset > kOffsetShownAbove) fw::messageBox(this, QString::asprintf("%d", m_nOffset), fw::MB_OK);
    const int status = rk_swr_eeprom(g_nReaderHandle, static_cast<unsigned short>(m_nOffset),
        static_cast<unsigned short>(m_nLength), bytes.data());
    if (status == 0) {
        AddResult(SuccessWord());
    } else {
        AddResult(FailureWord());
        fw::messageBox(this, QString::asprintf("%d", status));
    }
    UpdateData(false);
}

void DevFunTestPage::OnSetfocusWriteData()
{
    UpdateData(true);
    if (auto* edit = itemAs<QLineEdit>(IDC_DEV_WRITE_DATA)) edit->setMaxLength(2 * m_nLength);
}

void DevFunTestPage::OnResetTest()
{
    if (!UpdateData(true)) return;
    const short status = rk_reset(g_nReaderHandle, static_cast<unsigned short>(m_nResetTime));
    AddResult(status == 0 ? SuccessWord() : FailureWord());
}

void DevFunTestPage::OnVersionTest()
{
    if (!UpdateData(true)) return;
    char version[kVersionBufferSize] = {};
    if (rk_getver(g_nReaderHandle, version) != 0) {
        AddResult(FailureWord());
        return;
    }
    version[kVersionBufferSize - 1] = '\0';
    AddResult(SuccessWord());
    AddResult(fw::loadString(IDS_DEVICE_VERSION) + QStringLiteral(":") + QString::fromLatin1(version));
}

void DevFunTestPage::OnHexToBytesTest()
{
    if (!UpdateData(true)) return;
    const QByteArray source = m_strHexSource.toLatin1();
    const int count = static_cast<unsigned short>(m_nAscLength);
    // The work buffers hold 1023 characters and their terminator: anything
    // larger is refused before the library sees it.
    if (source.size() > kMaxConversion || count > kMaxConversion) {
        AddResult(fw::loadString(IDS_CONVERSION_TOO_LONG));
        return;
    }
    std::vector<char> copy(kConversionBufferSize);
    std::copy(source.begin(), source.end(), copy.begin());
    std::vector<unsigned char> result(kConversionBufferSize);
    const auto status = static_cast<short>(a_hex(result.data(), copy.data(), count));
    if (status != 0) {
        AddResult(FailureWord());
        return;
    }
    AddResult(SuccessWord());
    AddResult(fw::loadString(IDS_CONVERSION_RESULT) + QString::fromLatin1(reinterpret_cast<const char*>(result.data())));
}

void DevFunTestPage::OnBytesToHexTest()
{
    if (!UpdateData(true)) return;
    const QByteArray source = m_strAscSource.toLocal8Bit();
    if (source.size() > kMaxConversion) {
        AddResult(fw::loadString(IDS_CONVERSION_TOO_LONG));
        return;
    }
    std::vector<unsigned char> copy(kConversionBufferSize);
    std::copy(source.begin(), source.end(), copy.begin());
    // Two hex characters a byte and the terminator.
    std::vector<char> result(2 * kConversionBufferSize + 1);
    hex_a(result.data(), copy.data(), 2 * static_cast<int>(source.size()));
    AddResult(fw::loadString(IDS_CONVERSION_RESULT) + QString::fromLatin1(result.data()));
}
