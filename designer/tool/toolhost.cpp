#include "toolhost.h"

#include "console.h"
#include "mainwindow.h"
#include "metadatabase.h"
#include "project.h"
#include "projectinspector.h"
#include "unownedmembers.h"

#include <QFileInfo>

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
        const QList<FormFile *> forms = ProjectInspector(*project).formFiles();
        const QList<DatabaseConnection *> connections = project->databaseConnections();
        project.reset();
        deleteUnownedMembers(forms, connections);
    }
    mainWindow.reset();
}

Project *ToolHost::construct(const QString &file)
{
    project = std::make_unique<Project>(file, QString(), &plugins, false, language);
    return project.get();
}

Project *ToolHost::openExisting(const QString &file)
{
    Project *p = construct(file);
    const QFileInfo info(p->fileName());
    if (!info.exists()) {
        printError(p->fileName() + QStringLiteral(": no such project file"));
        return nullptr;
    }
    if (!info.isFile() || !info.isReadable()) {
        printError(p->fileName() + QStringLiteral(": cannot read the project file"));
        return nullptr;
    }
    return p;
}

Project *ToolHost::openNew(const QString &file)
{
    Project *p = construct(file);
    if (QFileInfo::exists(p->fileName())) {
        printError(p->fileName() + QStringLiteral(": exists already"));
        return nullptr;
    }
    return p;
}

bool ToolHost::save()
{
    const int refusedBefore = refuser.refusedCount();
    project->setModified(true);
    project->save(false);
    // A warning the model wanted to show is already on standard error.
    if (refuser.refusedCount() > refusedBefore)
        return false;
    // The model writes the project file last and clears the flag only then;
    // a source or form file it could not write stops it silently before.
    if (ProjectInspector(*project).isModified()) {
        printError(project->fileName() +
                   QStringLiteral(": not saved: a source or form file could not be written"));
        return false;
    }
    return connectionsFileWritten();
}

bool ToolHost::connectionsFileWritten() const
{
    if (project->databaseConnections().isEmpty())
        return true;
    const QString file = project->makeAbsolute(project->databaseDescription());
    if (QFileInfo(file).isFile())
        return true;
    printError(project->databaseDescription() +
               QStringLiteral(": the connections file could not be written"));
    return false;
}
