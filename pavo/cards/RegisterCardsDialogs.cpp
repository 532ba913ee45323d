#include "cards/RegisterCardsDialogs.h"

#include "cards/CCpuCardDlg.h"
#include "cards/CFcpuDlg.h"
#include "cards/CMifareProDlg.h"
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
    registry.add(QStringLiteral("CMifareProDlg"), [](int, QWidget* parent) { return std::make_unique<CMifareProDlg>(parent); });
    registry.add(QStringLiteral("CCpuCardDlg"), [](int, QWidget* parent) { return std::make_unique<CCpuCardDlg>(parent); });
    registry.add(QStringLiteral("CFcpuDlg"), [](int mode, QWidget* parent) { return std::make_unique<CFcpuDlg>(mode, parent); });
}
