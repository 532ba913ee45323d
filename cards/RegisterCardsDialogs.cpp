#include "cards/RegisterCardsDialogs.h"

#include "cards/CUltralightCDlg.h"
#include "cards/CUltralightDlg.h"
#include "cards/CAt88rf020CmdDlg.h"
#include "cards/CIcode2Dlg.h"
#include "cards/CIdCardDlg.h"

#include "shell/DialogRegistry.h"

void registerCardsDialogs()
{
    [[maybe_unused]] auto& registry = pavo::DialogRegistry::instance();
    registry.add(QStringLiteral("CUltralightDlg"), [](int, QWidget* parent) { return std::make_unique<CUltralightDlg>(parent); });
    registry.add(QStringLiteral("CUltralightCDlg"), [](int, QWidget* parent) { return std::make_unique<CUltralightCDlg>(parent); });
    registry.add(QStringLiteral("CIcode2Dlg"), [](int, QWidget* parent) { return std::make_unique<CIcode2Dlg>(parent); });
    registry.add(QStringLiteral("CIdCardDlg"), [](int, QWidget* parent) { return std::make_unique<CIdCardDlg>(parent); });
    registry.add(QStringLiteral("CAt88rf020CmdDlg"),
                 [](int, QWidget* parent) { return std::make_unique<CAt88rf020CmdDlg>(parent); });
}
