#include "shell/RegisterDialogs.h"

#include "shell/DialogRegistry.h"

namespace pavo {

void registerPavoDialogs()
{
    registerShellDialogs();
}

}  // namespace pavo
