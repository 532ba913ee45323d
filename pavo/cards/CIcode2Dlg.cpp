#include "pavo/cards/CIcode2Dlg.h"

#include "pavo/cards/InPlaceLineEditor.h"
#include "ui/controls/CBlueStatic.h"
#include "ui/controls/CHexLineEdit.h"
#include "ui/controls/GroupHexPairs.h"
#include "ui/framework/MessageBox.h"
#include "ui/framework/Resources.h"
#include "pavo/res/ids.h"
#include "pavo/res/ids_labels.h"
#include "pavo/shell/Globals.h"

#include <QComboBox>
#include <QListWidget>

using namespace pavo::ids;

namespace {

// ISO 15693 request flags: inventory with one slot, the AFI field and high
// rate; addressed (the UID follows) with high rate.
constexpr unsigned char kInventoryFlags = 0x36;
constexpr unsigned char kAddressedFlags = 0x22;
constexpr int kSerialChars = 23; // 8 bytes as grouped hex
constexpr int kByteChars = 2;
constexpr int kPageSplit = 16; // the first block of page 2
constexpr int kLastBlockEnd = 28;
constexpr int kSystemInfoBytes = 32;
constexpr int kDsfidAt = 10, kAfiAt = 11, kBlockCountAt = 12;
constexpr int kBlockBufferBytes = 16;
constexpr unsigned char kSecurityFirstBlock = 10, kSecurityBlocks = 10;
constexpr int kSecurityHexChars = 64;
constexpr const char* kRowsLow = "00\n01\n02\n03\n04\n05\n06\n07\n08\n09\n10\n11\n12\n13\n14\n15";
constexpr const char* kRowsHigh = "16\n17\n18\n19\n20\n21\n22\n23\n24\n25\n26\n27";
constexpr const char* kCrLf = "\r\n";

// The library's results are tested in their low 16 bits.
bool Failed(int status) { return (status & 0xFFFF) != 0; }

// Combo items of the further commands.
enum Command { kNoCommand,
    kSecurityInfo,
    kResetToReady,
    kSelectUid,
    kStayQuiet };

} // namespace

CIcode2Dlg::CIcode2Dlg(QWidget* parent)
    : fw::Dialog(IDD_ICODE2, parent)
    , m_nReaderHandle(g_nReaderHandle)
{
}

void CIcode2Dlg::DoDataExchange(fw::DataExchange& dx)
{
    dx.text(IDC_ICODE_SERIAL, m_strSerial, kSerialChars);
    dx.text(IDC_ICODE_AFI, m_strAfi, kByteChars);
    dx.text(IDC_ICODE_DSFID, m_strDsfid, kByteChars);
}

bool CIcode2Dlg::OnInitDialog()
{
    for (int id : { IDC_ICODE_SERIAL, IDC_ICODE_AFI, IDC_ICODE_DSFID, IDC_ICODE_EDITOR }) attach<CHexLineEdit>(id);
    for (int id : { IDC_ICODE_STATUS, IDC_ICODE_ROW_NUMBERS, IDC_ICODE_SPARE }) attach<CBlueStatic>(id);
    fw::Dialog::OnInitDialog();
    m_pBlocks = itemAs<QListWidget>(IDC_ICODE_BLOCKS);
    m_pCommands = itemAs<QComboBox>(IDC_ICODE_COMMANDS);
    m_pEditor = new InPlaceLineEditor(m_pBlocks, itemAs<QLineEdit>(IDC_ICODE_EDITOR), m_nEditLine);

    onCommand(IDC_ICODE_SYSTEM_INFO, [this] { OnSystemInfo(); });
    onCommand(IDC_ICODE_READ_LOW, [this] { OnReadLow(); });
    onCommand(IDC_ICODE_READ_HIGH, [this] { OnReadHigh(); });
    onCommand(IDC_ICODE_WRITE, [this] { OnWrite(); });
    onCommand(IDC_ICODE_WRITE_AFI, [this] { OnWriteAfi(); });
    onCommand(IDC_ICODE_WRITE_DSFID, [this] { OnWriteDsfid(); });
    onCommand(IDC_ICODE_LOCK_AFI, [this] { OnLockAfi(); });
    onCommand(IDC_ICODE_LOCK_DSFID, [this] { OnLockDsfid(); });
    onCommand(IDC_ICODE_LOCK_BLOCK, [this] { OnLockBlock(); });

    m_pCommands->setCurrentIndex(kNoCommand);
    // Only a change of the item runs its command.
    connect(m_pCommands, &QComboBox::currentIndexChanged, this, [this] { OnSelchangeCommands(); });
    std::fill(std::begin(m_abUid), std::end(m_abUid), 0);
    OnSystemInfo();
    ReadBlocks(0, kPageSplit);
    return true;
}

QString CIcode2Dlg::GetUidText()
{
    unsigned char answer[kBlockBufferBytes] = {};
    if (Failed(rk_inventory(m_nReaderHandle, kInventoryFlags, 0, 0, answer, m_abUid))) return {};
    char text[2 * kUidBytes + 1] = {};
    hex_a(text, m_abUid, 2 * kUidBytes);
    return GroupHexPairs(QString::fromLatin1(text));
}

void CIcode2Dlg::OnSystemInfo()
{
    // A failed inventory empties the field; the request still goes to the UID
    // of the last inventory that found a label.
    setItemText(IDC_ICODE_SERIAL, GetUidText());
    unsigned char len = 0;
    unsigned char info[kSystemInfoBytes] = {};
    if (Failed(rk_get_systeminfo(m_nReaderHandle, kAddressedFlags, m_abUid, &len, info))) {
        setItemText(IDC_ICODE_STATUS, fw::loadString(IDS_SYSTEM_INFO_ERROR));
        return;
    }
    char afi[kByteChars + 1] = {};
    char dsfid[kByteChars + 1] = {};
    hex_a(afi, &info[kAfiAt], kByteChars);
    hex_a(dsfid, &info[kDsfidAt], kByteChars);
    setItemText(IDC_ICODE_AFI, QString::fromLatin1(afi));
    setItemText(IDC_ICODE_DSFID, QString::fromLatin1(dsfid));
    setItemText(IDC_ICODE_STATUS, QString::asprintf("AFI: %s,DSFID: %s,BLOCKS: %d", afi, dsfid, static_cast<unsigned>(info[kBlockCountAt])));
}

void CIcode2Dlg::ReadBlocks(int first, int end)
{
    if (GetUidText().isEmpty()) {
        fw::messageBox(this, fw::loadString(IDS_NO_CARD_OR_TYPE_ERROR));
        return;
    }
    QString status;
    for (int block = first; block < end; ++block) {
        QString line = fw::loadString(IDS_READ_THE) + QString::asprintf("%02d", block);
        unsigned char len = 0;
        unsigned char bytes[kBlockBufferBytes] = {};
        if (Failed(rk_readblock(m_nReaderHandle, kAddressedFlags, static_cast<unsigned char>(block), 1, m_abUid, &len,
                bytes))) {
            // An empty line keeps the lines aligned with their blocks.
            m_pBlocks->addItem(QString());
            line += fw::loadString(IDS_BLOCK_ERROR);
        } else {
            char text[2 * kBlockBytes + 1] = {};
            hex_a(text, bytes, 2 * kBlockBytes);
            m_pBlocks->addItem(GroupHexPairs(QString::fromLatin1(text)));
            line += fw::loadString(IDS_BLOCK_SUCCESS);
        }
        if (block != end - 1) line += QLatin1String(kCrLf);
        status += line;
    }
    setItemText(IDC_ICODE_BLOCK_STATUS, status);
}

void CIcode2Dlg::ReadPage(int first, int end, const char* rowNumbers, int page)
{
    m_pEditor->discard();
    m_pBlocks->clear();
    setItemText(IDC_ICODE_BLOCK_STATUS, QString());
    ReadBlocks(first, end);
    setItemText(IDC_ICODE_ROW_NUMBERS, QString::fromLatin1(rowNumbers));
    m_nPage = page;
}

void CIcode2Dlg::OnReadLow() { ReadPage(0, kPageSplit, kRowsLow, 1); }
void CIcode2Dlg::OnReadHigh() { ReadPage(kPageSplit, kLastBlockEnd, kRowsHigh, 2); }

int CIcode2Dlg::LineCount() const { return m_pBlocks->count(); }

void CIcode2Dlg::OnWrite()
{
    setItemText(IDC_ICODE_BLOCK_STATUS, QString());
    int first = 0;
    int end = 0;
    if (m_nPage == 1) {
        first = 0;
        end = kPageSplit;
    } else if (m_nPage == 2) {
        first = kPageSplit;
        end = kLastBlockEnd;
    } else {
        return;
    }
    if (GetUidText().isEmpty()) {
        fw::messageBox(this, fw::loadString(IDS_NO_CARD_OR_TYPE_ERROR));
        return;
    }

    // Every line is checked before the first write, so that a bad line leaves
    // the label as it was. Empty lines, and lines the list does not have, are
    // skipped.
    struct Pending {
        int block;
        unsigned char bytes[kBlockBytes];
    };
    Pending pending[kPageSplit] = {};
    int count = 0;
    for (int block = first; block < end; ++block) {
        const int line = block - first;
        if (line >= LineCount()) break;
        const QString text = m_pBlocks->item(line)->text();
        if (text.isEmpty()) continue;
        Pending& next = pending[count];
        next.block = block;
        if (!ParseHexLine(text, next.bytes, kBlockBytes)) {
            fw::messageBox(this, fw::loadString(IDS_LABEL_LINE_NOT_BLOCK).arg(block).arg(kBlockBytes));
            return;
        }
        ++count;
    }
    QString status;
    for (int i = 0; i < count; ++i) {
        const bool failed = Failed(rk_writeblock(m_nReaderHandle, kAddressedFlags,
            static_cast<unsigned char>(pending[i].block), 1, m_abUid,
            kBlockBytes, pending[i].bytes));
        status += fw::loadString(IDS_WRITE_THE) + QString::number(pending[i].block) + fw::loadString(failed ? IDS_BLOCK_ERROR : IDS_BLOCK_SUCCESS) + QLatin1String(kCrLf);
    }
    setItemText(IDC_ICODE_BLOCK_STATUS, status);
}

void CIcode2Dlg::WriteSetting(const Setting& setting, bool afi)
{
    const QString text = itemText(setting.edit);
    unsigned char value = 0;
    if (text.isEmpty() || Failed(a_hex(&value, text.left(kByteChars).toLatin1().constData(), 1))) {
        // Text that is not a hex byte is refused, not sent as whatever it converts to.
        setItemText(IDC_ICODE_STATUS, fw::loadString(setting.writeFailed));
        return;
    }
    const int status = afi ? rk_write_afi(m_nReaderHandle, kAddressedFlags, value, m_abUid)
                           : rk_write_dsfid(m_nReaderHandle, kAddressedFlags, value, m_abUid);
    setItemText(IDC_ICODE_STATUS, fw::loadString(Failed(status) ? setting.writeFailed : setting.writeDone));
}

void CIcode2Dlg::LockSetting(const Setting& setting, bool afi)
{
    const QString text = itemText(setting.edit);
    unsigned char value = 0;
    if (text.isEmpty() || Failed(a_hex(&value, text.left(kByteChars).toLatin1().constData(), 1))) {
        setItemText(IDC_ICODE_STATUS, fw::loadString(setting.lockFailed));
        return;
    }
    if (fw::messageBox(this, fw::loadString(setting.lockQuestion), fw::MB_YESNO) != fw::IDYES) return;
    const int status = afi ? rk_lock_afi(m_nReaderHandle, kAddressedFlags, value, m_abUid)
                           : rk_lock_dsfid(m_nReaderHandle, kAddressedFlags, value, m_abUid);
    setItemText(IDC_ICODE_STATUS, fw::loadString(Failed(status) ? setting.lockFailed : setting.lockDone));
}

namespace {
constexpr int kNone = 0;
}

void CIcode2Dlg::OnWriteAfi()
{
    WriteSetting({ IDC_ICODE_AFI, IDS_WRITE_AFI_ERROR, IDS_WRITE_AFI_SUCCESS, kNone, kNone, kNone }, true);
}
void CIcode2Dlg::OnWriteDsfid()
{
    WriteSetting({ IDC_ICODE_DSFID, IDS_WRITE_DSFID_FAILED, IDS_WRITE_DSFID_SUCCESS, kNone, kNone, kNone }, false);
}
void CIcode2Dlg::OnLockAfi()
{
    LockSetting({ IDC_ICODE_AFI, kNone, kNone, IDS_LOCK_AFI_CONFIRM, IDS_LOCK_AFI_ERROR, IDS_LOCK_AFI_SUCCESS }, true);
}
void CIcode2Dlg::OnLockDsfid()
{
    LockSetting(
        { IDC_ICODE_DSFID, kNone, kNone, IDS_LOCK_DSFID_CONFIRM, IDS_LOCK_DSFID_FAILED, IDS_LOCK_DSFID_SUCCESS }, false);
}

void CIcode2Dlg::OnLockBlock()
{
    QListWidgetItem* current = m_pBlocks->currentItem();
    if (current == nullptr || !current->isSelected()) {
        fw::messageBox(this, fw::loadString(IDS_SELECT_BLOCK_FIRST));
        return;
    }
    if (fw::messageBox(this, fw::loadString(IDS_LOCK_BLOCK_CONFIRM), fw::MB_YESNO) != fw::IDYES) return;
    const int block = m_pBlocks->row(current) + (m_nPage == 1 ? 0 : kPageSplit);
    const bool failed = Failed(rk_lock_block(m_nReaderHandle, kAddressedFlags, static_cast<unsigned char>(block), m_abUid));
    setItemText(IDC_ICODE_BLOCK_STATUS, fw::loadString(failed ? IDS_LOCK_BLOCK_ERROR : IDS_LOCK_BLOCK_SUCCESS));
}

void CIcode2Dlg::OnSelchangeCommands()
{
    QString text;
    switch (m_pCommands->currentIndex()) {
    case kSecurityInfo: {
        unsigned char len = 0;
        unsigned char status[kSecurityHexChars / 2] = {};
        if (Failed(rk_get_securityinfo(m_nReaderHandle, kAddressedFlags, kSecurityFirstBlock, kSecurityBlocks,
                m_abUid, &len, status))) {
            text = QStringLiteral("rk_get_securityinfo Error!");
        } else {
            char hex[kSecurityHexChars + 1] = {};
            const int chars = std::min<int>(2 * len, kSecurityHexChars);
            hex_a(hex, status, chars);
            text = QStringLiteral("rk_get_securityinfo OK!\n Infor: %1").arg(QString::fromLatin1(hex));
        }
        break;
    }
    case kResetToReady:
        text = Failed(rk_reset_to_ready(m_nReaderHandle, kAddressedFlags, m_abUid))
            ? QStringLiteral("rk_reset_to_ready Error!")
            : QStringLiteral("rk_reset_to_ready OK!");
        break;
    case kSelectUid:
        text = Failed(rk_select_uid(m_nReaderHandle, kAddressedFlags, m_abUid)) ? QStringLiteral("rk_select_uid Error!")
                                                                                : QStringLiteral("rk_select_uid OK!");
        break;
    case kStayQuiet:
        text = Failed(rk_stay_quiet(m_nReaderHandle, kAddressedFlags, m_abUid)) ? QStringLiteral("rk_stay_quiet Error!")
                                                                                : QStringLiteral("rk_stay_quiet OK!");
        break;
    default:
        break;
    }
    setItemText(IDC_ICODE_STATUS, text);
}
