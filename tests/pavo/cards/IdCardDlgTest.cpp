// The ID card dialog on the default lab's 125 kHz card: the list of numbers,
// newest first, clearing it, and a read without a card.
#include "tests/pavo/shell/ShellTest.h"

#include "pavo/cards/CIdCardDlg.h"
#include "pavo/cards/RegisterCardsDialogs.h"
#include "kelt/include/kelt.h"
#include "pavo/res/ids_labels.h"
#include "pavo/shell/Globals.h"
#include "pavo/shell/Operations.h"

#include <QPlainTextEdit>
#include <QTest>

#include <memory>
#include <ostream>

using namespace pavo::ids;

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

using shelltest::ShellTest;

class IdCard : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        handle = rk_init(KELT_PORT_USB, 0);
        ASSERT_GT(handle, 0) << kelt_lab_last_error();
        g_nReaderHandle = handle;
        g_bPortOpen = 1;
        dialog = std::make_unique<CIdCardDlg>();
        dialog->ensureInitialised();
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }
    void TearDown() override
    {
        dialog.reset();
        ShellTest::TearDown();
    }
    static void swapCard(const char* uid)
    {
        ASSERT_EQ(kelt_lab_remove_card(1, "field", "em4100"), 0);
        ASSERT_EQ(kelt_lab_insert_card(1, "field", "em4100", uid), 0) << kelt_lab_last_error();
    }
    QString shown() const { return dialog->itemText(IDC_ID_SERIALS); }

    int handle = 0;
    std::unique_ptr<CIdCardDlg> dialog;
};

TEST_F(IdCard, ReadsListTheNewestNumberFirst)
{
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("ID CARD    read card serial number"));
    EXPECT_EQ(shown(), QString());
    fwtest::click(*dialog, IDC_ID_READ);
    fwtest::click(*dialog, IDC_ID_READ);
    swapCard("0A12345678");
    fwtest::click(*dialog, IDC_ID_READ);
    EXPECT_EQ(dialog->m_strSerials, QStringLiteral("0A12345678\r\n06001259E3\r\n06001259E3\r\n"));
    // The edit shows each CR LF as one line break.
    EXPECT_EQ(shown(), QStringLiteral("0A12345678\n06001259E3\n06001259E3\n"));
    EXPECT_EQ(traceLines().filter(QStringLiteral("rk_read_SerialNumberID(%1, 10, number) = 0").arg(handle)).size(),
        3);
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(IdCard, ClearEmptiesTheListAndTheNextReadStandsAlone)
{
    fwtest::click(*dialog, IDC_ID_READ);
    fwtest::click(*dialog, IDC_ID_CLEAR);
    EXPECT_EQ(shown(), QString());
    EXPECT_EQ(dialog->m_strSerials, QString());
    fwtest::click(*dialog, IDC_ID_READ);
    EXPECT_EQ(dialog->m_strSerials, QStringLiteral("06001259E3\r\n"));
}

TEST_F(IdCard, AReadWithoutACardChangesNothingAndSaysNothing)
{
    fwtest::click(*dialog, IDC_ID_READ);
    ASSERT_EQ(kelt_lab_remove_card(1, "field", "em4100"), 0);
    fwtest::typeInto(dialog->item(IDC_ID_SERIALS), QStringLiteral("typed"));
    const QString before = shown();
    fwtest::click(*dialog, IDC_ID_READ);
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(dialog->m_strSerials, QStringLiteral("06001259E3\r\n"));
    EXPECT_TRUE(boxes.texts().isEmpty());

    // What was typed gives way to the list at the next successful read.
    ASSERT_EQ(kelt_lab_insert_card(1, "field", "em4100", "06001259E3"), 0);
    fwtest::click(*dialog, IDC_ID_READ);
    EXPECT_EQ(shown(), QStringLiteral("06001259E3\n06001259E3\n"));
}

TEST_F(IdCard, TheTreeOpensItWithoutACardTypeWarning)
{
    registerCardsDialogs();
    g_nCardType = 1;
    pavo::runOperation(30, nullptr);
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(modals.classNames(), QStringList { QStringLiteral("CIdCardDlg") });
}

} // namespace
