#include "pavo/cards/CUltralightCDlg.h"

#include "pavo/cards/UltralightPresets.h"
#include "ui/controls/CHexEdit.h"
#include "ui/controls/CHexLineEdit.h"
#include "ui/framework/MessageBox.h"
#include "ui/framework/Resources.h"
#include "pavo/res/ids.h"
#include "pavo/shell/CKelt50App.h"
#include "pavo/shell/Globals.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTreeWidget>

#include <algorithm>

using namespace pavo::ids;

namespace {

constexpr int kKeyBytes = 16;
constexpr int kKeyChars = 2 * kKeyBytes;
constexpr int kPageBytes = 4;
constexpr int kPageBuffer = kPageBytes + 1; // the library's page buffer ends in a zero byte
constexpr int kCardPages = 48; // pages the card has; the list shows the first 44
constexpr int kPageColumn = 0;
constexpr int kPageColumnWidth = 100;
constexpr int kByteColumnWidth = 60;

// Pages 2 and 0x28 (lock bytes), 0x29 (counter), 0x2A and 0x2B (AUTH0, AUTH1).
constexpr int kLockPage = 2;
constexpr int kLock23Page = 40;
constexpr int kAuth0Page = 42;
constexpr int kAuth1Page = 43;

// Lock Page names a page of a lock group by the group's first page. Pages
// 36-39 share a bit too; the card takes any page of a group.
int LockedPageFor(int page)
{
    struct Group {
        int first, last;
    };
    constexpr Group kGroups[] = { { 16, 19 }, { 20, 23 }, { 24, 27 }, { 28, 31 }, { 32, 35 }, { 44, 47 } };
    for (const Group& group : kGroups)
        if (page >= group.first && page <= group.last) return group.first;
    return page;
}

QString KindOf(int page)
{
    if (page == 0 || page == 1) return fw::loadString(IDS_CARD_NUMBER);
    if (page == kLockPage || page == kLock23Page || page == kAuth0Page || page == kAuth1Page)
        return fw::loadString(IDS_SETUP);
    if (page == 3) return QStringLiteral("OPT");
    if (page >= 4 && page <= 39) return fw::loadString(IDS_DATA);
    if (page == 41) return QStringLiteral("CNT");
    return {};
}

} // namespace

CUltralightCDlg::CUltralightCDlg(QWidget* parent)
    : fw::Dialog(IDD_ULTRALIGHT_C, parent)
{
}

bool CUltralightCDlg::OnInitDialog()
{
    for (int id : { IDC_ULC_KEY, IDC_ULC_OLD_KEY, IDC_ULC_NEW_KEY }) attach<CHexEdit>(id)->setMaxLength(kKeyChars);
    attach<CHexLineEdit>(IDC_ULC_PAGE_DATA);
    fw::Dialog::OnInitDialog();

    setItemText(IDC_ULC_KEY, UltralightCDefaultKey());
    setItemText(IDC_ULC_OLD_KEY, UltralightCDefaultKey());
    setItemText(IDC_ULC_NEW_KEY, UltralightCNewKey());

    m_pPages = itemAs<QTreeWidget>(IDC_ULC_PAGES);
    m_pPages->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pPages->setHeaderLabels({ QStringLiteral("Page"), QStringLiteral("Byte0"), QStringLiteral("Byte1"),
        QStringLiteral("Byte2"), QStringLiteral("Byte3") });
    m_pPages->setColumnWidth(kPageColumn, kPageColumnWidth);
    for (int column = 1; column <= kPageBytes; ++column) m_pPages->setColumnWidth(column, kByteColumnWidth);
    connect(m_pPages, &QTreeWidget::itemSelectionChanged, this, [this] { OnItemChangedPages(); });

    m_strLog.clear();
    m_nSelPage = -1;
    m_abPageFlags.fill(0);

    onCommand(IDC_ULC_FIND_CARD, [this] { OnFindCard(); });
    onCommand(IDC_ULC_VERIFY_KEY, [this] { OnVerifyKey(); });
    onCommand(IDC_ULC_READ_CARD, [this] { OnReadCard(); });
    onCommand(IDC_ULC_WRITE_PAGE, [this] { OnWritePage(); });
    onCommand(IDC_ULC_LOCK_PAGE, [this] { OnLockPage(); });
    onCommand(IDC_ULC_SET_SAFE_PAGE, [this] { OnSetSafePage(); });
    onCommand(IDC_ULC_UPDATE_KEY, [this] { OnUpdateKey(); });
    return true;
}

void CUltralightCDlg::AppendLog(const QString& text)
{
    m_strLog += text + u'\n';
    auto* log = itemAs<QPlainTextEdit>(IDC_ULC_LOG);
    log->setPlainText(m_strLog);
    log->moveCursor(QTextCursor::End);
    log->ensureCursorVisible();
}

int CUltralightCDlg::HexToBytes(const QString& text, unsigned char* out, int count)
{
    if (text.isEmpty()) {
        AppendLog(fw::loadString(IDS_INPUT_TOO_SHORT));
        return 1;
    }
    if (text.size() != 2 * count) {
        AppendLog(fw::loadString(IDS_INPUT_TOO_SHORT));
        return 2;
    }
    return a_hex(out, text.toLatin1().constData(), count);
}

bool CUltralightCDlg::KeyFromEdit(int id, unsigned char* key)
{
    const int status = HexToBytes(itemText(id), key, kKeyBytes);
    // A key of the right length that is not hex (pasted text) is said too.
    if (status != 0 && status != 1 && status != 2) AppendLog(fw::loadString(IDS_INPUT_INCORRECT));
    return status == 0;
}

bool CUltralightCDlg::IsCardMissing()
{
    uint32_t serial = 0;
    m_strSerial = theApp.ReadCardSerial(g_nReaderHandle, serial);
    return m_strSerial.isEmpty();
}

bool CUltralightCDlg::PageChosen()
{
    const bool chosen = m_nSelPage >= 0 && m_nSelPage < kCardPages && m_nSelPage < m_pPages->topLevelItemCount() && m_pPages->topLevelItem(m_nSelPage)->isSelected();
    if (!chosen) AppendLog(fw::loadString(IDS_SELECT_BLOCK_FIRST));
    return chosen;
}

void CUltralightCDlg::OnFindCard()
{
    if (IsCardMissing()) {
        AppendLog(QStringLiteral("Find NO Card."));
        return;
    }
    setItemText(IDC_ULC_CARD_NUMBER, m_strSerial);
}

void CUltralightCDlg::OnVerifyKey()
{
    unsigned char key[kKeyBytes] = {};
    if (!KeyFromEdit(IDC_ULC_KEY, key)) return;
    const bool accepted = rk_ultralt_C_authen(g_nReaderHandle, key) == 0;
    AppendLog(fw::loadString(accepted ? IDS_AUTH_SUCCESS : IDS_AUTH_FAILED));
}

void CUltralightCDlg::SetRow(int index, int page, const QString (&bytes)[4])
{
    auto* row = new QTreeWidgetItem;
    row->setText(kPageColumn, QString::asprintf("%d", page));
    for (int b = 0; b < kPageBytes; ++b) row->setText(1 + b, bytes[b]);
    m_pPages->insertTopLevelItem(index, row);
}

void CUltralightCDlg::OnReadCard()
{
    m_pPages->clear();
    for (int page = 0; page < kListedPages; ++page) {
        unsigned char buffer[kPageBuffer] = {};
        QString bytes[kPageBytes];
        if (rk_read_ultralt(g_nReaderHandle, static_cast<unsigned char>(page), buffer) == 0) {
            char text[2 * kPageBytes + 1] = {};
            hex_a(text, buffer, 2 * kPageBytes);
            for (int b = 0; b < kPageBytes; ++b) bytes[b] = QString::fromLatin1(text + 2 * b, 2);
        } else {
            std::fill(std::begin(bytes), std::end(bytes), QStringLiteral("??"));
            AppendLog(QString::asprintf("Read PAGE:%d Error", page));
            // Selects the card again, so that the pages after this one can still be read.
            IsCardMissing();
        }
        SetRow(page, page, bytes);
    }
    UpdatePageFlags();
}

void CUltralightCDlg::OnItemChangedPages()
{
    int first = m_pPages->topLevelItemCount();
    for (const QTreeWidgetItem* row : m_pPages->selectedItems())
        first = std::min(first, m_pPages->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(row)));
    m_nSelPage = first;
    const QTreeWidgetItem* row = m_pPages->topLevelItem(first);
    QString pageData;
    for (int b = 0; b < kPageBytes; ++b) pageData += (row ? row->text(1 + b) : QString()) + u' ';
    setItemText(IDC_ULC_PAGE_DATA, pageData);
    setItemText(IDC_ULC_PAGE_NUMBER, QString::number(m_nSelPage));
    setItemText(IDC_ULC_PAGE_DESCRIPTION, DescribePage(m_nSelPage));
}

void CUltralightCDlg::OnWritePage()
{
    if (!PageChosen()) return;
    const QString text = itemText(IDC_ULC_PAGE_DATA).remove(u' ');
    unsigned char bytes[kPageBuffer] = {};
    if (HexToBytes(text, bytes, kPageBytes) != 0) {
        AppendLog(fw::loadString(IDS_INPUT_INCORRECT));
        return;
    }
    const int page = m_nSelPage;
    if (rk_write_ultralt(g_nReaderHandle, static_cast<unsigned char>(page), bytes) != 0) {
        AppendLog(fw::joinStrings({ IDS_WRITE, IDS_PAGE_FAILED }));
        return;
    }
    AppendLog(fw::loadString(IDS_WRITE_SUCCESS));
    delete m_pPages->takeTopLevelItem(page);
    QString shown[kPageBytes];
    for (int b = 0; b < kPageBytes; ++b) shown[b] = QString::asprintf("%02x", bytes[b]);
    SetRow(page, page, shown);
    QTreeWidgetItem* row = m_pPages->topLevelItem(page);
    m_pPages->setCurrentItem(row);
    row->setSelected(true);
    m_pPages->setFocus(Qt::OtherFocusReason);
}

void CUltralightCDlg::OnLockPage()
{
    if (!PageChosen()) return;
    if (fw::messageBox(this, fw::loadString(IDS_LOCK_BLOCK_CONFIRM), fw::MB_YESNO) != fw::IDYES) return;
    const int page = LockedPageFor(m_nSelPage);
    const bool locked = rk_ultralt_C_lockPage(g_nReaderHandle, static_cast<unsigned char>(page)) == 0;
    UpdatePageFlags();
    AppendLog(fw::loadString(locked ? IDS_LOCK_BLOCK_SUCCESS : IDS_LOCK_BLOCK_ERROR));
}

void CUltralightCDlg::OnSetSafePage()
{
    if (!PageChosen()) return;
    const unsigned char readProtect = itemAs<QCheckBox>(IDC_ULC_READ_PROTECT)->isChecked() ? 1 : 0;
    const bool set = rk_ultralt_C_setSafePage(g_nReaderHandle, static_cast<unsigned char>(m_nSelPage), readProtect) == 0;
    UpdatePageFlags();
    AppendLog(fw::joinStrings({ IDS_SETUP, set ? IDS_SUCCESS : IDS_FAILED }));
}

void CUltralightCDlg::OnUpdateKey()
{
    unsigned char current[kKeyBytes] = {};
    unsigned char next[kKeyBytes] = {};
    if (!KeyFromEdit(IDC_ULC_KEY, current) || !KeyFromEdit(IDC_ULC_NEW_KEY, next)) return;
    const bool changed = rk_ultralt_C_changePwd(g_nReaderHandle, current, next) == 0;
    AppendLog(fw::joinStrings({ IDS_PASSWORD, IDS_UPDATE, changed ? IDS_SUCCESS : IDS_FAILED }));
}

void CUltralightCDlg::UpdatePageFlags()
{
    auto read = [this](int page, unsigned char(&buffer)[kPageBuffer]) {
        return rk_read_ultralt(g_nReaderHandle, static_cast<unsigned char>(page), buffer) == 0;
    };
    auto lock = [this](int first, int last) {
        for (int page = first; page <= last; ++page) m_abPageFlags[page] |= kPageLocked;
    };

    unsigned char lock01[kPageBuffer] = {};
    if (!read(kLockPage, lock01)) return;
    m_abPageFlags.fill(0);
    // Lock byte 0: bits 0-2 freeze the lock bits, which locks page 2 itself;
    // bits 3-7 lock pages 3-7. Lock byte 1: bit j locks page 8 + j.
    if (lock01[2] & 0x07) lock(kLockPage, kLockPage);
    for (int bit = 3; bit < 8; ++bit)
        if (lock01[2] & (1 << bit)) lock(bit, bit);
    for (int bit = 0; bit < 8; ++bit)
        if (lock01[3] & (1 << bit)) lock(8 + bit, 8 + bit);

    unsigned char lock23[kPageBuffer] = {};
    if (!read(kLock23Page, lock23)) return;
    // Lock byte 2: bits 1-3 lock 16-19, 20-23, 24-27; bits 5-7 lock 28-31,
    // 32-35, 36-39; bits 0 and 4 only freeze. Lock byte 3: bits 4-6 lock the
    // counter, AUTH0 and AUTH1 (bit 7 the key pages, never listed).
    struct GroupLock {
        int byte, bit, first, last;
    };
    constexpr GroupLock kGroupLocks[] = {
        { 0, 1, 16, 19 },
        { 0, 2, 20, 23 },
        { 0, 3, 24, 27 },
        { 0, 5, 28, 31 },
        { 0, 6, 32, 35 },
        { 0, 7, 36, 39 },
        { 1, 4, 41, 41 },
        { 1, 5, 42, 42 },
        { 1, 6, 43, 43 },
    };
    for (const GroupLock& group : kGroupLocks)
        if (lock23[group.byte] & (1 << group.bit)) lock(group.first, group.last);

    unsigned char auth0[kPageBuffer] = {};
    unsigned char auth1[kPageBuffer] = {};
    if (!read(kAuth0Page, auth0) || !read(kAuth1Page, auth1)) return;
    const bool readsToo = auth1[0] == 0;
    for (int page = auth0[0]; page < kListedPages; ++page)
        m_abPageFlags[page] |= kPageProtected | (readsToo ? kPageReadProtected : 0);
}

QString CUltralightCDlg::DescribePage(int page) const
{
    const QString kind = KindOf(page);
    if (kind.isEmpty() || page >= kListedPages) return {};
    const uint8_t flags = m_abPageFlags[page];
    const QString separator = QStringLiteral(", ");
    QString text = kind + fw::loadString(IDS_PG);
    if (flags & kPageLocked) text += separator + fw::loadString(IDS_LOCK);
    if (flags & kPageProtected) {
        text += separator + fw::loadString(IDS_SAFE) + fw::loadString(IDS_PG) + separator;
        if (flags & kPageReadProtected) text += fw::loadString(IDS_READ);
        text += fw::loadString(IDS_WRITE) + fw::loadString(IDS_PROTECT);
    }
    return text;
}
