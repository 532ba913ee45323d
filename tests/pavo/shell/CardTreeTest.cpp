// The card operation tree: its nodes, the dispatch of operation codes to
// dialogs, the protocol warning and the offer to open a reader first.
#include "tests/pavo/shell/ShellTest.h"

#include "ui/controls/CBlueStatic.h"
#include "pavo/res/ids.h"
#include "pavo/shell/CCardTreeDlg.h"
#include "pavo/shell/DialogRegistry.h"
#include "pavo/shell/Globals.h"
#include "pavo/shell/Operations.h"

#include <QComboBox>
#include <QTest>
#include <QTreeWidget>

#include <map>
#include <optional>

using namespace pavo::ids;

namespace {

using shelltest::ShellTest;

// Stands in for a card dialog of another area: records the argument it was
// made with, as the real one does. The recorder sees it by its base class.
const QString kFakeRun = QString::fromLatin1(fw::Dialog::staticMetaObject.className());
class FakeCardDialog : public fw::Dialog {
public:
    FakeCardDialog(int argument, QWidget* parent)
        : fw::Dialog(IDD_ABOUTBOX, parent)
    {
        setRunArgument(argument);
    }
};

struct Made {
    QString className;
    int argument;
    bool operator==(const Made&) const = default;
};

class CardTree : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        frame(); // the fonts, as at start-up
        host.resize(500, 700);
        pane.CreateChild(&host);
        pane.setGeometry(0, 0, 400, 700);
        host.show();
    }
    void TearDown() override
    {
        for (const QString& name : faked) pavo::DialogRegistry::instance().remove(name);
        ShellTest::TearDown();
    }

    // Registers a stand-in for a dialog class; every one made is recorded.
    void fake(const QString& className)
    {
        faked << className;
        pavo::DialogRegistry::instance().add(className, [this, className](int argument, QWidget* parent) {
            made.push_back({ className, argument });
            return std::make_unique<FakeCardDialog>(argument, parent);
        });
    }

    QTreeWidgetItem* node(const QString& path)
    {
        QTreeWidgetItem* item = nullptr;
        for (const QString& text : path.split(QLatin1Char('/'))) {
            QTreeWidgetItem* next = nullptr;
            const int count = item ? item->childCount() : pane.tree()->topLevelItemCount();
            for (int i = 0; i < count && !next; ++i) {
                QTreeWidgetItem* candidate = item ? item->child(i) : pane.tree()->topLevelItem(i);
                if (candidate->text(0) == text) next = candidate;
            }
            if (!next) return nullptr;
            item = next;
        }
        return item;
    }

    QWidget host;
    CCardTreeDlg pane;
    QStringList faked;
    std::vector<Made> made;
};

TEST_F(CardTree, HasEveryNodeWithItsTextParentIconAndCode)
{
    struct Row {
        int parent;
        const char* text;
        int icon;
        int code;
    };
    // Texts as the user sees them, blanks included; rows in insertion order.
    const Row rows[] = {
        { 0, "Contactless smart card", 1, 0 },
        { 0, "Contact smart card", 1, 0 },
        { 0, "125K", 1, 0 },
        { 0, "Device operation", 1, 0 },
        { 1, "TYPE A", 3, 0 },
        { 1, "TYPE B", 3, 0 },
        { 1, "ISO15693", 3, 0 },
        { 7, "I-CODE2 card operation", 0, 17 },
        { 5, "Mifare One(S50) card ", 2, 0 },
        { 5, "S70  card ", 2, 0 },
        { 5, "Ultralight card ", 2, 0 },
        { 5, "Ultralight-C card ", 2, 33 },
        { 5, "Mifare Pro  card ", 2, 0 },
        { 5, "Contactless CPU card ", 2, 0 },
        { 5, "Mifare Plus card ", 2, 32 },
        { 6, "AT88RF020 card operation", 0, 18 },
        { 6, "CPU card ", 0, 31 },
        { 2, "CPU card ", 2, 0 },
        { 2, "4442 card ", 2, 0 },
        { 2, "4428 card ", 2, 0 },
        { 2, "24C64 card ", 2, 0 },
        { 4, "Device common operation", 0, 16 },
        { 4, "LCD  operation", 0, 14 },
        { 4, "Strengthened  test", 0, 3 },
        { 4, "Card Setting", 0, 26 },
        { 3, "ID card ", 0, 30 },
        { 9, "Load key", 0, 7 },
        { 9, "Verify key", 0, 0 },
        { 9, "Read and write single block", 0, 1 },
        { 9, "Auto-test", 0, 2 },
        { 9, "Value operation", 0, 4 },
        { 9, "Updatepassword", 0, 6 },
        { 9, "Mifare One(S50) shortcut read-write", 0, 15 },
        { 10, "Load key", 0, 20 },
        { 10, "Verify key", 0, 21 },
        { 10, "Read and write single block", 0, 22 },
        { 10, "Auto-test", 0, 23 },
        { 10, "Value operation", 0, 24 },
        { 10, "Updatepassword", 0, 25 },
        { 10, "S70 shortcut read-write", 0, 19 },
        { 18, "CPU card  operation", 0, 5 },
        { 19, "password operation", 0, 8 },
        { 19, "Common-data read and write", 0, 9 },
        { 19, "Protection bits read and write", 0, 10 },
        { 20, "4428 card  operation", 0, 28 },
        { 21, "24C64 card  operation", 0, 29 },
        { 11, "Ultralight  card operation", 0, 12 },
        { 13, "Mifare Pro card operation", 0, 13 },
        { 14, "Contactless CPU card operation", 0, 27 },
    };
    QTreeWidget* tree = pane.tree();
    ASSERT_NE(tree, nullptr);

    // Each row is the next child of its parent.
    std::map<int, QTreeWidgetItem*> items;
    std::map<int, int> children;
    int total = 0;
    for (int number = 1; number <= static_cast<int>(std::size(rows)); ++number) {
        const Row& row = rows[number - 1];
        const int index = children[row.parent]++;
        QTreeWidgetItem* item = row.parent == 0 ? tree->topLevelItem(index) : items[row.parent]->child(index);
        ASSERT_NE(item, nullptr) << "node " << number;
        EXPECT_EQ(item->text(0), QString::fromUtf8(row.text)) << "node " << number;
        EXPECT_EQ(item->data(0, CCardTreeDlg::kImageRole).toInt(), row.icon) << "node " << number;
        EXPECT_EQ(item->icon(0).cacheKey(), pane.imageList()[static_cast<std::size_t>(row.icon)].cacheKey())
            << "node " << number;
        EXPECT_EQ(item->data(0, CCardTreeDlg::kCodeRole).toInt(), row.code) << "node " << number;
        EXPECT_FALSE(item->isExpanded()) << "node " << number;
        items[number] = item;
        ++total;
    }
    for (const auto& [number, item] : items) {
        EXPECT_EQ(item->childCount(), children[number]) << "node " << number;
    }
    EXPECT_EQ(tree->topLevelItemCount(), children[0]);

    // White on dark cyan; the hint blue in the bold font.
    EXPECT_EQ(tree->palette().color(QPalette::Text), QColor(255, 255, 255));
    EXPECT_EQ(tree->palette().color(QPalette::Base), QColor(0, 139, 139));
    auto* hint = pane.itemAs<CBlueStatic>(IDC_TREE_HINT);
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text(), QStringLiteral("Double-click the node below to execute the corresponding operation"));
    EXPECT_EQ(hint->font(), g_fontBold);
}

TEST_F(CardTree, EachCodeOpensItsDialogWithItsArgument)
{
    struct Row {
        int code;
        const char* className; // nullptr: nothing opens
        int argument;
    };
    const Row rows[] = {
        { 0, "CMifareOneDlg", 0 },
        { 1, "CMifareOneDlg", 1 },
        { 2, "CMifareOneDlg", 2 },
        { 3, "CMoreTestDlg", -1 },
        { 4, "CMifareOneDlg", 4 },
        { 5, "CCpuCardDlg", -1 },
        { 6, "CMifareOneDlg", 6 },
        { 7, "CMifareOneDlg", 7 },
        { 8, "C4442CardDlg", 0 },
        { 9, "C4442CardDlg", 1 },
        { 10, "C4442CardDlg", 2 },
        { 11, nullptr, 0 },
        { 12, "CUltralightDlg", -1 },
        { 13, "CMifareProDlg", -1 },
        { 14, "CLcdDlg", -1 },
        { 15, "CMifareOneRwDlg", -1 },
        { 16, "CDeviceDlg", -1 },
        { 17, "CIcode2Dlg", -1 },
        { 18, "CAt88rf020CmdDlg", -1 },
        { 19, "CS70Dlg", -1 },
        { 20, "CMifareOneDlg", 7 },
        { 21, "CMifareOneDlg", 0 },
        { 22, "CMifareOneDlg", 1 },
        { 23, "CMifareOneDlg", 2 },
        { 24, "CMifareOneDlg", 4 },
        { 25, "CMifareOneDlg", 6 },
        { 26, "CCardTypeDlg", -1 },
        { 27, "CFcpuDlg", 10 },
        { 28, "C4428Dlg", -1 },
        { 29, "C24C64Dlg", -1 },
        { 30, "CIdCardDlg", -1 },
        { 31, "CFcpuDlg", 11 },
        { 32, "CMfPlusDlg", -1 },
        { 33, "CUltralightCDlg", -1 },
        { 34, nullptr, 0 },
        { -1, nullptr, 0 },
    };
    for (const Row& row : rows)
        if (row.className && !faked.contains(QString::fromLatin1(row.className)))
            fake(QString::fromLatin1(row.className));
    g_nCardType = kCardTypeB; // no warning for codes 18 and 31 here

    for (const Row& row : rows) {
        made.clear();
        const std::size_t runsBefore = modals.runs().size();
        pane.RunOperation(row.code);
        if (row.className == nullptr) {
            EXPECT_TRUE(made.empty()) << "code " << row.code;
            EXPECT_EQ(modals.runs().size(), runsBefore) << "code " << row.code;
            continue;
        }
        ASSERT_EQ(made.size(), 1u) << "code " << row.code;
        EXPECT_EQ(made[0], (Made { QString::fromLatin1(row.className), row.argument })) << "code " << row.code;
        ASSERT_EQ(modals.runs().size(), runsBefore + 1) << "code " << row.code;
        EXPECT_EQ(modals.runs().back().argument, row.argument) << "code " << row.code;
    }
}

TEST_F(CardTree, CodeOfADialogNotBuiltYetRunsOnlyItsWarning)
{
    pavo::DialogRegistry::instance().remove(QStringLiteral("CIcode2Dlg"));
    pane.RunOperation(17);
    EXPECT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(modals.runs().empty());
}

TEST_F(CardTree, WarnsOnlyWhenTheOperationNeedsAnotherProtocol)
{
    const QString warning = QStringLiteral(
        "Operation maybe faile before setting Card-Type,please set it as follow:\n"
        " “Device operation” --- “Card Setting” ---");
    struct Row {
        int v;
        int cardType;
        QString expected; // empty: no message
    };
    const Row rows[] = {
        { 2, 1, warning + QStringLiteral("“TYPEB”") },
        { 2, 2, {} },
        { 2, 3, warning + QStringLiteral("“TYPEB”") },
        { 3, 1, warning + QStringLiteral("“ISO15693”") },
        { 3, 2, warning + QStringLiteral("“ISO15693”") },
        { 3, 3, {} },
        { 1, 2, warning + QStringLiteral("“TYPEA”") },
        { 0, 1, {} },
        { 4, 1, {} },
    };
    for (const Row& row : rows) {
        boxes.clear();
        g_nCardType = row.cardType;
        pane.WarnCardType(row.v);
        const QStringList expected = row.expected.isEmpty() ? QStringList() : QStringList { row.expected };
        EXPECT_EQ(boxes.texts(), expected) << "v " << row.v << ", g_nCardType " << row.cardType;
    }
}

TEST_F(CardTree, OperationNeedingAnotherProtocolWarnsAndOpensAnyway)
{
    fake(QStringLiteral("CIcode2Dlg"));
    g_nCardType = kCardTypeA;
    pane.RunOperation(17);
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.last().endsWith(QStringLiteral("“ISO15693”")));
    EXPECT_EQ(made, (std::vector<Made> { { QStringLiteral("CIcode2Dlg"), -1 } }));
}

TEST_F(CardTree, DoubleClickWithoutReaderOffersToOpenOneFirst)
{
    fake(QStringLiteral("CMifareOneDlg"));
    modals.onRun(QStringLiteral("CInitPortDlg"), [](fw::Dialog& dialog) {
        fwtest::click(dialog, IDOK); // USB
        return dialog.result();
    });
    struct Row {
        const char* node;
        int answer;
        QStringList runs;
        int portOpen;
    };
    const Row rows[] = {
        { "Contactless smart card/TYPE A/Mifare One(S50) card /Verify key", fw::IDNO, {}, 0 },
        { "Contactless smart card/TYPE A/Mifare One(S50) card /Verify key", fw::IDYES,
            { "CInitPortDlg", "CSelectReaderDlg", kFakeRun }, 1 },
        { "Contactless smart card/TYPE A", fw::IDYES, { "CInitPortDlg", "CSelectReaderDlg" }, 1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.node);
        ASSERT_EQ(kelt_lab_reset(), 0);
        g_bPortOpen = 0;
        g_nReaderHandle = 0;
        made.clear();
        boxes.clear();
        const std::size_t runsBefore = modals.runs().size();

        pane.tree()->expandAll();
        QTreeWidgetItem* item = node(QString::fromUtf8(row.node));
        ASSERT_NE(item, nullptr);
        boxes.answerNext(row.answer);
        shelltest::doubleClickItem(pane.tree(), item);

        EXPECT_EQ(boxes.texts().value(0), QStringLiteral("Port is not opened,to open?"));
        QStringList runs;
        for (std::size_t i = runsBefore; i < modals.runs().size(); ++i) runs << modals.runs()[i].className;
        EXPECT_EQ(runs, row.runs);
        EXPECT_EQ(g_bPortOpen, row.portOpen);
        if (row.runs.contains(kFakeRun)) {
            EXPECT_EQ(made, (std::vector<Made> { { QStringLiteral("CMifareOneDlg"), 0 } }));
        } else {
            EXPECT_TRUE(made.empty());
        }
        if (row.answer == fw::IDNO) {
            EXPECT_EQ(g_nReaderHandle, 0);
        }
    }
}

TEST_F(CardTree, DoubleClickWithReaderOpenRunsLeavesAndOnlyTogglesGroups)
{
    fake(QStringLiteral("CMifareOneDlg"));
    g_bPortOpen = 1;
    pane.tree()->expandAll();

    QTreeWidgetItem* group = node(QStringLiteral("Contactless smart card/TYPE A"));
    ASSERT_NE(group, nullptr);
    shelltest::doubleClickItem(pane.tree(), group);
    EXPECT_FALSE(group->isExpanded());
    EXPECT_TRUE(made.empty());

    group->setExpanded(true);
    // The S70 branch opens what the Mifare One branch opens.
    shelltest::doubleClickItem(pane.tree(), node(QStringLiteral("Contactless smart card/TYPE A/S70  card /Verify key")));
    EXPECT_EQ(made, (std::vector<Made> { { QStringLiteral("CMifareOneDlg"), 0 } }));
    EXPECT_TRUE(boxes.texts().isEmpty());
}

// Below the last node the tree is empty; a double-click there acts on the
// selected node and leaves it selected, and runs nothing when none is.
TEST_F(CardTree, DoubleClickOnTheEmptyAreaActsOnTheSelectedNode)
{
    fake(QStringLiteral("CMifareOneDlg"));
    g_bPortOpen = 1;
    QTreeWidget* tree = pane.tree();
    QTreeWidgetItem* verify = node(QStringLiteral("Contactless smart card/TYPE A/Mifare One(S50) card /Verify key"));
    ASSERT_NE(verify, nullptr);
    for (QTreeWidgetItem* up = verify->parent(); up != nullptr; up = up->parent()) up->setExpanded(true);
    QTreeWidgetItem* last = tree->topLevelItem(tree->topLevelItemCount() - 1);
    const QPoint below(tree->viewport()->width() / 2, tree->visualItemRect(last).bottom() + 20);
    ASSERT_FALSE(tree->indexAt(below).isValid());
    ASSERT_LT(below.y(), tree->viewport()->height());

    fwtest::doubleClick(tree->viewport(), below);
    EXPECT_TRUE(made.empty());

    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(verify).center());
    ASSERT_EQ(tree->selectedItems(), QList<QTreeWidgetItem*> { verify });
    fwtest::doubleClick(tree->viewport(), below);
    EXPECT_EQ(made, (std::vector<Made> { { QStringLiteral("CMifareOneDlg"), 0 } }));
    EXPECT_EQ(tree->selectedItems(), QList<QTreeWidgetItem*> { verify });
}

TEST_F(CardTree, EnterAndEscapeNeverCloseThePane)
{
    pane.tree()->setFocus();
    fwtest::pressKey(pane.tree(), Qt::Key_Escape);
    fwtest::pressKey(pane.tree(), Qt::Key_Return);
    EXPECT_TRUE(pane.isVisible());
    EXPECT_TRUE(modals.runs().empty());
}

} // namespace
