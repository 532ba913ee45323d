// Pavo's resources: string table, dialog templates, menu, toolbar,
// accelerators and icons, found by the ids of res/pavo/ids.h.
#pragma once

#include "framework/Resources.h"
#include "res/pavo/ids.h"

namespace pavo {

const fw::ResourceSet& pavoResources();

// Inline so that this library needs nothing of the framework but its header types.
inline void installPavoResources() { fw::installResources(&pavoResources()); }

} // namespace pavo
