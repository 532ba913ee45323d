#include "tests/ui/framework/TestResources.h"

#include <QColor>
#include <QPixmap>

namespace fwtest::res {
namespace {

using fw::ControlKind;

constexpr fw::ControlTemplate kForm[] = {
    { ControlKind::Label, -1, "&Name:", 7, 7, 40, 8 },
    { ControlKind::Edit, kName, "", 50, 5, 60, 14 },
    { ControlKind::Label, -1, "Count:", 7, 25, 40, 8 },
    { ControlKind::Edit, kCount, "", 50, 23, 60, 14, fw::NumberOnly },
    { ControlKind::ComboDropList, kColour, "red\ngreen\nblue", 50, 41, 60, 14, fw::StyleNone, "Colour" },
    { ControlKind::GroupBox, kGroupFrame, "Key", 120, 5, 70, 60 },
    { ControlKind::RadioButton, kKeyA, "Key&A", 125, 15, 40, 10, fw::Group },
    { ControlKind::RadioButton, kKeyB, "KeyB", 125, 27, 40, 10 },
    { ControlKind::RadioButton, kSet1, "Set 1", 125, 39, 40, 10, fw::Group },
    { ControlKind::RadioButton, kSet2, "Set 2", 125, 51, 40, 10 },
    { ControlKind::CheckBox, kBeep, "Beep", 7, 60, 40, 10, fw::Group },
    { ControlKind::CheckBox, kManual, "Manual", 50, 60, 40, 10, fw::ManualCheck },
    { ControlKind::Edit, kSecret, "hush", 7, 75, 30, 12, fw::Hidden | fw::Disabled },
    { ControlKind::Label, kStatus, "status", 50, 75, 60, 8 },
    { ControlKind::ListBox, kLog, "one\ntwo", 7, 90, 100, 30 },
    { ControlKind::DefaultPushButton, 1, "OK", 120, 80, 50, 14 },
    { ControlKind::PushButton, 2, "Cancel", 120, 98, 50, 14 },
    { ControlKind::PushButton, kApply, "&Apply", 120, 116, 50, 14 },
    // A frame listed after the controls it surrounds, as templates often have it.
    { ControlKind::GroupBox, -1, "Options", 4, 56, 90, 18 },
};

constexpr fw::ControlTemplate kPlain[] = {
    { ControlKind::Edit, kName, "", 7, 7, 60, 14 },
    { ControlKind::PushButton, kGo, "Go", 7, 30, 50, 14 },
    { ControlKind::PushButton, 2, "Exit", 60, 30, 50, 14 },
    { ControlKind::Edit, kNotes, "", 7, 50, 50, 24, fw::Multiline | fw::VScroll },
    { ControlKind::Edit, kLines, "", 60, 50, 50, 24, fw::Multiline | fw::WantReturn },
    { ControlKind::Edit, kUpper, "", 70, 7, 40, 14, fw::UpperCase },
    { ControlKind::Edit, kUpperLines, "", 115, 50, 50, 24, fw::Multiline | fw::WantReturn | fw::UpperCase },
};

constexpr fw::ControlTemplate kChild[] = {
    { ControlKind::Label, -1, "Double-click a node", 7, 7, 100, 8 },
    { ControlKind::TreeView, kTree, "", 7, 20, 100, 80, fw::TreeButtons },
};

constexpr fw::ControlTemplate kPage[] = {
    { ControlKind::Label, -1, "Value:", 7, 7, 40, 8 },
    { ControlKind::Edit, kName, "", 50, 5, 60, 14 },
};

constexpr fw::ControlTemplate kHost[] = {
    { ControlKind::PushButton, 2, "Exit(&E)", 150, 150, 50, 14 },
};

// Fields named by the label right before them, by a hint (never), by the
// template, or not at all; radio buttons of both kinds.
constexpr fw::ControlTemplate kNames[] = {
    { ControlKind::Label, -1, "Pass&word:", 7, 7, 40, 8 },
    { ControlKind::Edit, kName, "", 50, 5, 60, 14 },
    { ControlKind::Label, -1, "(1-512)", 112, 7, 30, 8 },
    { ControlKind::Edit, kCount, "", 50, 23, 60, 14 },
    { ControlKind::Edit, kNotes, "", 50, 41, 60, 14, fw::StyleNone, "Notes" },
    { ControlKind::RadioButton, kKeyA, "Key&A", 7, 60, 40, 10, fw::Group },
    { ControlKind::RadioButton, kKeyB, "KeyB", 50, 60, 40, 10, fw::ManualCheck },
    { ControlKind::PushButton, kGo, "", 7, 75, 20, 14, fw::Group, "Browse" },
};

constexpr fw::DialogTemplate kDialogs[] = {
    { kFormDialog, "Test form", 200, 140, "MS Shell Dlg", 8, fw::DialogPopup, kForm },
    { kPlainDialog, "Plain", 120, 80, "MS Sans Serif", 8, fw::DialogPopup, kPlain },
    { kChildPane, "", 120, 110, "System", 10, fw::DialogChild, kChild },
    { kPageFirst, "First", 150, 60, "MS Sans Serif", 8, fw::DialogChild, kPage },
    { kPageSecond, "Second", 150, 60, "MS Sans Serif", 8, fw::DialogChild, kPage },
    { kPageThird, "Third", 150, 60, "MS Sans Serif", 8, fw::DialogChild, kPage },
    { kSheetHost, "Sheet host", 210, 170, "MS Sans Serif", 8, fw::DialogPopup, kHost },
    { kNamesDialog, "Names", 150, 95, "MS Sans Serif", 8, fw::DialogPopup, kNames },
};

constexpr fw::StringEntry kStrings[] = {
    { 57345, "Ready" },
    { kOpenPort, "Open the port\nOpen Port" },
    { kClosePort, "Close the port\nClose Port" },
    { kDeviceDialog, "Run the device dialog\nDevice Operation" },
};

constexpr fw::MenuItemTemplate kMenuItems[] = {
    { fw::MenuItemKind::Popup, 0, "Device(&F)" },
    { fw::MenuItemKind::Command, kOpenPort, "Open Port(&I)" },
    { fw::MenuItemKind::Command, kClosePort, "Close Port(&C)" },
    { fw::MenuItemKind::Separator, 0, "" },
    { fw::MenuItemKind::Command, kExit, "Exit(&X)" },
    { fw::MenuItemKind::EndPopup, 0, "" },
    { fw::MenuItemKind::Popup, 0, "Help(&H)" },
    { fw::MenuItemKind::EndPopup, 0, "" },
};

constexpr fw::MenuTemplate kMenus[] = { { kMainFrame, kMenuItems } };

constexpr int kToolbarCommands[] = { kOpenPort, 0, kDeviceDialog };
constexpr fw::ToolbarTemplate kToolbars[] = { { kMainFrame, 16, 15, kToolbarCommands } };

constexpr fw::AcceleratorEntry kAccelerators[] = { { "Ctrl+O", kOpenPort } };
constexpr fw::AcceleratorTable kAcceleratorTables[] = { { kMainFrame, kAccelerators } };

QIcon solidIcon(QColor colour, int width, int height)
{
    QPixmap pixmap(width, height);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

QIcon icon(int id) { return id == 128 ? solidIcon(Qt::red, 32, 32) : QIcon(); }

QIcon toolbarButton(int toolbarId, int command)
{
    return toolbarId == kMainFrame && command == kOpenPort ? solidIcon(Qt::blue, 16, 15) : QIcon();
}

const fw::ResourceSet kResources { kDialogs, kStrings, kMenus, kToolbars, kAcceleratorTables, &icon, &toolbarButton };

} // namespace

const fw::ResourceSet& resources() { return kResources; }

} // namespace fwtest::res
