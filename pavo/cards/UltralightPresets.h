// The built-in Ultralight C keys the dialog starts with: the key to verify
// (which the lab's cards answer to) and the key to change to. They come from
// the settings group "Presets" of the program's profile; without a setting
// they are the presets' own values.
#pragma once

#include <QString>

// 32 hex characters each.
QString UltralightCDefaultKey();
QString UltralightCNewKey();
