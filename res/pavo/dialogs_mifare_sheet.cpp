// Dialog templates of the Mifare One sheet and its pages, in dialog units.
#include "res/pavo/PavoData.h"
#include "res/pavo/ids.h"

namespace pavo::res {

std::span<const fw::DialogTemplate> mifareSheetDialogs() { return {}; }

}  // namespace pavo::res
