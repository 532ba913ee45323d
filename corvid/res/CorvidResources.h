// Corvid's resources: string table, dialog and form templates, menu, toolbar,
// accelerators and icon, found by the ids of corvid/res/ids.h.
#pragma once

#include "ui/framework/Resources.h"
#include "corvid/res/ids.h"

namespace corvid {

const fw::ResourceSet& corvidResources();

// Inline so that this library needs nothing of the framework but its header types.
inline void installCorvidResources() { fw::installResources(&corvidResources()); }

// Every Corvid template uses this face; the program maps it onto a CJK font.
inline constexpr const char* kDialogFont = "宋体";
inline constexpr int kDialogPoints = 9;

} // namespace corvid
