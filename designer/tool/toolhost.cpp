#include "toolhost.h"

#include "console.h"
#include "mainwindow.h"
#include "metadatabase.h"
#include "project.h"
#include "projectfiletext.h"
#include "projectview.h"
#include "unifieddiff.h"
#include "unownedmembers.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

ToolHost::ToolHost(const QString &lang, const QStringList &customKeys)
    : language(lang), settings(customKeys), mainWindow(std::make_unique<MainWindow>(false))
{
    MetaDataBase::registerBuiltInLanguages();
    if (!customKeys.isEmpty())
        plugins.addInterface(language, &settings);
}

ToolHost::~ToolHost()
{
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

QString ToolHost::projectFileName(const QString &file)
{
    // A project with no file name loads nothing; the model then names the
    // file as it would on loading.
    Project probe(QString(), QString(), &plugins, false, language);
    probe.setFileName(file, false);
    return probe.fileName();
}

bool ToolHost::lock(const QString &file)
{
    // A dry run changes nothing, so it keeps no one else waiting.
    if (isDryRun())
        return true;
    const QString name = projectFileName(file);
    projectLock = std::make_unique<QLockFile>(name + QStringLiteral(".lock"));
    // A run that died leaves a lock its process no longer holds; QLockFile
    // tells that by the process, never by the lock's age.
    projectLock->setStaleLockTime(0);
    if (projectLock->tryLock(lockWaitMs))
        return true;
    if (projectLock->error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host;
        QString application;
        QString owner = QStringLiteral("another program");
        if (projectLock->getLockInfo(&pid, &host, &application))
            owner = QStringLiteral("process %1 (%2) on %3")
                        .arg(pid)
                        .arg(application.isEmpty() ? QStringLiteral("unknown") : application,
                             host.isEmpty() ? QStringLiteral("this host") : host);
        printError(name + QStringLiteral(": locked by ") + owner +
                   QStringLiteral(" for %1 s").arg(lockWaitMs / 1000) +
                   QStringLiteral(" and more; try again when it has finished"));
        projectLock.reset();
        return false;
    }
    // No lock file can be made where the project is: no save can write
    // there either (every file is written beside and renamed), so the run
    // goes on and the model reports why.
    projectLock.reset();
    return true;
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
    return p;
}

Project *ToolHost::openNew(const QString &file)
{
    if (!lock(file))
        return nullptr;
    Project *p = construct(file);
    if (QFileInfo::exists(p->fileName())) {
        printError(p->fileName() + QStringLiteral(": exists already"));
        return nullptr;
    }
    return p;
}

bool ToolHost::save()
{
    if (isDryRun())
        return previewSave();
    const int refusedBefore = refuser.refusedCount();
    project->setModified(true);
    project->save(false);
    // A warning the model wanted to show is already on standard error.
    if (refuser.refusedCount() > refusedBefore)
        return false;
    if (!connectionsSaved())
        return false;
    // The model writes the project file last and clears the flag only then;
    // a source or form file it could not write stops it silently before.
    if (ProjectView(*project).isModified()) {
        printError(project->fileName() +
                   QStringLiteral(": not saved: a source or form file could not be written"));
        return false;
    }
    return true;
}

bool ToolHost::connectionsSaved() const
{
    return project->lastConnectionsSave() != Project::ConnectionsSave::Failed;
}

bool ToolHost::previewSave()
{
    const QString real = project->fileName();
    QString before;
    QString why;
    const bool existed = readProjectFileText(real, &before, &why);
    if (!existed && !why.isEmpty()) {
        printError(real + QStringLiteral(": cannot read the project file: ") + why);
        return false;
    }
    // Beside the file, so that the project's relative names mean the same.
    QTemporaryFile scratch(QFileInfo(real).absolutePath() +
                           QStringLiteral("/.formproject-dry-run-XXXXXX.pro"));
    if (!scratch.open()) {
        printError(real + QStringLiteral(": cannot preview the change: ") + scratch.errorString());
        return false;
    }
    QFile original(real);
    if (existed && (!original.open(QIODevice::ReadOnly) || scratch.write(original.readAll()) < 0 ||
                    !scratch.flush())) {
        printError(real + QStringLiteral(": cannot preview the change: ") + scratch.errorString());
        return false;
    }
    scratch.close();
    // A new project's writer sees no old file, as it would at the real save.
    if (!existed)
        QFile::remove(scratch.fileName());

    const int refusedBefore = refuser.refusedCount();
    refuser.setAlias(scratch.fileName(), real);
    project->setFileName(scratch.fileName(), false);
    project->setModified(true);
    project->save(true);
    refuser.setAlias(QString(), QString());
    const bool written =
        refuser.refusedCount() == refusedBefore && !ProjectView(*project).isModified();
    QString after;
    readProjectFileText(scratch.fileName(), &after);
    project->setFileName(real, false);
    if (!written)
        return false;
    printOut(unifiedDiff(before, after, existed ? real : QStringLiteral("/dev/null"), real));
    return true;
}
