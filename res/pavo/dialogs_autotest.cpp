// Dialog templates of the auto test page, in dialog units.
#include "res/pavo/PavoData.h"
#include "res/pavo/ids.h"

namespace pavo::res {

std::span<const fw::DialogTemplate> autoTestDialogs() { return {}; }

}  // namespace pavo::res
