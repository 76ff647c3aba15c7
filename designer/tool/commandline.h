// The command line of formproject: which command, on which project file,
// with which arguments and options, and the help texts.
//
//   Invocation inv;
//   QString message;
//   switch (parseCommandLine(arguments, &inv, &message)) {
//   case ParseOutcome::Help: print(message); return 0;
//   case ParseOutcome::UsageError: printError(message); return 2;
//   case ParseOutcome::Run: return runCommand(inv);
//   }
#ifndef FORMPROJECT_TOOL_COMMANDLINE_H
#define FORMPROJECT_TOOL_COMMANDLINE_H

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

// Exit statuses of the tool.
enum ExitStatus { ExitSuccess = 0, ExitFailure = 1, ExitUsage = 2 };

struct Invocation
{
    QString command;
    // The project file as given.
    QString file;
    // The command's arguments after the project file.
    QStringList arguments;
    // Options that take a value ("--driver" -> "QSQLITE"), as given.
    QMap<QString, QString> values;
    // Options without a value ("--json").
    QSet<QString> flags;
    // The language handed to the project's constructor.
    QString language = QStringLiteral("C++");
    // The custom setting keys that the language's settings plug-in declares.
    QStringList customKeys;

    QString value(const QString &option) const { return values.value(option); }
    bool has(const QString &option) const { return values.contains(option); }
};

enum class ParseOutcome {
    Run,        // *invocation is filled in
    Help,       // *message is the help text to print on standard output
    UsageError, // *message is a one-line reason, without the program name
};

// Parses the arguments after the program name. Options may stand anywhere,
// as "--name VALUE" or "--name=VALUE"; "--" ends them. An argument with a
// single '-' (such as -lm) is no option, except -h.
ParseOutcome parseCommandLine(const QStringList &arguments, Invocation *invocation,
                              QString *message);

// The tool's help, and one command's help (a null string for no such command).
QString toolHelp();
QString commandHelp(const QString &command);

// The items as a sentence lists them: spokenList({"a", "b", "c"}, "or") is
// "a, b or c".
QString spokenList(const QStringList &items, const QString &lastJoin);

// Values that end up in the project file must stay on one line: a line end
// would start a statement of its own there. Returns a usage message naming
// what, or a null string when value is fine.
QString checkSingleLine(const QString &what, const QString &value);

#endif
