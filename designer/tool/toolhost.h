// The designer host as the tool runs it, for one command on one project: a
// main window that is never shown (so that the project works on the named
// file in place, not on a temporary copy), the host's language plug-ins, a
// settings plug-in that declares the custom keys given on the command line,
// and a refusal of every dialog. It owns what the project does not: the form
// files and the database connections.
#ifndef FORMPROJECT_TOOL_TOOLHOST_H
#define FORMPROJECT_TOOL_TOOLHOST_H

#include "dialogrefuser.h"
#include "pluginmanager.h"
#include "projectsettingsinterface.h"

#include <QString>
#include <QStringList>

#include <memory>

class MainWindow;
class Project;

class ToolHost
{
public:
    // Needs a QApplication.
    ToolHost(const QString &language, const QStringList &customKeys);
    // Destroys the project, then the form files and connections it leaves,
    // then the main window.
    ~ToolHost();
    ToolHost(const ToolHost &) = delete;
    ToolHost &operator=(const ToolHost &) = delete;

    // Loads the project file. Null, with the reason on standard error, when
    // the file is missing or unreadable.
    Project *openExisting(const QString &file);
    // A project for a file that must not exist yet. Null, with the reason on
    // standard error, when it does.
    Project *openNew(const QString &file);

    // Marks the project modified and saves everything (save(false)). False,
    // with the reason on standard error, when the model did not write the
    // project file.
    bool save();

    // The model does not report a connections file it could not write; a
    // project with connections whose file is not there lost them. False,
    // with the reason on standard error, then.
    bool connectionsFileWritten() const;

private:
    Project *construct(const QString &file);

    QString language;
    StaticProjectSettings settings;
    QPluginManager<ProjectSettingsInterface> plugins;
    DialogRefuser refuser;
    // Declared before the project: the project must go while the main window
    // still exists, or it would think itself in single-project mode and clean
    // up its directory as a temporary project.
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<Project> project;
};

#endif
