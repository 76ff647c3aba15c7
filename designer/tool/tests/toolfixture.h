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
#include <QString>
#include <QStringList>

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
    // Runs "show FILE --json" and returns the object; fails the test when
    // the output is no JSON object.
    QJsonObject showJson(const QString &file, const QStringList &extra = QStringList()) const;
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
