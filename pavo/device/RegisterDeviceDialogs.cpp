#include "pavo/device/RegisterDeviceDialogs.h"

#include "pavo/device/CDeviceDlg.h"
#include "pavo/device/CLcdDlg.h"
#include "pavo/device/CMoreTestDlg.h"
#include "pavo/shell/DialogRegistry.h"

void registerDeviceDialogs()
{
    auto& registry = pavo::DialogRegistry::instance();
    registry.add(QStringLiteral("CDeviceDlg"), [](int, QWidget* parent) { return std::make_unique<CDeviceDlg>(parent); });
    registry.add(QStringLiteral("CLcdDlg"), [](int, QWidget* parent) { return std::make_unique<CLcdDlg>(parent); });
    registry.add(QStringLiteral("CMoreTestDlg"), [](int, QWidget* parent) { return std::make_unique<CMoreTestDlg>(parent); });
}
