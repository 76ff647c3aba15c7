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

#include "invocation.h"

#include <QString>
#include <QStringList>

enum class ParseOutcome {
    Run,        // *invocation is filled in
    Help,       // *message is the help text to print on standard output
    UsageError, // *message is a one-line reason, without the program name
};

// Parses the arguments after the program name. Options may stand anywhere,
// as "--name VALUE" or "--name=VALUE"; "--" ends them. An argument with a
// single '-' (such as -lm) is no option, except -h. "help COMMAND" is
// COMMAND --help.
ParseOutcome parseCommandLine(const QStringList &arguments, Invocation *invocation,
                              QString *message);

// The tool's help, and one command's help (a null string for no such command).
QString toolHelp();
QString commandHelp(const QString &command);

#endif
