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
#include "projectlock.h"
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
    // then the main window; only releases the lock where the process ends
    // with the command (teardownLeftToExit() in processend.h).
    ~ToolHost();
    ToolHost(const ToolHost &) = delete;
    ToolHost &operator=(const ToolHost &) = delete;

    // Whether a command opens the project to change it: it then holds the
    // project's lock from before the read until the host goes.
    enum class Access { Read, Change };

    // Loads the project file. Null, with the reason on standard error, when
    // the file is missing, when it or a file it names is there but could
    // not be read, or when another run holds the project's lock.
    Project *openExisting(const QString &file, Access access);
    // A project for a file that must not exist yet, locked. Null, with the
    // reason on standard error, when it does or is locked.
    Project *openNew(const QString &file);

    // Marks the project modified and saves everything (save(false)). False,
    // with the model's record of the failed step on standard error, when
    // the save failed; the files are then as they were.
    bool save();
    // Saves the connections file alone, reported the same way.
    bool saveConnections();

    // From here on the host takes no lock and writes nothing of the
    // project's: save() prints the change to the project file as a unified
    // diff, the file named as the project names it. Call it before opening.
    void setDryRun() { dryRun = true; }
    bool isDryRun() const { return dryRun; }

private:
    Project *construct(const QString &file);
    // Takes the lock beside the file the project's name resolves to, waiting
    // a bounded time. False, with the owner on standard error, when another
    // run keeps it, or when something that is no lock file holds its name.
    bool lock(const QString &file);
    // Prints the failure the model recorded for its last save; false when
    // there is one.
    bool lastSaveSucceeded() const;
    // Reports the files of the loaded project that are there but were not
    // read; false when there is one.
    bool everyFileRead(Project &p) const;
    // save() of a dry run: the model makes the text it would write, and the
    // file is compared with it; nothing is written, not even beside it.
    bool previewSave();

    QString language;
    bool dryRun = false;
    StaticProjectSettings settings;
    QPluginManager<ProjectSettingsInterface> plugins;
    DialogRefuser refuser;
    std::unique_ptr<ProjectLock> projectLock;
    // Declared before the project: the project must go while the main window
    // still exists, or it would think itself in single-project mode and clean
    // up its directory as a temporary project.
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<Project> project;
};

#endif
