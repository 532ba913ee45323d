// The built-in Mifare Classic keys: the three preset keys of the Load key page
// and the default key that the pages start with. They come from the settings
// group "Presets" of the program's profile; without a setting they are the keys
// the lab's cards answer to.
#pragma once

#include <QString>

inline constexpr int kMifarePresetCount = 3;

// Preset 1 to kMifarePresetCount as 12 hex characters; "" for another number.
QString MifarePresetKey(int number);

// The key the pages show before the user chose one.
QString MifareDefaultKey();
