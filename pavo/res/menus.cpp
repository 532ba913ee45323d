// Main frame resource 128: menu bar, toolbar and the framework's standard
// accelerator table.
#include "pavo/res/PavoData.h"
#include "pavo/res/ids.h"

namespace pavo::res {
namespace {

using namespace pavo::ids;
using fw::MenuItemKind;

constexpr fw::MenuItemTemplate kMainMenu[] = {
    { MenuItemKind::Popup, 0, "Device(&F)" },
    { MenuItemKind::Command, ID_OPEN_PORT, "Open Port(&I)" },
    { MenuItemKind::Command, ID_CLOSE_PORT, "Close Port(&C)" },
    { MenuItemKind::Separator, 0, "" },
    { MenuItemKind::Command, ID_APP_EXIT_CMD, "Exit(&X)" },
    { MenuItemKind::EndPopup, 0, "" },
    { MenuItemKind::Popup, 0, "View(&V)" },
    { MenuItemKind::Command, ID_VIEW_TOOLBAR, "Toolbar(&T)" },
    { MenuItemKind::Command, ID_VIEW_STATUS_BAR, "Taskbar(&S)" },
    { MenuItemKind::EndPopup, 0, "" },
    { MenuItemKind::Popup, 0, "Help(&H)" },
    { MenuItemKind::Command, ID_APP_ABOUT, "About PavoDemo(&A)..." },
    { MenuItemKind::Command, ID_SHOW_READER_VERSION, "Show the Reader version(&S)" },
    { MenuItemKind::Command, ID_CARD_TEST, "Card test(&C)" },
    { MenuItemKind::EndPopup, 0, "" },
};

constexpr fw::MenuTemplate kMenus[] = { { IDR_MAINFRAME, kMainMenu } };

// About stands apart from the reader commands.
constexpr int kMainToolbar[] = {
    ID_OPEN_SERIAL_PORT,
    ID_DEVICE_OPERATION,
    ID_GET_CARD_TYPE,
    ID_CLOSE_SERIAL_PORT,
    ID_CHOOSE_DEVICE,
    0,
    ID_APP_ABOUT,
};

constexpr fw::ToolbarTemplate kToolbars[] = { { IDR_MAINFRAME, 16, 15, kMainToolbar } };

constexpr fw::AcceleratorEntry kMainAccelerators[] = {
    { "Ctrl+N", ID_FILE_NEW },
    { "Ctrl+O", ID_FILE_OPEN },
    { "Ctrl+S", ID_FILE_SAVE },
    { "Ctrl+P", ID_FILE_PRINT },
    { "Ctrl+Z", ID_EDIT_UNDO },
    { "Ctrl+X", ID_EDIT_CUT },
    { "Ctrl+C", ID_EDIT_COPY },
    { "Ctrl+V", ID_EDIT_PASTE },
    { "Alt+Backspace", ID_EDIT_UNDO },
    { "Shift+Del", ID_EDIT_CUT },
    { "Ctrl+Ins", ID_EDIT_COPY },
    { "Shift+Ins", ID_EDIT_PASTE },
    { "F6", ID_NEXT_PANE },
    { "Shift+F6", ID_PREV_PANE },
};

constexpr fw::AcceleratorTable kAccelerators[] = { { IDR_MAINFRAME, kMainAccelerators } };

} // namespace

std::span<const fw::MenuTemplate> menus() { return kMenus; }
std::span<const fw::ToolbarTemplate> toolbars() { return kToolbars; }
std::span<const fw::AcceleratorTable> accelerators() { return kAccelerators; }

} // namespace pavo::res
