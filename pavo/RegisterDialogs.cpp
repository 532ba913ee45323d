#include "pavo/RegisterDialogs.h"

#include "cards/RegisterCardsDialogs.h"
#include "contact/RegisterContactDialogs.h"
#include "device/RegisterDeviceDialogs.h"
#include "mifare/RegisterMifareDialogs.h"
#include "shell/DialogRegistry.h"

namespace pavo {

void registerPavoDialogs()
{
    registerShellDialogs();
    registerMifareDialogs();
    registerCardsDialogs();
    registerContactDialogs();
    registerDeviceDialogs();
}

} // namespace pavo
