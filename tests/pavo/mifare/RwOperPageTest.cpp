// The Read and write page: the blocks it offers for the sector verified last,
// reads with the trailer's key A masked, and writes that leave trailers alone.
#include "tests/pavo/mifare/MifareSheetFixture.h"

#include "ui/controls/CRedStatic.h"
#include "pavo/mifare/RwOperPageDlg.h"
#include "pavo/res/ids.h"

#include <QComboBox>

using namespace pavo::ids;
using mifaretest::blockInLab;
using mifaretest::MifareSheetTest;

namespace {

class RwOperPage : public MifareSheetTest {
protected:
    // Verifies the sector with the lab's key on the card in the field and
    // turns to the Read and write page.
    RwOperPageDlg& pageOnSector(int sector)
    {
        loadLabKey(0);
        verifySector(sector);
        EXPECT_EQ(boxes.last(), QStringLiteral("Password authentication success!"));
        boxes.clear();
        kelt_lab_trace_clear();
        return showPage<RwOperPageDlg>();
    }

    static QStringList blocksOffered(RwOperPageDlg& page)
    {
        QStringList blocks;
        auto* list = page.itemAs<QComboBox>(IDC_BLOCKS);
        for (int i = 0; i < list->count(); ++i) blocks << list->itemText(i);
        return blocks;
    }

    // Picks a block of the list as the user does, then presses Read.
    static void readBlock(RwOperPageDlg& page, int block)
    {
        auto* list = page.itemAs<QComboBox>(IDC_BLOCKS);
        list->setCurrentIndex(list->findText(QString::number(block)));
        ASSERT_EQ(page.m_nBlock, block);
        fwtest::click(page, IDC_READ_BLOCK);
    }

    static bool editable(RwOperPageDlg& page, int id) { return !page.itemAs<QLineEdit>(id)->isReadOnly(); }
    static bool writable(RwOperPageDlg& page)
    {
        return page.item(IDC_WRITE_HEX)->isEnabled() && page.item(IDC_WRITE_ASCII)->isEnabled();
    }
};

TEST_F(RwOperPage, ReadBeforeAnyVerifyAsksForItAndTouchesNothing)
{
    auto& page = showPage<RwOperPageDlg>();
    page.itemAs<QLineEdit>(IDC_HEX_DATA)->setText(QStringLiteral("00112233"));
    fwtest::click(page, IDC_READ_BLOCK);
    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Password authentication first please!") });
    EXPECT_TRUE(traceLines().isEmpty());
    EXPECT_EQ(page.itemText(IDC_HEX_DATA), QStringLiteral("00112233"));
    EXPECT_TRUE(writable(page));
}

TEST_F(RwOperPage, OffersTheBlocksOfTheVerifiedSector)
{
    struct Row {
        const char* card;
        int sector;
        int first, last;
        int fifth; // the block of the fifth entry, 0 when there is none
    };
    const Row rows[] = {
        { "mifare-s50", 2, 8, 11, 0 },
        { "mifare-s70", 5, 20, 23, 0 },
        { "mifare-s70", 33, 144, 159, 148 },
        { "mifare-s70", 39, 240, 255, 244 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.card << " sector " << row.sector);
        putInField(row.card);
        auto& page = pageOnSector(row.sector);
        QStringList expected;
        for (int block = row.first; block <= row.last; ++block) expected << QString::number(block);
        EXPECT_EQ(blocksOffered(page), expected);
        EXPECT_EQ(page.itemText(IDC_BLOCK_RANGE), QStringLiteral("Block address:%1-%2").arg(row.first).arg(row.last));
        EXPECT_EQ(page.itemAs<QComboBox>(IDC_BLOCKS)->currentIndex(), 0);
        EXPECT_EQ(page.m_nBlock, row.first);
        if (row.fifth) {
            page.itemAs<QComboBox>(IDC_BLOCKS)->setCurrentIndex(4);
            EXPECT_EQ(page.m_nBlock, row.fifth);
        }
        // Back on another page and here again: the list is built afresh.
        showPage<AuthenPageDlg>();
        showPage<RwOperPageDlg>();
        EXPECT_EQ(page.m_nBlock, row.first);
    }
}

TEST_F(RwOperPage, AnUnknownTagTypeOffersNoBlocks)
{
    putInField("mifare-s50", "04A1B2C3D4E5F6"); // a 7-byte UID: tag type 0x44
    auto& page = showPage<RwOperPageDlg>();
    ASSERT_EQ(g_nTagType, 0x44);
    EXPECT_TRUE(blocksOffered(page).isEmpty());
    EXPECT_EQ(page.m_nBlock, 0);
    EXPECT_EQ(page.itemText(IDC_BLOCK_RANGE), QStringLiteral("Block address:0-3"));
}

TEST_F(RwOperPage, ReadShowsHexAndCharactersAndLeavesTheBlockWritable)
{
    auto& page = pageOnSector(2);
    readBlock(page, 9);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.last().toStdString();
    const QString hex = blockInLab(9);
    EXPECT_EQ(page.itemText(IDC_HEX_DATA), hex);
    EXPECT_EQ(callsOf("rk_authentication"),
        QStringList { QStringLiteral("rk_authentication(%1, 0, 2) = 0").arg(g_nReaderHandle) });
    EXPECT_EQ(callsOf("rk_read"), QStringList { QStringLiteral("rk_read(%1, 9, data) = 0").arg(g_nReaderHandle) });
    EXPECT_TRUE(editable(page, IDC_HEX_DATA));
    EXPECT_TRUE(editable(page, IDC_ASCII_DATA));
    EXPECT_TRUE(writable(page));
    EXPECT_EQ(page.itemText(IDC_RW_STATUS), QString());
    EXPECT_EQ(page.item(IDC_RW_STATUS)->font(), g_fontBold);
    EXPECT_NE(qobject_cast<CRedStatic*>(page.item(IDC_RW_STATUS)), nullptr);
}

TEST_F(RwOperPage, ATrailerIsShownWithKeyAMaskedAndCannotBeWritten)
{
    auto& page = pageOnSector(2);
    readBlock(page, 11);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.last().toStdString();
    const QString shown = page.itemText(IDC_HEX_DATA);
    EXPECT_EQ(shown.size(), 32);
    EXPECT_EQ(shown.left(12), QStringLiteral("************"));
    EXPECT_EQ(shown.mid(12), blockInLab(11).mid(12));
    EXPECT_EQ(page.itemText(IDC_RW_STATUS), QStringLiteral("This is the code block,************ the codes"));
    EXPECT_FALSE(editable(page, IDC_HEX_DATA));
    EXPECT_FALSE(editable(page, IDC_ASCII_DATA));
    EXPECT_FALSE(page.item(IDC_WRITE_HEX)->isEnabled());
    EXPECT_FALSE(page.item(IDC_WRITE_ASCII)->isEnabled());
    EXPECT_TRUE(page.m_bTrailer);

    // A failed read makes the edits writable again but leaves the buttons.
    ASSERT_EQ(kelt_lab_fail_call("rk_read", 1, KELT_E_AUTH_REFUSED), 0);
    readBlock(page, 8);
    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Readdata failed!,Reason: 3") });
    EXPECT_TRUE(editable(page, IDC_HEX_DATA));
    EXPECT_TRUE(editable(page, IDC_ASCII_DATA));
    EXPECT_FALSE(page.item(IDC_WRITE_HEX)->isEnabled());
    EXPECT_EQ(page.itemText(IDC_RW_STATUS), QString());
}

TEST_F(RwOperPage, BlockZeroIsReadOnly)
{
    auto& page = pageOnSector(0);
    readBlock(page, 0);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.last().toStdString();
    EXPECT_EQ(page.itemText(IDC_HEX_DATA), blockInLab(0));
    EXPECT_FALSE(page.item(IDC_WRITE_HEX)->isEnabled());
    EXPECT_FALSE(page.item(IDC_WRITE_ASCII)->isEnabled());
    EXPECT_FALSE(editable(page, IDC_HEX_DATA));
    EXPECT_EQ(page.itemText(IDC_RW_STATUS), QString());
    EXPECT_FALSE(page.m_bTrailer);
}

TEST_F(RwOperPage, ATrailerPickedAfterAReadIsNotWritten)
{
    auto& page = pageOnSector(2);
    readBlock(page, 8);
    auto* list = page.itemAs<QComboBox>(IDC_BLOCKS);
    list->setCurrentIndex(3);
    EXPECT_EQ(page.m_nBlock, 11);
    for (const int button : { IDC_WRITE_HEX, IDC_WRITE_ASCII }) {
        boxes.clear();
        fwtest::click(page, button);
        EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("This is the code block!") });
    }
    EXPECT_TRUE(callsOf("rk_write").isEmpty());
}

TEST_F(RwOperPage, AsciiWritesTheCharacterCodesAndReadsThemBack)
{
    auto& page = pageOnSector(2);
    readBlock(page, 9);
    fwtest::typeReplacing(page.item(IDC_ASCII_DATA), QStringLiteral("ABCDEFGHIJKLMNOP"));
    fwtest::click(page, IDC_WRITE_ASCII);
    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Writedata success!") });
    EXPECT_EQ(callsOf("rk_write"), QStringList { QStringLiteral("rk_write(%1, 9, 4142434445464748494A4B4C4D4E4F50) = 0").arg(g_nReaderHandle) });
    EXPECT_EQ(blockInLab(9), QStringLiteral("4142434445464748494A4B4C4D4E4F50"));

    page.itemAs<QLineEdit>(IDC_ASCII_DATA)->clear();
    page.itemAs<QLineEdit>(IDC_HEX_DATA)->clear();
    readBlock(page, 9);
    EXPECT_EQ(page.itemText(IDC_HEX_DATA), QStringLiteral("4142434445464748494A4B4C4D4E4F50"));
    EXPECT_EQ(page.itemText(IDC_ASCII_DATA), QStringLiteral("ABCDEFGHIJKLMNOP"));
}

TEST_F(RwOperPage, ABlockStartingWithZeroShowsNoCharactersButAllItsHex)
{
    auto& page = pageOnSector(2);
    readBlock(page, 10);
    const QString written = QStringLiteral("00414243445566778899AABBCCDDEEFF");
    fwtest::typeReplacing(page.item(IDC_HEX_DATA), written.toLower());
    fwtest::click(page, IDC_WRITE_HEX);
    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Writedata success!") });
    EXPECT_EQ(blockInLab(10), written);

    page.itemAs<QLineEdit>(IDC_ASCII_DATA)->setText(QStringLiteral("stale"));
    readBlock(page, 10);
    EXPECT_EQ(page.itemText(IDC_HEX_DATA), written);
    EXPECT_EQ(page.itemText(IDC_ASCII_DATA), QString());
}

TEST_F(RwOperPage, WritesRefuseShortOrUnreadableInput)
{
    auto& page = pageOnSector(2);
    readBlock(page, 9);
    struct Row {
        int edit;
        const char* text; // put in as a paste would, unfiltered
        int button;
        const char* message;
    };
    const Row rows[] = {
        { IDC_HEX_DATA, "0011223344556677889900112233445", IDC_WRITE_HEX, "Length of chars inserted not enough!" },
        { IDC_ASCII_DATA, "ABCDEFGHIJKLMNO", IDC_WRITE_ASCII, "Length of chars inserted not enough!" },
        { IDC_HEX_DATA, "00112233445566778899AABBCCDDEEGG", IDC_WRITE_HEX, "Input data is incorrect!" },
        { IDC_HEX_DATA, "0x112233445566778899AABBCCDDEEFF", IDC_WRITE_HEX, "Input data is incorrect!" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        boxes.clear();
        page.itemAs<QLineEdit>(row.edit)->setText(QString::fromLatin1(row.text));
        fwtest::click(page, row.button);
        EXPECT_EQ(boxes.texts(), QStringList { QString::fromLatin1(row.message) });
    }
    EXPECT_TRUE(callsOf("rk_write").isEmpty());
}

TEST_F(RwOperPage, AFailedWriteIsReported)
{
    auto& page = pageOnSector(2);
    readBlock(page, 9);
    const QString before = blockInLab(9);
    ASSERT_EQ(kelt_lab_fail_call("rk_write", 1, KELT_E_ACCESS_DENIED), 0);
    fwtest::typeReplacing(page.item(IDC_HEX_DATA), QStringLiteral("FFEEDDCCBBAA99887766554433221100"));
    fwtest::click(page, IDC_WRITE_HEX);
    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Writedata failed!") });
    EXPECT_EQ(blockInLab(9), before);
}

TEST_F(RwOperPage, AnS70IsReadAndWrittenWithItsOwnFunctions)
{
    putInField("mifare-s70");
    auto& page = pageOnSector(33);
    readBlock(page, 150);
    EXPECT_EQ(callsOf("rk_read_S70"), QStringList { QStringLiteral("rk_read_S70(%1, 150, data) = 0").arg(g_nReaderHandle) });
    fwtest::typeReplacing(page.item(IDC_ASCII_DATA), QStringLiteral("ABCDEFGHIJKLMNOP"));
    fwtest::click(page, IDC_WRITE_ASCII);
    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Writedata success!") });
    EXPECT_EQ(callsOf("rk_write_S70").size(), 1);
    EXPECT_EQ(blockInLab(150), QStringLiteral("4142434445464748494A4B4C4D4E4F50"));
    EXPECT_TRUE(callsOf("rk_read").isEmpty());
}

TEST_F(RwOperPage, ReadFailuresBeforeTheBlockIsRead)
{
    struct Row {
        const char* name;
        const char* failing; // function made to fail once, or nullptr
        bool cardGone;
        const char* message;
    };
    const Row rows[] = {
        { "no card", nullptr, true, "Find card error!" },
        { "authentication refused", "rk_authentication", false, "2Sector authentication error!" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        putInField("mifare-s50");
        auto& page = pageOnSector(2);
        if (row.failing) {
            ASSERT_EQ(kelt_lab_fail_call(row.failing, 1, KELT_E_AUTH_REFUSED), 0);
        }
        if (row.cardGone) putInField(nullptr);
        readBlock(page, 9);
        EXPECT_EQ(boxes.texts(), QStringList { QString::fromLatin1(row.message) });
        EXPECT_TRUE(callsOf("rk_read").isEmpty());
    }
}

// A sector verified on an S70 and a tag type of an S50 found since: the
// block is beyond the S50 and the page says so without reading.
TEST_F(RwOperPage, ABlockBeyondAnS50IsOutOfRange)
{
    g_bSectorVerified = true;
    g_nVerifiedSector = 20;
    g_nTagType = kTagTypeS50;
    auto& page = showPage<RwOperPageDlg>();
    EXPECT_EQ(page.m_nBlock, 80);
    fwtest::click(page, IDC_READ_BLOCK);
    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("block is out of range!") });
    EXPECT_TRUE(traceLines().isEmpty());
}

} // namespace
