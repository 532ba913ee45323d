// Dialog templates of the auto test page, in dialog units. The page has the
// size of the other pages of the Mifare One sheet (260 x 170).
#include "res/pavo/PavoData.h"
#include "res/pavo/ids.h"

namespace pavo::res {
namespace {

using namespace pavo::ids;
using fw::ControlKind;
using fw::ControlTemplate;

constexpr const char* kDialogFont = "MS Sans Serif";
constexpr int kDialogPoints = 8;

// Control ids of page 158, as AutoTestPageDlg names them.
constexpr int kTest = 4;
constexpr int kKeySet = 1001;
constexpr int kLines = 1002;
constexpr int kKeyA = 1003;
constexpr int kKeyB = 1004;
constexpr int kFaultLabel = 1006;
constexpr int kOkLabel = 1007;
constexpr int kSerialLabel = 1009;
constexpr int kSerial = 1010;
constexpr int kKeySetLabel = 1011;
constexpr int kStatus = 1012;
constexpr int kOkCount = 1013;
constexpr int kFaultCount = 1014;
constexpr int kStop = 1018;

constexpr ControlTemplate kAutoTestPage[] = {
    {ControlKind::PushButton, kTest, "Test(&B)", 7, 7, 50, 14},
    {ControlKind::PushButton, kStop, "Stop(&S)", 62, 7, 50, 14},
    {ControlKind::Label, kKeySetLabel, "密码套选择：", 118, 9, 50, 10, fw::Hidden},
    {ControlKind::ComboDropList, kKeySet, "第一套密码\n第二套密码\n第三套密码", 170, 7, 83, 14,
     fw::Hidden | fw::VScroll},
    {ControlKind::Label, kOkLabel, "Number of OK-CARD", 7, 27, 118, 10},
    {ControlKind::Edit, kOkCount, "", 128, 25, 44, 12, fw::ReadOnly},
    {ControlKind::RadioButton, kKeyA, "KeyA", 182, 26, 34, 10, fw::Group},
    {ControlKind::RadioButton, kKeyB, "KeyB", 219, 26, 34, 10},
    {ControlKind::Label, kFaultLabel, "Number of FAULT-CARD", 7, 43, 118, 10, fw::Group},
    {ControlKind::Edit, kFaultCount, "", 128, 41, 44, 12, fw::ReadOnly},
    {ControlKind::Label, kSerialLabel, "Card Serial Number:", 7, 58, 118, 10},
    {ControlKind::Label, kSerial, "", 128, 58, 80, 10},
    {ControlKind::Label, kStatus, "", 7, 73, 246, 10},
    {ControlKind::ListBox, kLines, "", 7, 86, 246, 77, fw::VScroll | fw::Border},
};

constexpr fw::DialogTemplate kDialogs[] = {
    {IDD_AUTO_TEST_PAGE, "Auto Test", 260, 170, kDialogFont, kDialogPoints, fw::DialogChild, kAutoTestPage},
};

}  // namespace

std::span<const fw::DialogTemplate> autoTestDialogs() { return kDialogs; }

}  // namespace pavo::res
