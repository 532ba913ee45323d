// Dialog templates of the shell, in dialog units. Combo boxes are given the
// height of their closed field; the drop-down list sizes itself.
#include "pavo/res/PavoData.h"
#include "pavo/res/ids.h"

namespace pavo::res {
namespace {

using namespace pavo::ids;
using fw::ControlKind;
using fw::ControlTemplate;

constexpr ControlTemplate kAboutBox[] = {
    { ControlKind::IconLabel, -1, "128", 11, 14, 21, 20 },
    { ControlKind::Label, -1, "V1.6.16.25 Version", 40, 12, 119, 8 },
    { ControlKind::Label, -1, "IC card reader test bench", 40, 28, 119, 8 },
    { ControlKind::DefaultPushButton, IDOK, "OK", 178, 7, 50, 14 },
};

constexpr ControlTemplate kInitPort[] = {
    { ControlKind::Label, -1, "Chose Port:", 24, 28, 44, 8 },
    { ControlKind::ComboDropList, IDC_PORT, "USB\nCOM1\nCOM2\nCOM3\nCOM4\nCOM5\nCOM6", 72, 25, 86, 14, fw::VScroll },
    { ControlKind::Label, -1, "Chose baud:", 24, 52, 44, 8 },
    { ControlKind::ComboDropList, IDC_BAUD, "115200\n1200\n2400\n4800\n9600\n19200\n14400\n28800\n38400\n57600",
        72, 49, 86, 14, fw::Disabled },
    { ControlKind::DefaultPushButton, IDOK, "OK", 34, 86, 50, 14 },
    { ControlKind::PushButton, IDCANCEL, "Cancel", 99, 86, 50, 14 },
};

constexpr ControlTemplate kCardTree[] = {
    { ControlKind::Label, IDC_TREE_HINT, "Double-click the node below to execute the corresponding operation",
        14, 7, 159, 18 },
    { ControlKind::TreeView, IDC_CARD_TREE, "", 13, 33, 161, 276, fw::TreeButtons },
};

constexpr ControlTemplate kReaderVersion[] = {
    // 35 x 10 units, not 32 x 8: the dialog draws it in the bold font.
    { ControlKind::Label, IDC_VERSION_CAPTION, "Version:", 7, 12, 35, 10 },
    { ControlKind::Label, IDC_VERSION_TEXT, "", 42, 12, 138, 16 },
    { ControlKind::DefaultPushButton, IDOK, "OK", 68, 37, 50, 14 },
};

constexpr ControlTemplate kCardType[] = {
    { ControlKind::GroupBox, -1, "Contactless card setting", 7, 7, 173, 60 },
    { ControlKind::PushButton, IDC_TYPEA, "TYPEA", 15, 22, 50, 14 },
    { ControlKind::PushButton, IDC_TYPEB, "TYPEB", 69, 22, 50, 14 },
    { ControlKind::PushButton, IDC_ISO15693, "ISO15693", 123, 22, 50, 14 },
    { ControlKind::Label, IDC_CARD_TYPE_RESULT, "", 15, 44, 156, 16 },
    { ControlKind::PushButton, IDCANCEL, "Close", 130, 73, 50, 14 },
};

constexpr ControlTemplate kSelectReader[] = {
    { ControlKind::Label, -1, "Current number of readers:", 7, 10, 96, 8 },
    { ControlKind::Edit, IDC_READER_COUNT, "", 105, 8, 40, 12 },
    { ControlKind::PushButton, IDCANCEL, "Exit", 156, 7, 50, 14 },
    { ControlKind::HorizontalLine, -1, "", 7, 28, 199, 1 },
    { ControlKind::Label, -1, "D-Click to select operate reader", 7, 36, 199, 8 },
    { ControlKind::ListView, IDC_READER_LIST, "", 7, 48, 199, 143, fw::SingleSelection | fw::Border },
};

constexpr fw::DialogTemplate kDialogs[] = {
    { IDD_ABOUTBOX, "About PavoDemo", 235, 55, kDialogFont, kDialogPoints, fw::DialogPopup, kAboutBox },
    { IDD_INIT_PORT, "Init port", 183, 115, kDialogFont, kDialogPoints, fw::DialogPopup, kInitPort },
    { IDD_CARD_TREE, "", 187, 324, "System", 10, fw::DialogChild, kCardTree },
    { IDD_READER_VERSION, "Version of reader", 187, 58, kDialogFont, kDialogPoints, fw::DialogPopup, kReaderVersion },
    { IDD_CARD_TYPE, "Card type setting", 187, 94, kDialogFont, kDialogPoints, fw::DialogPopup, kCardType },
    { IDD_SELECT_READER, "Select reader to operate", 213, 198, kDialogFont, kDialogPoints, fw::DialogPopup,
        kSelectReader },
};

} // namespace

std::span<const fw::DialogTemplate> shellDialogs() { return kDialogs; }

} // namespace pavo::res
