// The S70 shortcut dialog on the lab's S70: the sector lists and their block
// labels, the key mode of each key choice, the in-place editor and what it
// commits, and which rows Write sends to the card.
#include "tests/pavo/mifare/LabCard.h"
#include "tests/pavo/shell/ShellTest.h"

#include "ui/controls/CHexBlockEdit.h"
#include "pavo/mifare/CS70Dlg.h"
#include "pavo/mifare/MifareShared.h"
#include "pavo/res/ids.h"
#include "pavo/shell/Globals.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

using namespace pavo::ids;

namespace {

using mifaretest::blockInLab;
using mifaretest::kWrongKey;
using shelltest::ShellTest;

constexpr const char* kS70Uid = "11223344";

class S70 : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_EQ(kelt_lab_remove_card(1, "field", nullptr), 0);
        ASSERT_EQ(kelt_lab_insert_card(1, "field", "mifare-s70", kS70Uid), 0) << kelt_lab_last_error();
        ASSERT_NO_FATAL_FAILURE(mifaretest::openLabReader(handle));
        g_nKeyMode = 0;
        for (unsigned char mode : { 0, 1, 2, 4, 5, 6 }) mifaretest::loadLabKey(handle, mode);
        fillDataBlocks({ 0, 5, 6, 33 });
        kelt_lab_trace_clear();
    }

    void TearDown() override
    {
        dialog.reset();
        ShellTest::TearDown();
    }

    void loadKey(unsigned char mode, int slot, const unsigned char* key) { mifaretest::loadKey(handle, mode, slot, key); }

    // The data blocks of these sectors get contents of their own, so that a
    // row tells which block it came from.
    void fillDataBlocks(std::initializer_list<int> sectors)
    {
        uint32_t serial = 0;
        ASSERT_EQ(rk_card(handle, 1, &serial), 0);
        for (int sector : sectors) {
            ASSERT_EQ(rk_authentication(handle, 0, static_cast<unsigned char>(sector)), 0) << sector;
            for (int block = FirstBlockOfSector(sector); block < TrailerOfSector(sector); ++block) {
                if (block == 0) continue; // the manufacturer block
                ASSERT_EQ(rk_write_S70(handle, static_cast<unsigned char>(block), pattern(block, 0).data()), 0)
                    << block;
            }
        }
    }

    static std::vector<unsigned char> pattern(int block, int salt)
    {
        std::vector<unsigned char> bytes(16);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<unsigned char>(block + 16 * static_cast<int>(i) + salt);
        return bytes;
    }
    static QString hex(const std::vector<unsigned char>& bytes)
    {
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes.data()), 16).toHex().toUpper());
    }

    // A block as the card answers a read: the dump for data, and for a trailer
    // (whose keys the card hides) the library's own read.
    QString readable(int block) const
    {
        if (!IsTrailerBlock(block)) return blockInLab(block);
        uint32_t serial = 0;
        unsigned char bytes[32] = {};
        if (rk_card(handle, 1, &serial) != 0 || rk_authentication(handle, 0, static_cast<unsigned char>(SectorOfBlock(block))) != 0 || rk_read_S70(handle, static_cast<unsigned char>(block), bytes) != 0)
            return {};
        return hex(std::vector<unsigned char>(bytes, bytes + 16));
    }
    QStringList readableBlocks(int first, int count) const
    {
        QStringList blocks;
        for (int b = first; b < first + count; ++b) blocks << readable(b);
        return blocks;
    }
    static QStringList cardBlocks(int first, int count)
    {
        QStringList blocks;
        for (int b = first; b < first + count; ++b) blocks << blockInLab(b);
        return blocks;
    }

    CS70Dlg& open() { return mifaretest::showNew(dialog); }

    QListWidget* blocks() const { return dialog->itemAs<QListWidget>(IDC_S70_BLOCKS); }
    CHexBlockEdit* editor() const { return dialog->itemAs<CHexBlockEdit>(IDC_S70_EDITOR); }
    QStringList rows() const
    {
        QStringList texts;
        for (int i = 0; i < blocks()->count(); ++i) texts << blocks()->item(i)->text();
        return texts;
    }

    // As the user picks a sector from the drop-down list.
    void chooseSector(int sector)
    {
        auto* sectors = dialog->itemAs<QComboBox>(IDC_S70_SECTOR);
        sectors->setFocus(Qt::MouseFocusReason);
        sectors->setCurrentIndex(sector);
        emit sectors->activated(sector);
    }

    QPoint rowCentre(int row) const
    {
        blocks()->scrollToItem(blocks()->item(row));
        return blocks()->visualItemRect(blocks()->item(row)).center();
    }
    void clickRow(int row) { QTest::mouseClick(blocks()->viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre(row)); }
    void doubleClickRow(int row) { fwtest::doubleClick(blocks()->viewport(), rowCentre(row)); }

    // Types into the editor opened on row and moves on by clicking another row.
    void editRow(int row, const QString& keys, int thenRow)
    {
        doubleClickRow(row);
        fwtest::typeReplacing(editor(), keys);
        clickRow(thenRow);
        QApplication::processEvents(); // the editor's warning comes a turn later
    }

    // Blocks of the trace lines of one library function since the last clear.
    static std::vector<int> blocksCalled(const QString& function)
    {
        std::vector<int> found;
        const QString start = function + u'(';
        for (const QString& line : traceLines())
            if (line.startsWith(start)) found.push_back(line.section(u',', 1, 1).trimmed().toInt());
        return found;
    }
    static std::vector<int> range(int first, int count)
    {
        std::vector<int> numbers;
        for (int b = first; b < first + count; ++b) numbers.push_back(b);
        return numbers;
    }

    int handle = 0;
    std::unique_ptr<CS70Dlg> dialog;
};

TEST_F(S70, OpensOnSectorZero)
{
    const QStringList expected = readableBlocks(0, 4);
    kelt_lab_trace_clear();
    open();
    EXPECT_EQ(dialog->itemAs<QComboBox>(IDC_S70_SECTOR)->currentIndex(), 0);
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(dialog->itemText(IDC_S70_BLOCK_NUMBERS), QStringLiteral("0\n1\n2\n3"));
    EXPECT_TRUE(dialog->itemAs<QRadioButton>(IDC_S70_KEYA)->isChecked());
    EXPECT_EQ(traceLines().filter(QStringLiteral("rk_authentication(")),
        QStringList { QStringLiteral("rk_authentication(%1, 0, 0) = 0").arg(handle) });
    EXPECT_TRUE(editor()->isHidden());
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
}

TEST_F(S70, EachSectorListsItsBlocksAndWriteSendsAllButTheTrailer)
{
    struct Case {
        int sector;
        const char* readWith;
        int first;
        int count;
        const char* labels;
    };
    const Case cases[] = {
        { 5, "rk_read", 20, 4, "20\n21\n22\n23" },
        { 33, "rk_read_S70", 144, 16,
            "144\n145\n146\n147\n148\n149\n150\n151\n152\n153\n154\n155\n156\n157\n158\n159" },
        { 32, "rk_read_S70", 128, 16,
            "128\n129\n130\n131\n132\n133\n134\n135\n136\n137\n138\n139\n140\n141\n142\n143" },
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sector);
        const QStringList expected = readableBlocks(c.first, c.count);
        kelt_lab_trace_clear();
        chooseSector(c.sector);
        EXPECT_EQ(rows(), expected);
        EXPECT_EQ(dialog->itemText(IDC_S70_BLOCK_NUMBERS), QString::fromLatin1(c.labels));
        EXPECT_EQ(blocksCalled(QString::fromLatin1(c.readWith)), range(c.first, c.count));
        if (c.count == 16) {
            EXPECT_EQ(std::vector<int>(std::begin(dialog->m_anBlocks), std::end(dialog->m_anBlocks)),
                range(c.first, 16));
        }

        boxes.clear();
        kelt_lab_trace_clear();
        fwtest::click(*dialog, IDC_S70_WRITE);
        EXPECT_EQ(boxes.texts(), QStringList { "Write success!" });
        EXPECT_EQ(blocksCalled(QStringLiteral("rk_write_S70")), range(c.first, c.count - 1));
        EXPECT_TRUE(traceLines().filter(QStringLiteral("rk_authentication(")).isEmpty());
    }
}

TEST_F(S70, KeyChoiceGivesTheKeyModeOfTheAuthentication)
{
    struct Case {
        int radio;
        int keySet;
        int mode;
    };
    const Case cases[] = {
        { IDC_S70_KEYB, 0, 4 },
        { IDC_S70_KEYA, 1, 1 },
        { IDC_S70_KEYB, 1, 5 },
        { IDC_S70_KEYA, 2, 2 },
        { IDC_S70_KEYB, 2, 6 },
        { IDC_S70_KEYA, 0, 0 },
    };
    const QStringList keyA = readableBlocks(20, 4);
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        fwtest::click(*dialog, c.radio);
        dialog->itemAs<QComboBox>(IDC_S70_KEY_SET)->setCurrentIndex(c.keySet);
        kelt_lab_trace_clear();
        chooseSector(5);
        EXPECT_EQ(traceLines().filter(QStringLiteral("rk_authentication(")),
            QStringList { QStringLiteral("rk_authentication(%1, %2, 5) = 0").arg(handle).arg(c.mode) });
        EXPECT_EQ(g_nKeyMode, c.mode);
        // Key B is readable with transport access bits: the card accepts it
        // but reads nothing with it, and every row shows the failure.
        EXPECT_EQ(rows(), c.mode >= 4 ? QStringList(4, QStringLiteral("Read Error!")) : keyA);
    }
}

TEST_F(S70, EditorOpensExactlyOverTheRowButNotOnTheTrailer)
{
    open();
    chooseSector(5);
    doubleClickRow(1);
    ASSERT_TRUE(editor()->isVisible());
    EXPECT_EQ(editor()->parentWidget(), blocks()->viewport());
    EXPECT_EQ(editor()->geometry(), blocks()->visualItemRect(blocks()->item(1)));
    EXPECT_EQ(editor()->text(), blockInLab(21));
    EXPECT_TRUE(editor()->hasFocus());
    EXPECT_EQ(dialog->m_nEditRow, 1);

    // Row 3 is the trailer of a four-row sector, a data row of a sixteen-row one.
    clickRow(3);
    doubleClickRow(3);
    EXPECT_EQ(boxes.texts(), QStringList { "This is the code block!" });
    EXPECT_TRUE(editor()->isHidden());

    chooseSector(33);
    boxes.clear();
    doubleClickRow(3);
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_TRUE(editor()->isVisible());
    EXPECT_EQ(editor()->geometry(), blocks()->visualItemRect(blocks()->item(3)));
    clickRow(0);
    doubleClickRow(15);
    EXPECT_EQ(boxes.texts(), QStringList { "This is the code block!" });
}

TEST_F(S70, OnlyAWholeBlockIsTakenIntoTheListAndWritten)
{
    open();
    chooseSector(5);
    const QStringList read = rows();

    // Typed in lower case, listed and written in upper case.
    const QString whole = hex(pattern(21, 7)).toLower();
    editRow(1, whole, 0);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
    EXPECT_EQ(rows().value(1), whole.toUpper());
    EXPECT_TRUE(editor()->isHidden());
    EXPECT_EQ(dialog->m_nEditRow, -1);

    editRow(2, QStringLiteral("0123456789"), 0);
    EXPECT_EQ(boxes.texts(), QStringList { "Length of chars inserted not enough!" });
    EXPECT_EQ(rows().value(2), read.value(2));

    // An edit still open when Write is pressed is committed first.
    boxes.clear();
    doubleClickRow(0);
    const QString atWrite = hex(pattern(20, 9));
    fwtest::typeReplacing(editor(), atWrite);
    fwtest::click(*dialog, IDC_S70_WRITE);
    EXPECT_EQ(boxes.texts(), QStringList { "Write success!" });
    EXPECT_EQ(cardBlocks(20, 3), (QStringList { atWrite, whole.toUpper(), read.value(2) }));
}

TEST_F(S70, AnotherSectorDropsTheEditOfTheOneBefore)
{
    open();
    chooseSector(5);
    doubleClickRow(1);
    fwtest::typeReplacing(editor(), hex(pattern(0, 3)));
    chooseSector(6); // the editor loses the focus holding a whole block
    const QStringList read = rows();
    clickRow(0);
    EXPECT_EQ(rows(), read);
    fwtest::click(*dialog, IDC_S70_WRITE);
    EXPECT_EQ(cardBlocks(24, 3), read.mid(0, 3));
    EXPECT_EQ(blockInLab(21), hex(pattern(21, 0)));
}

TEST_F(S70, SectorThatCannotBeReadLeavesTheListEmptyAndWriteWritesNothing)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString message;
    };
    const Case cases[] = {
        { "no card", [] { kelt_lab_remove_card(1, "field", nullptr); }, "Find card error!" },
        { "key refused", [this] { loadKey(0, 5, kWrongKey); }, "5Sector authentication error!" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kelt_lab_remove_card(1, "field", nullptr);
        ASSERT_EQ(kelt_lab_insert_card(1, "field", "mifare-s70", kS70Uid), 0);
        open();
        c.arrange();
        boxes.clear();
        chooseSector(5);
        EXPECT_EQ(boxes.texts(), QStringList { c.message });
        EXPECT_EQ(blocks()->count(), 0);

        boxes.clear();
        fwtest::doubleClick(blocks()->viewport(), QPoint(10, 10));
        EXPECT_EQ(boxes.texts(), QStringList { "ERRor :-1" });

        boxes.clear();
        kelt_lab_trace_clear();
        fwtest::click(*dialog, IDC_S70_WRITE);
        EXPECT_EQ(boxes.texts(), QStringList { "Write success!" });
        EXPECT_TRUE(traceLines().isEmpty());
    }
}

TEST_F(S70, RowThatCouldNotBeReadIsMarkedAndNotWritten)
{
    const QString trailer = readable(23);
    open();
    ASSERT_EQ(kelt_lab_fail_call("rk_read", 2, KELT_E_TRANSMISSION), 0);
    chooseSector(5);
    const QStringList read = rows();
    EXPECT_EQ(read, (QStringList { blockInLab(20), "Read Error!", blockInLab(22), trailer }));

    kelt_lab_trace_clear();
    fwtest::click(*dialog, IDC_S70_WRITE);
    EXPECT_EQ(boxes.texts(), QStringList { "Write success! Not written, as they could not be read: blocks 21" });
    EXPECT_EQ(blocksCalled(QStringLiteral("rk_write_S70")), (std::vector<int> { 20, 22 }));
    EXPECT_EQ(blockInLab(21), hex(pattern(21, 0)));

    // Typed over, the row holds data again and is written.
    boxes.clear();
    doubleClickRow(1);
    EXPECT_EQ(editor()->text(), QString());
    const QString typed = hex(pattern(21, 5));
    fwtest::typeReplacing(editor(), typed);
    kelt_lab_trace_clear();
    fwtest::click(*dialog, IDC_S70_WRITE);
    EXPECT_EQ(boxes.texts(), QStringList { "Write success!" });
    EXPECT_EQ(blocksCalled(QStringLiteral("rk_write_S70")), (std::vector<int> { 20, 21, 22 }));
    EXPECT_EQ(blockInLab(21), typed);
}

TEST_F(S70, WriteStopsAtTheFirstBlockTheCardRefuses)
{
    open();
    chooseSector(5);
    ASSERT_EQ(kelt_lab_fail_call("rk_write_S70", 2, KELT_E_TRANSMISSION), 0);
    kelt_lab_trace_clear();
    fwtest::click(*dialog, IDC_S70_WRITE);
    EXPECT_EQ(boxes.texts(), QStringList { "21" });
    EXPECT_EQ(blocksCalled(QStringLiteral("rk_write_S70")), (std::vector<int> { 20, 21 }));
}

} // namespace
