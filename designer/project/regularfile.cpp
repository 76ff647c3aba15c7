/*
 * Opens a file by name, checks what was opened and reads it to its end. The whole-file reader
 * leaves the type check, the first size check and the error of a failed open to the opener, then
 * adds the read loop and a second size check. It hands over bytes and identity only once the last
 * read has succeeded. The identity lookup stands apart and needs no open file.
 */
#include "regularfile.h"

#include "uniquefd.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a directory");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISCHR(mode))
        return QStringLiteral("a character device");
    if (S_ISBLK(mode))
        return QStringLiteral("a block device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("a special file");
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

bool identityOf(const QString &fileName, FileIdentity *identity)
{
    struct stat st;
    // For a symbolic link this gives the link's own device and inode, while openRegularFile()
    // gives those of the file it leads to, so the two differ.
    if (::lstat(QFile::encodeName(fileName).constData(), &st) != 0)
        return false;
    identity->device = st.st_dev;
    identity->inode = st.st_ino;
    return true;
}

// The error pointer is written without a null test, so callers must pass one; identity and size
// may be null.
orv::UniqueFd openRegularFile(const QString &fileName, RegularFileRead *result, QString *error,
                              qint64 maxBytes, FileIdentity *identity, qint64 *size)
{
    const QByteArray name = QFile::encodeName(fileName);
    // O_NONBLOCK: opening a FIFO would otherwise wait for a writer.
    orv::UniqueFd fd(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    *result = RegularFileRead::Refused;
    if (!fd) {
        const int code = errno;
        // Also the case when a directory in the path does not exist; *error is then left alone.
        if (code == ENOENT)
            *result = RegularFileRead::Missing;
        else
            *error = systemError(code);
        return orv::UniqueFd();
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) {
        *error = systemError(errno);
        return orv::UniqueFd();
    }
    if (!S_ISREG(st.st_mode)) {
        *error = kindOf(st.st_mode) + QStringLiteral(", not a regular file");
        return orv::UniqueFd();
    }
    // The limit itself is allowed: with maxBytes 100, a file of 100 bytes opens and one of 101 is
    // refused.
    if (st.st_size > maxBytes) {
        *error = QStringLiteral("larger than %1 bytes").arg(maxBytes);
        return orv::UniqueFd();
    }
    if (identity) {
        identity->device = st.st_dev;
        identity->inode = st.st_ino;
    }
    if (size)
        *size = qint64(st.st_size);
    *result = RegularFileRead::Read;
    return fd;
}

RegularFileRead readRegularFile(const QString &fileName, QByteArray *bytes, QString *error,
                                qint64 maxBytes, FileIdentity *identity)
{
    RegularFileRead result;
    FileIdentity opened;
    qint64 size = 0;
    const orv::UniqueFd fd = openRegularFile(fileName, &result, error, maxBytes, &opened, &size);
    if (!fd)
        return result;

    QByteArray data;
    data.reserve(qsizetype(size));
    char buffer[65536];
    // Only a read of 0 bytes ends the loop, not the size seen at opening, which serves just to
    // reserve room.
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = systemError(errno);
            return RegularFileRead::Refused;
        }
        if (n == 0)
            break;
        // A file that grows while it is read is bounded all the same.
        if (data.size() + n > maxBytes) {
            *error = QStringLiteral("larger than %1 bytes").arg(maxBytes);
            return RegularFileRead::Refused;
        }
        data.append(buffer, n);
    }
    *bytes = data;
    if (identity)
        *identity = opened;
    return RegularFileRead::Read;
}
