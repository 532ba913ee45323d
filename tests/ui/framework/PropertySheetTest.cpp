// Property sheets: tabs in order, a page initialised when first shown, told
// each time it becomes active, able to refuse a switch; pages and sheet as
// members of one dialog in either order.
#include "ui/framework/MessageBox.h"
#include "ui/framework/PropertySheet.h"
#include "tests/ui/framework/FrameworkTest.h"
#include "tests/support/Harness.h"

#include <QTest>
#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <array>
#include <memory>

namespace fwtest {
namespace {

using namespace res;

// What happened to one page, kept outside it so a test can read it after the page is gone.
struct PageLog {
    int init = 0;
    int active = 0;
    int killed = 0;
    bool allowLeave = true;
};

class LoggingPage : public fw::PropertyPage {
public:
    LoggingPage(int templateId, PageLog& log)
        : fw::PropertyPage(templateId)
        , m_log(log)
    {
    }

protected:
    bool OnInitDialog() override
    {
        EXPECT_EQ(m_log.active, 0) << "initialised after being told it is active";
        ++m_log.init;
        return fw::PropertyPage::OnInitDialog();
    }
    bool OnSetActive() override
    {
        EXPECT_EQ(m_log.init, 1);
        ++m_log.active;
        return true;
    }
    bool OnKillActive() override
    {
        ++m_log.killed;
        return m_log.allowLeave;
    }

private:
    PageLog& m_log;
};

constexpr std::array<int, 3> kPages = { kPageFirst, kPageSecond, kPageThird };

// A dialog holding a sheet, pages declared before or after it.
template <bool kPagesFirst>
class SheetDialog : public fw::Dialog {
public:
    SheetDialog(std::array<PageLog, 3>& logs, int startPage)
        : fw::Dialog(kSheetHost)
        , m_before(makePages(kPagesFirst, logs))
        , m_sheet(QStringLiteral("sheet"), nullptr, startPage)
        , m_after(makePages(!kPagesFirst, logs))
    {
        for (auto& page : kPagesFirst ? m_before : m_after) m_sheet.AddPage(page.get());
    }
    fw::PropertySheet& sheet() { return m_sheet; }

protected:
    bool OnInitDialog() override
    {
        m_sheet.CreateEmbedded(this, QRect(5, 5, 0, 0));
        return fw::Dialog::OnInitDialog();
    }

private:
    using Pages = std::array<std::unique_ptr<LoggingPage>, 3>;
    static Pages makePages(bool make, std::array<PageLog, 3>& logs)
    {
        Pages pages;
        if (!make) return pages;
        for (std::size_t i = 0; i < pages.size(); ++i) pages[i] = std::make_unique<LoggingPage>(kPages[i], logs[i]);
        return pages;
    }
    Pages m_before;
    fw::PropertySheet m_sheet;
    Pages m_after;
};

void clickTab(fw::PropertySheet& sheet, int index)
{
    QTabBar* bar = sheet.tabs()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
}

class PropertySheetTest : public FrameworkTest {
protected:
    std::array<PageLog, 3> logs;
};

TEST_F(PropertySheetTest, OnlyTheStartPageIsInitialisedAtTheStart)
{
    SheetDialog<true> dialog(logs, 1);
    dialog.ensureInitialised();
    fw::PropertySheet& sheet = dialog.sheet();
    ASSERT_EQ(sheet.GetPageCount(), 3);
    EXPECT_EQ(sheet.tabs()->tabText(0), QStringLiteral("First"));
    EXPECT_EQ(sheet.tabs()->tabText(2), QStringLiteral("Third"));
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    EXPECT_EQ(sheet.tabs()->currentIndex(), 1);
    EXPECT_EQ(sheet.parentWidget(), &dialog);
    EXPECT_EQ(sheet.pos(), QPoint(5, 5));
    EXPECT_EQ(logs[0].init, 0);
    EXPECT_EQ(logs[1].init, 1);
    EXPECT_EQ(logs[1].active, 1);
    EXPECT_EQ(logs[2].init, 0);
}

TEST_F(PropertySheetTest, PagesInitialiseOnFirstShowAndAreToldEachActivation)
{
    SheetDialog<false> dialog(logs, 0);
    dialog.show();
    fw::PropertySheet& sheet = dialog.sheet();
    clickTab(sheet, 2);
    clickTab(sheet, 0);
    clickTab(sheet, 2);
    EXPECT_EQ(sheet.GetActiveIndex(), 2);
    EXPECT_EQ(sheet.GetActivePage(), sheet.GetPage(2));
    EXPECT_EQ(logs[0].init, 1);
    EXPECT_EQ(logs[0].active, 2);
    EXPECT_EQ(logs[2].init, 1);
    EXPECT_EQ(logs[2].active, 2);
    EXPECT_EQ(logs[1].init, 0);
    EXPECT_TRUE(sheet.SetActivePage(1));
    EXPECT_EQ(logs[1].init, 1);
    EXPECT_EQ(sheet.tabs()->currentIndex(), 1);
}

TEST_F(PropertySheetTest, APageCanRefuseToBeLeft)
{
    SheetDialog<true> dialog(logs, 0);
    dialog.show();
    fw::PropertySheet& sheet = dialog.sheet();
    logs[0].allowLeave = false;
    clickTab(sheet, 1);
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_EQ(sheet.tabs()->currentIndex(), 0); // the tab went back
    EXPECT_FALSE(sheet.SetActivePage(2));
    EXPECT_EQ(logs[0].killed, 2);
    EXPECT_EQ(logs[1].init, 0);
    EXPECT_EQ(logs[2].init, 0);

    logs[0].allowLeave = true;
    clickTab(sheet, 1);
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
}

TEST_F(PropertySheetTest, StartPageCanBeChosenLateAndFallsBackToTheFirst)
{
    {
        SheetDialog<true> dialog(logs, 0);
        EXPECT_TRUE(dialog.sheet().SetActivePage(2)); // before the start: the start page
        EXPECT_EQ(logs[2].init, 0);
        dialog.ensureInitialised();
        EXPECT_EQ(dialog.sheet().GetActiveIndex(), 2);
        EXPECT_EQ(logs[0].init, 0);
    }
    logs = {};
    SheetDialog<true> dialog(logs, 9); // not a page: the first
    dialog.ensureInitialised();
    EXPECT_EQ(dialog.sheet().GetActiveIndex(), 0);
    EXPECT_EQ(logs[0].active, 1);
}

TEST_F(PropertySheetTest, TearingDownTellsNoPageAnything)
{
    {
        SheetDialog<true> dialog(logs, 0);
        dialog.show();
        clickTab(dialog.sheet(), 1);
    }
    {
        SheetDialog<false> dialog(logs, 2);
        dialog.show();
    }
    EXPECT_EQ(logs[0].active, 1);
    EXPECT_EQ(logs[1].active, 1);
    EXPECT_EQ(logs[2].active, 1);
    EXPECT_EQ(logs[0].killed, 1);
}

TEST_F(PropertySheetTest, DialogKeysInAPageReachTheDialogAroundTheSheet)
{
    SheetDialog<true> dialog(logs, 0);
    dialog.show();
    QWidget* edit = dialog.sheet().GetPage(0)->item(kName);
    pressKey(edit, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), fw::IDCANCEL);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialog.sheet().isVisibleTo(&dialog));

    dialog.show();
    pressKey(edit, Qt::Key_Return); // no default button, no control 1: OnOK
    EXPECT_EQ(dialog.result(), fw::IDOK);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(PropertySheetTest, StandaloneSheetEndsWithOkOnlyWhenThePageLetsGo)
{
    PageLog log;
    LoggingPage page(kPageFirst, log);
    fw::PropertySheet sheet(QStringLiteral("Alone"));
    sheet.AddPage(&page);
    log.allowLeave = false;
    QPushButton* ok = nullptr;
    QTimer::singleShot(0, [&] {
        ok = sheet.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        click(ok); // refused: the sheet stays
        log.allowLeave = true;
        click(ok);
    });
    EXPECT_EQ(sheet.DoModal(), fw::IDOK);
    EXPECT_EQ(log.init, 1);
    EXPECT_EQ(log.killed, 2);

    QTimer::singleShot(0, [&] { QTest::keyClick(&sheet, Qt::Key_Escape); });
    EXPECT_EQ(sheet.DoModal(), fw::IDCANCEL);
}

} // namespace
} // namespace fwtest
