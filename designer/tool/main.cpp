// formproject: the project model of the form designer as a command-line
// host. Parses the command line, then runs the command without a display.
#include "commandline.h"
#include "commands.h"
#include "console.h"

#include <QApplication>

namespace {

QtMessageHandler qtMessageHandler = nullptr;

// Qt notes on standard error that it picked a runtime directory of its own
// when XDG_RUNTIME_DIR is unset (root shells, cron, CI), and the platform
// without a display notes that it cannot size the dialogs the tool refuses.
// Neither concerns the user, so those notes alone are dropped; every other
// message, Qt's and the model's, goes where it always goes.
void dropPlatformNotes(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg &&
        (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")) ||
         message == QLatin1String("This plugin does not support propagateSizeHints()")))
        return;
    qtMessageHandler(type, context, message);
}

} // namespace

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    if (arguments == QStringList{QStringLiteral("--version")}) {
        printOut(QStringLiteral("formproject " FORMPROJECT_VERSION "\n"));
        return outputWritten() ? ExitSuccess : ExitFailure;
    }

    Invocation invocation;
    QString message;
    switch (parseCommandLine(arguments, &invocation, &message)) {
    case ParseOutcome::Help:
        printOut(message);
        return outputWritten() ? ExitSuccess : ExitFailure;
    case ParseOutcome::UsageError:
        printError(message);
        return ExitUsage;
    case ParseOutcome::Run:
        break;
    }

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qtMessageHandler = qInstallMessageHandler(dropPlatformNotes);
    // Qt sees only the program name: a project's arguments are not its
    // options (a form named "-reverse" is a form).
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    const int status = runCommand(invocation);
    // A result that never reached its reader is no success.
    if (!outputWritten() && status == ExitSuccess)
        return ExitFailure;
    return status;
}
