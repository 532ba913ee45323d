// Every dialog of Pavo as a user meets it, with a reader of the default lab
// open: each text fits its control in the font it is drawn with, every page
// of a sheet included, and the texts the dialogs put in at run time too; and
// a screen reader hears each control for what it is, by its own name.
#include "pavo/RegisterDialogs.h"
#include "pavo/cards/CAt88rf020Dlg.h"
#include "pavo/res/ids.h"
#include "pavo/shell/CAboutDlg.h"
#include "pavo/shell/CCardTreeDlg.h"
#include "pavo/shell/CInitPortDlg.h"
#include "pavo/shell/CReaderVersionDlg.h"
#include "pavo/shell/CSelectReaderDlg.h"
#include "pavo/shell/DialogRegistry.h"
#include "pavo/shell/Operations.h"
#include "tests/pavo/shell/ShellTest.h"
#include "tests/support/AccessibleTree.h"
#include "tests/support/TextFit.h"

#include "ui/framework/MessageBox.h"
#include "ui/framework/PropertySheet.h"

#include <QTest>

#include <functional>
#include <memory>
#include <set>
#include <utility>

namespace {

using namespace pavo::ids;

// Shows every page of every sheet in the dialog, so that each initialises
// (pages set their fonts then) before the dialog is measured.
void visitEveryPage(QWidget& dialog)
{
    for (fw::PropertySheet* sheet : dialog.findChildren<fw::PropertySheet*>()) {
        for (int i = 0; i < sheet->GetPageCount(); ++i) sheet->SetActivePage(i);
    }
}

// Texts that dialogs show in a control later, each the longest of its kind.
struct RunTimeText {
    const char* dialogClass;
    int id;
    QString text;
};

class EveryDialog : public shelltest::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        pavo::registerPavoDialogs();
        frame();
        openPort(0);
    }

    // Measures a dialog shown as its user sees it.
    void measure(fw::Dialog& dialog, const QString& name)
    {
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog)) << qPrintable(name);
        visitEveryPage(dialog);
        for (const RunTimeText& later : runTimeTexts()) {
            if (name != QLatin1String(later.dialogClass)) continue;
            dialog.setItemText(later.id, later.text);
        }
        m_templates.insert(dialog.templateId());
        for (const fw::Dialog* child : dialog.findChildren<const fw::Dialog*>()) m_templates.insert(child->templateId());
        for (const fw::PropertyPage* page : dialog.findChildren<const fw::PropertyPage*>()) {
            m_templates.insert(page->templateId());
        }
        fwtest::saveScreenshot(&dialog, name + QStringLiteral("-") + QString::number(m_measured));
        const QStringList clipped = fwtest::clippedTexts(&dialog);
        for (const QString& line : clipped) m_clipped << name + QStringLiteral(": ") + line;
        const QStringList unheard = fwtest::accessibilityFaults(&dialog);
        for (const QString& line : unheard) m_unheard << name + QStringLiteral(" ") + line;
        ++m_measured;
    }

    static std::vector<RunTimeText> runTimeTexts()
    {
        return {
            { "CCardTypeDlg", IDC_CARD_TYPE_RESULT, fw::joinStrings({ IDS_SETUP_CARD_TYPE }) + QStringLiteral("ISO15693") + fw::loadString(IDS_SUCCESS) },
            { "CCardTypeDlg", IDC_CARD_TYPE_RESULT, fw::joinStrings({ IDS_SETUP_CARD_TYPE }) + QStringLiteral("ISO15693") + fw::loadString(IDS_FAILED) },
        };
    }

    QStringList m_clipped;
    QStringList m_unheard;
    std::set<int> m_templates; // the templates the measured windows were built from
    int m_measured = 0;
};

TEST_F(EveryDialog, EveryTextFitsAndEveryControlIsHeardByItsName)
{
    // The main window: the card tree with its hint.
    frame().resize(1024, 768);
    fwtest::saveScreenshot(&frame(), QStringLiteral("main-window"));
    const QStringList frameClipped = fwtest::clippedTexts(&frame());
    for (const QString& line : frameClipped) m_clipped << QStringLiteral("main window: ") + line;

    // Each class the card tree and the toolbar open, with each argument the tree gives it.
    std::set<std::pair<QString, int>> runs;
    for (const pavo::Operation& operation : pavo::operationTable()) {
        if (operation.dialogClass) runs.emplace(QString::fromLatin1(operation.dialogClass), operation.argument);
    }
    runs.emplace(QStringLiteral("CDeviceDlg"), pavo::kNoArgument);
    for (const auto& [className, argument] : runs) {
        const QString name = className;
        modals.onRun(name, [this, name](fw::Dialog& dialog) {
            measure(dialog, name);
            return fw::IDCANCEL;
        });
        EXPECT_TRUE(pavo::DialogRegistry::instance().run(name, argument, &frame())) << qPrintable(name);
    }

    // The dialogs the shell and the cards run themselves.
    const std::vector<std::pair<const char*, std::function<std::unique_ptr<fw::Dialog>()>>> own = {
        { "CInitPortDlg", [this] { return std::make_unique<CInitPortDlg>(&frame()); } },
        { "CSelectReaderDlg", [this] { return std::make_unique<CSelectReaderDlg>(&frame()); } },
        { "CReaderVersionDlg", [this] { return std::make_unique<CReaderVersionDlg>(&frame()); } },
        { "CAboutDlg", [this] { return std::make_unique<CAboutDlg>(&frame()); } },
        { "CAt88rf020Dlg", [this] { return std::make_unique<CAt88rf020Dlg>(&frame()); } },
    };
    for (const auto& [name, make] : own) {
        std::unique_ptr<fw::Dialog> dialog = make();
        dialog->ensureInitialised();
        measure(*dialog, QString::fromLatin1(name));
    }

    EXPECT_GE(m_measured, static_cast<int>(runs.size() + own.size()));
    // The walk reaches every template of the program (the card tree's in the main window).
    for (const CCardTreeDlg* tree : frame().findChildren<const CCardTreeDlg*>()) m_templates.insert(tree->templateId());
    for (const fw::DialogTemplate& dialogTemplate : fw::resources().dialogs) {
        EXPECT_TRUE(m_templates.count(dialogTemplate.id)) << "template " << dialogTemplate.id << " was not walked";
    }
    m_clipped.removeDuplicates(); // a class the tree opens with several arguments
    EXPECT_TRUE(m_clipped.isEmpty()) << m_clipped.size() << " clipped:\n"
                                     << qPrintable(m_clipped.join(u'\n'));
    m_unheard.removeDuplicates();
    EXPECT_TRUE(m_unheard.isEmpty()) << m_unheard.size() << " not heard right:\n"
                                     << qPrintable(m_unheard.join(u'\n'));
}

} // namespace
