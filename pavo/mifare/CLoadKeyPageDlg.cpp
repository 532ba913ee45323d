#include "pavo/mifare/CLoadKeyPageDlg.h"

#include "ui/controls/CBlueStatic.h"
#include "ui/framework/MessageBox.h"
#include "ui/framework/Resources.h"
#include "pavo/mifare/MifarePresets.h"
#include "pavo/mifare/MifareShared.h"
#include "pavo/res/ids_mifare.h"
#include "pavo/res/ids.h"
#include "pavo/shell/Globals.h"

#include <QFontMetrics>
#include <QListWidget>
#include <QRadioButton>
#include <QStringList>

#include <cstring>

using namespace pavo::ids;

namespace {

// A key row is taken up to this many characters; a_hex uses the first 12.
constexpr int kRowChars = 16;
// S70 row r serves sectors r, r + 16 and, for the first eight rows, r + 32.
constexpr int kS70TripleRows = 8;

constexpr int kPresetButtons[kMifarePresetCount] = { IDC_PRESET_1, IDC_PRESET_2, IDC_PRESET_3 };

QString twoDigits(int number)
{
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

// What a preset button shows of its key.
QString shortForm(const QString& key)
{
    return key.left(4) + QStringLiteral("...");
}

} // namespace

CLoadKeyPageDlg::CLoadKeyPageDlg(QWidget* parent)
    : fw::PropertyPage(IDD_LOAD_KEY_PAGE, parent)
    , m_strKey(MifareDefaultKey())
{
}

void CLoadKeyPageDlg::DoDataExchange(fw::DataExchange& dx)
{
    dx.comboIndex(IDC_KEY_SET, m_nKeySet);
    dx.text(IDC_KEY_TEXT, m_strKey, kKeyHexChars);
}

bool CLoadKeyPageDlg::OnInitDialog()
{
    attach<CBlueStatic>(IDC_KEY_ROW_LABELS);
    fw::PropertyPage::OnInitDialog();

    onCommand(IDC_LOAD_KEYS, [this] { OnLoadKey(); });
    onCommand(IDC_CHANGE_ROWS, [this] { OnChangeCurValue(); });
    for (int number = 1; number <= kMifarePresetCount; ++number) {
        const int id = kPresetButtons[number - 1];
        const QString caption = shortForm(MifarePresetKey(number));
        setItemText(id, QLatin1Char('&') + caption);
        item(id)->setAccessibleName(caption);
        onCommand(id, [this, number] { OnPreset(number); });
    }

    m_strPresetKey = MifareDefaultKey();
    itemAs<QRadioButton>(IDC_KEYA)->setChecked(true);
    FillKeyRows(m_strPresetKey);
    if (g_nTagType == kTagTypeS70) ShowS70RowLabels();
    return true;
}

// Empties the list and gives every key slot the key; each row as high as a
// line of the row labels beside it.
void CLoadKeyPageDlg::FillKeyRows(const QString& key)
{
    auto* rows = itemAs<QListWidget>(IDC_KEY_ROWS);
    const int rowHeight = QFontMetrics(item(IDC_KEY_ROW_LABELS)->font()).lineSpacing();
    rows->clear();
    for (int slot = 0; slot < kKeySlotCount; ++slot) {
        rows->addItem(key);
        rows->item(slot)->setSizeHint(QSize(rows->viewport()->width(), rowHeight));
    }
}

void CLoadKeyPageDlg::ShowS70RowLabels()
{
    QStringList labels;
    for (int row = 0; row < kKeySlotCount; ++row) {
        const QString sectors = twoDigits(row) + QLatin1Char('(') + twoDigits(row + kKeySlotCount);
        if (row < kS70TripleRows)
            labels << sectors + QLatin1Char('/') + twoDigits(row + 2 * kKeySlotCount) + QLatin1Char(')');
        else
            labels << sectors + QStringLiteral(")   ");
    }
    setItemText(IDC_KEY_ROW_LABELS, labels.join(QLatin1Char('\n')));
}

void CLoadKeyPageDlg::OnPreset(int number)
{
    m_strPresetKey = MifarePresetKey(number);
    m_strKey = m_strPresetKey;
    FillKeyRows(m_strPresetKey);
    UpdateData(false);
}

void CLoadKeyPageDlg::OnChangeCurValue()
{
    if (!UpdateData(true)) return;
    // The characters themselves are the reader library's business.
    if (m_strKey.size() != kKeyHexChars) {
        fw::AfxMessageBox(fw::loadString(IDS_INPUT_TOO_SHORT));
        return;
    }
    // A row replaced by a new one loses its selection.
    auto* rows = itemAs<QListWidget>(IDC_KEY_ROWS);
    for (int row = 0; row < kKeySlotCount && row < rows->count(); ++row) {
        if (!rows->item(row)->isSelected()) continue;
        const QSize rowSize = rows->item(row)->sizeHint();
        delete rows->takeItem(row);
        rows->insertItem(row, m_strKey);
        rows->item(row)->setSizeHint(rowSize);
    }
    UpdateData(false);
}

void CLoadKeyPageDlg::OnLoadKey()
{
    auto* rows = itemAs<QListWidget>(IDC_KEY_ROWS);
    for (int slot = 0; slot < kKeySlotCount; ++slot) {
        // A short row reads as zero bytes after its end.
        char row[kRowChars + 1] = {};
        if (slot < rows->count()) {
            const QByteArray text = rows->item(slot)->text().toLatin1().left(kRowChars);
            std::memcpy(row, text.constData(), static_cast<std::size_t>(text.size()));
        }
        unsigned char key[kKeyBytes] = {};
        // A row the library cannot convert would load a key nobody typed.
        const bool converted = a_hex(key, row, kKeyBytes) == 0;

        if (!UpdateData(true)) return;
        const int keyMode = KeyModeFor(itemAs<QRadioButton>(IDC_KEYA)->isChecked(), m_nKeySet);

        // The slots before this one stay loaded.
        if (!converted || rk_load_key(g_nReaderHandle, static_cast<unsigned char>(keyMode), static_cast<unsigned char>(slot), key) != 0) {
            fw::AfxMessageBox(fw::joinStrings({ IDS_LOAD, IDS_PASSWORD, IDS_FAILED }));
            return;
        }
    }
    fw::AfxMessageBox(fw::joinStrings({ IDS_LOAD, IDS_PASSWORD, IDS_SUCCESS }));
}
