#include "pavo/mifare/ChangKeyPageDlg.h"

#include "ui/controls/CHexEdit.h"
#include "ui/framework/MessageBox.h"
#include "ui/framework/Resources.h"
#include "pavo/mifare/MifarePresets.h"
#include "pavo/mifare/MifareShared.h"
#include "pavo/res/ids.h"
#include "pavo/shell/Globals.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStringList>

using namespace pavo::ids;

namespace {

// The control word: the access bytes 6 to 9 of a sector trailer, after key A.
constexpr int kControlWordOffset = kKeyBytes;
constexpr int kControlWordBytes = 4;
constexpr int kControlWordHexChars = 2 * kControlWordBytes;
constexpr unsigned char kChangeReserved = 0; // the library's own argument; always 0

unsigned char asByte(int value)
{
    return static_cast<unsigned char>(value);
}

QStringList sectorItems(int lastSector)
{
    QStringList items;
    for (int sector = 0; sector <= lastSector; ++sector) items << QString::number(sector);
    return items;
}

} // namespace

ChangKeyPageDlg::ChangKeyPageDlg(QWidget* parent)
    : fw::PropertyPage(IDD_CHANG_KEY_PAGE, parent)
{
    // The card in the field decides the sheet's ranges; without one the tag
    // type found last stands. Silent either way.
    uint32_t tagType = 0;
    if (rk_request(g_nReaderHandle, kRequestAll, &tagType) == 0) g_nTagType = static_cast<int>(tagType);
}

void ChangKeyPageDlg::DoDataExchange(fw::DataExchange& dx)
{
    dx.text(IDC_UPDATE_KEYA, m_strKeyA, kKeyHexChars);
    dx.text(IDC_UPDATE_KEYB, m_strKeyB, kKeyHexChars);
    dx.text(IDC_UPDATE_CONTROL_WORD, m_strControlWord, kControlWordHexChars);
}

bool ChangKeyPageDlg::OnInitDialog()
{
    for (const int id : { IDC_UPDATE_KEYA, IDC_UPDATE_KEYB, IDC_UPDATE_CONTROL_WORD }) attach<CHexEdit>(id);
    fw::PropertyPage::OnInitDialog();

    auto* sectors = itemAs<QComboBox>(IDC_UPDATE_SECTOR);
    connect(sectors, &QComboBox::activated, this, [this] { OnSelchangeSector(); });
    onCommand(IDC_UPDATE_CHANGE_WORD, [this] { OnChangeWord(); });
    onCommand(IDC_UPDATE_WRITE, [this] { OnUpdate(); });

    sectors->setCurrentIndex(0);
    for (const int label : { IDC_UPDATE_SECTOR_LABEL, IDC_UPDATE_KEYA_LABEL, IDC_UPDATE_KEYB_LABEL,
             IDC_UPDATE_CONTROL_LABEL })
        item(label)->setFont(g_fontBold);
    if (g_nTagType == kTagTypeS70) {
        sectors->clear();
        sectors->addItems(sectorItems(kS70LastSector));
        sectors->setCurrentIndex(-1);
    }
    // The access bits can lock a sector for good: they stay read-only until
    // the user has confirmed changing them.
    ControlWordEdit()->setReadOnly(true);
    return true;
}

QLineEdit* ChangKeyPageDlg::ControlWordEdit() const
{
    return itemAs<QLineEdit>(IDC_UPDATE_CONTROL_WORD);
}

bool ChangKeyPageDlg::SelectCardAndAuthenticate()
{
    uint32_t serial = 0;
    if (rk_card(g_nReaderHandle, kRequestAll, &serial) != 0) {
        fw::AfxMessageBox(fw::loadString(IDS_FIND_CARD_ERROR));
        return false;
    }
    if (rk_authentication(g_nReaderHandle, asByte(g_nKeyMode), asByte(m_nSector)) != 0) {
        fw::AfxMessageBox(QString::number(m_nSector) + fw::loadString(IDS_SECTOR_AUTH_ERROR));
        return false;
    }
    return true;
}

void ChangKeyPageDlg::OnSelchangeSector()
{
    if (!UpdateData(true)) return;
    m_nSector = itemAs<QComboBox>(IDC_UPDATE_SECTOR)->currentIndex();
    const int trailer = TrailerOfSector(m_nSector);
    if (!SelectCardAndAuthenticate()) return;
    unsigned char trailerBytes[kBlockBufferBytes] = {};
    int status = -1;
    if (g_nTagType == kTagTypeS70)
        status = rk_read_S70(g_nReaderHandle, asByte(trailer), trailerBytes);
    else if (g_nTagType == kTagTypeS50)
        status = rk_read(g_nReaderHandle, asByte(trailer), trailerBytes);
    if (status != 0) {
        fw::AfxMessageBox(fw::joinStrings({ IDS_READ, IDS_PASSWORD, IDS_FAILED }));
        UpdateData(false);
        return;
    }
    // The keys read back are masked by the card; the default key is shown instead.
    m_strKeyA = MifareDefaultKey();
    m_strKeyB = MifareDefaultKey();
    m_strControlWord = BytesToHexText(trailerBytes + kControlWordOffset, kControlWordBytes);
    UpdateData(false);
}

void ChangKeyPageDlg::OnChangeWord()
{
    QLineEdit* edit = ControlWordEdit();
    if (edit->isReadOnly() && fw::AfxMessageBox(fw::loadString(IDS_CONTROL_BITS_CONFIRM), fw::MB_YESNO) == fw::IDYES)
        edit->setReadOnly(false);
    edit->setFocus(Qt::OtherFocusReason);
}

bool ChangKeyPageDlg::IsLongEnough(const QString& text, int chars, int nameId)
{
    if (text.size() >= chars) return true;
    fw::AfxMessageBox(fw::joinStrings({ nameId, IDS_MEDIAN_NOT_ENOUGH }));
    return false;
}

void ChangKeyPageDlg::OnUpdate()
{
    // An empty list text converts to 0 as well: no sector was chosen.
    if (!UpdateData(true)) return;
    const QString sectorText = itemAs<QComboBox>(IDC_UPDATE_SECTOR)->currentText();
    m_nSector = sectorText.toInt();
    if (m_nSector == 0 && sectorText != QStringLiteral("0")) {
        fw::AfxMessageBox(fw::loadString(IDS_ENTER_NUMBERS));
        return;
    }
    if (!IsLongEnough(m_strKeyA, kKeyHexChars, IDS_PASSWORD_A) || !IsLongEnough(m_strKeyB, kKeyHexChars, IDS_PASSWORD_B) || !IsLongEnough(m_strControlWord, kControlWordHexChars, IDS_CONTROL_WORD))
        return;
    unsigned char keyA[kKeyBytes] = {};
    unsigned char keyB[kKeyBytes] = {};
    unsigned char control[kControlWordBytes] = {};
    if (!HexTextToBytes(m_strKeyA, keyA, kKeyBytes) || !HexTextToBytes(m_strKeyB, keyB, kKeyBytes) || !HexTextToBytes(m_strControlWord, control, kControlWordBytes)) {
        fw::AfxMessageBox(fw::loadString(IDS_INPUT_INCORRECT));
        return;
    }
    if (!SelectCardAndAuthenticate()) return;
    if (rk_changeb3(g_nReaderHandle, asByte(m_nSector), keyA, control, kChangeReserved, keyB) != 0) {
        fw::AfxMessageBox(fw::joinStrings({ IDS_PASSWORD, IDS_UPDATE, IDS_FAILED }));
    } else {
        // Over USB the card is put to sleep after its new trailer.
        if (!g_bSerialPort) rk_halt(g_nReaderHandle);
        fw::AfxMessageBox(fw::joinStrings({ IDS_PASSWORD, IDS_UPDATE, IDS_SUCCESS }));
    }
    // Each change of the access bits is confirmed anew.
    ControlWordEdit()->setReadOnly(true);
}
