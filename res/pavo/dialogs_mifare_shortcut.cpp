// Dialog templates of the S50 and S70 shortcut read-write dialogs, in dialog units.
#include "res/pavo/PavoData.h"
#include "res/pavo/ids.h"

namespace pavo::res {

std::span<const fw::DialogTemplate> mifareShortcutDialogs() { return {}; }

}  // namespace pavo::res
