#include "pavo/shell/DialogRegistry.h"

#include "pavo/shell/CCardTypeDlg.h"

namespace pavo {

DialogRegistry& DialogRegistry::instance()
{
    static DialogRegistry registry;
    return registry;
}

void DialogRegistry::add(const QString& className, DialogFactory factory)
{
    m_factories[className] = std::move(factory);
}

void DialogRegistry::remove(const QString& className)
{
    m_factories.erase(className);
}

bool DialogRegistry::contains(const QString& className) const
{
    return m_factories.count(className) != 0;
}

bool DialogRegistry::run(const QString& className, int argument, QWidget* parent) const
{
    const auto found = m_factories.find(className);
    if (found == m_factories.end() || !found->second) return false;
    // A copy: the dialog may register or replace factories while it runs.
    const DialogFactory factory = found->second;
    std::unique_ptr<fw::Dialog> dialog = factory(argument, parent);
    if (dialog) dialog->DoModal();
    return true;
}

void registerShellDialogs()
{
    DialogRegistry::instance().add(QStringLiteral("CCardTypeDlg"), [](int, QWidget* parent) {
        return std::make_unique<CCardTypeDlg>(parent);
    });
}

} // namespace pavo
