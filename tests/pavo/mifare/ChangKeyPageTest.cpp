// The Update Key page on the lab's card: the sector choice reading the
// trailer, the lock on the control word, Update's refusals, and a trailer
// written for real that the card then enforces.
#include "tests/pavo/mifare/MifareSheetFixture.h"

#include "pavo/mifare/ChangKeyPageDlg.h"
#include "pavo/res/ids.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>

#include <functional>
#include <vector>

using namespace mifaretest;

namespace {

using Page = ChangKeyPageDlg;

const QString kTransportAccess = QStringLiteral("ff078069");
const QString kConfirm = QStringLiteral("Control bits once changed,the data this sector may not be read, continue?");
const QString kUpdated = QStringLiteral("passwordUpdate success!");

// Picks a list entry as a user does: a click opens the list, Return takes the entry.
void choose(QComboBox* list, int index)
{
    fwtest::click(list);
    ASSERT_TRUE(list->view()->isVisible()) << "the list did not open";
    list->view()->setCurrentIndex(list->model()->index(index, 0));
    QTest::keyClick(list->view(), Qt::Key_Return);
}

class ChangKeyPageTest : public MifareSheetTest {
protected:
    void SetUp() override
    {
        MifareSheetTest::SetUp();
        loadLabKey(0);
    }

    Page& open()
    {
        openSheet(6);
        m_page = &showPage<Page>();
        return *m_page;
    }

    QComboBox* sectorList() const { return m_page->itemAs<QComboBox>(pavo::ids::IDC_UPDATE_SECTOR); }
    QLineEdit* controlWord() const { return m_page->itemAs<QLineEdit>(pavo::ids::IDC_UPDATE_CONTROL_WORD); }
    QString text(int id) const { return m_page->itemText(id); }
    void type(int id, const QString& keys) { fwtest::typeReplacing(m_page->item(id), keys); }

    void chooseSector(int sector)
    {
        kelt_lab_trace_clear();
        boxes.clear();
        choose(sectorList(), sector);
    }

    void press(int id)
    {
        kelt_lab_trace_clear();
        boxes.clear();
        fwtest::click(*m_page, id);
    }

    // Change Word answered Yes: the control word can be typed.
    void unlockControlWord()
    {
        boxes.answerNext(fw::IDYES);
        press(pavo::ids::IDC_UPDATE_CHANGE_WORD);
        ASSERT_FALSE(controlWord()->isReadOnly());
    }

    QString call(const QString& text) const { return text.arg(g_nReaderHandle); }

    Page* m_page = nullptr;
};

TEST_F(ChangKeyPageTest, ChoosingASectorShowsItsAccessBytesAndTheDefaultKey)
{
    open();
    EXPECT_TRUE(controlWord()->isReadOnly());
    EXPECT_EQ(sectorList()->currentText(), QStringLiteral("0"));

    chooseSector(1);

    EXPECT_EQ(boxes.texts(), QStringList());
    EXPECT_EQ(callsOf("rk_read"), QStringList { call(QStringLiteral("rk_read(%1, 7, data) = 0")) });
    EXPECT_EQ(text(pavo::ids::IDC_UPDATE_CONTROL_WORD), kTransportAccess.toUpper()) << "an upper-case edit";
    EXPECT_EQ(text(pavo::ids::IDC_UPDATE_KEYA), QString::fromLatin1(kLabKeyText));
    EXPECT_EQ(text(pavo::ids::IDC_UPDATE_KEYB), QString::fromLatin1(kLabKeyText));
    EXPECT_TRUE(controlWord()->isReadOnly());
}

TEST_F(ChangKeyPageTest, S70OffersFortySectorsAndReadsTheTrailersOfTheLargeOnes)
{
    putInField("mifare-s70");
    g_nTagType = kTagTypeS50; // as left by an earlier card
    open();
    EXPECT_EQ(g_nTagType, kTagTypeS70) << "the page's construction did not request the card";
    EXPECT_EQ(boxes.texts(), QStringList());
    ASSERT_EQ(sectorList()->count(), 40);
    EXPECT_EQ(sectorList()->itemText(39), QStringLiteral("39"));
    EXPECT_EQ(sectorList()->currentIndex(), -1);

    press(pavo::ids::IDC_UPDATE_WRITE);
    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Please enter the numbers!") });
    EXPECT_EQ(traceLines(), QStringList());

    chooseSector(32);
    EXPECT_EQ(callsOf("rk_read_S70"), QStringList { call(QStringLiteral("rk_read_S70(%1, 143, data) = 0")) });
    EXPECT_EQ(m_page->m_strControlWord, kTransportAccess);
    chooseSector(39);
    EXPECT_EQ(callsOf("rk_read_S70"), QStringList { call(QStringLiteral("rk_read_S70(%1, 255, data) = 0")) });
}

TEST_F(ChangKeyPageTest, SectorChoiceFailuresAreReportedAndFillNothing)
{
    struct Row {
        const char* what;
        std::function<void()> arrange;
        QString text;
    };
    const std::vector<Row> rows = {
        { "no card", [] { putInField(nullptr); }, QStringLiteral("Find card error!") },
        { "key set 2 not loaded", [] { g_nKeyMode = 1; }, QStringLiteral("1Sector authentication error!") },
        { "trailer unreadable", [] { ASSERT_EQ(kelt_lab_fail_call("rk_read", 1, 5), 0); },
            QStringLiteral("Readpassword failed!") },
        { "tag type of neither card", [] { g_nTagType = 0x0044; }, QStringLiteral("Readpassword failed!") },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        putInField("mifare-s50");
        g_nKeyMode = 0;
        kelt_lab_clear_faults();
        open();
        row.arrange();

        chooseSector(1);

        EXPECT_EQ(boxes.texts(), QStringList { row.text });
        for (const int id : { pavo::ids::IDC_UPDATE_KEYA, pavo::ids::IDC_UPDATE_KEYB, pavo::ids::IDC_UPDATE_CONTROL_WORD })
            EXPECT_EQ(text(id), QString()) << id;
    }
}

TEST_F(ChangKeyPageTest, ChangeWordAsksFirstAndAlwaysFocusesTheControlWord)
{
    open();
    chooseSector(1);

    boxes.answerNext(fw::IDNO);
    press(pavo::ids::IDC_UPDATE_CHANGE_WORD);
    EXPECT_EQ(boxes.texts(), QStringList { kConfirm });
    EXPECT_TRUE(controlWord()->isReadOnly());
    EXPECT_EQ(QApplication::focusWidget(), controlWord());

    unlockControlWord();
    press(pavo::ids::IDC_UPDATE_CHANGE_WORD);
    EXPECT_EQ(boxes.texts(), QStringList()) << "asked again for an unlocked edit";
    EXPECT_FALSE(controlWord()->isReadOnly());
}

TEST_F(ChangKeyPageTest, UpdateRefusesShortOrBrokenInputWithoutReachingTheCard)
{
    struct Row {
        int id;
        const char* typed;
        const char* text;
    };
    const Row rows[] = {
        { pavo::ids::IDC_UPDATE_KEYA, "3C8E51A9D27", "Password AThe median is not enough!" },
        { pavo::ids::IDC_UPDATE_KEYB, "3C8E51", "Password BThe median is not enough!" },
        { pavo::ids::IDC_UPDATE_CONTROL_WORD, "FF0780", "Control WordThe median is not enough!" },
        { pavo::ids::IDC_UPDATE_KEYA, "3C8E51A9  74", "Input data is incorrect!" },
        { pavo::ids::IDC_UPDATE_CONTROL_WORD, "FF07 069", "Input data is incorrect!" },
    };
    open();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        chooseSector(1);
        unlockControlWord();
        type(row.id, QString::fromLatin1(row.typed));

        press(pavo::ids::IDC_UPDATE_WRITE);

        EXPECT_EQ(boxes.texts(), QStringList { QString::fromLatin1(row.text) });
        EXPECT_EQ(traceLines(), QStringList());
        EXPECT_FALSE(controlWord()->isReadOnly()) << "locked without a write";
    }
}

TEST_F(ChangKeyPageTest, UpdateStoppedBeforeTheWriteLeavesTheControlWordUnlocked)
{
    open();
    chooseSector(1);
    unlockControlWord();
    g_nKeyMode = 1; // key set 2, never loaded

    press(pavo::ids::IDC_UPDATE_WRITE);

    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("1Sector authentication error!") });
    EXPECT_EQ(callsOf("rk_changeb3"), QStringList());
    EXPECT_FALSE(controlWord()->isReadOnly());
}

TEST_F(ChangKeyPageTest, FailedWriteStillLocksTheControlWord)
{
    open();
    chooseSector(1);
    unlockControlWord();
    ASSERT_EQ(kelt_lab_fail_call("rk_changeb3", 1, 5), 0);

    press(pavo::ids::IDC_UPDATE_WRITE);

    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("passwordUpdate failed!") });
    EXPECT_TRUE(controlWord()->isReadOnly());
    EXPECT_EQ(callsOf("rk_halt"), QStringList());
    EXPECT_EQ(blockInLab(7).mid(12, 8), QStringLiteral("FF078069"));
}

TEST_F(ChangKeyPageTest, WrittenAccessBytesAreEnforcedByTheCard)
{
    open();
    chooseSector(1);
    unlockControlWord();
    // Data blocks read-only (C1C2C3 010), the trailer as in transport (001).
    type(pavo::ids::IDC_UPDATE_CONTROL_WORD, QStringLiteral("8f078769"));
    EXPECT_EQ(text(pavo::ids::IDC_UPDATE_CONTROL_WORD), QStringLiteral("8F078769"));

    press(pavo::ids::IDC_UPDATE_WRITE);

    EXPECT_EQ(boxes.texts(), QStringList { kUpdated });
    EXPECT_EQ(callsOf("rk_changeb3"),
        QStringList { call(QStringLiteral("rk_changeb3(%1, 1, ******, 8F078769, 0, ******) = 0")) });
    EXPECT_EQ(callsOf("rk_halt"), QStringList { call(QStringLiteral("rk_halt(%1) = 0")) });
    EXPECT_TRUE(controlWord()->isReadOnly());

    chooseSector(1);
    EXPECT_EQ(m_page->m_strControlWord, QStringLiteral("8f078769"));

    uint32_t serial = 0;
    ASSERT_EQ(rk_card(g_nReaderHandle, kRequestAll, &serial), 0);
    ASSERT_EQ(rk_authentication(g_nReaderHandle, 0, 1), 0) << "the keys were not kept";
    unsigned char block[kBlockBufferBytes] = {};
    EXPECT_EQ(rk_read(g_nReaderHandle, 4, block), 0);
    const unsigned char data[kBlockBytes] = { 1, 2, 3 };
    EXPECT_NE(rk_write(g_nReaderHandle, 4, data), 0) << "a read-only block was written";
    EXPECT_EQ(blockInLab(4), QString(32, QLatin1Char('0')));
}

TEST_F(ChangKeyPageTest, UpdateOverASerialReaderLeavesTheCardAwake)
{
    // The default lab's serial reader on COM1, with an S50 in place of its Type A CPU card.
    const int serialReader = 2;
    ASSERT_EQ(kelt_lab_remove_card(serialReader, "field", "cpu"), 0) << kelt_lab_last_error();
    ASSERT_EQ(kelt_lab_insert_card(serialReader, "field", "mifare-s50", "5AC37E92"), 0) << kelt_lab_last_error();
    ASSERT_TRUE(frame().commands().execute(pavo::ids::ID_CLOSE_PORT));
    openPort(1);
    ASSERT_TRUE(g_bSerialPort);
    loadLabKey(0);
    open();
    chooseSector(1);

    press(pavo::ids::IDC_UPDATE_WRITE);

    EXPECT_EQ(boxes.texts(), QStringList { kUpdated });
    EXPECT_EQ(callsOf("rk_changeb3").size(), 1);
    EXPECT_EQ(callsOf("rk_halt"), QStringList());
}

} // namespace
