#include "pavo/cards/At88KeyFile.h"

#include "pavo/shell/KeyFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace at88keyfile {

namespace {

constexpr mode_t kFileMode = 0600; // a password: the owner only

// Writes all of bytes at offset 0, retrying short writes.
bool WriteAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done), done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

} // namespace

QString Path() { return pavo::keyFilePath(); }

QString ReadPassword()
{
    QFile file(Path());
    if (!file.open(QIODevice::ReadOnly | QIODevice::ExistingOnly)) return {};
    const QByteArray record = file.read(kRecordBytes);
    file.close();
    if (record.size() < kRecordBytes) return {};
    // The characters go in as they stand, up to a zero byte (the end of a
    // text); a password that is not hex is refused by Verify when it is used.
    QByteArray password = record.mid(kPrefixChars, kPasswordChars);
    const qsizetype end = password.indexOf('\0');
    if (end >= 0) password.truncate(end);
    return QString::fromLatin1(password);
}

WriteResult WritePassword(const QString& password)
{
    const QByteArray path = QFile::encodeName(Path());
    // Never created here, never through a link.
    const int fd = ::open(path.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return WriteResult::NotOpened;
    const QByteArray record = QByteArray(kPrefix) + password.left(kPasswordChars).toLatin1();
    bool written = record.size() == kRecordBytes && WriteAll(fd, record);
    ::fchmod(fd, kFileMode);
    if (::fsync(fd) != 0) written = false;
    if (::close(fd) != 0) written = false;
    return written ? WriteResult::Written : WriteResult::Failed;
}

} // namespace at88keyfile
