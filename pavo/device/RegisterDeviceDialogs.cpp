#include "device/RegisterDeviceDialogs.h"

#include "device/CDeviceDlg.h"
#include "device/CLcdDlg.h"
#include "device/CMoreTestDlg.h"
#include "shell/DialogRegistry.h"

void registerDeviceDialogs()
{
    auto& registry = pavo::DialogRegistry::instance();
    registry.add(QStringLiteral("CDeviceDlg"), [](int, QWidget* parent) { return std::make_unique<CDeviceDlg>(parent); });
    registry.add(QStringLiteral("CLcdDlg"), [](int, QWidget* parent) { return std::make_unique<CLcdDlg>(parent); });
    registry.add(QStringLiteral("CMoreTestDlg"), [](int, QWidget* parent) { return std::make_unique<CMoreTestDlg>(parent); });
}
