#include "cards/RegisterCardsDialogs.h"

#include "shell/DialogRegistry.h"

void registerCardsDialogs()
{
    [[maybe_unused]] auto& registry = pavo::DialogRegistry::instance();
}
