// Pavo's resources: string table, dialog templates, menu, toolbar,
// accelerators and icons, found by the ids of pavo/res/ids.h.
#pragma once

#include "ui/framework/Application.h"
#include "ui/framework/Resources.h"
#include "pavo/res/ids.h"

namespace pavo {

const fw::ResourceSet& pavoResources();

// Inline so that this library needs nothing of the framework but its header
// types. The light green dialogs are Pavo's alone.
inline void installPavoResources()
{
    fw::installResources(&pavoResources());
    fw::setDialogBackground(fw::kDialogBackground);
}

} // namespace pavo
