// The MF-PLUS dialog through its pages, on the lab's Mifare Plus: a factory
// card taken through personalisation and the switch to level 3 as a newcomer
// does it, the four-line log, the checks of the text fields, the level-3 Read
// list and block field, the value buttons, and which buttons activate the card.
#include "tests/pavo/mifare/LabCard.h"
#include "tests/pavo/shell/ShellTest.h"

#include "pavo/mifare/CMfPlusCard.h"
#include "pavo/mifare/CMfPlusDlg.h"
#include "pavo/mifare/RegisterMifareDialogs.h"
#include "pavo/res/ids_mifare_plus.h"
#include "pavo/shell/Operations.h"

#include <QComboBox>
#include <QListWidget>
#include <QTabBar>

#include <memory>

using namespace mifaretest;
using namespace pavo::ids;

namespace {

const QString kPresetKey = QStringLiteral("5E912CA738D46B0FE2479A13C8752DB6");
const QString kFactoryKey = QString(32, u'F');
const QString kOperationSuccess = QStringLiteral(" operation success!");
const QString kOperationFailed = QStringLiteral(" operation failed!");
const QString kTooShort = QStringLiteral("Length of chars inserted not enough!");

class MfPlusDlgTest : public shelltest::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The Mifare Plus is to be the field's only card, so that a dump of the field is its own.
        ASSERT_EQ(kelt_lab_remove_card(kLabReader, "field", nullptr), 0);
        ASSERT_NO_FATAL_FAILURE(openLabReader(m_handle));
    }
    void TearDown() override
    {
        dialog.reset();
        rk_exit(m_handle);
        ShellTest::TearDown();
    }

    CMfPlusDlg& open()
    {
        showNew(dialog);
        kelt_lab_trace_clear();
        return *dialog;
    }
    fw::Dialog& level(int n) { return dialog->page(n); }
    void set(int page, int id, const QString& text) { level(page).setItemText(id, text); }
    void click(int page, int id) { fwtest::click(level(page), id); }
    QStringList log() const
    {
        QStringList lines;
        const auto* list = dialog->itemAs<QListWidget>(IDC_MFP_LOG);
        for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
        return lines;
    }
    // The last log line after clicking.
    QString outcome(int page, int id)
    {
        click(page, id);
        return log().value(log().size() - 1);
    }
    // The library functions called since the trace was last cleared, by name.
    static QStringList calls()
    {
        QStringList names;
        for (const QString& line : traceLines()) names << line.section(u'(', 0, 0);
        kelt_lab_trace_clear();
        return names;
    }
    QComboBox* blocksRead() { return level(3).itemAs<QComboBox>(IDC_MFP_L3_BLOCKS_READ); }
    // Authenticates a sector of the personalised card on the level-3 page.
    void verifySector(int sector)
    {
        set(3, IDC_MFP_L3_SECTOR, QString::number(sector));
        set(3, IDC_MFP_L3_SECTOR_KEY, kPresetKey);
        ASSERT_EQ(outcome(3, IDC_MFP_L3_VERIFY_SECTOR), kOperationSuccess) << kelt_lab_last_error();
    }

    int m_handle = 0;
    std::unique_ptr<CMfPlusDlg> dialog;
};

TEST_F(MfPlusDlgTest, OpensFromTheTreeWithFourLevelTabsAndSendsNothing)
{
    ASSERT_EQ(kelt_lab_insert_card(kLabReader, "field", "mifare-plus-4k", nullptr), 0);
    registerMifareDialogs();
    modals.onRun(QStringLiteral("CMfPlusDlg"), [](fw::Dialog& shown) {
        auto& plus = dynamic_cast<CMfPlusDlg&>(shown);
        EXPECT_EQ(shown.windowTitle(), QStringLiteral("MF-PLUS"));
        EXPECT_NE(g_pMfPlusCard, nullptr);
        EXPECT_EQ(g_pMfpLogList, shown.item(IDC_MFP_LOG));
        QTabBar* tabs = plus.tabs();
        EXPECT_EQ(tabs->count(), 4);
        for (int i = 0; i < tabs->count(); ++i) EXPECT_EQ(tabs->tabText(i), QStringLiteral("Level %1").arg(i));
        // The pages lie side by side in the tab control's client area, below the tabs.
        const QRect area = plus.page(0).geometry();
        for (int level = 0; level < 4; ++level) {
            EXPECT_EQ(plus.page(level).isVisibleTo(&plus), level == 0) << level;
            EXPECT_EQ(plus.page(level).geometry(), area);
        }
        EXPECT_TRUE(tabs->geometry().contains(area));
        EXPECT_GE(area.top(), tabs->geometry().top() + tabs->tabRect(0).height());
        tabs->setCurrentIndex(3);
        for (int level = 0; level < 4; ++level) EXPECT_EQ(plus.page(level).isVisibleTo(&plus), level == 3) << level;
        return fw::IDCANCEL;
    });
    kelt_lab_trace_clear();
    pavo::runOperation(32, nullptr);
    EXPECT_EQ(modals.classNames(), QStringList { QStringLiteral("CMfPlusDlg") });
    EXPECT_TRUE(traceLines().isEmpty()) << "opening sends nothing";
    EXPECT_EQ(g_pMfPlusCard, nullptr) << "the protocol object goes with the dialog";
    EXPECT_EQ(g_pMfpLogList, nullptr);
}

TEST_F(MfPlusDlgTest, EscapeInAPageClosesTheDialog)
{
    open();
    fwtest::pressKey(level(0).item(IDC_MFP_L0_KEY), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), fw::IDCANCEL);
    EXPECT_FALSE(level(0).isHidden()) << "the page itself stays in its dialog";
}

// What a newcomer does with a factory card: personalise, commit, switch to
// level 3, then work on a sector; each step's outcome is in the log.
TEST_F(MfPlusDlgTest, AFactoryCardThroughPersonalisationToLevelThree)
{
    ASSERT_EQ(kelt_lab_insert_factory_card(kLabReader, "field", "mifare-plus-4k", nullptr), 0);
    open();
    const QString switchKey = QStringLiteral("00112233445566778899AABBCCDDEEFF");
    set(0, IDC_MFP_L0_KEY, kPresetKey);
    for (const char* keyNumber : { "9000", "9001", "9002" }) {
        set(0, IDC_MFP_L0_KEY_NUMBER, QString::fromLatin1(keyNumber));
        EXPECT_EQ(outcome(0, IDC_MFP_L0_WRITE_PERSO), kOperationSuccess) << keyNumber;
    }
    EXPECT_EQ(outcome(0, IDC_MFP_L0_COMMIT_PERSO), kOperationFailed) << "0x9003 is not written yet";
    set(0, IDC_MFP_L0_KEY, switchKey);
    set(0, IDC_MFP_L0_KEY_NUMBER, QStringLiteral("9003"));
    EXPECT_EQ(outcome(0, IDC_MFP_L0_WRITE_PERSO), kOperationSuccess);
    EXPECT_EQ(outcome(0, IDC_MFP_L0_COMMIT_PERSO), kOperationSuccess);
    EXPECT_EQ(log(), (QStringList { kOperationSuccess, kOperationSuccess })) << "the fifth line emptied the log";
    EXPECT_EQ(outcome(0, IDC_MFP_L0_WRITE_PERSO), kOperationFailed) << "personalisation has ended";

    dialog->tabs()->setCurrentIndex(1);
    set(1, IDC_MFP_L1_TO_L3_KEY, kPresetKey);
    EXPECT_EQ(outcome(1, IDC_MFP_L1_TO_L3), kOperationFailed) << "not the switch key";
    set(1, IDC_MFP_L1_TO_L3_KEY, switchKey);
    EXPECT_EQ(outcome(1, IDC_MFP_L1_TO_L3), kOperationSuccess);

    // The sector keys were never personalised: the factory's FF..FF.
    dialog->tabs()->setCurrentIndex(3);
    set(3, IDC_MFP_L3_SECTOR, QStringLiteral("1"));
    set(3, IDC_MFP_L3_SECTOR_KEY, kFactoryKey);
    EXPECT_EQ(outcome(3, IDC_MFP_L3_VERIFY_SECTOR), kOperationSuccess) << kelt_lab_last_error();
    set(3, IDC_MFP_L3_BLOCK, QStringLiteral("4"));
    set(3, IDC_MFP_L3_DATA, QStringLiteral("4B454C54204C4142204D462D504C5553"));
    EXPECT_EQ(outcome(3, IDC_MFP_L3_WRITE), kOperationSuccess);
    set(3, IDC_MFP_L3_BLOCK, QStringLiteral("5"));
    EXPECT_EQ(outcome(3, IDC_MFP_L3_INIT_VALUE), kOperationSuccess);
    EXPECT_EQ(outcome(3, IDC_MFP_L3_INCREMENT), kOperationSuccess);
    set(3, IDC_MFP_L3_FIRST_BLOCK, QStringLiteral("4"));
    set(3, IDC_MFP_L3_BLOCK_COUNT, QStringLiteral("2"));
    EXPECT_EQ(outcome(3, IDC_MFP_L3_READ), kOperationSuccess);
    EXPECT_EQ(blocksRead()->itemText(0).toUpper(), QStringLiteral("4B454C54204C4142204D462D504C5553"));
    EXPECT_EQ(blockInLab(4), QStringLiteral("4B454C54204C4142204D462D504C5553"));
    set(3, IDC_MFP_L3_BLOCK, QStringLiteral("5"));
    EXPECT_EQ(outcome(3, IDC_MFP_L3_READ_VALUE), kOperationSuccess);
    EXPECT_EQ(level(3).itemText(IDC_MFP_L3_VALUE_READ), QStringLiteral("1010"));
}

TEST_F(MfPlusDlgTest, LogHoldsFourLinesAndTheFifthStandsAlone)
{
    open();
    set(0, IDC_MFP_L0_KEY, QStringLiteral("1234"));
    QStringList expected;
    for (int line = 1; line <= 4; ++line) {
        click(0, IDC_MFP_L0_WRITE_PERSO);
        expected << kTooShort;
        EXPECT_EQ(log(), expected) << line;
    }
    click(0, IDC_MFP_L0_COMMIT_PERSO);
    EXPECT_EQ(log(), QStringList { kOperationFailed }) << "no card in the field";
}

TEST_F(MfPlusDlgTest, FieldChecksStopBeforeTheCard)
{
    ASSERT_EQ(kelt_lab_insert_factory_card(kLabReader, "field", "mifare-plus-4k", nullptr), 0);
    open();
    struct Case {
        int page, keyField, numberField, button;
        QString key, number, line;
    };
    const QString key31 = kPresetKey.left(31);
    const QString notHex = kPresetKey.left(30) + QStringLiteral("G1");
    const Case cases[] = {
        { 0, IDC_MFP_L0_KEY, IDC_MFP_L0_KEY_NUMBER, IDC_MFP_L0_WRITE_PERSO, key31, "9000", kTooShort },
        { 0, IDC_MFP_L0_KEY, IDC_MFP_L0_KEY_NUMBER, IDC_MFP_L0_WRITE_PERSO, notHex, "9000", "Key Input Format Error!" },
        { 0, IDC_MFP_L0_KEY, IDC_MFP_L0_KEY_NUMBER, IDC_MFP_L0_WRITE_PERSO, kPresetKey, "900", kTooShort },
        { 0, IDC_MFP_L0_KEY, IDC_MFP_L0_KEY_NUMBER, IDC_MFP_L0_WRITE_PERSO, kPresetKey, "90 0", "Block Number Format Error!" },
        { 1, IDC_MFP_L1_AUTH_KEY, -1, IDC_MFP_L1_AUTHENTICATE, key31, "", kTooShort },
        { 1, IDC_MFP_L1_TO_L2_KEY, -1, IDC_MFP_L1_TO_L2, notHex, "", "Key Input Format Error!" },
        { 1, IDC_MFP_L1_TO_L3_KEY, -1, IDC_MFP_L1_TO_L3, key31, "", kTooShort },
        { 2, IDC_MFP_L2_TO_L3_KEY, -1, IDC_MFP_L2_TO_L3, notHex, "", "Key Input Format Error!" },
        { 3, IDC_MFP_L3_KEY, IDC_MFP_L3_KEY_NUMBER, IDC_MFP_L3_VERIFY, kPresetKey, "40", kTooShort },
        { 3, IDC_MFP_L3_KEY, IDC_MFP_L3_KEY_NUMBER, IDC_MFP_L3_UPDATE, key31, "4000", kTooShort },
        { 3, IDC_MFP_L3_SECTOR_KEY, -1, IDC_MFP_L3_VERIFY_SECTOR, notHex, "", "Key Input Format Error!" },
        { 3, IDC_MFP_L3_DATA, -1, IDC_MFP_L3_WRITE, notHex, "", "Data Input Format Error!" },
        { 3, IDC_MFP_L3_DATA, -1, IDC_MFP_L3_WRITE, key31, "", kTooShort },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << " button " << c.button << " key " << c.key.toStdString());
        set(c.page, c.keyField, c.key);
        if (c.numberField != -1) set(c.page, c.numberField, c.number);
        EXPECT_EQ(outcome(c.page, c.button), c.line);
        EXPECT_TRUE(calls().isEmpty()) << "a refused field sends nothing";
    }
    // Key numbers take the first byte as the high one: 0x9003 is the level-3 switch key.
    set(0, IDC_MFP_L0_KEY, kPresetKey);
    set(0, IDC_MFP_L0_KEY_NUMBER, QStringLiteral("9003"));
    EXPECT_EQ(outcome(0, IDC_MFP_L0_WRITE_PERSO), kOperationSuccess);
    EXPECT_TRUE(traceLines().filter(QStringLiteral("rk_MFPlusL0_WritePerso(")).value(0).contains(QStringLiteral("36867")))
        << traceLines().join(u'\n').toStdString();
}

TEST(MfpNumberIn, ReadsTheLeadingDigitsAsThePlatformDoes)
{
    const std::pair<const char*, int> cases[] = {
        { "12abc", 12 },
        { "  7", 7 },
        { "-3x", -3 },
        { "+5", 5 },
        { "abc", 0 },
        { "", 0 },
        { "-", 0 },
        { "1 2", 1 },
        { "2147483647", 2147483647 },
        { "99999999999", 2147483647 },
        { "-99999999999", -2147483647 - 1 },
    };
    for (const auto& [text, number] : cases)
        EXPECT_EQ(MfpNumberIn(QString::fromLatin1(text)), number) << text;
}

TEST_F(MfPlusDlgTest, ReadFillsTheListAndChoosingALineNamesItsBlock)
{
    ASSERT_EQ(kelt_lab_insert_card(kLabReader, "field", "mifare-plus-4k", nullptr), 0);
    open();
    ASSERT_NO_FATAL_FAILURE(verifySector(1));
    set(3, IDC_MFP_L3_FIRST_BLOCK, QStringLiteral("4"));
    set(3, IDC_MFP_L3_BLOCK_COUNT, QStringLiteral("3"));
    EXPECT_EQ(outcome(3, IDC_MFP_L3_READ), kOperationSuccess);
    ASSERT_EQ(blocksRead()->count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(blocksRead()->itemText(i).size(), 32);
        EXPECT_EQ(blocksRead()->itemText(i).toUpper(), blockInLab(4 + i)) << i;
    }
    EXPECT_EQ(blocksRead()->currentIndex(), 0);
    EXPECT_EQ(level(3).itemText(IDC_MFP_L3_DATA), blocksRead()->itemText(0));
    EXPECT_EQ(level(3).itemText(IDC_MFP_L3_BLOCK), QStringLiteral("4"));

    // The start field changed after the Read: the line still names its own block.
    set(3, IDC_MFP_L3_FIRST_BLOCK, QStringLiteral("0"));
    blocksRead()->setCurrentIndex(2);
    emit blocksRead()->activated(2);
    EXPECT_EQ(level(3).itemText(IDC_MFP_L3_DATA), blocksRead()->itemText(2));
    EXPECT_EQ(level(3).itemText(IDC_MFP_L3_BLOCK), QStringLiteral("6"));

    // Refused before the card: more blocks than the buffer holds, or past block 255.
    calls();
    for (const auto& [first, count] : { std::pair { "4", "17" }, std::pair { "256", "1" }, std::pair { "250", "8" } }) {
        set(3, IDC_MFP_L3_FIRST_BLOCK, QString::fromLatin1(first));
        set(3, IDC_MFP_L3_BLOCK_COUNT, QString::fromLatin1(count));
        EXPECT_EQ(outcome(3, IDC_MFP_L3_READ), QStringLiteral("Read at most 16 blocks, within blocks 0 to 255!"));
        EXPECT_TRUE(calls().isEmpty());
        EXPECT_EQ(blocksRead()->count(), 3) << "the list stays";
    }
    // No blocks: the library decides (it takes 1 to 16), and the list is emptied.
    set(3, IDC_MFP_L3_FIRST_BLOCK, QStringLiteral("4"));
    set(3, IDC_MFP_L3_BLOCK_COUNT, QStringLiteral("0"));
    EXPECT_EQ(outcome(3, IDC_MFP_L3_READ), kOperationFailed);
    EXPECT_EQ(blocksRead()->count(), 0);
    // Outside the authenticated sector the card refuses.
    set(3, IDC_MFP_L3_FIRST_BLOCK, QStringLiteral("8"));
    set(3, IDC_MFP_L3_BLOCK_COUNT, QStringLiteral("1"));
    EXPECT_EQ(outcome(3, IDC_MFP_L3_READ), kOperationFailed);
}

TEST_F(MfPlusDlgTest, ValueButtonsAndWriteWorkInTheSession)
{
    ASSERT_EQ(kelt_lab_insert_card(kLabReader, "field", "mifare-plus-4k", nullptr), 0);
    open();
    ASSERT_NO_FATAL_FAILURE(verifySector(2));
    calls();
    set(3, IDC_MFP_L3_BLOCK, QStringLiteral("9"));
    EXPECT_EQ(outcome(3, IDC_MFP_L3_INIT_VALUE), kOperationSuccess); // 1000
    EXPECT_EQ(outcome(3, IDC_MFP_L3_INCREMENT), kOperationSuccess); // +10
    set(3, IDC_MFP_L3_SUBTRACT_AMOUNT, QStringLiteral("25"));
    EXPECT_EQ(outcome(3, IDC_MFP_L3_DECREMENT), kOperationSuccess);
    EXPECT_EQ(outcome(3, IDC_MFP_L3_READ_VALUE), kOperationSuccess);
    EXPECT_EQ(level(3).itemText(IDC_MFP_L3_VALUE_READ), QStringLiteral("985"));
    set(3, IDC_MFP_L3_INITIAL_VALUE, QStringLiteral("-7"));
    EXPECT_EQ(outcome(3, IDC_MFP_L3_INIT_VALUE), kOperationSuccess);
    EXPECT_EQ(outcome(3, IDC_MFP_L3_READ_VALUE), kOperationSuccess);
    EXPECT_EQ(level(3).itemText(IDC_MFP_L3_VALUE_READ), QStringLiteral("-7"));
    set(3, IDC_MFP_L3_ADD_AMOUNT, QStringLiteral("ten"));
    EXPECT_EQ(outcome(3, IDC_MFP_L3_INCREMENT), kOperationSuccess) << "no number reads as 0";
    EXPECT_FALSE(calls().contains(QStringLiteral("rk_reset"))) << "the value operations never activate";

    // A block that does not fit a byte would be another block once cut.
    const QString before = blockInLab(300 - 256);
    set(3, IDC_MFP_L3_BLOCK, QStringLiteral("300"));
    EXPECT_EQ(outcome(3, IDC_MFP_L3_INIT_VALUE), QStringLiteral("Block number: 0 to 255!"));
    EXPECT_TRUE(calls().isEmpty());
    EXPECT_EQ(blockInLab(44), before);

    // A failed read of the value leaves the field as it was.
    set(3, IDC_MFP_L3_BLOCK, QStringLiteral("12"));
    level(3).setItemText(IDC_MFP_L3_VALUE_READ, QStringLiteral("5"));
    EXPECT_EQ(outcome(3, IDC_MFP_L3_READ_VALUE), kOperationFailed) << "sector 3 is not authenticated";
    EXPECT_EQ(level(3).itemText(IDC_MFP_L3_VALUE_READ), QStringLiteral("5"));
}

TEST_F(MfPlusDlgTest, OnlyTheAuthenticationsActivateTheCard)
{
    ASSERT_EQ(kelt_lab_insert_card(kLabReader, "field", "mifare-plus-4k", nullptr), 0);
    open();
    // Update right after opening goes to the card at once; without a session it is refused.
    set(3, IDC_MFP_L3_KEY, kPresetKey);
    set(3, IDC_MFP_L3_KEY_NUMBER, QStringLiteral("4003"));
    EXPECT_EQ(outcome(3, IDC_MFP_L3_UPDATE), kOperationFailed);
    EXPECT_EQ(calls(), QStringList { QStringLiteral("rk_MFPlusL3_UpdateKey") });

    // A session on sector 1's key B lets Update change that sector's key A.
    set(3, IDC_MFP_L3_KEY_NUMBER, QStringLiteral("4003"));
    EXPECT_EQ(outcome(3, IDC_MFP_L3_VERIFY), kOperationSuccess);
    EXPECT_EQ(calls().first(), QStringLiteral("rk_reset"));
    const QString newKey = QStringLiteral("0F1E2D3C4B5A69788796A5B4C3D2E1F0");
    set(3, IDC_MFP_L3_KEY, newKey);
    set(3, IDC_MFP_L3_KEY_NUMBER, QStringLiteral("4002"));
    EXPECT_EQ(outcome(3, IDC_MFP_L3_UPDATE), kOperationSuccess);
    EXPECT_EQ(calls(), QStringList { QStringLiteral("rk_MFPlusL3_UpdateKey") });
    EXPECT_FALSE(traceLines().join(u'\n').contains(newKey, Qt::CaseInsensitive)) << "keys never show in the trace";

    set(3, IDC_MFP_L3_SECTOR, QStringLiteral("1"));
    set(3, IDC_MFP_L3_SECTOR_KEY, kPresetKey);
    EXPECT_EQ(outcome(3, IDC_MFP_L3_VERIFY_SECTOR), kOperationFailed) << "the old key A is gone";
    set(3, IDC_MFP_L3_SECTOR_KEY, newKey);
    EXPECT_EQ(outcome(3, IDC_MFP_L3_VERIFY_SECTOR), kOperationSuccess);
}

} // namespace
