#include "pavo/mifare/ValOperPageDlg.h"

#include "ui/controls/CBlueStatic.h"
#include "ui/controls/CDigitEdit.h"
#include "ui/framework/MessageBox.h"
#include "ui/framework/Resources.h"
#include "pavo/mifare/MifareShared.h"
#include "pavo/res/ids.h"
#include "pavo/shell/CKelt50App.h"
#include "pavo/shell/Globals.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QRadioButton>
#include <QStringList>

using namespace pavo::ids;

namespace {

QStringList blockIndexItems(int sector)
{
    QStringList items;
    for (int index = 0; index < BlocksInSector(sector); ++index) items << QString::number(index);
    return items;
}

unsigned char asByte(int value)
{
    return static_cast<unsigned char>(value);
}

} // namespace

ValOperPageDlg::ValOperPageDlg(QWidget* parent)
    : fw::PropertyPage(IDD_VAL_OPER_PAGE, parent)
{
}

void ValOperPageDlg::DoDataExchange(fw::DataExchange& dx)
{
    dx.comboIndex(IDC_VALUE_BLOCK_INDEX, m_nBlockIndex);
    dx.integer(IDC_VALUE_SECTOR, m_nSector, 0, kS70LastSector);
    dx.integer(IDC_VALUE_INIT, m_nInitValue);
    dx.text(IDC_VALUE_READ, m_strReadValue);
    dx.integer(IDC_VALUE_ADD, m_nAddValue);
    dx.integer(IDC_VALUE_SUB, m_nSubValue);
}

bool ValOperPageDlg::OnInitDialog()
{
    for (const int id : { IDC_VALUE_SECTOR, IDC_VALUE_INIT, IDC_VALUE_ADD, IDC_VALUE_SUB }) attach<CDigitEdit>(id);
    m_pAddress = attach<CBlueStatic>(IDC_VALUE_ADDRESS);
    fw::PropertyPage::OnInitDialog();

    item(IDC_VALUE_SECTOR)->installEventFilter(this);
    connect(itemAs<QComboBox>(IDC_VALUE_BLOCK_INDEX), &QComboBox::activated, this,
        [this] { OnSelchangeBlockIndex(); });
    onCommand(IDC_VALUE_INIT_BUTTON, [this] { OnInitialValue(); });
    onCommand(IDC_VALUE_READ_BUTTON, [this] { OnReadValue(); });
    onCommand(IDC_VALUE_ADD_BUTTON, [this] { OnAddValue(); });
    onCommand(IDC_VALUE_SUB_BUTTON, [this] { OnSubtractValue(); });

    itemAs<QRadioButton>(IDC_VALUE_KEYA)->setChecked(true);
    for (const int label : { IDC_VALUE_SECTOR_LABEL, IDC_VALUE_BLOCK_LABEL }) item(label)->setFont(g_fontBold);
    m_nBlock = FirstBlockOfSector(m_nSector) + m_nBlockIndex;
    m_strInitialValue = fw::loadString(IDS_INITIAL_VALUE);
    m_strIncreaseValue = fw::loadString(IDS_INCREASE_VALUE);
    m_strDecreaseValue = fw::loadString(IDS_DECREASE_VALUE);
    m_strSuccess = fw::loadString(IDS_SUCCESS);
    m_strFailed = fw::loadString(IDS_FAILED);
    return true;
}

bool ValOperPageDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && watched == item(IDC_VALUE_SECTOR)) {
        // Every loss of focus refills the list. When another window, a message
        // box or a menu took the focus, the entry is taken without the range
        // message, which would stack on whatever took the focus.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        const bool quietly = reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
        if (!m_bInKillFocus) {
            m_bInKillFocus = true;
            OnKillfocusSector(quietly);
            m_bInKillFocus = false;
        }
    }
    return fw::PropertyPage::eventFilter(watched, event);
}

bool ValOperPageDlg::SectorInRange() const
{
    return m_nSector <= (g_nTagType == kTagTypeS50 ? kS50LastSector : kS70LastSector);
}

bool ValOperPageDlg::RefuseTrailer() const
{
    if (!IsTrailerBlock(m_nBlock)) return false;
    fw::AfxMessageBox(fw::loadString(IDS_CODE_BLOCK));
    return true;
}

void ValOperPageDlg::Report(const QString& operation, const QString& outcome)
{
    fw::AfxMessageBox(operation + outcome);
}

void ValOperPageDlg::OnSelchangeBlockIndex()
{
    // A refused entry has been reported; nothing is computed from it.
    if (!UpdateData(true) || !SectorInRange()) return;
    m_nBlock = FirstBlockOfSector(m_nSector) + m_nBlockIndex;
    m_pAddress->setText(fw::loadString(IDS_ABSOLUTE_ADDRESS) + QStringLiteral(": ") + QString::number(m_nBlock));
    UpdateData(false);
}

void ValOperPageDlg::OnKillfocusSector(bool quietly)
{
    // A refused sector keeps the last accepted one, which the list then shows.
    if (quietly) {
        bool parsed = false;
        const int sector = itemText(IDC_VALUE_SECTOR).trimmed().toInt(&parsed);
        if (parsed && sector >= 0 && sector <= kS70LastSector) m_nSector = sector;
    } else {
        UpdateData(true);
    }
    // m_nBlock stays as last computed until a block is chosen.
    auto* list = itemAs<QComboBox>(IDC_VALUE_BLOCK_INDEX);
    list->clear();
    list->addItems(blockIndexItems(m_nSector));
    list->setCurrentIndex(-1);
}

bool ValOperPageDlg::FindCardAndAuthenticateSector()
{
    uint32_t serial = 0;
    if (theApp.ReadCardSerial(g_nReaderHandle, serial).isEmpty()) {
        fw::AfxMessageBox(fw::loadString(IDS_FIND_CARD_ERROR));
        return false;
    }
    if (rk_authentication(g_nReaderHandle, asByte(g_nKeyMode), asByte(m_nSector)) != 0) {
        fw::AfxMessageBox(QString::number(m_nSector) + fw::loadString(IDS_SECTOR_AUTH_ERROR));
        return false;
    }
    return true;
}

void ValOperPageDlg::OnInitialValue()
{
    // A refused entry stops the operation: the members would not hold what is shown.
    if (!UpdateData(true) || !SectorInRange() || RefuseTrailer()) return;
    if (!FindCardAndAuthenticateSector()) return;
    if (const int status = rk_initval(g_nReaderHandle, asByte(m_nBlock), m_nInitValue); status != 0) {
        fw::AfxMessageBox(QString::number(status));
        return;
    }
    Report(m_strInitialValue, m_strSuccess);
}

void ValOperPageDlg::OnReadValue()
{
    // Reading a trailer as a value is left to the card to refuse.
    if (!UpdateData(true) || !SectorInRange()) return;
    if (!FindCardAndAuthenticateSector()) return;
    int32_t value = 0;
    if (rk_readval(g_nReaderHandle, asByte(m_nBlock), &value) != 0) {
        Report(fw::loadString(IDS_READ_VALUE), m_strFailed);
        return;
    }
    m_strReadValue = QString::number(value);
    UpdateData(false);
}

bool ValOperPageDlg::IncrementStep()
{
    if (!FindCardAndAuthenticateSector()) return false;
    if (rk_increment(g_nReaderHandle, asByte(m_nBlock), m_nAddValue) != 0) {
        Report(m_strIncreaseValue, m_strFailed);
        return false;
    }
    return true;
}

void ValOperPageDlg::OnAddValue()
{
    if (!UpdateData(true) || !SectorInRange() || RefuseTrailer()) return;
    // The step has reported its own failure; the operation's comes on top.
    if (!IncrementStep()) {
        Report(m_strIncreaseValue, m_strFailed);
        return;
    }
    Report(m_strIncreaseValue, rk_transfer(g_nReaderHandle, asByte(m_nBlock)) == 0 ? m_strSuccess : m_strFailed);
}

void ValOperPageDlg::OnSubtractValue()
{
    if (!UpdateData(true) || !SectorInRange() || RefuseTrailer()) return;
    // A failure has been reported by the search itself.
    if (!FindCardAndAuthenticate(g_nReaderHandle, m_nSector, g_nKeyMode)) return;
    if (rk_decrement(g_nReaderHandle, asByte(m_nBlock), m_nSubValue) != 0) {
        Report(m_strDecreaseValue, m_strFailed);
        return;
    }
    Report(m_strDecreaseValue, rk_transfer(g_nReaderHandle, asByte(m_nBlock)) == 0 ? m_strSuccess : m_strFailed);
}
