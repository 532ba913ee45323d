// The Mifare One dialog and its sheet, the Load key and Verify Key pages, the
// built-in keys, and the hex helpers every Mifare page shares.
#include "tests/pavo/mifare/MifareSheetFixture.h"

#include "ui/framework/Resources.h"
#include "pavo/mifare/CLoadKeyPageDlg.h"
#include "pavo/mifare/MifarePresets.h"
#include "pavo/res/ids.h"
#include "pavo/shell/KeyFile.h"

#include <QComboBox>
#include <QListWidget>
#include <QRadioButton>
#include <QSettings>

using namespace pavo::ids;
using mifaretest::kLabKeyText;
using mifaretest::MifareSheetTest;

namespace {

QStringList keyRows(CLoadKeyPageDlg& page)
{
    QStringList rows;
    auto* list = page.itemAs<QListWidget>(IDC_KEY_ROWS);
    for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
    return rows;
}

QStringList sixteen(const QString& key)
{
    QStringList rows;
    for (int i = 0; i < kKeySlotCount; ++i) rows << key;
    return rows;
}

// A setting of the group "Presets"; the fixture removes the group after each test.
void setPreset(const char* name, const char* value)
{
    QSettings settings(QString::fromLatin1(pavo::kSettingsOrganisation), QString::fromLatin1(pavo::kSettingsApplication));
    settings.setValue(QStringLiteral("Presets/") + QString::fromLatin1(name), QString::fromLatin1(value));
}

// ---------------------------------------------------------------------------
// The dialog and its sheet

using Sheet = MifareSheetTest;

TEST_F(Sheet, StartValueChoosesThePageShownFirst)
{
    struct Row {
        int value;
        const char* page;
    };
    const Row rows[] = {
        { 7, "CLoadKeyPageDlg" },
        { 0, "AuthenPageDlg" },
        { 1, "RwOperPageDlg" },
        { 2, "AutoTestPageDlg" },
        { 4, "ValOperPageDlg" },
        { 6, "ChangKeyPageDlg" },
        { 3, "CLoadKeyPageDlg" },
        { 5, "CLoadKeyPageDlg" },
        { -1, "CLoadKeyPageDlg" },
        { 99, "CLoadKeyPageDlg" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        CMifareOneDlg& dialog = openSheet(row.value);
        EXPECT_EQ(dialog.runArgument(), row.value);
        EXPECT_STREQ(dialog.sheet().GetActivePage()->metaObject()->className(), row.page);
        EXPECT_TRUE(dialog.sheet().GetActivePage()->isVisible());
    }
}

TEST_F(Sheet, HoldsTheSixPagesInOrderAtFiveFiveInsideTheDialog)
{
    CMifareOneDlg& dialog = openSheet(7);
    const char* const order[][2] = {
        { "CLoadKeyPageDlg", "Load key" },
        { "AuthenPageDlg", "Verify Key" },
        { "RwOperPageDlg", "Read and write" },
        { "AutoTestPageDlg", "Auto Test" },
        { "ValOperPageDlg", "Value Operate" },
        { "ChangKeyPageDlg", "Update Key" },
    };
    ASSERT_EQ(dialog.sheet().GetPageCount(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_STREQ(dialog.sheet().GetPage(i)->metaObject()->className(), order[i][0]);
        EXPECT_EQ(dialog.sheet().tabs()->tabText(i), QString::fromLatin1(order[i][1]));
    }
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Mifare One CARD"));

    EXPECT_EQ(dialog.sheet().parentWidget(), &dialog);
    EXPECT_FALSE(dialog.sheet().isWindow());
    EXPECT_EQ(dialog.sheet().pos(), fw::dialogUnitsToPixels(dialog.controls().baseUnits(), 5, 5, 0, 0).topLeft());
    const QRect sheetArea = dialog.sheet().geometry();
    EXPECT_TRUE(dialog.rect().contains(sheetArea));
    QWidget* exit = dialog.item(IDCANCEL);
    EXPECT_EQ(dialog.itemText(IDCANCEL), QStringLiteral("Exit(&E)"));
    EXPECT_FALSE(exit->geometry().intersects(sheetArea));
    EXPECT_TRUE(dialog.rect().contains(exit->geometry()));

    fwtest::click(exit);
    EXPECT_EQ(dialog.result(), fw::IDCANCEL);
    EXPECT_FALSE(dialog.isVisible());
}

// The card in the field when the dialog opens, or the tag type found last in
// the run when none answers, decides the S50 or S70 form.
TEST_F(Sheet, TitleAndLabelsFollowTheTagType)
{
    QStringList s50Rows;
    for (int r = 0; r < 16; ++r) s50Rows << QStringLiteral("%1").arg(r, 2, 10, QLatin1Char('0'));
    const QStringList s70Rows = {
        "00(16/32)",
        "01(17/33)",
        "02(18/34)",
        "03(19/35)",
        "04(20/36)",
        "05(21/37)",
        "06(22/38)",
        "07(23/39)",
        "08(24)   ",
        "09(25)   ",
        "10(26)   ",
        "11(27)   ",
        "12(28)   ",
        "13(29)   ",
        "14(30)   ",
        "15(31)   ",
    };
    struct Row {
        const char* name;
        const char* card; // nullptr: the field is empty
        int tagTypeBefore;
        bool s70;
    };
    const Row rows[] = {
        { "S50 in the field", "mifare-s50", kTagTypeS70, false },
        { "S70 in the field", "mifare-s70", kTagTypeS50, true },
        { "no card, none found yet", nullptr, 0, false },
        { "no card, an S70 found last", nullptr, kTagTypeS70, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        putInField(row.card);
        g_nTagType = row.tagTypeBefore;
        CMifareOneDlg& dialog = openSheet(7);
        EXPECT_EQ(dialog.windowTitle(), QString::fromLatin1(row.s70 ? "S70 operation" : "Mifare One CARD"));
        auto& loadKey = showPage<CLoadKeyPageDlg>();
        EXPECT_EQ(loadKey.itemText(IDC_KEY_ROW_LABELS).split(QLatin1Char('\n')), row.s70 ? s70Rows : s50Rows);
        auto& authen = showPage<AuthenPageDlg>();
        EXPECT_EQ(authen.itemText(IDC_SECTOR_RANGE), QString::fromLatin1(row.s70 ? "(Sector: 0-39)" : "(Range: 0-15)"));
    }
}

// ---------------------------------------------------------------------------
// Load key

using LoadKey = MifareSheetTest;

TEST_F(LoadKey, StartsWithTheDefaultKeyInEveryRowAndKeyA)
{
    auto& page = showPage<CLoadKeyPageDlg>();
    EXPECT_EQ(keyRows(page), sixteen(kLabKeyText));
    EXPECT_EQ(page.itemText(IDC_KEY_TEXT), QString::fromLatin1(kLabKeyText));
    EXPECT_TRUE(page.itemAs<QRadioButton>(IDC_KEYA)->isChecked());
    EXPECT_FALSE(page.itemAs<QRadioButton>(IDC_KEYB)->isChecked());
    auto* keySet = page.itemAs<QComboBox>(IDC_KEY_SET);
    EXPECT_TRUE(keySet->isHidden());
    EXPECT_EQ(keySet->currentIndex(), 0);
    EXPECT_EQ(keySet->itemText(2), QStringLiteral("第三套密码"));
    EXPECT_EQ(page.itemAs<QListWidget>(IDC_KEY_ROWS)->selectionMode(), QAbstractItemView::MultiSelection);
}

TEST_F(LoadKey, KeyBLoadsEverySlotWithModeFour)
{
    auto& page = showPage<CLoadKeyPageDlg>();
    fwtest::click(page, IDC_KEYB);
    fwtest::click(page, IDC_LOAD_KEYS);

    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Loadpassword success!") });
    QStringList expected;
    for (int slot = 0; slot < 16; ++slot)
        expected << QStringLiteral("rk_load_key(%1, 4, %2, ******) = 0").arg(g_nReaderHandle).arg(slot);
    EXPECT_EQ(callsOf("rk_load_key"), expected);
    EXPECT_EQ(g_nKeyMode, 4);
}

TEST_F(LoadKey, AFailingSlotStopsTheLoadAndKeepsTheSlotsBefore)
{
    auto& page = showPage<CLoadKeyPageDlg>();
    ASSERT_EQ(kelt_lab_fail_call("rk_load_key", 6, KELT_E_CARD_REFUSED), 0);
    fwtest::click(page, IDC_LOAD_KEYS);

    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Loadpassword failed!") });
    const QStringList calls = callsOf("rk_load_key");
    ASSERT_EQ(calls.size(), 6);
    EXPECT_EQ(calls[4], QStringLiteral("rk_load_key(%1, 0, 4, ******) = 0").arg(g_nReaderHandle));
    EXPECT_TRUE(calls[5].endsWith(QStringLiteral(" = %1").arg(KELT_E_CARD_REFUSED)));

    // The slots loaded before the failure open the card.
    boxes.clear();
    verifySector(4);
    EXPECT_EQ(boxes.last(), QStringLiteral("Password authentication success!"));
}

// A row the library cannot read as hex is not loaded as some other key.
TEST_F(LoadKey, ARowThatIsNotHexFailsTheLoadAtThatSlot)
{
    auto& page = showPage<CLoadKeyPageDlg>();
    page.itemAs<QListWidget>(IDC_KEY_ROWS)->item(3)->setSelected(true);
    fwtest::typeReplacing(page.item(IDC_KEY_TEXT), QStringLiteral("3C8E51A9D2ZZ"));
    fwtest::click(page, IDC_CHANGE_ROWS);
    fwtest::click(page, IDC_LOAD_KEYS);

    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Loadpassword failed!") });
    EXPECT_EQ(callsOf("rk_load_key").size(), 3);
}

TEST_F(LoadKey, ChangeCurValueReplacesTheSelectedRowsOnly)
{
    auto& page = showPage<CLoadKeyPageDlg>();
    auto* list = page.itemAs<QListWidget>(IDC_KEY_ROWS);
    QWidget* key = page.item(IDC_KEY_TEXT);

    // A 12-character key with no row selected: nothing changes, nothing is said.
    fwtest::typeReplacing(key, QStringLiteral("a0a1a2a3a4a5"));
    EXPECT_EQ(page.itemText(IDC_KEY_TEXT), QStringLiteral("A0A1A2A3A4A5")); // typed upper-case
    fwtest::click(page, IDC_CHANGE_ROWS);
    EXPECT_EQ(keyRows(page), sixteen(kLabKeyText));
    EXPECT_TRUE(boxes.texts().isEmpty());

    // Too short a key changes nothing either.
    list->item(2)->setSelected(true);
    list->item(9)->setSelected(true);
    fwtest::typeReplacing(key, QStringLiteral("A0A1A2A3A4A"));
    fwtest::click(page, IDC_CHANGE_ROWS);
    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Length of chars inserted not enough!") });
    EXPECT_EQ(keyRows(page), sixteen(kLabKeyText));

    // The edit takes no more than 12 characters.
    fwtest::typeReplacing(key, QStringLiteral("A0A1A2A3A4A5A6"));
    EXPECT_EQ(page.itemText(IDC_KEY_TEXT), QStringLiteral("A0A1A2A3A4A5"));
    fwtest::click(page, IDC_CHANGE_ROWS);
    QStringList expected = sixteen(kLabKeyText);
    expected[2] = expected[9] = QStringLiteral("A0A1A2A3A4A5");
    EXPECT_EQ(keyRows(page), expected);
    EXPECT_TRUE(list->selectedItems().isEmpty()); // replaced rows lose their selection
    EXPECT_EQ(list->count(), 16);
}

TEST_F(LoadKey, PresetButtonsFillEveryRowAndTheKey)
{
    auto& page = showPage<CLoadKeyPageDlg>();
    struct Row {
        int button;
        const char* caption;
        const char* key;
    };
    const Row rows[] = {
        { IDC_PRESET_1, "&6B17...", "6B17C9E40D58" },
        { IDC_PRESET_3, "&D94F...", "D94F2A7E13C6" },
        { IDC_PRESET_2, "&3C8E...", "3C8E51A9D274" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(page.itemText(row.button), QString::fromLatin1(row.caption));
        fwtest::click(page, row.button);
        EXPECT_EQ(keyRows(page), sixteen(QString::fromLatin1(row.key)));
        EXPECT_EQ(page.itemText(IDC_KEY_TEXT), QString::fromLatin1(row.key));
        EXPECT_EQ(page.m_strPresetKey, QString::fromLatin1(row.key));
    }
    EXPECT_TRUE(boxes.texts().isEmpty());
}

// The built-in keys are settings whose defaults are the keys above.
TEST_F(LoadKey, BuiltInKeysComeFromTheSettings)
{
    EXPECT_EQ(MifarePresetKey(1), QStringLiteral("6B17C9E40D58"));
    EXPECT_EQ(MifarePresetKey(2), QStringLiteral("3C8E51A9D274"));
    EXPECT_EQ(MifarePresetKey(3), QStringLiteral("D94F2A7E13C6"));
    EXPECT_EQ(MifarePresetKey(0), QString());
    EXPECT_EQ(MifarePresetKey(4), QString());
    EXPECT_EQ(MifareDefaultKey(), QStringLiteral("3C8E51A9D274"));

    setPreset("MifareKey1", "A0A1A2A3A4A5");
    setPreset("MifareDefaultKey", "B0B1B2B3B4B5");
    auto& page = showPage<CLoadKeyPageDlg>();
    EXPECT_EQ(keyRows(page), sixteen(QStringLiteral("B0B1B2B3B4B5")));
    EXPECT_EQ(page.itemText(IDC_KEY_TEXT), QStringLiteral("B0B1B2B3B4B5"));
    EXPECT_EQ(page.itemText(IDC_PRESET_1), QStringLiteral("&A0A1..."));
    fwtest::click(page, IDC_PRESET_1);
    EXPECT_EQ(keyRows(page), sixteen(QStringLiteral("A0A1A2A3A4A5")));
}

// ---------------------------------------------------------------------------
// Verify Key

using VerifyKey = MifareSheetTest;

TEST_F(VerifyKey, SuccessRecordsTheSectorForTheOtherPages)
{
    loadLabKey(0);
    verifySector(2);
    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Password authentication success!") });
    EXPECT_TRUE(g_bSectorVerified);
    EXPECT_EQ(g_nVerifiedSector, 2);
    EXPECT_EQ(g_nTagType, kTagTypeS50);
    EXPECT_EQ(g_nKeyMode, 0);
    EXPECT_EQ(callsOf("rk_request"), QStringList { QStringLiteral("rk_request(%1, 1, tagtype) = 0").arg(g_nReaderHandle) });
    EXPECT_EQ(callsOf("rk_authentication"),
        QStringList { QStringLiteral("rk_authentication(%1, 0, 2) = 0").arg(g_nReaderHandle) });
}

TEST_F(VerifyKey, KeyBAuthenticatesWithModeFour)
{
    loadLabKey(4);
    auto& page = showPage<AuthenPageDlg>();
    EXPECT_TRUE(page.itemAs<QRadioButton>(IDC_KEYA)->isChecked());
    fwtest::click(page, IDC_KEYB);
    verifySector(7);
    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Password authentication success!") });
    EXPECT_EQ(g_nKeyMode, 4);
    EXPECT_EQ(callsOf("rk_authentication"),
        QStringList { QStringLiteral("rk_authentication(%1, 4, 7) = 0").arg(g_nReaderHandle) });
}

TEST_F(VerifyKey, SectorsBeyondTheCardAreRefusedWithoutTouchingIt)
{
    struct Row {
        const char* card;
        int sector;
        bool toCard;
    };
    const Row rows[] = {
        { "mifare-s50", 16, false },
        { "mifare-s50", 15, true },
        { "mifare-s70", 40, false },
        { "mifare-s70", 39, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.card << " sector " << row.sector);
        putInField(row.card);
        g_nTagType = std::string(row.card) == "mifare-s70" ? kTagTypeS70 : kTagTypeS50;
        loadLabKey(0);
        boxes.clear();
        verifySector(row.sector);
        if (row.toCard) {
            EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Password authentication success!") });
            EXPECT_EQ(g_nVerifiedSector, row.sector);
        } else {
            EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Sector out of range!\n Put in again please") });
            EXPECT_TRUE(traceLines().isEmpty());
        }
    }
}

TEST_F(VerifyKey, AFailedVerifyKeepsTheSectorVerifiedBefore)
{
    loadLabKey(0);
    verifySector(2);
    ASSERT_TRUE(g_bSectorVerified);
    boxes.clear();

    ASSERT_EQ(kelt_lab_fail_call("rk_authentication", 1, KELT_E_AUTH_REFUSED), 0);
    verifySector(12);
    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("12Sector authentication error!") });
    EXPECT_TRUE(g_bSectorVerified);
    EXPECT_EQ(g_nVerifiedSector, 2);

    boxes.clear();
    putInField(nullptr);
    verifySector(3);
    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Find card error!") });
    EXPECT_EQ(g_nVerifiedSector, 2);
}

// The framework reports the empty field; the verification goes on with the
// sector accepted last.
TEST_F(VerifyKey, AnEmptySectorFieldVerifiesTheSectorAcceptedLast)
{
    loadLabKey(0);
    verifySector(3);
    auto& page = showPage<AuthenPageDlg>();
    page.itemAs<QLineEdit>(IDC_SECTOR)->clear();
    boxes.clear();
    kelt_lab_trace_clear();
    fwtest::click(page, IDC_VERIFY);

    EXPECT_EQ(boxes.texts(), (QStringList { QStringLiteral("Please enter an integer."), QStringLiteral("Password authentication success!") }));
    EXPECT_EQ(callsOf("rk_authentication"),
        QStringList { QStringLiteral("rk_authentication(%1, 0, 3) = 0").arg(g_nReaderHandle) });
    EXPECT_EQ(g_nVerifiedSector, 3);
}

TEST_F(VerifyKey, SectorEditTakesDigitsOnlyAndLabelsAreBold)
{
    auto& page = showPage<AuthenPageDlg>();
    fwtest::typeReplacing(page.item(IDC_SECTOR), QStringLiteral("1a-2"));
    EXPECT_EQ(page.itemText(IDC_SECTOR), QStringLiteral("12"));
    for (const int label : { IDC_KEY_SET_LABEL, IDC_SECTOR_LABEL, IDC_SECTOR_RANGE })
        EXPECT_EQ(page.item(label)->font(), g_fontBold) << label;
    EXPECT_TRUE(page.item(IDC_KEY_SET_LABEL)->isHidden());
    EXPECT_TRUE(page.item(IDC_KEY_SET)->isHidden());
}

// ---------------------------------------------------------------------------
// Shared helpers

TEST(HexText, PairsConvertAloneAndAPairReadingZeroMustBeZeros)
{
    struct Row {
        const char* text;
        int n;
        bool ok;
        std::vector<int> bytes; // the destination afterwards; it starts as 0xEE each
    };
    const Row rows[] = {
        { "00", 1, true, { 0x00 } },
        { "0A", 1, true, { 0x0A } },
        { "ff", 1, true, { 0xFF } },
        { "G1", 1, false, { 0xEE } },
        { "0G", 1, false, { 0xEE } },
        { "1G", 1, true, { 0x01 } }, // conversion stops at the first non-digit
        { " 7", 1, true, { 0x07 } }, // leading white space is taken
        { "-1", 1, true, { 0xFF } }, // as is a sign: the low 8 bits are kept
        { "3C8E51A9D274", 6, true, { 0x3C, 0x8E, 0x51, 0xA9, 0xD2, 0x74 } },
        { "0A0G33", 3, false, { 0x0A, 0xEE, 0xEE } }, // bytes before the bad pair stay written
        { "0A", 2, false, { 0x0A, 0xEE } }, // a missing pair reads as nothing
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        unsigned char bytes[16];
        std::fill(std::begin(bytes), std::end(bytes), 0xEE);
        EXPECT_EQ(HexTextToBytes(QString::fromLatin1(row.text), bytes, row.n), row.ok);
        EXPECT_EQ(std::vector<int>(bytes, bytes + row.n), row.bytes);
        EXPECT_EQ(bytes[row.n], 0xEE); // nothing past n
    }
}

TEST(HexText, BytesBecomeLowerCasePairs)
{
    const unsigned char bytes[] = { 0x00, 0x0A, 0xFF, 0x3C, 0x41 };
    EXPECT_EQ(BytesToHexText(bytes, 5), QStringLiteral("000aff3c41"));
    EXPECT_EQ(BytesToHexText(bytes, 0), QString());
}

TEST(KeyMode, KeyTypeAndSetGiveTheMode)
{
    const int rows[][3] = { { 1, 0, 0 }, { 1, 1, 1 }, { 1, 2, 2 }, { 1, 7, 2 }, { 0, 0, 4 }, { 0, 1, 5 }, { 0, 2, 6 }, { 0, -1, 6 } };
    for (const auto& row : rows) {
        EXPECT_EQ(KeyModeFor(row[0] == 1, row[1]), row[2]) << row[0] << " " << row[1];
        EXPECT_EQ(g_nKeyMode, row[2]);
    }
}

} // namespace
