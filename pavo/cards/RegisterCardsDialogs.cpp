#include "pavo/cards/RegisterCardsDialogs.h"

#include "pavo/cards/CCpuCardDlg.h"
#include "pavo/cards/CFcpuDlg.h"
#include "pavo/cards/CMifareProDlg.h"
#include "pavo/cards/CUltralightCDlg.h"
#include "pavo/cards/CUltralightDlg.h"
#include "pavo/cards/CAt88rf020CmdDlg.h"
#include "pavo/cards/CIcode2Dlg.h"
#include "pavo/cards/CIdCardDlg.h"

#include "pavo/shell/DialogRegistry.h"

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
