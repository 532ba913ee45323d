// Pavo's resource data: the properties the framework and the shell rely on
// without checking them at run time.
#include "pavo/res/PavoResources.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QKeySequence>
#include <QPixmap>
#include <QRect>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace pavo::ids;

const fw::ResourceSet& set() { return pavo::pavoResources(); }

const char* stringText(int id)
{
    const auto strings = set().strings;
    const auto it = std::ranges::find(strings, id, &fw::StringEntry::id);
    return it == strings.end() ? nullptr : it->text;
}

// Every command a user can reach from the menu bar, the toolbar or a key.
std::set<int> reachableCommands()
{
    std::set<int> commands;
    for (const auto& menu : set().menus)
        for (const auto& item : menu.items)
            if (item.kind == fw::MenuItemKind::Command) commands.insert(item.command);
    for (const auto& bar : set().toolbars)
        for (int command : bar.commands)
            if (command != 0) commands.insert(command);
    for (const auto& table : set().accelerators)
        for (const auto& entry : table.entries) commands.insert(entry.command);
    return commands;
}

TEST(PavoStrings, AreSortedByIdAndUnique)
{
    const auto strings = set().strings;
    ASSERT_FALSE(strings.empty());
    for (std::size_t i = 1; i < strings.size(); ++i)
        EXPECT_LT(strings[i - 1].id, strings[i].id) << "entry " << i << " (id " << strings[i].id << ")";
    for (const auto& entry : strings) EXPECT_NE(entry.text, nullptr) << entry.id;
}

TEST(PavoStrings, TextsOtherCodeKeysOnAreExact)
{
    struct Case {
        int id;
        const char* text;
    };
    const Case cases[] = {
        { IDS_APP_TITLE, "PavoDemo" },
        { IDS_IDLE_MESSAGE, "Ready" },
        { IDS_ASK_OPEN_PORT, "Port is not opened,to open?" },
        { IDS_INIT_PORT_ERROR, "Initial port error!" },
        { IDS_CARD_TYPE_WARNING,
            "Operation maybe faile before setting Card-Type,please set it as follow:\n"
            " \u201CDevice operation\u201D --- \u201CCard Setting\u201D ---" },
        { IDS_QUOTED_ISO15693, "\u201CISO15693\u201D" },
        { IDS_STRENGTHENED_TEST, "Strengthened  test" },
        { IDS_CARD, " card " },
        { IDS_SOFTWARE_VERSION, "SoftWare Version:  V1.6.16.25" },
    };
    for (const auto& c : cases) {
        const char* text = stringText(c.id);
        ASSERT_NE(text, nullptr) << c.id;
        EXPECT_STREQ(text, c.text) << c.id;
    }
}

TEST(PavoStrings, EveryReachableCommandHasPromptAndToolTip)
{
    for (int command : reachableCommands()) {
        const char* text = stringText(command);
        ASSERT_NE(text, nullptr) << "no string for command " << command;
        const std::string prompt(text);
        const auto newline = prompt.find('\n');
        ASSERT_NE(newline, std::string::npos) << command << ": no tool tip";
        EXPECT_GT(newline, 0u) << command << ": empty prompt";
        EXPECT_LT(newline + 1, prompt.size()) << command << ": empty tool tip";
    }
}

TEST(PavoDialogs, ControlsFitTheirDialogWithoutOverlapOrDuplicateIds)
{
    std::set<int> templateIds;
    for (const auto& dialog : set().dialogs) {
        SCOPED_TRACE(testing::Message() << "dialog " << dialog.id);
        EXPECT_TRUE(templateIds.insert(dialog.id).second) << "template id used twice";
        EXPECT_FALSE(dialog.controls.empty());
        const QRect client(0, 0, dialog.cx, dialog.cy);
        std::set<int> controlIds;
        for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
            const auto& control = dialog.controls[i];
            const QRect box(control.x, control.y, control.cx, control.cy);
            EXPECT_TRUE(client.contains(box)) << "control " << i << " (id " << control.id << ") leaves the dialog";
            if (control.id != -1) {
                EXPECT_TRUE(controlIds.insert(control.id).second) << "control id " << control.id;
            }
            // A group box frames other controls; everything else stands alone.
            if (control.kind == fw::ControlKind::GroupBox) continue;
            for (std::size_t j = i + 1; j < dialog.controls.size(); ++j) {
                const auto& other = dialog.controls[j];
                if (other.kind == fw::ControlKind::GroupBox) continue;
                EXPECT_FALSE(box.intersects(QRect(other.x, other.y, other.cx, other.cy)))
                    << "controls " << i << " and " << j << " overlap";
            }
        }
    }
}

TEST(PavoMenus, PopupsAreBalancedAndHoldCommands)
{
    for (const auto& menu : set().menus) {
        int depth = 0;
        for (const auto& item : menu.items) {
            if (item.kind == fw::MenuItemKind::Popup) ++depth;
            if (item.kind == fw::MenuItemKind::EndPopup) --depth;
            ASSERT_GE(depth, 0) << "menu " << menu.id << " closes a popup it never opened";
            if (item.kind == fw::MenuItemKind::Command) {
                EXPECT_GT(depth, 0) << item.text << " outside any popup";
            }
        }
        EXPECT_EQ(depth, 0) << "menu " << menu.id << " leaves a popup open";
    }
}

TEST(PavoAccelerators, EveryKeyParsesToOneDistinctKey)
{
    for (const auto& table : set().accelerators) {
        std::set<int> seen;
        for (const auto& entry : table.entries) {
            const auto keys = QKeySequence::fromString(QString::fromUtf8(entry.keys), QKeySequence::PortableText);
            ASSERT_EQ(keys.count(), 1) << entry.keys;
            EXPECT_NE(keys[0].key(), Qt::Key_unknown) << entry.keys;
            EXPECT_TRUE(seen.insert(keys[0].toCombined()).second) << entry.keys << " bound twice";
        }
    }
}

// Drawing needs a GUI application; one for the suite.
class PavoIcons : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "res_test";
        static char* argv[] = { name, nullptr };
        s_app = std::make_unique<QGuiApplication>(argc, argv);
    }
    static void TearDownTestSuite() { s_app.reset(); }

    static bool hasInk(const QPixmap& pixmap)
    {
        const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) != 0) return true;
        return false;
    }

    // Each image is drawn at its size, not scaled from another, and shows something;
    // no two ids share a drawing.
    static void expectDistinctDrawings(const std::vector<std::pair<int, QIcon>>& icons, QSize size)
    {
        std::vector<QImage> images;
        for (const auto& [id, icon] : icons) {
            ASSERT_FALSE(icon.isNull()) << id;
            EXPECT_TRUE(icon.availableSizes().contains(size)) << id;
            const QPixmap pixmap = icon.pixmap(size);
            EXPECT_EQ(pixmap.size(), size) << id;
            EXPECT_TRUE(hasInk(pixmap)) << id << " is blank";
            images.push_back(pixmap.toImage());
        }
        for (std::size_t i = 0; i < images.size(); ++i)
            for (std::size_t j = i + 1; j < images.size(); ++j)
                EXPECT_FALSE(images[i] == images[j]) << icons[i].first << " looks like " << icons[j].first;
    }

    static inline std::unique_ptr<QGuiApplication> s_app;
};

TEST_F(PavoIcons, EveryIconIdIsDrawnAtBothSizes)
{
    std::vector<std::pair<int, QIcon>> icons;
    for (int id : { IDI_APP, IDI_OPERATION, IDI_ROOT, IDI_CARD, IDI_PROTOCOL, IDI_READER })
        icons.emplace_back(id, set().icon(id));
    expectDistinctDrawings(icons, QSize(16, 16));
    for (const auto& [id, icon] : icons) EXPECT_TRUE(icon.availableSizes().contains(QSize(32, 32))) << id;
    EXPECT_TRUE(set().icon(0).isNull());
}

TEST_F(PavoIcons, EveryToolbarButtonHasItsImage)
{
    for (const auto& bar : set().toolbars) {
        std::vector<std::pair<int, QIcon>> buttons;
        for (int command : bar.commands)
            if (command != 0) buttons.emplace_back(command, set().toolbarButton(bar.id, command));
        expectDistinctDrawings(buttons, QSize(bar.buttonWidth, bar.buttonHeight));
    }
    EXPECT_TRUE(set().toolbarButton(IDR_MAINFRAME, ID_OPEN_PORT).isNull());
}

TEST_F(PavoIcons, IconLabelsNameDrawnIcons)
{
    for (const auto& dialog : set().dialogs) {
        for (const auto& control : dialog.controls) {
            if (control.kind == fw::ControlKind::IconLabel) {
                EXPECT_FALSE(set().icon(std::stoi(control.text)).isNull()) << "dialog " << dialog.id;
            }
        }
    }
}

} // namespace
