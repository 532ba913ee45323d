// What each edit of the dialogs does with typed text: the hex edits drop what
// is not a hex digit or a blank (on a multi-line edit as on a single-line one),
// the upper-case edits capitalise (on a multi-line edit too), the plain edits
// keep what is typed. One row per edit, across the areas.
#include "tests/pavo/shell/ShellTest.h"

#include "pavo/cards/CAt88rf020CmdDlg.h"
#include "pavo/cards/CIdCardDlg.h"
#include "pavo/cards/CUltralightCDlg.h"
#include "pavo/device/CMoreTestDlg.h"
#include "pavo/res/ids_device.h"
#include "pavo/res/ids_labels.h"
#include "pavo/res/ids_ultralight.h"
#include "pavo/shell/Globals.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <functional>
#include <memory>

using namespace pavo::ids;

namespace {

// A dialog made and shown for one row; window() is what the row's field is
// found in (a page of a sheet, or the dialog itself).
struct Opened {
    std::unique_ptr<fw::Dialog> dialog;
    fw::TemplateWindow* window = nullptr;
};

template <class Dialog>
Opened opened()
{
    std::unique_ptr<Dialog> dialog;
    fwtest::showNew(dialog);
    fw::TemplateWindow* window = dialog.get();
    return { std::move(dialog), window };
}

// More Test's pages initialise when they are first shown.
Opened moreTestPage(int index)
{
    std::unique_ptr<CMoreTestDlg> dialog;
    fwtest::showNew(dialog);
    dialog->sheet().SetActivePage(index);
    fw::TemplateWindow* page = index == 0 ? static_cast<fw::TemplateWindow*>(&dialog->comFuncTest())
                                          : static_cast<fw::TemplateWindow*>(&dialog->devFunTestPage());
    return { std::move(dialog), page };
}

bool isReadOnly(QWidget* field)
{
    if (auto* line = qobject_cast<QLineEdit*>(field)) return line->isReadOnly();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) return plain->isReadOnly();
    return true;
}

class EditFilters : public shelltest::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        openPort(0);
        ASSERT_GT(g_nReaderHandle, 0);
    }
};

TEST_F(EditFilters, EveryEditTakesWhatItsKindTakes)
{
    struct Row {
        const char* name;
        std::function<Opened()> open;
        int id;
        const char* shows; // after "a7c3 xyz!" is typed into the emptied field
    };
    const Row rows[] = {
        { "ID card list, multi-line upper case", opened<CIdCardDlg>, IDC_ID_SERIALS, "A7C3 XYZ!" },
        { "More Test key, hex", [] { return moreTestPage(0); }, IDC_COM_KEY, "a7c3 " },
        { "More Test source, hex", [] { return moreTestPage(0); }, IDC_COM_SOURCE, "a7c3 " },
        { "device functions hex source, hex", [] { return moreTestPage(1); }, IDC_DEV_HEX_SOURCE, "a7c3 " },
        // As long as two characters a byte of the setup length (1 at start).
        { "device functions data to write, upper-case hex", [] { return moreTestPage(1); }, IDC_DEV_WRITE_DATA, "A7" },
        { "Ultralight C new key, upper-case hex", opened<CUltralightCDlg>, IDC_ULC_NEW_KEY, "A7C3 " },
        { "Ultralight C log, an ordinary multi-line edit", opened<CUltralightCDlg>, IDC_ULC_LOG, "a7c3 xyz!" },
        { "AT88RF020 command, multi-line hex", opened<CAt88rf020CmdDlg>, IDC_ATCMD_COMMAND, "a7c3 " },
        { "AT88RF020 password, upper-case hex", opened<CAt88rf020CmdDlg>, IDC_ATCMD_PASSWORD, "A7C3 " },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Opened open = row.open();
        ASSERT_NE(open.window, nullptr);
        QWidget* field = open.window->item(row.id);
        ASSERT_NE(field, nullptr);
        EXPECT_FALSE(isReadOnly(field));
        open.window->setItemText(row.id, QString());
        fwtest::typeInto(field, QStringLiteral("a7c3 xyz!"));
        EXPECT_EQ(open.window->itemText(row.id), QString::fromLatin1(row.shows));
    }
}

TEST_F(EditFilters, AnUpperCaseEditCapitalisesTheProgramsTextToo)
{
    Opened ultralight = opened<CUltralightCDlg>();
    EXPECT_EQ(ultralight.window->itemText(IDC_ULC_NEW_KEY), QStringLiteral("C4E19B7A2D58F03E6A1B9C7D4E2F8A53"));
    Opened idCard = opened<CIdCardDlg>();
    idCard.window->setItemText(IDC_ID_SERIALS, QStringLiteral("06001259e3\nab"));
    EXPECT_EQ(idCard.window->itemText(IDC_ID_SERIALS), QStringLiteral("06001259E3\nAB"));
}

} // namespace
