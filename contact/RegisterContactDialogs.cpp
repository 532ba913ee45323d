#include "contact/RegisterContactDialogs.h"

#include "shell/DialogRegistry.h"

void registerContactDialogs()
{
    [[maybe_unused]] auto& registry = pavo::DialogRegistry::instance();
}
