// Registers the reader's own dialogs (device panel, LCD, More Test) by class name.
#pragma once

void registerDeviceDialogs();
