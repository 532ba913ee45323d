#include "shell/RegisterDialogs.h"

#include "mifare/RegisterMifareDialogs.h"
#include "shell/DialogRegistry.h"

namespace pavo {

void registerPavoDialogs()
{
    registerShellDialogs();
    registerMifareDialogs();
}

}  // namespace pavo
