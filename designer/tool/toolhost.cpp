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
#include <QTemporaryFile>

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
    {
        // Reported from the record, as the real save is.
        const DialogRefuser::Quiet quiet(refuser);
        project->save(true);
    }
    refuser.setAlias(QString(), QString());
    FileRecord record = project->lastSave();
    if (record.failed()) {
        if (record.file == scratch.fileName())
            record.file = real;
        record.reason.replace(scratch.fileName(), real);
        printError(record.message());
    }
    const bool written = !record.failed() && refuser.refusedCount() == refusedBefore &&
                         !ProjectView(*project).isModified();
    QString after;
    readProjectFileText(scratch.fileName(), &after);
    project->setFileName(real, false);
    if (!written)
        return false;
    printOut(unifiedDiff(before, after, existed ? real : QStringLiteral("/dev/null"), real));
    return true;
}
