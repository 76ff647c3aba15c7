// The tool as a user runs it: the built formproject binary started as a
// child process in a fresh temporary directory, with no display, and a few
// helpers for the files it works on.
//
//   TEST_F(ToolTest, Example) {
//       writeFile("p.pro", "TEMPLATE = app\n");
//       const ToolRun r = runTool({"show", "p.pro", "--json"});
//       ASSERT_TRUE(r.finished) << r.describe();
//       EXPECT_EQ(r.exitCode, 0) << r.describe();
//   }
#ifndef FORMPROJECT_TOOL_TESTS_TOOLFIXTURE_H
#define FORMPROJECT_TOOL_TESTS_TOOLFIXTURE_H

#include "tempdirtest.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

struct ToolRun
{
    bool finished = false; // false: it did not start, crashed or was killed
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    QString error; // why it did not finish

    // The command's outcome and output, for failure messages.
    std::string describe() const;
    // Standard error without the lines the Qt platform writes on its own.
    QStringList errorLines() const;
};

struct RunOptions
{
    // Added to (or, with a null value, removed from) the child's environment.
    QMap<QString, QString> environment;
    // When the tests run as root, run the child without the capabilities
    // that pass over file permissions, so that they bind it (see
    // PermissionsBind::whyNoDropForExec() for when it cannot).
    bool unprivileged = false;
    // When the tests run as root, run the child as root through setpriv
    // without the capabilities that pass over file permissions and
    // ownership, so that permissions bind it wherever the checkout lives.
    bool withoutFileCapabilities = false;
};

class ToolTest : public TempDirTest
{
protected:
    void SetUp() override;

    // Runs the tool in the temporary directory; kills it after a minute.
    ToolRun runTool(const QStringList &arguments, const RunOptions &options = RunOptions()) const;
    // Starts the tool the same way, for runs that overlap; finishTool()
    // waits for it.
    std::unique_ptr<QProcess> startTool(const QStringList &arguments,
                                        const RunOptions &options = RunOptions()) const;
    // Runs "show FILE --json" and returns the object; fails the test when
    // the output is no JSON object.
    QJsonObject showJson(const QString &file, const QStringList &extra = QStringList()) const;
};

// Waits for a run of startTool(); kills it after a minute.
ToolRun finishTool(QProcess &process);

// The points at which a run pauses (see testpause.h), through one FIFO per
// run. Each wait is bounded by a minute, so that a run that never gets
// there fails the test instead of hanging it.
//
//   PausePoints pauses(path("a.fifo"), {"save"});
//   RunOptions options;
//   options.environment = pauses.environment();
//   auto run = startTool({...}, options);
//   EXPECT_EQ(pauses.reached(), "save");   // the run waits there
//   pauses.release();
class PausePoints
{
public:
    PausePoints(const QString &fifo, const QStringList &points);
    bool created() const { return created_; }
    QMap<QString, QString> environment() const { return environment_; }
    // The point the run reached next, or empty when it reached none in time.
    QString reached();
    // Lets the paused run go on; false when it was not waiting.
    bool release();

private:
    QString fifo_;
    bool created_ = false;
    QMap<QString, QString> environment_;
};

// Checks that the run failed (exit status 1) with the one error line
// "formproject: " + message. Fatal when the tool did not finish, so call it
// inside ASSERT_NO_FATAL_FAILURE.
void expectFailure(const ToolRun &r, const QString &message);

// Parses a JSON object written in a test; fails the test when it is none.
QJsonObject jsonObject(const char *text);
// Indented JSON, for failure messages.
std::string jsonText(const QJsonObject &object);

#endif
