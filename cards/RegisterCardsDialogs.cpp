#include "cards/RegisterCardsDialogs.h"

#include "cards/CUltralightCDlg.h"
#include "cards/CUltralightDlg.h"
#include "shell/DialogRegistry.h"

void registerCardsDialogs()
{
    [[maybe_unused]] auto& registry = pavo::DialogRegistry::instance();
    registry.add(QStringLiteral("CUltralightDlg"), [](int, QWidget* parent) { return std::make_unique<CUltralightDlg>(parent); });
    registry.add(QStringLiteral("CUltralightCDlg"), [](int, QWidget* parent) { return std::make_unique<CUltralightCDlg>(parent); });
}
