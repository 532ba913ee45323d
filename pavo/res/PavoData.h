// The pieces of Pavo's resource set, one per source file; PavoResources.cpp
// puts them together. Not for use outside pavo/res.
#pragma once

#include "ui/framework/Resources.h"

#include <span>

namespace pavo::res {

// Every Pavo template uses the same dialog font.
inline constexpr const char* kDialogFont = "MS Sans Serif";
inline constexpr int kDialogPoints = 8;

// The pages of the Mifare One sheet share one size, as a sheet takes the size of its largest page.
inline constexpr int kMifarePageWidth = 280;
inline constexpr int kMifarePageHeight = 170;

// The three key sets of the reader, as the Mifare key-set lists offer them.
inline constexpr const char* kKeySetItems = "第一套密码\n第二套密码\n第三套密码";

std::span<const fw::StringEntry> strings();
// Dialog templates, one span per area of the program; dialogs() joins them.
std::span<const fw::DialogTemplate> shellDialogs();
std::span<const fw::DialogTemplate> mifareSheetDialogs();
std::span<const fw::DialogTemplate> autoTestDialogs();
std::span<const fw::DialogTemplate> mifareShortcutDialogs();
std::span<const fw::DialogTemplate> mifareValueDialogs();
std::span<const fw::DialogTemplate> mifarePlusDialogs();
std::span<const fw::DialogTemplate> contactDialogs();
std::span<const fw::DialogTemplate> ultralightDialogs();
std::span<const fw::DialogTemplate> labelDialogs();
std::span<const fw::DialogTemplate> cpuDialogs();
std::span<const fw::DialogTemplate> deviceDialogs();
std::span<const fw::DialogTemplate> dialogs();
std::span<const fw::MenuTemplate> menus();
std::span<const fw::ToolbarTemplate> toolbars();
std::span<const fw::AcceleratorTable> accelerators();

// A null icon for an id that has no drawing.
QIcon icon(int id);
QIcon toolbarButton(int toolbarId, int command);

} // namespace pavo::res
