// What the contact memory card dialog tests share: the lab's USB reader opened
// as a user opens it, a card of the family under test in its contact slot,
// the card's memory as the lab holds it, and the list lines and in-place
// editor worked with the mouse and keys.
#pragma once

#include "tests/pavo/shell/ShellTest.h"

#include "pavo/contact/C42authenPageDlg.h"
#include "pavo/contact/C4442CardDlg.h"
#include "pavo/contact/ContactShared.h"
#include "pavo/res/ids_contact.h"
#include "kelt/include/kelt.h"
#include "kelt/include/kelt_lab.h"
#include "pavo/shell/Globals.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <vector>

// Texts in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace contacttest {

inline constexpr int kLabReader = 1;

class ContactTest : public shelltest::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        g_bPasswordVerified = false;
        ASSERT_NO_FATAL_FAILURE(arrangeLab());
        openPort(0);
        ASSERT_GT(g_nReaderHandle, 0);
        boxes.clear();
        kelt_lab_trace_clear();
    }

    // Readers and cards a test wants before the readers are opened.
    virtual void arrangeLab() { }

    // Replaces the card in the contact slot of reader (nullptr: leaves it empty).
    static void putInContactSlot(const char* family, int reader = kLabReader, bool factory = false)
    {
        kelt_lab_remove_card(reader, "contact", nullptr);
        if (family == nullptr) return;
        const int status = factory ? kelt_lab_insert_factory_card(reader, "contact", family, nullptr)
                                   : kelt_lab_insert_card(reader, "contact", family, nullptr);
        ASSERT_EQ(status, 0) << kelt_lab_last_error();
    }

    // One memory area of the card in the contact slot, as upper-case hex
    // without blanks ("" when there is no card or area).
    static QString cardArea(const char* area, int reader = kLabReader)
    {
        std::vector<char> dump(64 * 1024);
        if (kelt_lab_dump_card(reader, "contact", dump.data(), static_cast<int>(dump.size())) != 0) return {};
        QString hex;
        bool inArea = false;
        for (const QString& line : QString::fromLatin1(dump.data()).split(u'\n')) {
            if (line.startsWith(QLatin1String(area) + QLatin1String(" ("))) {
                inArea = true;
            } else if (inArea && line.size() > 5 && line.at(4) == u':') {
                hex += line.mid(5).remove(u' ');
            } else if (inArea) {
                break;
            }
        }
        return hex;
    }
    // count bytes of the main memory from address.
    static QString cardBytes(int address, int count, int reader = kLabReader)
    {
        return cardArea("main", reader).mid(2 * address, 2 * count);
    }

    // Trace lines of one library function since the trace was last cleared.
    static QStringList callsOf(const char* function)
    {
        return traceLines().filter(QRegularExpression(QStringLiteral("^%1\\(").arg(QLatin1String(function))));
    }

    static QStringList texts(const QListWidget* list)
    {
        QStringList lines;
        for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
        return lines;
    }

    static QPoint lineCentre(QListWidget* list, int line)
    {
        list->scrollToItem(list->item(line));
        return list->visualItemRect(list->item(line)).center();
    }
    static void clickLine(QListWidget* list, int line)
    {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, lineCentre(list, line));
    }
    static void doubleClickLine(QListWidget* list, int line)
    {
        fwtest::doubleClick(list->viewport(), lineCentre(list, line));
    }
    // Opens the editor on line, types keys from its start (overwriting
    // digits) and commits by clicking line thenLine.
    static void editLine(QListWidget* list, QLineEdit* editor, int line, const QString& keys, int thenLine)
    {
        doubleClickLine(list, line);
        EXPECT_TRUE(editor->isVisible()) << "no editor on line " << line;
        editor->setCursorPosition(0);
        fwtest::typeInto(editor, keys);
        clickLine(list, thenLine);
        QApplication::processEvents();
    }

    // Makes the dialog anew and shows it (dialogs initialise when shown).
    template <class Dialog, class... Args>
    Dialog& showNew(std::unique_ptr<Dialog>& dialog, Args... args)
    {
        return fwtest::showNew(dialog, args...);
    }
};

// The SLE4442 sheet on the card of the fixture's reader, its pages made
// active as a click on their tab would.
class Sle4442SheetTest : public ContactTest {
protected:
    void TearDown() override
    {
        dialog.reset();
        ContactTest::TearDown();
    }

    C4442CardDlg& open(int startPage)
    {
        showNew(dialog, startPage);
        return *dialog;
    }

    // Makes the page of class Page active, as a click on its tab.
    template <class Page>
    Page& showPage()
    {
        if (!dialog) open(0);
        fw::PropertySheet& sheet = dialog->sheet();
        for (int i = 0; i < sheet.GetPageCount(); ++i) {
            if (auto* page = qobject_cast<Page*>(sheet.GetPage(i))) {
                sheet.tabs()->setCurrentIndex(i);
                return *page;
            }
        }
        ADD_FAILURE() << "no such page";
        std::abort();
    }

    void verify(const QString& code)
    {
        auto& page = showPage<C42authenPageDlg>();
        fwtest::typeReplacing(page.item(pavo::ids::IDC_42_PASSWORD), code);
        fwtest::click(page, pavo::ids::IDC_42_VERIFY);
    }

    std::unique_ptr<C4442CardDlg> dialog;
};

} // namespace contacttest
