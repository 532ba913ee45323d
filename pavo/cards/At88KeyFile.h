// The key file of the AT88RF020 dialogs: the last password set through the
// program, offered when either dialog opens. 38 bytes of ASCII without a line
// end: "AT88RF020 verify key: " and the password as 16 hex characters, in the
// case they were typed. The shell creates the file (0600, in its 0700
// folder); these dialogs only open it.
#pragma once

#include <QString>

namespace at88keyfile {

inline constexpr int kPrefixChars = 22;
inline constexpr int kPasswordChars = 16;
inline constexpr int kRecordBytes = kPrefixChars + kPasswordChars; // 38
inline constexpr const char* kPrefix = "AT88RF020 verify key: ";

// The password the file offers: its 16 characters as they stand, up to a zero
// byte; empty when the file cannot be opened or holds fewer than 38 bytes.
QString ReadPassword();

enum class WriteResult {
    Written,
    NotOpened, // no such file, or it cannot be opened for writing
    Failed, // opened, but the record could not be written whole
};
// Writes the record with password (16 characters) at the start of the file,
// which is not truncated, and keeps the file's mode 0600.
WriteResult WritePassword(const QString& password);

// The key file's path, for messages.
QString Path();

} // namespace at88keyfile
