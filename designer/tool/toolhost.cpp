#include "toolhost.h"

#include "console.h"
#include "mainwindow.h"
#include "metadatabase.h"
#include "processend.h"
#include "project.h"
#include "projectfiletext.h"
#include "projectview.h"
#include "testpause.h"
#include "unifieddiff.h"
#include "unownedmembers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

ToolHost::ToolHost(const QString &lang, const QStringList &customKeys)
    : language(lang), settings(customKeys), mainWindow(std::make_unique<MainWindow>(false))
{
    MetaDataBase::registerBuiltInLanguages();
    installTestPauses();
    if (!customKeys.isEmpty())
        plugins.addInterface(language, &settings);
}

ToolHost::~ToolHost()
{
    if (teardownLeftToExit()) {
        // The process ends with the command (see processend.h): the project
        // and the main window are left to it; the lock still goes with the
        // host's members, since other runs wait for it.
        (void)project.release();
        (void)mainWindow.release();
        return;
    }
    if (project) {
        const QList<FormFile *> forms = ProjectView(*project).formFiles();
        const QList<DatabaseConnection *> connections = project->databaseConnections();
        project.reset();
        deleteUnownedMembers(forms, connections);
    }
    mainWindow.reset();
}

namespace {

// Long enough for any other run's command to finish, short enough that a
// forgotten lock does not hang a script.
const int lockWaitMs = 10000;

} // namespace

Project *ToolHost::construct(const QString &file)
{
    project = std::make_unique<Project>(file, QString(), &plugins, false, language);
    return project.get();
}

namespace {

// The file a project's name resolves to, so that runs through a symbolic
// link and through its target take one lock. A name not there yet resolves
// through its directory.
QString resolvedName(const QString &name)
{
    const QFileInfo info(name);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QString dir = info.absoluteDir().canonicalPath();
    return dir.isEmpty() ? name : dir + QLatin1Char('/') + info.fileName();
}

} // namespace

bool ToolHost::lock(const QString &file)
{
    // A dry run changes nothing, so it keeps no one else waiting.
    if (isDryRun())
        return true;
    // The tool's main window keeps the project in place, never in a
    // temporary copy.
    const QString name = projectFileNameFor(file);
    projectLock = std::make_unique<ProjectLock>(resolvedName(name) + QStringLiteral(".lock"));
    switch (projectLock->lock(lockWaitMs)) {
    case ProjectLock::Result::Locked:
        testPause("read");
        return true;
    case ProjectLock::Result::Held:
        printError(name + QStringLiteral(": locked by ") + projectLock->owner() +
                   QStringLiteral(" for %1 s").arg(lockWaitMs / 1000) +
                   QStringLiteral(" and more; try again when it has finished"));
        break;
    case ProjectLock::Result::Foreign:
        printError(projectLock->fileName() + QStringLiteral(": ") + projectLock->why() +
                   QStringLiteral("; still there after %1 s, remove it").arg(lockWaitMs / 1000));
        break;
    case ProjectLock::Result::Unusable:
        // No lock file can be made where the project is: no save can write
        // there either (every file is written beside and renamed), so the
        // run goes on and the model reports why.
        projectLock.reset();
        testPause("read");
        return true;
    }
    projectLock.reset();
    return false;
}

// Member files are read only when their text is wanted (and then only
// regular ones), so opening a project reads only its connections file.
bool ToolHost::everyFileRead(Project &p) const
{
    if (p.connectionsLoadError().isEmpty())
        return true;
    printError(QStringLiteral("cannot read the connections file ") + p.connectionsLoadError());
    return false;
}

Project *ToolHost::openExisting(const QString &file, Access access)
{
    if (access == Access::Change && !lock(file))
        return nullptr;
    Project *p = construct(file);
    if (!p->projectFileError().isEmpty()) {
        printError(p->fileName() + QStringLiteral(": cannot read the project file: ") +
                   p->projectFileError());
        return nullptr;
    }
    const QFileInfo info(p->fileName());
    if (!info.exists()) {
        printError(p->fileName() + QStringLiteral(": no such project file"));
        return nullptr;
    }
    if (!everyFileRead(*p))
        return nullptr;
    // A project opened only to be read is never saved.
    if (access == Access::Read)
        p->dropFileIndex();
    return p;
}

Project *ToolHost::openNew(const QString &file)
{
    if (!lock(file))
        return nullptr;
    Project *p = construct(file);
    // A dangling symbolic link is taken too: new creates only a free name.
    const QFileInfo info(p->fileName());
    if (info.exists() || info.isSymLink()) {
        printError(p->fileName() + QStringLiteral(": exists already"));
        return nullptr;
    }
    return p;
}

bool ToolHost::lastSaveSucceeded() const
{
    const FileRecord &record = project->lastSave();
    if (!record.failed())
        return true;
    printError(record.message());
    return false;
}

bool ToolHost::save()
{
    if (isDryRun())
        return previewSave();
    project->setModified(true);
    testPause("save");
    const int refusedBefore = refuser.refusedCount();
    {
        // The record says it on one line; the warning box would say it again.
        const DialogRefuser::Quiet quiet(refuser);
        project->save(false);
    }
    if (!lastSaveSucceeded())
        return false;
    // A box the record does not account for still fails the command.
    const QStringList said = refuser.messages();
    for (int i = refusedBefore; i < said.size(); ++i)
        printError(said.at(i));
    return said.size() == refusedBefore;
}

bool ToolHost::saveConnections()
{
    {
        const DialogRefuser::Quiet quiet(refuser);
        project->saveConnections();
    }
    return lastSaveSucceeded();
}

namespace {

// Why the save could not replace the file, asked without writing: the
// replacement is made in the file's directory and renamed over the file.
QString whyUnwritable(const QString &file, bool existed)
{
    const QFileInfo info(file);
    const QString target = existed ? info.canonicalFilePath() : info.absoluteFilePath();
    for (const auto &[name, mode] : {std::pair{QFileInfo(target).absolutePath(), W_OK | X_OK},
                                     std::pair{existed ? target : QString(), W_OK}}) {
        if (!name.isEmpty() &&
            ::faccessat(AT_FDCWD, QFile::encodeName(name).constData(), mode, AT_EACCESS) != 0)
            return QString::fromLocal8Bit(std::strerror(errno));
    }
    return QString();
}

} // namespace

bool ToolHost::previewSave()
{
    const QString file = project->fileName();
    QString before;
    QString why;
    const bool existed = readProjectFileText(file, &before, &why);
    if (!existed && !why.isEmpty()) {
        printError(file + QStringLiteral(": cannot read the project file: ") + why);
        return false;
    }
    QString after;
    const int refusedBefore = refuser.refusedCount();
    {
        // Reported from the record, as the real save is.
        const DialogRefuser::Quiet quiet(refuser);
        if (!project->previewConnections() ||
            !project->previewProjectFile(existed ? &before : nullptr, &after)) {
            printError(project->lastSave().message());
            return false;
        }
    }
    if (refuser.refusedCount() != refusedBefore)
        return false;
    why = whyUnwritable(file, existed);
    if (!why.isEmpty()) {
        printError(FileRecord{FileRecord::Step::WriteProjectFile, file, 0, why}.message());
        return false;
    }
    printOut(unifiedDiff(before, after, existed ? file : QStringLiteral("/dev/null"), file));
    return true;
}
