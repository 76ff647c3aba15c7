/*
 * Runs the program named by FORMPROJECT_TOOL as a child process in a test's temporary directory
 * and hands back its output and exit status. startTool prepares the environment and the
 * privileges, finishTool waits and sorts the outcome, and runTool joins the two; a test that has
 * to act while the tool runs can call them separately. For such tests PausePoints talks to the
 * tool through a FIFO: reached() reads what the tool says, then release() lets it go on. The
 * remaining functions turn results into JSON or check a failure.
 */
#include "toolfixture.h"

#include "permissionsbind.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QProcess>
#include <QProcessEnvironment>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char toolProgram[] = FORMPROJECT_TOOL;
// Applies to each wait separately, so a start and a run may together take twice as long.
const int timeoutMs = 60000;
// What the child exits with when it could not drop the capabilities.
const int dropFailedStatus = 126;

} // namespace

std::string ToolRun::describe() const
{
    QString s = finished ? QStringLiteral("exit status %1").arg(exitCode)
                         : QStringLiteral("did not finish: ") + error;
    s += QStringLiteral("\n--- stdout ---\n") + QString::fromLocal8Bit(out) +
         QStringLiteral("\n--- stderr ---\n") + QString::fromLocal8Bit(err);
    return s.toStdString();
}

// Leaves out empty lines and notices that Qt itself prints, so that tests can compare the tool's
// own messages exactly.
QStringList ToolRun::errorLines() const
{
    QStringList lines;
    for (const QString &line : QString::fromLocal8Bit(err).split(QLatin1Char('\n'))) {
        if (line.isEmpty() || line.startsWith(QLatin1String("QStandardPaths:")) ||
            line.startsWith(QLatin1String("This plugin does not support")))
            continue;
        lines.append(line);
    }
    return lines;
}

void ToolTest::SetUp()
{
    TempDirTest::SetUp();
    // A fatal failure in the base class only leaves its SetUp, so without this check the code
    // would go on with no directory.
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(QDir(tmp.path()).mkdir(QStringLiteral(".runtime")));
    // Qt expects the runtime directory to be open to its owner alone and warns otherwise.
    QFile::setPermissions(path(QStringLiteral(".runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

std::unique_ptr<QProcess> ToolTest::startTool(const QStringList &arguments,
                                              const RunOptions &options) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No display, no platform chosen for it, no password unless a test says.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM",
                             "FORMPROJECT_PASSWORD", "XDG_RUNTIME_DIR"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), tmp.path());
    // Root keeps its identity, so that the tool is reachable wherever the
    // checkout lives, and loses only what passes over file permissions.
    const bool dropPrivileges = options.unprivileged && geteuid() == 0;
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral(".runtime")));
    // Applied last, so a test can override what is set above. A null string removes the variable,
    // while an empty one sets it to nothing.
    for (auto it = options.environment.cbegin(); it != options.environment.cend(); ++it) {
        if (it.value().isNull())
            env.remove(it.key());
        else
            env.insert(it.key(), it.value());
    }

    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(env);
    process->setWorkingDirectory(tmp.path());
    process->setStandardInputFile(QProcess::nullDevice());
    if (dropPrivileges) {
        // Runs in the child between fork and exec, where little besides plain system calls is
        // allowed; hence _exit, which skips the exit handlers copied from the test process.
        process->setChildProcessModifier([] {
            if (!PermissionsBind::dropForExec())
                _exit(dropFailedStatus);
        });
    }
    // Taking the capabilities out of the bounding set keeps the tool from regaining them when it
    // is executed. The "--" stops setpriv from reading the tool's arguments as its own.
    if (options.withoutFileCapabilities && geteuid() == 0)
        process->start(QStringLiteral("setpriv"),
                       QStringList{QStringLiteral("--inh-caps=-all"),
                                   QStringLiteral("--bounding-set=-dac_override,-dac_read_search,"
                                                  "-fowner"),
                                   QStringLiteral("--"), QString::fromLatin1(toolProgram)} +
                           arguments);
    else
        process->start(QString::fromLatin1(toolProgram), arguments);
    // finishTool gets just the process, and needs this to tell a failed drop from a tool that
    // exits with 126 itself.
    process->setProperty("dropsPrivileges", dropPrivileges);
    return process;
}

ToolRun finishTool(QProcess &process)
{
    ToolRun run;
    if (!process.waitForStarted(timeoutMs)) {
        run.error = QStringLiteral("did not start: ") + process.errorString();
        return run;
    }
    // A tool that hangs is killed, and what it wrote up to then is still collected below. Only a
    // normal exit sets finished.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        run.error = QStringLiteral("killed after %1 ms").arg(timeoutMs);
    } else if (process.exitStatus() != QProcess::NormalExit) {
        run.error = QStringLiteral("crashed");
    } else if (process.property("dropsPrivileges").toBool() &&
               process.exitCode() == dropFailedStatus) {
        run.error = QStringLiteral("could not drop the capabilities that pass over file "
                                   "permissions before it started");
    } else {
        run.finished = true;
        run.exitCode = process.exitCode();
    }
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

ToolRun ToolTest::runTool(const QStringList &arguments, const RunOptions &options) const
{
    const std::unique_ptr<QProcess> process = startTool(arguments, options);
    return finishTool(*process);
}

PausePoints::PausePoints(const QString &fifo, const QStringList &points) : fifo_(fifo)
{
    // The FIFO has to exist before the tool starts, as both sides open it by name.
    created_ = ::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0;
    environment_.insert(QStringLiteral("FORMPROJECT_TEST_PAUSE"), points.join(QLatin1Char(',')));
    environment_.insert(QStringLiteral("FORMPROJECT_TEST_PAUSE_FIFO"), fifo);
}

QString PausePoints::reached()
{
    // Without O_NONBLOCK this would block until the tool opens its end, and the timeout could not
    // work.
    const int fd = ::open(QFile::encodeName(fifo_).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QString();
    QByteArray said;
    bool sawWriter = false;
    for (int waited = 0; waited < timeoutMs;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, 100);
        if (ready <= 0) {
            waited += 100;
            continue;
        }
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            said.append(buffer, n);
            sawWriter = true;
        } else if (n == 0 && sawWriter) {
            // The end after some data means that the writer has closed the FIFO, so the message is
            // complete.
            break;
        } else if (n == 0) {
            // No writer yet: a FIFO without one reads as at its end.
            ::usleep(10 * 1000);
            waited += 10;
        }
    }
    ::close(fd);
    return QString::fromUtf8(said).trimmed();
}

bool PausePoints::release()
{
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        // Opening for writing fails as long as nobody reads, so the loop tries every 10 ms until
        // the tool is waiting.
        const int fd =
            ::open(QFile::encodeName(fifo_).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            const bool written = ::write(fd, "go\n", 3) == 3;
            ::close(fd);
            return written;
        }
        ::usleep(10 * 1000);
    }
    return false;
}

QJsonObject ToolTest::showJson(const QString &file, const QStringList &extra) const
{
    const ToolRun r =
        runTool(QStringList{QStringLiteral("show"), file, QStringLiteral("--json")} + extra);
    // EXPECT, because ASSERT cannot be used in a function that returns a value; after a failure
    // the caller gets an empty object.
    EXPECT_TRUE(r.finished && r.exitCode == 0) << r.describe();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
    EXPECT_TRUE(doc.isObject()) << "no JSON object: " << error.errorString().toStdString() << "\n"
                                << r.describe();
    return doc.object();
}

void expectFailure(const ToolRun &r, const QString &message)
{
    ASSERT_TRUE(r.finished) << r.describe();
    EXPECT_EQ(r.exitCode, 1) << r.describe();
    // Compares the whole list, so a second error line fails as well.
    EXPECT_EQ(r.errorLines(), QStringList{QStringLiteral("formproject: ") + message})
        << r.describe();
}

QJsonObject jsonObject(const char *text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &error);
    EXPECT_TRUE(doc.isObject()) << "bad JSON in the test: " << error.errorString().toStdString();
    return doc.object();
}

std::string jsonText(const QJsonObject &object)
{
    // QJsonObject keeps its keys sorted, so two printed objects can be compared line by line.
    return QJsonDocument(object).toJson(QJsonDocument::Indented).toStdString();
}
