#include "pavo/res/PavoResources.h"

#include "pavo/res/PavoData.h"

#include <vector>

namespace pavo {

namespace res {

std::span<const fw::DialogTemplate> dialogs()
{
    static const std::vector<fw::DialogTemplate> all = [] {
        std::vector<fw::DialogTemplate> joined;
        for (auto area : { shellDialogs(), mifareSheetDialogs(), autoTestDialogs(), mifareShortcutDialogs(), mifareValueDialogs(), mifarePlusDialogs(),
                 contactDialogs(),
                 ultralightDialogs(),
                 labelDialogs(),
                 cpuDialogs(),
                 deviceDialogs() })
            joined.insert(joined.end(), area.begin(), area.end());
        return joined;
    }();
    return all;
}

} // namespace res

const fw::ResourceSet& pavoResources()
{
    static const fw::ResourceSet set {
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

} // namespace pavo
