// Setting the contactless protocol, the reader's version and the query of the
// card type in the field.
#include "tests/pavo/shell/ShellTest.h"

#include "ui/controls/CBlueStatic.h"
#include "pavo/res/ids.h"
#include "pavo/shell/CCardTypeDlg.h"
#include "pavo/shell/CMainFrame.h"
#include "pavo/shell/CReaderVersionDlg.h"
#include "pavo/shell/Globals.h"

using namespace pavo::ids;

namespace {

using shelltest::ShellTest;

class CardType : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        frame(); // the fonts, as at start-up; its construction resets the connection state
        handle = rk_init(KELT_PORT_USB, 0);
        ASSERT_GT(handle, 0);
        g_nReaderHandle = handle;
        g_bPortOpen = 1;
    }
    int handle = 0;
};

TEST_F(CardType, ButtonsSetTheProtocolAndReportTheResult)
{
    struct Row {
        int button;
        int failWith; // 0: the reader accepts
        const char* text;
        int cardType;
    };
    const Row rows[] = {
        { IDC_TYPEB, 0, "Setup card typeTYPEB success!", 2 },
        { IDC_ISO15693, 0, "Setup card typeISO15693 success!", 3 },
        { IDC_TYPEA, KELT_E_BAD_ARGUMENT, "Setup card typeTYPEA failed!", 3 },
        { IDC_TYPEA, 0, "Setup card typeTYPEA success!", 1 },
    };
    CCardTypeDlg dialog;
    dialog.ensureInitialised();
    // The dialog keeps the reader current when it was opened.
    g_nReaderHandle = 0;
    auto* result = dialog.itemAs<CBlueStatic>(IDC_CARD_TYPE_RESULT);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->text(), QString());
    EXPECT_EQ(result->font(), g_fontBold);

    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        if (row.failWith) {
            ASSERT_EQ(kelt_lab_fail_call("rk_config_card", 1, row.failWith), 0);
        }
        kelt_lab_trace_clear();
        fwtest::click(dialog, row.button);
        EXPECT_EQ(result->text(), QString::fromLatin1(row.text));
        EXPECT_EQ(g_nCardType, row.cardType);
        EXPECT_TRUE(traceLines().value(0).startsWith(QStringLiteral("rk_config_card(%1, ").arg(handle)));
    }
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(CardType, VersionDialogShowsTheCurrentReadersVersion)
{
    CReaderVersionDlg dialog;
    dialog.ensureInitialised();
    EXPECT_EQ(dialog.itemText(IDC_VERSION_TEXT), QStringLiteral(KELT_LAB_DEFAULT_USB_VERSION));
    EXPECT_NE(dialog.itemAs<CBlueStatic>(IDC_VERSION_TEXT), nullptr);

    g_nReaderHandle = 0; // a failed read shows the cleared buffer
    CReaderVersionDlg none;
    none.ensureInitialised();
    EXPECT_EQ(none.itemText(IDC_VERSION_TEXT), QString());
}

TEST_F(CardType, QueryNamesTheCardInTheFieldInPaneTwo)
{
    struct Row {
        const char* family; // nullptr: empty field
        const char* uid;
        const char* text;
    };
    const Row rows[] = {
        { "mifare-s50", "5AC37E91", "Current Card Type: Mifare one" },
        { "mifare-s70", "11223344", "Current Card Type: S70" },
        { "mifare-s70", "04112233445566", "Current Card Type: " }, // tag type 0x42 has no name
        { nullptr, nullptr, "Find card error!" },
    };
    frame().commands().refresh();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        kelt_lab_remove_card(1, "field", nullptr);
        if (row.family) {
            ASSERT_EQ(kelt_lab_insert_card(1, "field", row.family, row.uid), 0) << kelt_lab_last_error();
        }
        // The toolbar button and the menu item do the same.
        for (int command : { ID_GET_CARD_TYPE, ID_CARD_TEST }) {
            frame().SetPaneText(kPaneCardType, QString());
            EXPECT_TRUE(frame().commands().execute(command));
            EXPECT_EQ(frame().PaneText(kPaneCardType), QString::fromLatin1(row.text)) << command;
        }
    }
}

} // namespace
