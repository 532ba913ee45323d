// The ways into the reader's own dialogs: the toolbar's Device Operation
// command and the card tree's device nodes open them by class name.
#include "tests/pavo/device/DeviceFixture.h"

#include "pavo/device/RegisterDeviceDialogs.h"
#include "pavo/res/ids.h"
#include "pavo/shell/CMainFrame.h"
#include "pavo/shell/Operations.h"

using namespace pavo::ids;

namespace {

using Ways = devicetest::DeviceTest;

TEST_F(Ways, TheToolbarAndTheTreeNodesOpenTheDeviceDialogs)
{
    registerDeviceDialogs();
    const int opening = static_cast<int>(modals.runs().size()); // the port's own dialogs
    frame().commands().execute(ID_DEVICE_OPERATION);
    for (int code : { 16, 14, 3 }) pavo::runOperation(code, &frame());
    EXPECT_EQ(modals.classNames().mid(opening), (QStringList { QStringLiteral("CDeviceDlg"), QStringLiteral("CDeviceDlg"), QStringLiteral("CLcdDlg"), QStringLiteral("CMoreTestDlg") }));
}

} // namespace
