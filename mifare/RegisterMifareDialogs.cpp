#include "mifare/RegisterMifareDialogs.h"

#include "mifare/CMifareOneDlg.h"
#include "shell/DialogRegistry.h"

void registerMifareDialogs()
{
    auto& registry = pavo::DialogRegistry::instance();
    registry.add(QStringLiteral("CMifareOneDlg"), [](int startPage, QWidget* parent) {
        return std::make_unique<CMifareOneDlg>(startPage, parent);
    });
}
