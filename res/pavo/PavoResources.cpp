#include "res/pavo/PavoResources.h"

#include "res/pavo/PavoData.h"

namespace pavo {

const fw::ResourceSet& pavoResources() {
    static const fw::ResourceSet set{
        .dialogs = res::dialogs(),
        .strings = res::strings(),
        .menus = res::menus(),
        .toolbars = res::toolbars(),
        .accelerators = res::accelerators(),
        .icon = &res::icon,
        .toolbarButton = &res::toolbarButton,
    };
    return set;
}

}  // namespace pavo
