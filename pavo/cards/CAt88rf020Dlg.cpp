#include "pavo/cards/CAt88rf020Dlg.h"

#include "pavo/cards/At88KeyFile.h"
#include "pavo/cards/InPlaceLineEditor.h"
#include "ui/controls/CBlueStatic.h"
#include "ui/controls/CHexEdit.h"
#include "ui/controls/CHexLineEdit.h"
#include "ui/controls/CHoverButton.h"
#include "ui/controls/GroupHexPairs.h"
#include "ui/framework/MessageBox.h"
#include "ui/framework/Resources.h"
#include "pavo/res/ids.h"
#include "pavo/res/ids_labels.h"
#include "pavo/shell/Globals.h"

#include <QCheckBox>
#include <QListWidget>

using namespace pavo::ids;

namespace {

constexpr int kPasswordChars = at88keyfile::kPasswordChars;
constexpr int kAnswerBytes = 14; // the ATQB
constexpr int kPupiAt = 1;
constexpr int kPagesASet = 16;
constexpr int kPasswordPage = 3;
constexpr int kFirstWrittenPage = 4; // the dialog never writes pages 0 to 3
constexpr const char* kHiddenPage = "** ** ** ** ** ** ** **";
constexpr const char* kLinesLow = "00\n01\n02\n03\n04\n05\n06\n07\n08\n09\n10\n11\n12\n13\n14\n15";
constexpr const char* kLinesHigh = "16\n17\n18\n19\n20\n21\n22\n23\n24\n25\n26\n27\n28\n29\n30\n31";
constexpr const char* kCrLf = "\r\n";

bool Failed(int status) { return (status & 0xFFFF) != 0; }

} // namespace

CAt88rf020Dlg::CAt88rf020Dlg(QWidget* parent)
    : fw::Dialog(IDD_AT88RF020, parent)
    , m_nReaderHandle(g_nReaderHandle)
{
}

void CAt88rf020Dlg::DoDataExchange(fw::DataExchange& dx)
{
    dx.text(IDC_AT_PASSWORD, m_strPassword, kPasswordChars);
    dx.text(IDC_AT_NEW_PASSWORD, m_strNewPassword, kPasswordChars);
}

bool CAt88rf020Dlg::OnInitDialog()
{
    attach<CBlueStatic>(IDC_AT_LINE_NUMBERS);
    attach<CBlueStatic>(IDC_AT_CARD_NOTE);
    attach<CHexLineEdit>(IDC_AT_EDITOR);
    attach<CHexEdit>(IDC_AT_PASSWORD);
    attach<CHexEdit>(IDC_AT_NEW_PASSWORD);
    for (int id : { IDC_AT_READ_LOW, IDC_AT_READ_HIGH, IDC_AT_WRITE, IDC_AT_VERIFY, IDC_AT_UPDATE, IDC_AT_HALT,
             IDC_AT_COUNT })
        attach<CHoverButton>(id);
    fw::Dialog::OnInitDialog();
    m_pPages = itemAs<QListWidget>(IDC_AT_PAGES);
    // While the first set is shown, the identity, counter and password pages
    // are not edited.
    m_pEditor = new InPlaceLineEditor(m_pPages, itemAs<QLineEdit>(IDC_AT_EDITOR), m_nEditLine, [this](int line) {
        return m_nPage != 1 || (line != 0 && line != 2 && line != kPasswordPage);
    });

    onCommand(IDC_AT_VERIFY, [this] { OnVerify(); });
    onCommand(IDC_AT_READ_LOW, [this] { OnReadLow(); });
    onCommand(IDC_AT_READ_HIGH, [this] { OnReadHigh(); });
    onCommand(IDC_AT_WRITE, [this] { OnWrite(); });
    onCommand(IDC_AT_UPDATE, [this] { OnUpdatePassword(); });
    onCommand(IDC_AT_COUNT, [this] { OnCount(); });
    onCommand(IDC_AT_HALT, [this] { OnHalt(); });
    onCommand(IDC_AT_UPDATE_KEY, [this] { OnUpdateKeyClicked(); });

    for (int id : { IDC_AT_NEW_PASSWORD, IDC_AT_READ_LOW, IDC_AT_READ_HIGH, IDC_AT_WRITE, IDC_AT_UPDATE,
             IDC_AT_UPDATE_KEY })
        controls().enable(id, false);
    item(IDC_AT_NOTE)->setFont(g_fontBold);
    item(IDC_AT_CARD_NOTE)->setFont(g_fontBold);
    setItemText(IDC_AT_PASSWORD, at88keyfile::ReadPassword());
    item(IDC_AT_PASSWORD)->setFocus(Qt::OtherFocusReason);
    return true;
}

void CAt88rf020Dlg::SetStatus(const QString& text) { setItemText(IDC_AT_STATUS, text); }

void CAt88rf020Dlg::EnableWriteControls(bool on)
{
    const bool newPassword = on && itemAs<QCheckBox>(IDC_AT_UPDATE_KEY)->isChecked();
    controls().enable(IDC_AT_UPDATE_KEY, on);
    controls().enable(IDC_AT_NEW_PASSWORD, newPassword);
    controls().enable(IDC_AT_UPDATE, newPassword);
    for (int id : { IDC_AT_READ_LOW, IDC_AT_READ_HIGH, IDC_AT_WRITE }) controls().enable(id, on);
}

void CAt88rf020Dlg::OnUpdateKeyClicked()
{
    const bool checked = itemAs<QCheckBox>(IDC_AT_UPDATE_KEY)->isChecked();
    controls().enable(IDC_AT_NEW_PASSWORD, checked);
    controls().enable(IDC_AT_UPDATE, checked);
}

void CAt88rf020Dlg::OnVerify()
{
    if (!UpdateData(true)) return;
    if (m_strPassword.size() < kPasswordChars) {
        fw::messageBox(this, fw::loadString(IDS_INPUT_TOO_SHORT));
        return;
    }
    unsigned char answer[kAnswerBytes] = {};
    if (Failed(rk_request_b(m_nReaderHandle, 0, 0, 0, answer))) {
        SetStatus(fw::loadString(IDS_FIND_CARD_FAILED));
        return;
    }
    if (Failed(rk_attrib(m_nReaderHandle, answer + kPupiAt, 0))) {
        SetStatus(fw::loadString(IDS_FIND_CARD_ERROR));
        return;
    }
    unsigned char key[kKeyBytes] = {};
    // A password that is not hex is refused, not sent as whatever it converts to.
    if (Failed(a_hex(key, m_strPassword.left(kPasswordChars).toLatin1().constData(), kKeyBytes))) {
        SetStatus(fw::loadString(IDS_INPUT_INCORRECT));
        return;
    }
    std::copy(std::begin(key), std::end(key), m_abKey);
    const bool accepted = !Failed(rk_check_at(m_nReaderHandle, 0, m_abKey));
    SetStatus(fw::joinStrings({ IDS_AUTHENTICATE, accepted ? IDS_SUCCESS : IDS_FAILED }));
    EnableWriteControls(accepted);
}

void CAt88rf020Dlg::ReadPages(int set)
{
    const int first = set == 1 ? 0 : kPagesASet;
    QString status;
    for (int page = first; page < first + kPagesASet; ++page) {
        QString line = fw::loadString(IDS_READ_THE) + QString::asprintf("%02d", page);
        unsigned char bytes[kPageBytes] = {};
        const bool failed = Failed(rk_read_at(m_nReaderHandle, static_cast<unsigned char>(page), m_abKey, bytes));
        if (page == kPasswordPage) {
            // The password's line shows stars whatever the card answered
            // (the lab's card refuses to read it at all).
            m_pPages->addItem(QString::fromLatin1(kHiddenPage));
        } else if (failed) {
            // An empty line keeps the lines aligned with their pages.
            m_pPages->addItem(QString());
        } else {
            char text[2 * kPageBytes + 1] = {};
            hex_a(text, bytes, 2 * kPageBytes);
            m_pPages->addItem(GroupHexPairs(QString::fromLatin1(text)));
        }
        line += fw::loadString(failed ? IDS_PAGE_FAILED : IDS_PAGE_SUCCESS);
        if (page != first + kPagesASet - 1) line += QLatin1String(kCrLf);
        status += line;
    }
    SetStatus(status);
}

void CAt88rf020Dlg::OnReadLow()
{
    m_pEditor->discard();
    m_pPages->clear();
    SetStatus(QString());
    ReadPages(1);
    setItemText(IDC_AT_LINE_NUMBERS, QString::fromLatin1(kLinesLow));
    m_nPage = 1;
    EnableWriteControls(false);
}

void CAt88rf020Dlg::OnReadHigh()
{
    m_pEditor->discard();
    m_pPages->clear();
    SetStatus(QString());
    ReadPages(2);
    setItemText(IDC_AT_LINE_NUMBERS, QString::fromLatin1(kLinesHigh));
    m_nPage = 2;
    EnableWriteControls(false);
}

void CAt88rf020Dlg::OnWrite()
{
    const int first = m_nPage == 1 ? 0 : kPagesASet;
    // The pages up to the first blank (or missing) line are written, and only
    // when every one of their lines is 8 hex bytes: a bad line stops the Write
    // before the first page.
    struct Pending {
        int page;
        unsigned char bytes[kPageBytes];
    };
    Pending pending[kPagesASet] = {};
    int count = 0;
    bool blankLine = false;
    for (int page = first; page < first + kPagesASet; ++page) {
        if (page < kFirstWrittenPage) continue;
        const int line = page - first;
        QString text = line < m_pPages->count() ? m_pPages->item(line)->text() : QString();
        text.remove(u' ');
        if (text.isEmpty()) {
            blankLine = true;
            break;
        }
        Pending& next = pending[count];
        next.page = page;
        if (!ParseHexLine(text, next.bytes, kPageBytes)) {
            fw::messageBox(this, fw::loadString(IDS_LABEL_LINE_NOT_BLOCK).arg(page).arg(kPageBytes));
            return;
        }
        ++count;
    }
    QString status;
    // The pages the dialog never writes stand as empty lines first.
    if (first == 0)
        for (int page = 0; page < kFirstWrittenPage; ++page) status += QLatin1String(kCrLf);
    for (int i = 0; i < count; ++i) {
        const bool failed = Failed(rk_write_at(m_nReaderHandle, static_cast<unsigned char>(pending[i].page), pending[i].bytes));
        status += fw::loadString(IDS_WRITE_THE) + QString::asprintf("%02d", pending[i].page) + fw::loadString(failed ? IDS_PAGE_FAILED : IDS_PAGE_SUCCESS) + QLatin1String(kCrLf);
    }
    // A blank line ends the Write there, leaving status and controls as they were.
    if (blankLine) return;
    SetStatus(status);
    EnableWriteControls(false);
}

void CAt88rf020Dlg::OnUpdatePassword()
{
    if (!UpdateData(true)) return;
    if (m_strNewPassword.size() < kPasswordChars) {
        fw::messageBox(this, fw::loadString(IDS_INPUT_TOO_SHORT));
        return;
    }
    unsigned char key[kKeyBytes] = {};
    const bool hex = !Failed(a_hex(key, m_strNewPassword.left(kPasswordChars).toLatin1().constData(), kKeyBytes));
    const bool changed = hex && !Failed(rk_changekey_at(m_nReaderHandle, key));
    if (changed && at88keyfile::WritePassword(m_strNewPassword) != at88keyfile::WriteResult::Written)
        SetStatus(fw::loadString(IDS_KEY_FILE_NOT_WRITTEN).arg(at88keyfile::Path()));
    fw::messageBox(this, fw::joinStrings({ IDS_UPDATE, changed ? IDS_SUCCESS : IDS_FAILED }));
    EnableWriteControls(false);
}

void CAt88rf020Dlg::OnCount()
{
    SetStatus(Failed(rk_count_at(m_nReaderHandle, 0, m_abKey)) ? QStringLiteral("rk_count_at Error!")
                                                               : QStringLiteral("rk_count_at OK!"));
}

void CAt88rf020Dlg::OnHalt()
{
    SetStatus(Failed(rk_halt_at(m_nReaderHandle, 0, m_abKey)) ? QStringLiteral("rk_halt_at Error!")
                                                              : QStringLiteral("rk_halt_at OK!"));
}
