#include "pavo/mifare/RwOperPageDlg.h"

#include "ui/controls/CHexEdit.h"
#include "ui/controls/CRedStatic.h"
#include "ui/framework/MessageBox.h"
#include "ui/framework/Resources.h"
#include "pavo/mifare/MifareShared.h"
#include "pavo/res/ids_mifare.h"
#include "pavo/res/ids.h"
#include "pavo/shell/CKelt50App.h"
#include "pavo/shell/Globals.h"

#include <QComboBox>
#include <QLineEdit>

#include <cstring>

using namespace pavo::ids;

namespace {

constexpr int kHexTextChars = 2 * kBlockBytes;
constexpr int kHexTextBufferChars = 40; // hex_a's 32 characters, terminated
constexpr int kKeyAChars = 12; // key A at the start of a trailer, as hex

struct BlockRange {
    int first;
    int count;
};

// The blocks the page offers for the verified sector. Only an S70 has the
// large sectors from 32 on; any other card counts four blocks a sector.
BlockRange verifiedSectorBlocks()
{
    const int sector = g_nVerifiedSector;
    if (g_nTagType == kTagTypeS70) return { FirstBlockOfSector(sector), BlocksInSector(sector) };
    return { 4 * sector, 4 };
}

} // namespace

RwOperPageDlg::RwOperPageDlg(QWidget* parent)
    : fw::PropertyPage(IDD_RW_OPER_PAGE, parent)
{
}

void RwOperPageDlg::DoDataExchange(fw::DataExchange& dx)
{
    dx.text(IDC_ASCII_DATA, m_strAscii, kBlockBytes);
    dx.text(IDC_HEX_DATA, m_strHex, kHexTextChars);
}

bool RwOperPageDlg::OnInitDialog()
{
    m_pStatus = attach<CRedStatic>(IDC_RW_STATUS);
    attach<CHexEdit>(IDC_HEX_DATA);
    fw::PropertyPage::OnInitDialog();

    onCommand(IDC_READ_BLOCK, [this] { OnRead(); });
    onCommand(IDC_WRITE_HEX, [this] { OnWriteHex(); });
    onCommand(IDC_WRITE_ASCII, [this] { OnWriteAscii(); });
    connect(itemAs<QComboBox>(IDC_BLOCKS), &QComboBox::currentIndexChanged, this,
        [this](int index) { OnSelchangeBlock(index); });

    for (const int label : { IDC_BLOCK_LABEL, IDC_BLOCK_RANGE, IDC_ASCII_LABEL, IDC_HEX_LABEL, IDC_RW_STATUS })
        item(label)->setFont(g_fontBold);
    if (g_nTagType == kTagTypeS70)
        setItemText(IDC_BLOCK_RANGE, fw::loadString(IDS_BLOCK_ADDRESS) + QStringLiteral("(0-255)"));
    return true;
}

bool RwOperPageDlg::OnSetActive()
{
    const BlockRange blocks = verifiedSectorBlocks();
    setItemText(IDC_BLOCK_RANGE, fw::loadString(IDS_BLOCK_ADDRESS) + QStringLiteral(":%1-%2").arg(blocks.first).arg(blocks.first + blocks.count - 1));
    auto* list = itemAs<QComboBox>(IDC_BLOCKS);
    m_nBlock = 0;
    list->clear();
    // Any other tag type leaves the list empty.
    if (g_nTagType != kTagTypeS50 && g_nTagType != kTagTypeS70) return true;
    for (int block = blocks.first; block < blocks.first + blocks.count; ++block) list->addItem(QString::number(block));
    list->setCurrentIndex(0);
    m_nBlock = blocks.first;
    return true;
}

void RwOperPageDlg::OnSelchangeBlock(int index)
{
    if (index < 0) return; // the list was emptied
    m_nBlock = verifiedSectorBlocks().first + index;
}

void RwOperPageDlg::SetDataEditable(bool editable)
{
    for (const int id : { IDC_ASCII_DATA, IDC_HEX_DATA }) itemAs<QLineEdit>(id)->setReadOnly(!editable);
}

void RwOperPageDlg::OnRead()
{
    if (!UpdateData(true)) return;
    m_bTrailer = false;
    m_pStatus->clear();
    SetDataEditable(true);

    if (!g_bSectorVerified) {
        fw::AfxMessageBox(fw::loadString(IDS_AUTH_FIRST));
        return;
    }
    if (g_nTagType != kTagTypeS70 && m_nBlock > kS50LastBlock) {
        fw::AfxMessageBox(fw::loadString(IDS_BLOCK_OUT_OF_RANGE));
        return;
    }
    const int sector = SectorOfBlock(m_nBlock);
    m_bTrailer = IsTrailerBlock(m_nBlock);
    uint32_t serial = 0;
    if (theApp.ReadCardSerial(g_nReaderHandle, serial).isEmpty()) {
        fw::AfxMessageBox(fw::loadString(IDS_FIND_CARD_ERROR));
        return;
    }
    if (rk_authentication(g_nReaderHandle, static_cast<unsigned char>(g_nKeyMode), static_cast<unsigned char>(sector)) != 0) {
        fw::AfxMessageBox(QString::number(sector) + fw::loadString(IDS_SECTOR_AUTH_ERROR));
        return;
    }
    unsigned char bytes[kBlockBufferBytes] = {};
    const auto block = static_cast<unsigned char>(m_nBlock);
    const int status = g_nTagType == kTagTypeS70 ? rk_read_S70(g_nReaderHandle, block, bytes)
                                                 : rk_read(g_nReaderHandle, block, bytes);
    if (status != 0) {
        fw::AfxMessageBox(fw::joinStrings({ IDS_READ, IDS_DATA, IDS_FAILED }) + QLatin1Char(',') + fw::loadString(IDS_REASON) + QStringLiteral(": ") + QString::number(status));
        return;
    }
    char hex[kHexTextBufferChars] = {};
    hex_a(hex, bytes, kHexTextChars);
    // A trailer never gives its key A back: stars stand where it would be.
    if (m_bTrailer) std::memset(hex, '*', kKeyAChars);
    m_strHex = QString::fromLatin1(hex, static_cast<qsizetype>(strnlen(hex, kHexTextChars)));
    const char* characters = reinterpret_cast<const char*>(bytes);
    m_strAscii = QString::fromLatin1(characters, static_cast<qsizetype>(strnlen(characters, kBlockBytes)));
    if (m_bTrailer) m_pStatus->setText(fw::loadString(IDS_CODE_BLOCK_MASKED));
    const bool writable = !m_bTrailer && m_nBlock != 0;
    SetDataEditable(writable);
    controls().enable(IDC_WRITE_HEX, writable);
    controls().enable(IDC_WRITE_ASCII, writable);
    UpdateData(false);
}

bool RwOperPageDlg::CanWrite(int editId, int minChars)
{
    // Keys and access bits are the Update Key page's.
    if (m_bTrailer || IsTrailerBlock(m_nBlock)) {
        fw::AfxMessageBox(fw::loadString(IDS_CODE_BLOCK));
        return false;
    }
    if (itemText(editId).size() < minChars) {
        fw::AfxMessageBox(fw::loadString(IDS_INPUT_TOO_SHORT));
        return false;
    }
    if (!UpdateData(true)) return false;
    if (g_nTagType != kTagTypeS70 && m_nBlock > kS50LastBlock) {
        fw::AfxMessageBox(fw::loadString(IDS_BLOCK_OUT_OF_RANGE));
        return false;
    }
    return true;
}

void RwOperPageDlg::OnWriteHex()
{
    if (!CanWrite(IDC_HEX_DATA, kHexTextChars)) return;
    unsigned char bytes[kBlockBufferBytes] = {};
    if (!HexTextToBytes(m_strHex, bytes, kBlockBytes)) {
        fw::AfxMessageBox(fw::loadString(IDS_INPUT_INCORRECT));
        return;
    }
    WriteBlock(bytes);
}

void RwOperPageDlg::OnWriteAscii()
{
    if (!CanWrite(IDC_ASCII_DATA, kBlockBytes)) return;
    // The character codes as they stand; characters beyond Latin-1 become '?'.
    unsigned char bytes[kBlockBufferBytes] = {};
    const QByteArray characters = m_strAscii.left(kBlockBytes).toLatin1();
    std::memcpy(bytes, characters.constData(), static_cast<std::size_t>(characters.size()));
    WriteBlock(bytes);
}

// The write relies on the authentication of the preceding Read of a block of
// the same sector: the reader keeps that sector open.
void RwOperPageDlg::WriteBlock(const unsigned char* bytes)
{
    const auto block = static_cast<unsigned char>(m_nBlock);
    const int status = g_nTagType == kTagTypeS70 ? rk_write_S70(g_nReaderHandle, block, bytes)
                                                 : rk_write(g_nReaderHandle, block, bytes);
    fw::AfxMessageBox(fw::joinStrings({ IDS_WRITE, IDS_DATA, status == 0 ? IDS_SUCCESS : IDS_FAILED }));
}
