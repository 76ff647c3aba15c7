#include "toolmain.h"

#include "commandline.h"
#include "commands.h"
#include "console.h"
#include "processend.h"
#include "projectheap.h"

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

int formproject_run(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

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

    prepareHeapForProject(invocation.file);
    // No command shows a window, and a platform chosen for a desktop (xcb
    // over ssh without a display) would abort the run.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qtMessageHandler = qInstallMessageHandler(dropPlatformNotes);
    // Qt sees only the program name: a project's arguments are not its
    // options (a form named "-reverse" is a form).
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    leaveTeardownToExit();
    int status = runCommand(invocation);
    // A result that never reached its reader is no success.
    if (status == ExitSuccess && !outputWritten())
        status = ExitFailure;
    if (teardownLeftToExit())
        endProcess(status);
    return status;
}
