#include "pavo/RegisterDialogs.h"

#include "pavo/cards/RegisterCardsDialogs.h"
#include "pavo/contact/RegisterContactDialogs.h"
#include "pavo/device/RegisterDeviceDialogs.h"
#include "pavo/mifare/RegisterMifareDialogs.h"
#include "pavo/shell/DialogRegistry.h"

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
