#include "pavo/shell/KeyFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pavo {

namespace {

constexpr mode_t kFolderMode = 0700; // keys: the owner only
constexpr mode_t kFileMode = 0600;

// Creates folder and its missing parents; true only when folder itself was
// created by this call.
bool createFolder(const QString& folder)
{
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString parent = QFileInfo(clean).path();
    if (parent != clean && !QFileInfo::exists(parent)) createFolder(parent);
    const QByteArray path = QFile::encodeName(clean);
    if (::mkdir(path.constData(), kFolderMode) != 0) return false;
    ::chmod(path.constData(), kFolderMode); // whatever the umask
    return true;
}

void createEmptyFile(const QString& file)
{
    const QByteArray path = QFile::encodeName(file);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
    if (fd < 0) return;
    ::fchmod(fd, kFileMode);
    ::close(fd);
}

} // namespace

QString keyFilePath()
{
    const QString fallback = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Pavo/keys.txt");
    QSettings settings(QString::fromLatin1(kSettingsOrganisation), QString::fromLatin1(kSettingsApplication));
    return settings.value(QString::fromLatin1(kKeyFileSetting), fallback).toString();
}

void ensureKeyFile()
{
    const QString path = keyFilePath();
    if (path.isEmpty()) return;
    QFile existing(path);
    if (existing.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
        existing.close();
        return;
    }
    if (!createFolder(QFileInfo(path).absolutePath())) return;
    createEmptyFile(path);
}

} // namespace pavo
