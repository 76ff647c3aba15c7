#include "replacefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileReplacement::FinishedHook finishedHook = nullptr;

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// The mode a new file gets from open(): 0666 less the umask, which can only
// be read by setting it.
mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Syncs the directory, so that the rename itself survives a crash. A file
// system that cannot sync directories has nothing to lose by it.
void syncDirectory(const QString &dir)
{
    const orv::UniqueFd fd(
        ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd)
        ::fsync(fd.get());
}

// Renames from over to only when to is free. Without renameat2 support in
// the file system, a hard link fails the same way on a taken name.
int renameNoReplace(const char *from, const char *to)
{
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    if (::link(from, to) != 0)
        return -1;
    ::unlink(from);
    return 0;
}

} // namespace

FileReplacement::FileReplacement(const QString &fileName, Mode mode)
    : fileName_(fileName), mode_(mode), target_(fileName)
{
}

FileReplacement::~FileReplacement()
{
    cancel();
}

void FileReplacement::setFinishedHook(FinishedHook hook)
{
    finishedHook = hook;
}

bool FileReplacement::fail(const QString &why)
{
    error_ = why;
    cancel();
    return false;
}

bool FileReplacement::failErrno()
{
    return fail(systemError(errno));
}

bool FileReplacement::open()
{
    const QByteArray name = QFile::encodeName(fileName_);
    struct stat st;
    if (::lstat(name.constData(), &st) == 0) {
        if (mode_ == Mode::CreateOnly)
            return fail(systemError(EEXIST));
        if (S_ISLNK(st.st_mode)) {
            // The rename replaces what the link leads to, never the link.
            target_ = QFileInfo(fileName_).canonicalFilePath();
            if (target_.isEmpty())
                return fail(QStringLiteral("a symbolic link to nothing"));
            if (::stat(QFile::encodeName(target_).constData(), &st) != 0)
                return failErrno();
        }
        if (!S_ISREG(st.st_mode))
            return fail(QStringLiteral("not a regular file"));
        // Renaming over the file would get past its write protection. Asked
        // for the effective identity, the one that would write it.
        if (::faccessat(AT_FDCWD, QFile::encodeName(target_).constData(), W_OK, AT_EACCESS) != 0)
            return failErrno();
        targetExists_ = true;
        oldOwner_ = st.st_uid;
        oldGroup_ = st.st_gid;
        oldMode_ = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        return failErrno();
    }

    const QFileInfo info(target_);
    // Hidden, and named for the file, so that a crash leaves a trace the
    // user can place.
    temporary_ =
        info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX");
    QByteArray pattern = QFile::encodeName(temporary_);
    fd_.reset(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!fd_) {
        temporary_.clear();
        return failErrno();
    }
    temporary_ = QFile::decodeName(pattern);
    return true;
}

bool FileReplacement::write(const char *data, qsizetype size)
{
    if (!fd_)
        return fail(QStringLiteral("the file is not open"));
    while (size > 0) {
        const ssize_t n = ::write(fd_.get(), data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failErrno();
        data += n;
        size -= n;
    }
    return true;
}

bool FileReplacement::keepOwnerAndMode()
{
    if (!targetExists_)
        return ::fchmod(fd_.get(), newFileMode()) == 0;
    unsigned mode = oldMode_;
    struct stat st;
    if (::fstat(fd_.get(), &st) != 0)
        return false;
    if (st.st_uid != oldOwner_ || st.st_gid != oldGroup_) {
        // Only root may give a file away; anyone else keeps what the system
        // lets them, and a set-id bit is not handed to the wrong owner.
        if (::fchown(fd_.get(), oldOwner_, oldGroup_) != 0) {
            if (::fchown(fd_.get(), uid_t(-1), oldGroup_) != 0)
                mode &= ~unsigned(S_ISGID);
            mode &= ~unsigned(S_ISUID);
        }
    }
    return ::fchmod(fd_.get(), mode) == 0;
}

bool FileReplacement::finish()
{
    if (!fd_)
        return fail(QStringLiteral("the file is not open"));
    if (!keepOwnerAndMode() || ::fsync(fd_.get()) != 0)
        return failErrno();
    // Some file systems report a failed write-back only on close, so this
    // one close is made by hand and checked.
    if (::close(fd_.release()) != 0)
        return failErrno();
    if (finishedHook)
        finishedHook(target_);
    return true;
}

bool FileReplacement::commit()
{
    if (temporary_.isEmpty() || fd_)
        return fail(QStringLiteral("the file is not finished"));
    const QByteArray from = QFile::encodeName(temporary_);
    const QByteArray to = QFile::encodeName(target_);
    const int result = mode_ == Mode::CreateOnly ? renameNoReplace(from.constData(), to.constData())
                                                 : ::rename(from.constData(), to.constData());
    if (result != 0)
        return failErrno();
    temporary_.clear();
    syncDirectory(QFileInfo(target_).absolutePath());
    return true;
}

void FileReplacement::cancel()
{
    fd_.reset();
    if (!temporary_.isEmpty()) {
        ::unlink(QFile::encodeName(temporary_).constData());
        temporary_.clear();
    }
}

bool replaceFile(const QString &fileName, const QByteArray &bytes, QString *error,
                 FileReplacement::Mode mode)
{
    FileReplacement file(fileName, mode);
    if (file.open() && file.write(bytes) && file.finish() && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}
