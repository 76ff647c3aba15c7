/*
 * Runs this same test binary again with a filter that names one test, then turns the child's end,
 * exit code and merged log into assertions of the calling test.
 */
#include "childtest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <string>

void runChildTest(QProcess *child, const char *childTest, const QStringList &launcher)
{
    QStringList command = launcher;
    command << QCoreApplication::applicationFilePath()
            << QStringLiteral("--gtest_also_run_disabled_tests")
            << QStringLiteral("--gtest_filter=") + QLatin1String(childTest);
    child->setProcessChannelMode(QProcess::MergedChannels);
    child->setStandardInputFile(QProcess::nullDevice());
    // QProcess::start() takes the list by reference, so the child's arguments no longer include
    // the program name that takeFirst() removed.
    child->start(command.takeFirst(), command);
    const bool finished = child->waitForFinished(60000);
    if (!finished) {
        child->kill();
        child->waitForFinished(5000);
    }
    const std::string output = child->readAll().toStdString();
    ASSERT_TRUE(finished) << "the child did not finish within 60 s:\n" << output;
    EXPECT_EQ(child->exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(child->exitCode(), 0) << output;
    // A filter that matches no test, or a skipped test, also exits with 0; only this log line
    // shows that the test ran and passed.
    EXPECT_NE(output.find(std::string("[       OK ] ") + childTest), std::string::npos)
        << "the child test did not pass:\n"
        << output;
}
