#include "pavo/contact/RegisterContactDialogs.h"

#include "pavo/contact/C24C64Dlg.h"
#include "pavo/contact/C4428Dlg.h"
#include "pavo/contact/C4442CardDlg.h"
#include "pavo/shell/DialogRegistry.h"

void registerContactDialogs()
{
    auto& registry = pavo::DialogRegistry::instance();
    registry.add(QStringLiteral("C4442CardDlg"), [](int startPage, QWidget* parent) {
        return std::make_unique<C4442CardDlg>(startPage, parent);
    });
    registry.add(QStringLiteral("C4428Dlg"), [](int, QWidget* parent) { return std::make_unique<C4428Dlg>(parent); });
    registry.add(QStringLiteral("C24C64Dlg"), [](int, QWidget* parent) { return std::make_unique<C24C64Dlg>(parent); });
}
