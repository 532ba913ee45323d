// Both AT88RF020 dialogs on the default lab's card: the password offered by
// the key file (missing, short or damaged files included), Verify, the raw
// commands and their examples, the pages and the in-place editor, Write,
// the password change that rewrites the key file, COUNT and HALT.
#include "tests/pavo/shell/ShellTest.h"

#include "pavo/cards/CAt88rf020CmdDlg.h"
#include "pavo/cards/CAt88rf020Dlg.h"
#include "pavo/cards/RegisterCardsDialogs.h"
#include "kelt/include/kelt.h"
#include "pavo/res/ids_labels.h"
#include "pavo/shell/Globals.h"
#include "pavo/shell/KeyFile.h"
#include "pavo/shell/Operations.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QSettings>
#include <QTest>

#include <sys/stat.h>

#include <array>
#include <memory>
#include <ostream>

using namespace pavo::ids;

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

using shelltest::ShellTest;

const QString kPreset = QStringLiteral("3F6A1C9E0B7D2458");
const QString kNew = QStringLiteral("0123456789ABCDEF");
const QByteArray kPrefix = "AT88RF020 verify key: ";

class At88Dialogs : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        handle = rk_init(KELT_PORT_USB, 0);
        ASSERT_GT(handle, 0) << kelt_lab_last_error();
        ASSERT_EQ(rk_config_card(handle, 'B'), 0);
        g_nReaderHandle = handle;
        g_bPortOpen = 1;
        g_nCardType = 2;
        // A key file of the test's own, as the shell makes it: 0600 in a 0700 folder.
        const QString folder = shelltest::privateRoot() + QStringLiteral("/keys-") + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_TRUE(QDir().mkpath(folder));
        ::chmod(QFile::encodeName(folder).constData(), 0700);
        keyFile = folder + QStringLiteral("/keys.txt");
        QSettings(QString::fromLatin1(pavo::kSettingsOrganisation), QString::fromLatin1(pavo::kSettingsApplication))
            .setValue(QString::fromLatin1(pavo::kKeyFileSetting), keyFile);
        writeKeyFile(kPrefix + kPreset.toLatin1());
        kelt_lab_trace_clear();
    }
    void TearDown() override
    {
        pages.reset();
        command.reset();
        ShellTest::TearDown();
    }

    void writeKeyFile(const QByteArray& bytes)
    {
        QFile file(keyFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        ::chmod(QFile::encodeName(keyFile).constData(), 0600);
    }
    QByteArray keyFileBytes() const
    {
        QFile file(keyFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    template <class Dialog>
    Dialog& show(std::unique_ptr<Dialog>& dialog)
    {
        dialog = std::make_unique<Dialog>();
        dialog->ensureInitialised();
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        return *dialog;
    }
    CAt88rf020CmdDlg& openCommand() { return show(command); }
    CAt88rf020Dlg& openPages() { return show(pages); }

    QString log() const { return command->m_strLog; }
    QString status() const { return pages->itemText(IDC_AT_STATUS); }
    QListWidget* list() const { return pages->itemAs<QListWidget>(IDC_AT_PAGES); }
    QStringList lines() const
    {
        QStringList texts;
        for (int i = 0; i < list()->count(); ++i) texts << list()->item(i)->text();
        return texts;
    }
    bool enabled(fw::Dialog& dialog, int id) const { return dialog.item(id)->isEnabled(); }

    // A page of the card, read through the library after a check with password.
    QString page(int number, const QString& password = kPreset) const
    {
        std::array<unsigned char, 14> atqb {};
        unsigned char key[8] = {};
        unsigned char data[8] = {};
        a_hex(key, password.toLatin1().constData(), 8);
        if (rk_request_b(handle, 0, 0, 0, atqb.data()) != 0 || rk_attrib(handle, atqb.data() + 1, 0) != 0 || rk_check_at(handle, 0, key) != 0 || rk_read_at(handle, static_cast<unsigned char>(number), key, data) != 0)
            return {};
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(data), 8).toHex(' ').toUpper());
    }
    QStringList calls(const QString& function) const { return traceLines().filter(function + u'('); }

    void verifyPages(const QString& password = kPreset)
    {
        auto* edit = pages->itemAs<QLineEdit>(IDC_AT_PASSWORD);
        edit->setText(password);
        fwtest::click(*pages, IDC_AT_VERIFY);
    }

    int handle = 0;
    QString keyFile;
    std::unique_ptr<CAt88rf020CmdDlg> command;
    std::unique_ptr<CAt88rf020Dlg> pages;
};

TEST_F(At88Dialogs, BothOpenWithThePasswordOfTheKeyFileAndTheCardControlsOff)
{
    openCommand();
    EXPECT_EQ(command->windowTitle(), QStringLiteral("AT88RF020 CARD"));
    EXPECT_EQ(command->itemText(IDC_ATCMD_PASSWORD), kPreset);
    EXPECT_EQ(log(), QString());
    EXPECT_EQ(command->itemAs<QComboBox>(IDC_ATCMD_EXAMPLES)->currentText(), QStringLiteral("[ example ]"));
    for (int id : { IDC_ATCMD_EXAMPLES, IDC_ATCMD_NEW_PASSWORD, IDC_ATCMD_UPDATE, IDC_ATCMD_TRANSMIT })
        EXPECT_FALSE(enabled(*command, id)) << id;
    EXPECT_TRUE(enabled(*command, IDC_ATCMD_PAGES));

    openPages();
    EXPECT_EQ(pages->itemText(IDC_AT_PASSWORD), kPreset);
    for (int id : { IDC_AT_NEW_PASSWORD, IDC_AT_READ_LOW, IDC_AT_READ_HIGH, IDC_AT_WRITE, IDC_AT_UPDATE,
             IDC_AT_UPDATE_KEY })
        EXPECT_FALSE(enabled(*pages, id)) << id;
    EXPECT_TRUE(enabled(*pages, IDC_AT_COUNT));
    EXPECT_TRUE(enabled(*pages, IDC_AT_HALT));
    EXPECT_EQ(std::vector<unsigned char>(std::begin(pages->m_abKey), std::end(pages->m_abKey)),
        std::vector<unsigned char>(8, 0));
    EXPECT_TRUE(traceLines().isEmpty()) << "opening calls nothing";
}

TEST_F(At88Dialogs, AKeyFileMissingOrShortOffersNoPasswordAndAnyOtherOffersItsSixteenCharacters)
{
    struct Case {
        const char* name;
        QByteArray bytes; // empty name: no file at all
        const char* offered;
    };
    const Case cases[] = {
        { "missing", {}, "" },
        { "empty, as the shell creates it", "", "" },
        { "short", kPrefix + "3F6A1C9E", "" },
        { "not hex, offered as it stands", kPrefix + "3F6A 1C9E0B7D24Z", "3F6A 1C9E0B7D24Z" },
        { "cut at a zero byte", kPrefix + QByteArray("3F6A\0"
                                                     "1C9E0B7D24Z",
                                    16),
            "3F6A" },
        { "typed in lower case", kPrefix + "3f6a1c9e0b7d2458", "3f6a1c9e0b7d2458" },
        { "longer than a record", kPrefix + kNew.toLatin1() + "\r\nmore", "0123456789ABCDEF" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(keyFile);
        if (std::string(c.name) != "missing") writeKeyFile(c.bytes);
        openCommand();
        // The command dialog's field is an upper-case edit, the page dialog's is not.
        EXPECT_EQ(command->itemText(IDC_ATCMD_PASSWORD), QString::fromLatin1(c.offered).toUpper());
        openPages();
        EXPECT_EQ(pages->itemText(IDC_AT_PASSWORD), QString::fromLatin1(c.offered));
    }
}

TEST_F(At88Dialogs, VerifyEnablesTheCardControlsOnlyForTheRightPassword)
{
    openCommand();
    auto* password = command->itemAs<QLineEdit>(IDC_ATCMD_PASSWORD);
    password->setText(QStringLiteral("3F6A"));
    fwtest::click(*command, IDC_ATCMD_VERIFY);
    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Length of chars inserted not enough!") });
    EXPECT_TRUE(calls(QStringLiteral("rk_request_b")).isEmpty());

    password->setText(kNew);
    fwtest::click(*command, IDC_ATCMD_VERIFY);
    EXPECT_FALSE(enabled(*command, IDC_ATCMD_TRANSMIT));
    password->setText(kPreset);
    fwtest::click(*command, IDC_ATCMD_VERIFY);
    EXPECT_TRUE(enabled(*command, IDC_ATCMD_TRANSMIT));
    ASSERT_EQ(kelt_lab_fail_call("rk_check_at", 1, KELT_E_AUTH_REFUSED), 0);
    fwtest::click(*command, IDC_ATCMD_VERIFY);
    EXPECT_FALSE(enabled(*command, IDC_ATCMD_TRANSMIT)) << "a refused Verify turns them off again";
    ASSERT_EQ(kelt_lab_remove_card(1, "field", "at88rf020"), 0);
    fwtest::click(*command, IDC_ATCMD_VERIFY);
    EXPECT_EQ(log(), QStringLiteral("Authenticate failed!\r\nAuthenticate success!\r\nAuthenticate failed!\r\n"
                                    "Find card failed!\r\n"));
    for (const QString& line : traceLines()) EXPECT_FALSE(line.contains(QStringLiteral("3F 6A"))) << line.toStdString();
}

TEST_F(At88Dialogs, ExamplesAndTypedCommandsGoToTheCardAndTheLogShowsTheAnswer)
{
    openCommand();
    fwtest::click(*command, IDC_ATCMD_VERIFY);
    auto* examples = command->itemAs<QComboBox>(IDC_ATCMD_EXAMPLES);
    ASSERT_EQ(examples->count(), 3);
    auto choose = [&](int index) {
        examples->setCurrentIndex(index);
        emit examples->activated(index);
    };
    fwtest::click(*command, IDC_ATCMD_CLEAR);
    EXPECT_EQ(log(), QString());

    choose(2); // writes 11 .. 88 to page 9
    choose(1); // reads it back
    EXPECT_EQ(log(), QStringLiteral("Command success!\r\n00\r\nCommand success!\r\n001122334455667788\r\n"));
    kelt_lab_trace_clear();
    choose(0);
    EXPECT_TRUE(calls(QStringLiteral("rk_CommandLink_at")).isEmpty()) << "[ example ] sends nothing";

    struct Case {
        const char* typed;
        const char* logged;
    };
    const std::string tooLong(2 * 256, '0');
    const Case cases[] = {
        { "", "The median is not enough!\r\n" },
        { "03XY", "Input data is incorrect!\r\n" },
        { "0", "Command failed!\r\n" }, // no whole byte: an empty command goes, which the reader refuses
        { tooLong.c_str(),
            "The command is longer than 255 bytes. Nothing was sent.\r\n" },
        { "03030000000000000000", "Command failed!\r\n" }, // page 3 never reads
        { "030100000000000000000", "Command success!\r\n000000000000000000\r\n" }, // an odd last digit is left out
    };
    auto* edit = command->item(IDC_ATCMD_COMMAND);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        fwtest::click(*command, IDC_ATCMD_CLEAR);
        command->setItemText(IDC_ATCMD_COMMAND, QString::fromLatin1(c.typed));
        fwtest::click(*command, IDC_ATCMD_TRANSMIT);
        EXPECT_EQ(log(), QString::fromLatin1(c.logged));
    }
    EXPECT_EQ(calls(QStringLiteral("rk_CommandLink_at")).size(), 3) << "nothing sent for a refused text";
    EXPECT_NE(edit, nullptr);
    EXPECT_EQ(page(9), QStringLiteral("11 22 33 44 55 66 77 88"));
}

TEST_F(At88Dialogs, ANewPasswordThatIsNotHexIsRefusedAndTheCardKeepsItsPassword)
{
    const QString withBlank = QStringLiteral("0123 56789ABCDEF");
    openCommand();
    fwtest::click(*command, IDC_ATCMD_VERIFY);
    fwtest::typeReplacing(command->item(IDC_ATCMD_NEW_PASSWORD), withBlank);
    ASSERT_EQ(command->itemText(IDC_ATCMD_NEW_PASSWORD), withBlank) << "the field takes blanks";
    kelt_lab_trace_clear();
    fwtest::click(*command, IDC_ATCMD_UPDATE);
    EXPECT_TRUE(log().endsWith(QStringLiteral("Input data is incorrect!\r\n"))) << log().toStdString();

    openPages();
    verifyPages();
    fwtest::click(*pages, IDC_AT_UPDATE_KEY);
    fwtest::typeReplacing(pages->item(IDC_AT_NEW_PASSWORD), withBlank);
    fwtest::click(*pages, IDC_AT_UPDATE);
    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Update failed!") });

    EXPECT_TRUE(calls(QStringLiteral("rk_changekey_at")).isEmpty());
    EXPECT_EQ(keyFileBytes(), kPrefix + kPreset.toLatin1());
    EXPECT_EQ(page(4, kPreset), QStringLiteral("4B 45 4C 54 20 4C 41 42")) << "the card keeps its password";
}

TEST_F(At88Dialogs, APasswordChangeRewritesTheKeyFileAndTheNextOpeningOffersIt)
{
    openCommand();
    fwtest::click(*command, IDC_ATCMD_VERIFY);
    command->itemAs<QLineEdit>(IDC_ATCMD_NEW_PASSWORD)->setText(QStringLiteral("0123"));
    fwtest::click(*command, IDC_ATCMD_UPDATE);
    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Length of chars inserted not enough!") });

    command->itemAs<QLineEdit>(IDC_ATCMD_NEW_PASSWORD)->setText(kNew);
    fwtest::click(*command, IDC_ATCMD_UPDATE);
    EXPECT_TRUE(log().endsWith(QStringLiteral("Authenticate success!\r\nUpdate success!\r\n"))) << log().toStdString();
    EXPECT_FALSE(enabled(*command, IDC_ATCMD_TRANSMIT)) << "verify again with the new password";
    EXPECT_EQ(keyFileBytes(), kPrefix + kNew.toLatin1());
    EXPECT_EQ(keyFileBytes().size(), 38);
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(keyFile).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(page(4, kPreset), QString()) << "the old password no longer opens the pages";
    EXPECT_EQ(page(4, kNew), QStringLiteral("4B 45 4C 54 20 4C 41 42"));

    openCommand();
    EXPECT_EQ(command->itemText(IDC_ATCMD_PASSWORD), kNew);
    fwtest::click(*command, IDC_ATCMD_VERIFY);
    EXPECT_EQ(log(), QStringLiteral("Authenticate success!\r\n"));
}

TEST_F(At88Dialogs, APasswordChangeWithoutAKeyFileSaysSoAndKeepsTheControls)
{
    openCommand();
    fwtest::click(*command, IDC_ATCMD_VERIFY);
    QFile::remove(keyFile);
    command->itemAs<QLineEdit>(IDC_ATCMD_NEW_PASSWORD)->setText(kNew);
    fwtest::click(*command, IDC_ATCMD_UPDATE);
    EXPECT_EQ(log(), QStringLiteral("Authenticate success!\r\nThe key file %1 could not be written!\r\nUpdate success!\r\n").arg(keyFile));
    EXPECT_FALSE(QFileInfo::exists(keyFile)) << "never created here";
    EXPECT_TRUE(enabled(*command, IDC_ATCMD_TRANSMIT));
    EXPECT_EQ(page(4, kNew), QStringLiteral("4B 45 4C 54 20 4C 41 42")) << "the card took it all the same";

    // A refused change leaves card and file alone.
    writeKeyFile(kPrefix + kPreset.toLatin1());
    fwtest::click(*command, IDC_ATCMD_CLEAR);
    command->itemAs<QLineEdit>(IDC_ATCMD_PASSWORD)->setText(kNew);
    fwtest::click(*command, IDC_ATCMD_VERIFY);
    ASSERT_EQ(kelt_lab_fail_call("rk_changekey_at", 1, KELT_E_ACCESS_DENIED), 0);
    fwtest::click(*command, IDC_ATCMD_UPDATE);
    EXPECT_EQ(log(), QStringLiteral("Authenticate success!\r\nUpdate failed!\r\n"));
    EXPECT_EQ(keyFileBytes(), kPrefix + kPreset.toLatin1());
}

TEST_F(At88Dialogs, TheApplicationButtonOpensThePageDialogAndTheTreeWarnsOfAnotherType)
{
    openCommand();
    fwtest::click(*command, IDC_ATCMD_PAGES);
    EXPECT_EQ(modals.classNames(), QStringList { QStringLiteral("CAt88rf020Dlg") });

    registerCardsDialogs();
    g_nCardType = 1;
    boxes.clear();
    pavo::runOperation(18, nullptr);
    EXPECT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.last().contains(QStringLiteral("TYPE B")) || boxes.last().contains(QStringLiteral("TYPEB")))
        << boxes.last().toStdString();
    EXPECT_EQ(modals.classNames().last(), QStringLiteral("CAt88rf020CmdDlg"));
}

TEST_F(At88Dialogs, PagesReadAfterVerifyWithThePasswordPageHidden)
{
    openPages();
    verifyPages(kNew);
    EXPECT_EQ(status(), QStringLiteral("Authenticate failed!"));
    EXPECT_FALSE(enabled(*pages, IDC_AT_READ_LOW));
    verifyPages();
    EXPECT_EQ(status(), QStringLiteral("Authenticate success!"));
    EXPECT_TRUE(enabled(*pages, IDC_AT_READ_LOW));
    EXPECT_TRUE(enabled(*pages, IDC_AT_UPDATE_KEY));
    EXPECT_FALSE(enabled(*pages, IDC_AT_UPDATE)) << "until update key is checked";

    fwtest::click(*pages, IDC_AT_READ_LOW);
    ASSERT_EQ(lines().size(), 16);
    EXPECT_EQ(lines()[0], QStringLiteral("3C 5A 7E 91 00 00 00 00"));
    EXPECT_EQ(lines()[3], QStringLiteral("** ** ** ** ** ** ** **"));
    EXPECT_EQ(lines()[4], QStringLiteral("4B 45 4C 54 20 4C 41 42"));
    QStringList expected;
    for (int p = 0; p < 16; ++p) expected << QStringLiteral("Read the%1").arg(p, 2, 10, QLatin1Char('0'));
    for (int p = 0; p < 16; ++p) expected[p] += p == 3 ? QStringLiteral("page failed!") : QStringLiteral("page success!");
    EXPECT_EQ(status(), expected.join(u'\n')) << "the card never reads page 3";
    EXPECT_FALSE(enabled(*pages, IDC_AT_READ_LOW)) << "every read needs a new Verify";

    verifyPages();
    fwtest::click(*pages, IDC_AT_READ_HIGH);
    EXPECT_EQ(pages->itemText(IDC_AT_LINE_NUMBERS),
        QStringLiteral("16\n17\n18\n19\n20\n21\n22\n23\n24\n25\n26\n27\n28\n29\n30\n31"));
    EXPECT_EQ(pages->m_nPage, 2);
    EXPECT_EQ(lines().size(), 16);
}

TEST_F(At88Dialogs, WriteOfTheFirstSetWritesPagesFourToFifteen)
{
    openPages();
    verifyPages();
    fwtest::click(*pages, IDC_AT_READ_LOW);
    // The identity, counter and password lines cannot be opened.
    for (int line : { 0, 2, 3, 5 }) {
        list()->setCurrentRow(line);
        emit list()->itemDoubleClicked(list()->item(line));
        EXPECT_EQ(pages->m_nEditLine, line == 5 ? 5 : -1) << line;
    }
    auto* editor = pages->itemAs<QLineEdit>(IDC_AT_EDITOR);
    ASSERT_TRUE(editor->isVisible());
    editor->setCursorPosition(0);
    fwtest::typeInto(editor, QStringLiteral("A1 B2 C3 D4 E5 F6 07 18"));
    list()->setCurrentRow(6);
    EXPECT_EQ(lines()[5], QStringLiteral("A1 B2 C3 D4 E5 F6 07 18"));

    verifyPages();
    kelt_lab_trace_clear();
    fwtest::click(*pages, IDC_AT_WRITE);
    QString expected = QStringLiteral("\n\n\n\n");
    for (int p = 4; p < 16; ++p) expected += QStringLiteral("Write the%1page success!\n").arg(p, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(status(), expected);
    EXPECT_EQ(calls(QStringLiteral("rk_write_at")).size(), 12);
    EXPECT_EQ(page(5), QStringLiteral("A1 B2 C3 D4 E5 F6 07 18"));
    EXPECT_FALSE(enabled(*pages, IDC_AT_WRITE));
}

TEST_F(At88Dialogs, ABlankLineEndsWriteSilentlyAndABadLineStopsItBeforeAnyPage)
{
    openPages();
    verifyPages();
    fwtest::click(*pages, IDC_AT_READ_LOW);
    verifyPages();
    list()->item(9)->setText(QStringLiteral("12 34"));
    kelt_lab_trace_clear();
    fwtest::click(*pages, IDC_AT_WRITE);
    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Line 9 is not 8 hex bytes, nothing written!") });
    EXPECT_TRUE(calls(QStringLiteral("rk_write_at")).isEmpty());

    list()->item(9)->setText(QString());
    const QString before = status();
    fwtest::click(*pages, IDC_AT_WRITE);
    EXPECT_EQ(status(), before);
    EXPECT_TRUE(enabled(*pages, IDC_AT_WRITE));
    EXPECT_EQ(calls(QStringLiteral("rk_write_at")).size(), 5) << "pages 4 to 8, before the blank line";

    // In the second set the message names the page the row shows.
    verifyPages();
    fwtest::click(*pages, IDC_AT_READ_HIGH);
    verifyPages();
    list()->item(9)->setText(QStringLiteral("12 34"));
    boxes.clear();
    kelt_lab_trace_clear();
    fwtest::click(*pages, IDC_AT_WRITE);
    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Line 25 is not 8 hex bytes, nothing written!") });
    EXPECT_TRUE(calls(QStringLiteral("rk_write_at")).isEmpty());
}

TEST_F(At88Dialogs, UpdatePwdRewritesTheKeyFileAndCountAndHaltUseTheLastVerifiedPassword)
{
    openPages();
    fwtest::click(*pages, IDC_AT_COUNT);
    EXPECT_EQ(status(), QStringLiteral("rk_count_at Error!")) << "zeros before the first Verify";
    verifyPages();
    fwtest::click(*pages, IDC_AT_COUNT);
    EXPECT_EQ(status(), QStringLiteral("rk_count_at OK!"));
    EXPECT_TRUE(page(2).startsWith(QStringLiteral("01 00"))) << page(2).toStdString();

    verifyPages();
    fwtest::click(*pages, IDC_AT_UPDATE_KEY);
    EXPECT_TRUE(enabled(*pages, IDC_AT_UPDATE));
    pages->itemAs<QLineEdit>(IDC_AT_NEW_PASSWORD)->setText(kNew);
    fwtest::click(*pages, IDC_AT_UPDATE);
    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral("Update success!") });
    EXPECT_EQ(keyFileBytes(), kPrefix + kNew.toLatin1());
    EXPECT_FALSE(enabled(*pages, IDC_AT_UPDATE));

    verifyPages(kNew);
    fwtest::click(*pages, IDC_AT_HALT);
    EXPECT_EQ(status(), QStringLiteral("rk_halt_at OK!"));
    fwtest::click(*pages, IDC_AT_HALT);
    EXPECT_EQ(status(), QStringLiteral("rk_halt_at Error!")) << "a halted card answers nothing";
}

} // namespace
