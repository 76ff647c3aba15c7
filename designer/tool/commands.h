// The tool's commands: one table of each command's name, help and handler.
// Every command that changes the project does so through the project's own
// operations and then saves it with save(false).
#ifndef FORMPROJECT_TOOL_COMMANDS_H
#define FORMPROJECT_TOOL_COMMANDS_H

#include "invocation.h"

#include <QList>
#include <QString>
#include <QStringList>

class Project;
class ToolHost;

struct OptionInfo
{
    QString name;      // "--driver"
    QString valueName; // "DRIVER"; empty for a flag
    QString help;
};

// How a command opens the project before it runs: to read it, to change it
// (locked), or as a new one (locked, the file not there yet).
enum class Opening { Read, Change, New };

struct CommandSpec
{
    QString name;
    QString arguments; // the synopsis after FILE.pro
    QString summary;
    QString details;
    int minArguments;
    int maxArguments; // -1: no limit
    QList<OptionInfo> options;
    QStringList requiredOptions;
    Opening opening;
    // Runs the command on the project that the host opened for it, never
    // null; returns the exit status.
    int (*run)(ToolHost &host, Project *project, const Invocation &invocation);
    // The command's own checks of a command line that has the right counts
    // and options: a usage message, or a null string when it may run. Null
    // when the command has none.
    QString (*check)(const Invocation &invocation);
};

// The option of every command that changes the project: print the change
// as a unified diff instead of saving it.
extern const QString dryRunOption;

// Every command, in the order the help lists them.
const QList<CommandSpec> &commandTable();
// The command of that name; null when there is none.
const CommandSpec *findCommand(const QString &name);

// Runs the command of a parsed command line and returns the exit status.
// Needs a QApplication.
int runCommand(const Invocation &invocation);

#endif
