// Resources as data: dialog templates in dialog units, menus, toolbars,
// accelerators, string tables and icons, each found by its numeric id.
// A program installs its resource set once at start-up; tests install theirs.
#pragma once

#include <QIcon>
#include <QString>

#include <initializer_list>
#include <span>

namespace fw {

// Control kinds a dialog template can hold; each maps to one Qt widget.
enum class ControlKind {
    Label, // static text
    IconLabel, // static showing an icon resource (text holds the icon id)
    Edit, // single-line edit (Multiline style for a multi-line one)
    PushButton,
    DefaultPushButton,
    GroupBox,
    CheckBox,
    RadioButton, // Group style starts a new group
    ComboDropList, // drop-down list: pick only
    ComboDropDown, // drop-down with an editable field
    ListBox,
    ListView, // report view: columns added by the dialog
    TreeView,
    ProgressBar,
    TabControl,
    HorizontalLine, // sunken etched line
};

// Style bits of a control template (Windows window styles of the same meaning).
enum ControlStyle : unsigned {
    StyleNone = 0,
    Disabled = 1u << 0,
    Hidden = 1u << 1,
    VScroll = 1u << 2,
    HScroll = 1u << 3,
    ReadOnly = 1u << 4,
    Multiline = 1u << 5,
    Password = 1u << 6,
    Sunken = 1u << 7,
    NumberOnly = 1u << 8,
    Group = 1u << 9,
    NoTabStop = 1u << 10,
    Border = 1u << 11,
    CenterText = 1u << 12,
    RightText = 1u << 13,
    // Check and radio boxes toggle themselves, as the dialog editor's default
    // kinds do; ManualCheck leaves the state to the program.
    ManualCheck = 1u << 14,
    Sort = 1u << 15, // list and combo boxes keep items sorted
    TreeButtons = 1u << 16, // tree view: expand buttons, lines, lines at root
    FullRowSelect = 1u << 17,
    WantReturn = 1u << 18,
    NoHideSelection = 1u << 19,
    SingleSelection = 1u << 20,
    MultipleSelection = 1u << 21, // list box: a click toggles a row (LBS_MULTIPLESEL)
    ExtendedSelection = 1u << 22, // list box: Shift and Ctrl extend the selection
    UpperCase = 1u << 23, // edit: typed letters become capitals
    // Drawn in the platform's fixed-pitch font at the template font's size, so
    // that the byte columns of hex lines and of their header line up.
    FixedPitch = 1u << 24,
};

struct ControlTemplate {
    ControlKind kind;
    int id; // -1 for a static without an id
    const char* text; // UTF-8 caption; for combos the items joined by '\n'
    int x, y, cx, cy; // dialog units
    unsigned style = StyleNone;
    // What assistive technology calls a control that has no caption of its own
    // and no label right before it; nullptr for the others.
    const char* name = nullptr;
};

enum DialogStyle : unsigned {
    DialogPopup = 0, // top-level dialog with caption and system menu
    DialogChild = 1u << 0, // child pane without caption or border
    DialogNoSysMenu = 1u << 1,
    DialogMinimizeBox = 1u << 2,
};

struct DialogTemplate {
    int id;
    const char* caption; // UTF-8
    int cx, cy; // dialog units
    const char* fontFace;
    int fontPoints;
    unsigned style;
    std::span<const ControlTemplate> controls;
};

struct StringEntry {
    int id;
    const char* text; // UTF-8
};

// A menu is a flat list walked in order: Popup opens a submenu, EndPopup closes it.
enum class MenuItemKind { Popup,
    EndPopup,
    Command,
    Separator };

struct MenuItemTemplate {
    MenuItemKind kind;
    int command; // command id for Command, 0 otherwise
    const char* text; // caption with '&' marking the access key
};

struct MenuTemplate {
    int id;
    std::span<const MenuItemTemplate> items;
};

struct ToolbarTemplate {
    int id;
    int buttonWidth, buttonHeight; // pixels of each button image
    std::span<const int> commands; // 0 for a separator
};

struct AcceleratorEntry {
    const char* keys; // QKeySequence text, e.g. "Ctrl+N"
    int command;
};

struct AcceleratorTable {
    int id;
    std::span<const AcceleratorEntry> entries;
};

struct ResourceSet {
    std::span<const DialogTemplate> dialogs;
    std::span<const StringEntry> strings;
    std::span<const MenuTemplate> menus;
    std::span<const ToolbarTemplate> toolbars;
    std::span<const AcceleratorTable> accelerators;
    QIcon (*icon)(int id) = nullptr; // drawn icons by resource id
    QIcon (*toolbarButton)(int toolbarId, int command) = nullptr;
};

// Installs the program's resources; the set must outlive every lookup.
void installResources(const ResourceSet* resources);
const ResourceSet& resources();

const DialogTemplate* findDialog(int id);
const MenuTemplate* findMenu(int id);
const ToolbarTemplate* findToolbar(int id);
const AcceleratorTable* findAccelerators(int id);

// The string of that id, or the empty text when the table has none (as LoadString).
QString loadString(int id);
// Strings of several ids joined without separators, as the dialogs build their texts.
QString joinStrings(std::initializer_list<int> ids);

QIcon loadIcon(int id);

} // namespace fw
