// Where the key file lives, and its creation at start-up. The file's format and
// use belong to the AT88RF020 dialog.
#pragma once

#include <QString>

namespace pavo {

// Settings of the program: organisation and application of its profile.
inline constexpr const char* kSettingsOrganisation = "Local AppWizard-Generated Applications";
inline constexpr const char* kSettingsApplication = "Pavo";
inline constexpr const char* kKeyFileSetting = "KeyFile";

// The setting "KeyFile"; by default $XDG_DATA_HOME/Pavo/keys.txt.
QString keyFilePath();

// When the key file cannot be opened: creates its folder (0700, with any
// missing parents) and, only when the folder was created now, the empty file
// (0600). An existing file is never touched; failures are silent.
void ensureKeyFile();

} // namespace pavo
