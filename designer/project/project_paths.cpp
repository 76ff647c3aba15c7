#include "project.h"

#include "languageinterface.h"
#include "project_p.h"
#include "uniquefd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Numbers the temporary project directories of this process; never reset.
int tempProjectCounter = 0;

// The temporary project directories this process has named. Only these (and
// what lies below them) are ever emptied by removeTempProject, so that a
// project file path handed back by a plug-in never gets a user's directory
// deleted.
QStringList &namedTempDirs()
{
    static QStringList dirs;
    return dirs;
}

QString homeDirectory()
{
    return QFile::decodeName(qgetenv("HOME"));
}

// The file name up to its first '.', without its directory.
QString baseNameOf(const QString &fileName)
{
    return QFileInfo(fileName).baseName();
}

// A symbolic link in place of a temporary project directory (say, planted
// in a shared "/.xsp" when HOME is unset) is never followed.
bool isInsideNamedTempDir(const QString &dir)
{
    const QFileInfo info(dir);
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty() || info.isSymLink())
        return false;
    for (const QString &named : std::as_const(namedTempDirs())) {
        const QFileInfo namedInfo(named);
        const QString namedCanonical = namedInfo.canonicalFilePath();
        if (namedCanonical.isEmpty() || namedInfo.isSymLink())
            continue;
        if (canonical == namedCanonical || canonical.startsWith(namedCanonical + QLatin1Char('/')))
            return true;
    }
    return false;
}

// The root of the temporary projects is private to its user, as a careful
// tool treats ~/.ssh: made with mode 0700, and refused unless it is a
// directory (no symbolic link) of the user's that no one else may write.
// Anyone who could write there could plant links for the project's writes.
bool privateRoot(const QString &root, QString *why)
{
    const QByteArray name = QFile::encodeName(root);
    if (::mkdir(name.constData(), 0700) == 0)
        return true;
    if (errno != EEXIST) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat st;
    if (::lstat(name.constData(), &st) != 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *why = QStringLiteral("not a directory");
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        *why = QStringLiteral("owned by another user");
        return false;
    }
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        *why = QStringLiteral("writable by others");
        return false;
    }
    return true;
}

// Creates the temporary project's directory afresh: one that is there
// already may hold what someone else put there.
bool freshDirectory(const QString &dir, QString *why)
{
    if (::mkdir(QFile::encodeName(dir).constData(), 0700) == 0)
        return true;
    *why = errno == EEXIST ? QStringLiteral("exists already")
                           : QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

// Deletes the non-hidden entries of the directory open as dirFd that are no
// directories, and, when images is true, the directory "images" with its
// own such entries. A symbolic link is removed itself, never followed, as
// rm -r does. Failures are ignored.
void removeEntriesAt(int dirFd, bool images)
{
    orv::UniqueFd listFd(::fcntl(dirFd, F_DUPFD_CLOEXEC, 0));
    if (!listFd)
        return;
    DIR *dir = ::fdopendir(listFd.get());
    if (!dir)
        return;
    // The directory stream closes it now.
    listFd.release();
    QList<QByteArray> files;
    bool hasImages = false;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.startsWith('.'))
            continue;
        struct stat st;
        if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISDIR(st.st_mode))
            files.append(name);
        else if (images && name == "images")
            hasImages = true;
    }
    ::closedir(dir);
    for (const QByteArray &name : std::as_const(files))
        ::unlinkat(dirFd, name.constData(), 0);
    if (hasImages) {
        const orv::UniqueFd imagesFd(
            ::openat(dirFd, "images", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (imagesFd) {
            removeEntriesAt(imagesFd.get(), false);
            ::unlinkat(dirFd, "images", AT_REMOVEDIR);
        }
    }
}

// The user's file as an absolute path. A relative name means a file in the
// working directory: resolved against the temporary project instead, it
// would name a file that is not there, and the hand-over on save would then
// overwrite the user's file with an edit of an empty one.
QString userFileAbsolute(const QString &fileName)
{
    if (fileName.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(fileName);
    return QDir::cleanPath(QDir::currentPath() + QLatin1Char('/') + fileName);
}

// True when cleaning would leave path as it is: absolute, without empty,
// "." or ".." segments (so no trailing separator either). Most member paths
// are, and skip the copy that cleaning makes.
bool isCleanAbsolute(QStringView path)
{
    if (!path.startsWith(QLatin1Char('/')))
        return false;
    qsizetype segment = 1;
    for (qsizetype i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path.at(i) != QLatin1Char('/'))
            continue;
        const QStringView part = path.mid(segment, i - segment);
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
        segment = i + 1;
    }
    return true;
}

// True for a relative path that cleaning leaves as it is: no leading '/',
// no empty, "." or ".." segment, and no backslash, which a path of another
// system would use. Joined to a clean directory it is a clean path.
bool isPlainRelative(QStringView path)
{
    if (path.isEmpty())
        return false;
    const char16_t *segment = path.utf16();
    const char16_t *const end = segment + path.size();
    for (const char16_t *at = segment;; ++at) {
        // A pointer walk, no index: the writer asks this of every member
        // name that a save compares.
        if (at != end && *at != u'/') {
            if (*at == u'\\')
                return false;
            continue;
        }
        const qsizetype length = at - segment;
        if (length == 0 ||
            (segment[0] == u'.' && (length == 1 || (length == 2 && segment[1] == u'.'))))
            return false;
        if (at == end)
            return true;
        segment = at + 1;
    }
}

// The absolute directory of the project file, without a trailing separator
// (except for the root directory).
QString projectDirectory(const QString &fileName)
{
    if (fileName.isEmpty())
        return QDir::currentPath();
    return QFileInfo(fileName).absolutePath();
}

} // namespace

QString projectFileNameFor(const QString &userFileName)
{
    if (userFileName.endsWith(QLatin1String(".pro")))
        return userFileName;
    return userFileName + QLatin1String(".pro");
}

QString Project::fileName(bool singleProject) const
{
    return singleProject ? singleProjectFileName_ : fileName_;
}

void Project::setFileName(const QString &fileName, bool doClear)
{
    if (sameString(fileName, fileName_))
        return;

    if (!singleProjectMode()) {
        fileName_ = projectFileNameFor(fileName);
        projectName_ = fileName_;
    } else {
        const QString root = homeDirectory() + QLatin1String("/.xsp");
        QString why;
        const bool rootUsable = privateRoot(root, &why);
        if (sameString(fileName, singleProjectFileName_))
            return;
        singleProjectFileName_ = fileName;
        const int n = tempProjectCounter++;
        LanguageInterface *iface = languagePlugin();
        const QString base = baseNameOf(fileName);
        const QString tempDir =
            root + QLatin1Char('/') + QString::number(n) + QLatin1String("tmp_") + base;
        if (!rootUsable || !freshDirectory(tempDir, &why)) {
            // Without a directory of its own the project has no file: it
            // then loads, writes and removes nothing.
            qWarning("Not using the temporary project %s: %s",
                     qPrintable(rootUsable ? tempDir : root), qPrintable(why));
            fileName_ = QString();
        } else {
            namedTempDirs().append(tempDir);
            fileName_ = tempDir + QLatin1Char('/') + base + QLatin1String(".pro");
            if (iface && iface->supportsFeature(LanguageInterface::SingleProjectFeature)) {
                fileName_ =
                    iface->loadSingleProject(userFileAbsolute(singleProjectFileName_), tempDir);
                projectName_ = makeAbsolute(singleProjectFileName_);
            }
        }
    }

    const int dot = projectName_.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        projectName_.truncate(dot);

    // A dangling symbolic link is there too: a save must not write
    // through it to wherever it points.
    const QFileInfo named(fileName_);
    projectFileExisted_ = !doClear || named.exists() || named.isSymLink();
    if (doClear) {
        clear();
        if (QFile::exists(fileName_))
            parse();
    }
}

const QString &Project::fileDirectory()
{
    if (directory_.isNull() || directoryOf_ != fileName_) {
        directory_ = projectDirectory(fileName_);
        directoryOf_ = fileName_;
        directoryPrefix_ = isCleanAbsolute(directory_) ? directory_ + QLatin1Char('/') : QString();
    }
    return directory_;
}

QString Project::makeRelative(const QString &path)
{
    if (dummy_)
        return path;
    // The directory is absolute (or empty when the working directory is
    // gone), so a relative path is neither it nor below it.
    if (!path.isEmpty() && !path.startsWith(QLatin1Char('/')))
        return path;
    const QString &dir = fileDirectory();
    if (path == dir)
        return QLatin1String("");
    // Only a whole directory prefix counts: /p/projX is not under /p/proj.
    const QString prefix = dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
    if (path.startsWith(prefix))
        return path.mid(prefix.length());
    return path;
}

QString Project::makeAbsolute(const QString &path)
{
    if (dummy_)
        return path;
    // Paths are plain file paths: '%', '#' and '?' are ordinary characters.
    QString joined;
    bool clean = false;
    if (path.startsWith(QLatin1Char('/'))) {
        joined = path;
    } else {
        // Joined in one allocation: this runs for every member on load and save.
        const QString &dir = fileDirectory();
        joined = QString(dir.size() + 1 + path.size(), Qt::Uninitialized);
        QChar *out = joined.data();
        out = std::copy_n(dir.constData(), dir.size(), out);
        *out++ = QLatin1Char('/');
        std::copy_n(path.constData(), path.size(), out);
        clean = !directoryPrefix_.isEmpty() && isPlainRelative(path);
    }
    if (clean || isCleanAbsolute(joined))
        return joined;
    QString cleaned = QDir::cleanPath(joined);
    // Like a URL path, ".." at the root stays at the root.
    while (cleaned.startsWith(QLatin1String("/..")) &&
           (cleaned.length() == 3 || cleaned.at(3) == QLatin1Char('/')))
        cleaned = cleaned.length() == 3 ? QStringLiteral("/") : cleaned.mid(3);
    return cleaned;
}

QString Project::pathKey(const QString &path)
{
    if (dummy_)
        return path;
    fileDirectory();
    // Without a prefix that a plain name joins as it stands, every key is
    // the absolute path.
    if (directoryPrefix_.isEmpty())
        return makeAbsolute(path);
    if (isPlainRelative(path))
        return path;
    // Any other spelling of a path below the directory takes the plain
    // name's key; a path elsewhere keeps its leading '/', which no plain
    // name has.
    const QString absolute = makeAbsolute(path);
    if (absolute.startsWith(directoryPrefix_))
        return absolute.mid(directoryPrefix_.size());
    return absolute;
}

void Project::removeTempProject()
{
    if (!singleProjectMode())
        return;
    const QString path = QFileInfo(fileName_).path();
    if (fileName_.isEmpty() || !QDir(path).exists() || !isInsideNamedTempDir(path))
        return;
    const QByteArray name = QFile::encodeName(path);
    {
        const orv::UniqueFd dirFd(
            ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!dirFd)
            return;
        removeEntriesAt(dirFd.get(), true);
    }
    ::rmdir(name.constData());
}
