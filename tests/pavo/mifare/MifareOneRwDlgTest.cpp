// The multi-sector read and write dialog on the lab's S50: which lists a Read
// fills, its progress and message lines, the one selected line across the
// sixteen lists, and what Write sends to the card or refuses.
#include "tests/pavo/mifare/LabCard.h"
#include "tests/pavo/shell/ShellTest.h"

#include "pavo/mifare/CMifareOneRwDlg.h"
#include "pavo/mifare/MifareShared.h"
#include "pavo/res/ids.h"
#include "pavo/shell/Globals.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

using namespace pavo::ids;

namespace {

using mifaretest::blockInLab;
using mifaretest::kLabKey;
using mifaretest::kWrongKey;
using shelltest::ShellTest;

constexpr unsigned char kKeyModeA = 0;
constexpr unsigned char kKeyModeB = 4;

class MifareOneRw : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(mifaretest::openLabReader(handle));
        g_nKeyMode = 0;
        for (unsigned char mode : { kKeyModeA, kKeyModeB }) mifaretest::loadLabKey(handle, mode);
        fillDataBlocks();
        kelt_lab_trace_clear();
    }

    void TearDown() override
    {
        dialog.reset();
        ShellTest::TearDown();
    }

    void loadKey(unsigned char mode, int slot, const unsigned char* key) { mifaretest::loadKey(handle, mode, slot, key); }

    // Every data block gets its own contents, so that a line tells which block it came from.
    void fillDataBlocks()
    {
        uint32_t serial = 0;
        ASSERT_EQ(rk_card(handle, 1, &serial), 0);
        for (int sector = 0; sector < 16; ++sector) {
            ASSERT_EQ(rk_authentication(handle, kKeyModeA, static_cast<unsigned char>(sector)), 0) << sector;
            for (int block = 4 * sector; block < 4 * sector + 3; ++block) {
                if (block == 0) continue; // the manufacturer block
                unsigned char bytes[16] = {};
                for (int i = 0; i < 16; ++i) bytes[i] = static_cast<unsigned char>(block * 16 + i);
                ASSERT_EQ(rk_write(handle, static_cast<unsigned char>(block), bytes), 0) << block;
            }
        }
    }

    // A block as the card answers a read: the dump for data, and for a trailer
    // (whose keys the card hides) the library's own read.
    QString readable(int block) const
    {
        if (!IsTrailerBlock(block)) return blockInLab(block);
        uint32_t serial = 0;
        unsigned char bytes[32] = {};
        char text[33] = {};
        if (rk_card(handle, 1, &serial) != 0 || rk_authentication(handle, kKeyModeA, static_cast<unsigned char>(block / 4)) != 0 || rk_read(handle, static_cast<unsigned char>(block), bytes) != 0 || hex_a(text, bytes, 32) != 0)
            return {};
        return QString::fromLatin1(text);
    }

    CMifareOneRwDlg& open() { return mifaretest::showNew(dialog); }

    QListWidget* list(int sector) const { return dialog->itemAs<QListWidget>(IDC_MRW_SECTOR_LIST[sector]); }
    QCheckBox* box(int sector) const { return dialog->itemAs<QCheckBox>(IDC_MRW_SECTOR_CHECK0 + sector); }
    QStringList lines(int id) const
    {
        QStringList texts;
        auto* widget = dialog->itemAs<QListWidget>(id);
        for (int i = 0; i < widget->count(); ++i) texts << widget->item(i)->text();
        return texts;
    }
    QStringList messages() const { return lines(IDC_MRW_MESSAGES); }

    void readSectors(std::initializer_list<int> sectors)
    {
        fwtest::click(*dialog, IDC_MRW_CLEAR_ALL);
        for (int s : sectors) fwtest::click(box(s));
        fwtest::click(*dialog, IDC_MRW_READ);
    }

    void clickLine(int sector, int row)
    {
        QListWidget* widget = list(sector);
        QTest::mouseClick(widget->viewport(), Qt::LeftButton, Qt::NoModifier,
            widget->visualItemRect(widget->item(row)).center());
    }

    // Trace lines of one library function since the last clear.
    static QStringList calls(const QString& function)
    {
        QStringList found;
        for (const QString& line : traceLines())
            if (line.startsWith(function + u'(')) found << line;
        return found;
    }

    int handle = 0;
    std::unique_ptr<CMifareOneRwDlg> dialog;
};

TEST_F(MifareOneRw, ReadFillsExactlyTheTickedSectorsWithTheirBlocks)
{
    open();
    struct Case {
        int keyRadio;
        int keyMode;
        bool readable;
        QStringList messages;
    };
    // Each click changes the key choice: KeyA is set at initialisation. Key B
    // is readable with the lab card's transport access bits, so the card
    // accepts it but refuses to read with it, as the datasheet has it.
    const Case cases[] = {
        { IDC_MRW_KEYB, kKeyModeB, false, { "1Read sector data error!", "5Read sector data error!" } },
        { IDC_MRW_KEYA, kKeyModeA, true, {} },
    };
    QStringList sectorLines[16];
    for (int s : { 1, 5 })
        for (int block = 4 * s; block < 4 * s + 4; ++block) sectorLines[s] << readable(block);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyMode);
        fwtest::click(*dialog, c.keyRadio);
        kelt_lab_trace_clear();
        readSectors({ 1, 5 });

        for (int s = 0; s < 16; ++s)
            EXPECT_EQ(lines(IDC_MRW_SECTOR_LIST[s]), c.readable ? sectorLines[s] : QStringList()) << "sector " << s;
        EXPECT_EQ(messages(), c.messages);
        EXPECT_EQ(calls(QStringLiteral("rk_authentication")),
            (QStringList { QStringLiteral("rk_authentication(%1, %2, 1) = 0").arg(handle).arg(c.keyMode),
                QStringLiteral("rk_authentication(%1, %2, 5) = 0").arg(handle).arg(c.keyMode) }));
        EXPECT_EQ(g_nKeyMode, c.keyMode);
        EXPECT_EQ(traceLines().value(traceLines().size() - 1), QStringLiteral("rk_beep(%1, 10) = 0").arg(handle));
        EXPECT_EQ(dialog->itemText(IDC_MRW_STATUS), QString());
    }
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();

    // Nothing ticked: nothing is read, and the lists of the last Read are emptied.
    kelt_lab_trace_clear();
    fwtest::click(*dialog, IDC_MRW_CLEAR_ALL);
    fwtest::click(*dialog, IDC_MRW_READ);
    EXPECT_TRUE(lines(IDC_MRW_SECTOR_LIST[1]).isEmpty());
    EXPECT_TRUE(traceLines().isEmpty());
}

TEST_F(MifareOneRw, ProgressBarAdvancesByAShareOfWhatIsLeftAndStopsAtItsEnd)
{
    open();
    auto* bar = dialog->itemAs<QProgressBar>(IDC_MRW_PROGRESS);
    ASSERT_NE(bar, nullptr);
    std::vector<int> values;
    QObject::connect(bar, &QProgressBar::valueChanged, [&values](int value) { values.push_back(value); });

    readSectors({ 0, 3, 7, 12 });
    // A quarter, a third of the range, half of it (past the end), the whole range.
    EXPECT_EQ(values, (std::vector<int> { 25, 58, 100 }));
    EXPECT_EQ(bar->value(), 100);

    values.clear();
    readSectors({ 9 });
    EXPECT_EQ(values, (std::vector<int> { 0, 100 }));
}

TEST_F(MifareOneRw, ReadProblemsGoToTheMessageListAndTheOtherSectorsStillRead)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> undo;
        int sector;
        QStringList messages;
        int linesRead;
    };
    const Case cases[] = {
        { "key refused: its blocks are still read, and fail",
            [this] { loadKey(kKeyModeA, 3, kWrongKey); }, [this] { loadKey(kKeyModeA, 3, kLabKey); }, 3,
            { "3Read sector data error!Reason:Password authtication failed!", "3Read sector data error!" }, 0 },
        { "the third block does not read: the rest of the sector is left",
            [] { kelt_lab_fail_call("rk_read", 3, KELT_E_TRANSMISSION); }, [] { kelt_lab_clear_faults(); }, 4,
            { "4Read sector data error!" }, 2 },
        { "no card", [] { kelt_lab_remove_card(1, "field", nullptr); },
            [] { kelt_lab_insert_card(1, "field", "mifare-s50", KELT_LAB_DEFAULT_UID); }, 2,
            { "2Read sector data error!Reason:Find card error!", "2Read sector data error!" }, 0 },
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        readSectors({ c.sector });
        c.undo();
        EXPECT_EQ(messages(), c.messages);
        EXPECT_EQ(list(c.sector)->count(), c.linesRead);
    }
    // A sector read after a failed one is not affected by it.
    readSectors({ 3, 6 });
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
    EXPECT_EQ(list(6)->count(), 4);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
}

TEST_F(MifareOneRw, OneLineIsSelectedAcrossTheListsAndNamesItsBlock)
{
    open();
    readSectors({ 1, 2 });
    auto* edit = dialog->itemAs<QLineEdit>(IDC_MRW_BLOCK_DATA);

    clickLine(2, 2);
    EXPECT_EQ(dialog->m_nSelBlock, 10);
    EXPECT_EQ(edit->text(), blockInLab(10));

    clickLine(1, 0);
    EXPECT_EQ(dialog->m_nSelBlock, 4);
    EXPECT_EQ(edit->text(), blockInLab(4));
    EXPECT_TRUE(list(2)->selectedItems().isEmpty());
    EXPECT_EQ(list(1)->currentRow(), 0);

    clickLine(2, 3);
    EXPECT_EQ(dialog->m_nSelBlock, 11);
    EXPECT_TRUE(list(1)->selectedItems().isEmpty());

    kelt_lab_trace_clear();
    fwtest::click(*dialog, IDC_MRW_WRITE);
    EXPECT_EQ(boxes.texts(), QStringList { "This is the code block!" });
    EXPECT_TRUE(traceLines().isEmpty());
}

TEST_F(MifareOneRw, SelAllAndClearAllLeaveTheKeyChoice)
{
    open();
    fwtest::click(*dialog, IDC_MRW_KEYB);
    fwtest::click(*dialog, IDC_MRW_SELECT_ALL);
    for (int s = 0; s < 16; ++s) EXPECT_TRUE(box(s)->isChecked()) << s;
    fwtest::click(*dialog, IDC_MRW_CLEAR_ALL);
    for (int s = 0; s < 16; ++s) EXPECT_FALSE(box(s)->isChecked()) << s;
    EXPECT_TRUE(dialog->itemAs<QRadioButton>(IDC_MRW_KEYB)->isChecked());
    EXPECT_FALSE(dialog->itemAs<QRadioButton>(IDC_MRW_KEYA)->isChecked());
}

TEST_F(MifareOneRw, WriteRefusesWhatHasNoBlockOrNoWholeBlockOfData)
{
    const QString valid = QStringLiteral("00112233445566778899AABBCCDDEEFF");
    struct Case {
        int block; // -1: no line selected yet
        QString typed;
        QString message;
    };
    const Case cases[] = {
        { -1, valid, "Select a block line to write first." },
        { 9, "0011", "Length of chars inserted not enough!" },
        { 9, "00 11 22 33 44 55 66 77 88 99 AA", "Input data is incorrect!" },
        { 11, valid, "This is the code block!" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        open();
        if (c.block >= 0) {
            readSectors({ c.block / 4 });
            clickLine(c.block / 4, c.block % 4);
        }
        const QString before = blockInLab(c.block < 0 ? 9 : c.block);
        fwtest::typeReplacing(dialog->item(IDC_MRW_BLOCK_DATA), c.typed);
        boxes.clear();
        kelt_lab_trace_clear();
        fwtest::click(*dialog, IDC_MRW_WRITE);
        EXPECT_EQ(boxes.texts(), QStringList { c.message });
        EXPECT_TRUE(traceLines().isEmpty()) << traceLines().join(u'|').toStdString();
        EXPECT_EQ(blockInLab(c.block < 0 ? 9 : c.block), before);
    }
}

TEST_F(MifareOneRw, WriteSendsTheEditedLineToItsBlock)
{
    const QString typed = QStringLiteral("00112233445566778899aabbccddeeff");
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QStringList boxes;
        bool written;
    };
    const Case cases[] = {
        { "written", [] {}, { "Writedata success!" }, true },
        { "the card refuses the write",
            [] { kelt_lab_fail_call("rk_write", 1, KELT_E_TRANSMISSION); }, { "Writedata failed!" }, false },
        { "the key is refused: the write follows and fails",
            [this] { loadKey(kKeyModeA, 2, kWrongKey); }, { "2Sector authentication error!", "Writedata failed!" }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        readSectors({ 2 });
        clickLine(2, 1);
        const QString before = blockInLab(9);
        fwtest::typeReplacing(dialog->item(IDC_MRW_BLOCK_DATA), typed);
        c.arrange();
        boxes.clear();
        kelt_lab_trace_clear();
        fwtest::click(*dialog, IDC_MRW_WRITE);

        EXPECT_EQ(boxes.texts(), c.boxes);
        EXPECT_EQ(blockInLab(9), c.written ? typed.toUpper() : before);
        EXPECT_TRUE(calls(QStringLiteral("rk_authentication"))
                        .value(0)
                        .startsWith(QStringLiteral("rk_authentication(%1, 0, 2) = ").arg(handle)));
        EXPECT_EQ(calls(QStringLiteral("rk_write")).size(), 1);
        // Writing does not refresh the list.
        EXPECT_EQ(list(2)->item(1)->text(), before);
        kelt_lab_clear_faults();
        loadKey(kKeyModeA, 2, kLabKey);
    }
}

} // namespace
