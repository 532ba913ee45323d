#include "pavo/mifare/CMfPlusDlg.h"

#include "ui/framework/Resources.h"
#include "pavo/mifare/CMfPlusCard.h"
#include "pavo/res/ids.h"
#include "pavo/res/ids_mifare_plus.h"

#include <QFrame>
#include <QListWidget>
#include <QTabBar>

#include <algorithm>
#include <array>
#include <limits>

using namespace pavo::ids;

QListWidget* g_pMfpLogList = nullptr;

namespace {

constexpr int kLogLines = 4;
constexpr int kKeyBytes = 16;
constexpr int kKeyChars = 2 * kKeyBytes;
constexpr int kKeyNumberChars = 4;

// The pages sit in the tab control's client area, inset by one pixel and
// below the tabs (21 pixels, more when this style's tabs are taller).
constexpr int kPageInset = 1;
constexpr int kTabsHeight = 21;

// Hex text of a field into n bytes: too short, or not hex, is logged. Only the
// first 2n characters are converted, so the destination of n bytes is never
// overrun whatever the field holds.
bool HexField(const QString& text, unsigned char* bytes, int n, const QString& formatError)
{
    if (text.size() < 2 * n) {
        MfpLog(fw::loadString(IDS_INPUT_TOO_SHORT));
        return false;
    }
    if (!g_pMfPlusCard || g_pMfPlusCard->MfpHexToBytes(text.left(2 * n), bytes) != 0) {
        MfpLog(formatError);
        return false;
    }
    return true;
}

} // namespace

void MfpLog(const QString& line)
{
    if (!g_pMfpLogList) return;
    if (g_pMfpLogList->count() >= kLogLines) g_pMfpLogList->clear();
    g_pMfpLogList->addItem(line);
}

void MfpLogOutcome(int status)
{
    MfpLog(fw::joinStrings({ IDS_OPERATION, status == 0 ? IDS_SUCCESS : IDS_FAILED }));
}

bool MfpKeyFromText(const QString& text, unsigned char* key)
{
    return HexField(text, key, kKeyBytes, QStringLiteral("Key Input Format Error!"));
}

bool MfpDataFromText(const QString& text, unsigned char* data)
{
    return HexField(text, data, kKeyBytes, QStringLiteral("Data Input Format Error!"));
}

bool MfpKeyNumberFromText(const QString& text, int& keyNumber)
{
    std::array<unsigned char, kKeyNumberChars / 2> bytes {};
    if (!HexField(text, bytes.data(), static_cast<int>(bytes.size()), QStringLiteral("Block Number Format Error!")))
        return false;
    keyNumber = bytes[0] * 256 + bytes[1];
    return true;
}

bool MfpKeyAndNumberFromText(const QString& keyText, const QString& numberText, unsigned char* key, int& keyNumber)
{
    return MfpKeyFromText(keyText, key) && MfpKeyNumberFromText(numberText, keyNumber);
}

int MfpNumberIn(const QString& text)
{
    // As the platform's text-to-int conversion reads a field: blanks, a sign,
    // then the digits up to the first other character ("12abc" is 12); a
    // number beyond the int range stops at its end of the range.
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    constexpr long long kLimit = static_cast<long long>(std::numeric_limits<int>::max()) + 1;
    long long magnitude = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        magnitude = std::min(kLimit, magnitude * 10 + (text[i].unicode() - u'0'));
    const long long value = negative ? -magnitude : magnitude;
    return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

CMfPlusDlg::CMfPlusDlg(QWidget* parent)
    : fw::Dialog(IDD_MF_PLUS, parent)
{
}

CMfPlusDlg::~CMfPlusDlg()
{
    // The globals belong to this run only: nothing may reach a closed dialog's list or object.
    if (m_card && g_pMfPlusCard == m_card.get()) g_pMfPlusCard = nullptr;
    if (g_pMfpLogList == item(IDC_MFP_LOG)) g_pMfpLogList = nullptr;
}

fw::Dialog& CMfPlusDlg::page(int level)
{
    switch (level) {
    case 1:
        return m_level1;
    case 2:
        return m_level2;
    case 3:
        return m_level3;
    default:
        return m_level0;
    }
}

bool CMfPlusDlg::OnInitDialog()
{
    fw::Dialog::OnInitDialog();
    g_pMfpLogList = itemAs<QListWidget>(IDC_MFP_LOG);
    m_card = std::make_unique<CMfPlusCard>();
    g_pMfPlusCard = m_card.get();

    m_pTabs = itemAs<QTabBar>(IDC_MFP_LEVELS);
    for (int id : { IDS_LEVEL_0, IDS_LEVEL_1, IDS_LEVEL_2, IDS_LEVEL_3 }) m_pTabs->addTab(fw::loadString(id));

    // The pages stand on the dialog over the tab control's client area rather
    // than inside the tab bar, which would take their wheel turns as tab changes.
    const QRect tabArea = m_pTabs->geometry();
    const int tabsHeight = std::max(kTabsHeight, m_pTabs->sizeHint().height());
    const QRect pageArea = tabArea.adjusted(kPageInset, tabsHeight, -kPageInset, -kPageInset);
    auto* pane = new QFrame(this);
    pane->setFrameShape(QFrame::StyledPanel);
    pane->setGeometry(pageArea.adjusted(-kPageInset, -kPageInset, kPageInset, kPageInset));
    pane->show();
    for (int level = 0; level < kPageCount; ++level) {
        fw::Dialog& levelPage = page(level);
        levelPage.CreateChild(this);
        levelPage.setGeometry(pageArea);
        levelPage.setVisible(level == 0);
    }
    m_pTabs->setCurrentIndex(0);
    connect(m_pTabs, &QTabBar::currentChanged, this, [this](int index) { OnSelchangeLevels(index); });
    return true;
}

void CMfPlusDlg::OnSelchangeLevels(int index)
{
    for (int level = 0; level < kPageCount; ++level) page(level).setVisible(level == index);
}
