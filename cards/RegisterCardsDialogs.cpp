#include "cards/RegisterCardsDialogs.h"

#include "cards/CCpuCardDlg.h"
#include "cards/CFcpuDlg.h"
#include "cards/CMifareProDlg.h"
#include "shell/DialogRegistry.h"

void registerCardsDialogs()
{
    [[maybe_unused]] auto& registry = pavo::DialogRegistry::instance();
    registry.add(QStringLiteral("CMifareProDlg"), [](int, QWidget* parent) { return std::make_unique<CMifareProDlg>(parent); });
    registry.add(QStringLiteral("CCpuCardDlg"), [](int, QWidget* parent) { return std::make_unique<CCpuCardDlg>(parent); });
    registry.add(QStringLiteral("CFcpuDlg"), [](int mode, QWidget* parent) { return std::make_unique<CFcpuDlg>(mode, parent); });
}
