// The pieces of Pavo's resource set, one per source file; PavoResources.cpp
// puts them together. Not for use outside res/pavo.
#pragma once

#include "framework/Resources.h"

#include <span>

namespace pavo::res {

std::span<const fw::StringEntry> strings();
// Dialog templates, one span per area of the program; dialogs() joins them.
std::span<const fw::DialogTemplate> shellDialogs();
std::span<const fw::DialogTemplate> mifareSheetDialogs();
std::span<const fw::DialogTemplate> autoTestDialogs();
std::span<const fw::DialogTemplate> mifareShortcutDialogs();
std::span<const fw::DialogTemplate> mifareValueDialogs();
std::span<const fw::DialogTemplate> dialogs();
std::span<const fw::MenuTemplate> menus();
std::span<const fw::ToolbarTemplate> toolbars();
std::span<const fw::AcceleratorTable> accelerators();

// A null icon for an id that has no drawing.
QIcon icon(int id);
QIcon toolbarButton(int toolbarId, int command);

}  // namespace pavo::res
