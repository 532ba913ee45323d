// Every dialog and form of Corvid as a user meets it, in its Chinese texts:
// each text fits its control, each form fits the pane the frame gives it, and
// a screen reader hears each control for what it is, by its own name.
#include "tests/corvid/CorvidTest.h"
#include "tests/support/AccessibleTree.h"
#include "tests/support/TextFit.h"

#include "corvid/CAboutDlg.h"
#include "corvid/COpenPortDlg.h"
#include "corvid/res/ids.h"

#include <QApplication>
#include <QPalette>
#include <QTest>

#include <memory>

using namespace corvid::ids;

namespace {

using corvidtest::CorvidTest;

class EveryDialog : public CorvidTest { };

TEST_F(EveryDialog, EveryTextFitsEachFormItsPaneAndEveryControlIsHeardByItsName)
{
    frame().resize(1000, 900);
    QStringList clipped;
    QStringList unheard;
    for (const int view : { ID_VIEW_DIRECTORY, ID_VIEW_KEYS, ID_VIEW_FILES, ID_VIEW_PURSE }) {
        command(view);
        CFormView* form = anyForm();
        ASSERT_NE(form, nullptr) << view;
        QTest::qWait(0); // the splitter lays its panes out
        fwtest::saveScreenshot(&frame(), QStringLiteral("view-%1").arg(view));
        for (const QString& line : fwtest::clippedTexts(form)) clipped << QStringLiteral("view %1: ").arg(view) + line;
        for (const QString& line : fwtest::accessibilityFaults(form)) unheard << QStringLiteral("view %1: ").arg(view) + line;
        EXPECT_LE(form->form()->height(), form->height()) << "view " << view << " is cut at its pane's bottom";
        EXPECT_LE(form->form()->width(), form->width()) << "view " << view;
    }

    std::unique_ptr<fw::Dialog> dialogs[] = { std::make_unique<CAboutDlg>(&frame()), std::make_unique<COpenPortDlg>(&frame()) };
    for (const std::unique_ptr<fw::Dialog>& dialog : dialogs) {
        dialog->ensureInitialised();
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        fwtest::saveScreenshot(dialog.get(), QString::fromLatin1(dialog->metaObject()->className()));
        for (const QString& line : fwtest::clippedTexts(dialog.get())) clipped << line;
        for (const QString& line : fwtest::accessibilityFaults(dialog.get())) unheard << line;
        // Light green is Pavo's; Corvid's dialogs keep the platform's colours.
        EXPECT_EQ(dialog->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Window));
    }
    EXPECT_TRUE(unheard.isEmpty()) << unheard.size() << " not heard right:\n"
                                   << qPrintable(unheard.join(u'\n'));
    EXPECT_TRUE(clipped.isEmpty()) << clipped.size() << " clipped:\n"
                                   << qPrintable(clipped.join(u'\n'));
}

} // namespace
