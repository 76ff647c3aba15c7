#include "project.h"

#include "languageinterface.h"
#include "metadatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

bool sameString(const QString &a, const QString &b)
{
    return a.isNull() == b.isNull() && a == b;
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

// Deletes the plain, non-hidden files of dir; failures are ignored.
void removeFilesOf(const QDir &dir)
{
    const QStringList files = dir.entryList(QDir::Files);
    for (const QString &file : files)
        QFile::remove(dir.filePath(file));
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

// The absolute directory of the project file, without a trailing separator
// (except for the root directory).
QString projectDirectory(const QString &fileName)
{
    if (fileName.isEmpty())
        return QDir::currentPath();
    // Every member's path goes through here on load and save. For an
    // absolute name the answer depends on the name alone, so the last one
    // is kept; a relative one depends on the working directory as well.
    static QString lastName;
    static QString lastDirectory;
    if (QDir::isAbsolutePath(fileName)) {
        if (fileName != lastName || lastName.isNull()) {
            lastDirectory = QFileInfo(fileName).absolutePath();
            lastName = fileName;
        }
        return lastDirectory;
    }
    return QFileInfo(fileName).absolutePath();
}

} // namespace

QString Project::fileName(bool singleProject) const
{
    return singleProject ? singleProjectFileName_ : fileName_;
}

void Project::setFileName(const QString &fileName, bool doClear)
{
    if (sameString(fileName, fileName_))
        return;

    if (!singleProjectMode()) {
        fileName_ = fileName;
        if (!fileName_.endsWith(QLatin1String(".pro")))
            fileName_ += QLatin1String(".pro");
        projectName_ = fileName_;
    } else {
        const QString root = homeDirectory() + QLatin1String("/.xsp");
        if (!QFileInfo::exists(root))
            QDir().mkdir(root);
        if (sameString(fileName, singleProjectFileName_))
            return;
        singleProjectFileName_ = fileName;
        const int n = tempProjectCounter++;
        LanguageInterface *iface = MetaDataBase::languageInterface(language_);
        const QString base = baseNameOf(fileName);
        const QString tempDir =
            root + QLatin1Char('/') + QString::number(n) + QLatin1String("tmp_") + base;
        namedTempDirs().append(tempDir);
        fileName_ = tempDir + QLatin1Char('/') + base + QLatin1String(".pro");
        // A directory of this name may be left over from an earlier run.
        removeTempProject();
        if (iface && iface->supportsFeature(LanguageInterface::SingleProjectFeature)) {
            fileName_ = iface->loadSingleProject(userFileAbsolute(singleProjectFileName_), tempDir);
            projectName_ = makeAbsolute(singleProjectFileName_);
        }
    }

    const int dot = projectName_.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        projectName_.truncate(dot);

    if (doClear) {
        clear();
        if (QFile::exists(fileName_))
            parse();
    }
}

QString Project::makeRelative(const QString &path)
{
    if (dummy_)
        return path;
    // The directory is absolute (or empty when the working directory is
    // gone), so a relative path is neither it nor below it: the writer asks
    // this for every member, and the directory of a relative project file
    // costs a look at the working directory each time.
    if (!path.isEmpty() && !path.startsWith(QLatin1Char('/')))
        return path;
    const QString dir = projectDirectory(fileName_);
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
    QString joined = path.startsWith(QLatin1Char('/'))
                         ? path
                         : projectDirectory(fileName_) + QLatin1Char('/') + path;
    QString cleaned = QDir::cleanPath(joined);
    // Like a URL path, ".." at the root stays at the root.
    while (cleaned.startsWith(QLatin1String("/..")) &&
           (cleaned.length() == 3 || cleaned.at(3) == QLatin1Char('/')))
        cleaned = cleaned.length() == 3 ? QStringLiteral("/") : cleaned.mid(3);
    return cleaned;
}

void Project::removeTempProject()
{
    if (!singleProjectMode())
        return;
    const QString path = QFileInfo(fileName_).path();
    QDir dir(path);
    if (fileName_.isEmpty() || !dir.exists() || !isInsideNamedTempDir(path))
        return;
    removeFilesOf(dir);
    if (dir.exists(QStringLiteral("images"))) {
        removeFilesOf(QDir(dir.filePath(QStringLiteral("images"))));
        dir.rmdir(QStringLiteral("images"));
    }
    QDir().rmdir(dir.absolutePath());
}
