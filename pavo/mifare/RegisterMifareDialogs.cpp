#include "pavo/mifare/RegisterMifareDialogs.h"

#include "pavo/mifare/CMfPlusDlg.h"
#include "pavo/mifare/CMifareOneDlg.h"
#include "pavo/mifare/CMifareOneRwDlg.h"
#include "pavo/mifare/CS70Dlg.h"
#include "pavo/shell/DialogRegistry.h"

void registerMifareDialogs()
{
    auto& registry = pavo::DialogRegistry::instance();
    registry.add(QStringLiteral("CMifareOneDlg"), [](int startPage, QWidget* parent) {
        return std::make_unique<CMifareOneDlg>(startPage, parent);
    });
    registry.add(QStringLiteral("CMifareOneRwDlg"),
        [](int, QWidget* parent) { return std::make_unique<CMifareOneRwDlg>(parent); });
    registry.add(QStringLiteral("CMfPlusDlg"), [](int, QWidget* parent) { return std::make_unique<CMfPlusDlg>(parent); });
    registry.add(QStringLiteral("CS70Dlg"), [](int, QWidget* parent) { return std::make_unique<CS70Dlg>(parent); });
}
