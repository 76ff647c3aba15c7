// formproject: the project model of the form designer as a command-line
// host. Parses the command line, then runs the command without a display.
#include "commandline.h"
#include "commands.h"
#include "console.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    Invocation invocation;
    QString message;
    switch (parseCommandLine(arguments, &invocation, &message)) {
    case ParseOutcome::Help:
        printOut(message);
        return ExitSuccess;
    case ParseOutcome::UsageError:
        printError(message);
        return ExitUsage;
    case ParseOutcome::Run:
        break;
    }

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt sees only the program name: a project's arguments are not its
    // options (a form named "-reverse" is a form).
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    return runCommand(invocation);
}
