// Two runs that change one project: each holds the project's lock from its
// read to its save, so neither loses the other's change, and a run that
// cannot get the lock fails and names who holds it.
#include "toolfixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <sys/stat.h>

#include <memory>
#include <vector>

namespace {

class LockTest : public ToolTest
{
};

TEST_F(LockTest, ConcurrentEditsKeepBothForms)
{
    writeFile(QStringLiteral("p.pro"), "TEMPLATE\t= app\n");
    const int pairs = 4;
    QList<QProcess *> runs;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), tmp.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral(".runtime")));
    for (int i = 0; i < 2 * pairs; ++i) {
        auto *p = new QProcess;
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(tmp.path());
        p->setStandardInputFile(QProcess::nullDevice());
        runs.append(p);
    }
    for (int i = 0; i < runs.size(); ++i)
        runs.at(i)->start(
            QString::fromLatin1(FORMPROJECT_TOOL),
            {QStringLiteral("add-form"), QStringLiteral("p.pro"), QStringLiteral("f%1.ui").arg(i)});
    for (QProcess *p : std::as_const(runs)) {
        ASSERT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    qDeleteAll(runs);
    const QJsonArray forms =
        showJson(QStringLiteral("p.pro")).value(QStringLiteral("forms")).toArray();
    EXPECT_EQ(forms.size(), 2 * pairs) << "a concurrent edit was lost";
    EXPECT_FALSE(exists(QStringLiteral("p.pro.lock")));
}

TEST_F(LockTest, HeldLockFailsAndNamesItsOwner)
{
    writeFile(QStringLiteral("p.pro"), "TEMPLATE\t= app\n");
    QLockFile held(path(QStringLiteral("p.pro.lock")));
    ASSERT_TRUE(held.lock());
    const ToolRun r =
        runTool({QStringLiteral("add-form"), QStringLiteral("p.pro"), QStringLiteral("x.ui")});
    ASSERT_TRUE(r.finished) << r.describe();
    EXPECT_EQ(r.exitCode, 1) << r.describe();
    ASSERT_EQ(r.errorLines().size(), 1) << r.describe();
    EXPECT_TRUE(r.errorLines().first().startsWith(
        QStringLiteral("formproject: p.pro: locked by process %1 ")
            .arg(QCoreApplication::applicationPid())))
        << r.describe();
    EXPECT_EQ(readFile(QStringLiteral("p.pro")), "TEMPLATE\t= app\n");
    held.unlock();
}

// A FIFO at the lock's name made every edit hang in the stale-lock check,
// which opened it for reading. Whatever is there that is no lock file is
// waited out like a held lock, and never taken for a place without one.
TEST_F(LockTest, SpecialFileAsLockFileFailsAfterTheWait)
{
    const struct
    {
        const char *what;
        int (*make)(const char *name);
        const char *why;
    } rows[] = {
        {"a FIFO", [](const char *name) { return ::mkfifo(name, 0600); },
         "not a regular file, so not a lock file"},
        {"a directory", [](const char *name) { return ::mkdir(name, 0700); }, "Is a directory"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        writeFile(QStringLiteral("p.pro"), "TEMPLATE\t= app\n");
        const QString lock = path(QStringLiteral("p.pro.lock"));
        ASSERT_EQ(row.make(QFile::encodeName(lock).constData()), 0);
        const ToolRun r =
            runTool({QStringLiteral("add-form"), QStringLiteral("p.pro"), QStringLiteral("x.ui")});
        ASSERT_NO_FATAL_FAILURE(
            expectFailure(r, QFileInfo(tmp.path()).canonicalFilePath() +
                                 QStringLiteral("/p.pro.lock: ") + QString::fromLatin1(row.why) +
                                 QStringLiteral("; still there after 10 s, remove it")));
        EXPECT_EQ(readFile(QStringLiteral("p.pro")), "TEMPLATE\t= app\n");
        ASSERT_TRUE(QFile::remove(lock) || QDir().rmdir(lock));
    }
}

// The second run must wait for the lock while the first is inside its
// save, whether it names the project by its own name or through a symbolic
// link: a lock beside each name let both read the same old file, and one
// edit was lost. The first run pauses in its save; the second says where
// it got to: waiting for the lock, or (the fault) past it, about to read.
TEST_F(LockTest, SecondRunWaitsWhileTheFirstSaves)
{
    const struct
    {
        const char *what;
        const char *first;
        const char *second;
    } rows[] = {
        {"one name", "p.pro", "p.pro"},
        {"a link, then its target", "link.pro", "p.pro"},
        {"the target, then a link", "p.pro", "link.pro"},
    };
    ASSERT_TRUE(QFile::link(QStringLiteral("p.pro"), path(QStringLiteral("link.pro"))));
    int row = 0;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        writeFile(QStringLiteral("p.pro"), "TEMPLATE\t= app\n");
        PausePoints firstPauses(path(QStringLiteral("first%1.fifo").arg(row)), {"save"});
        PausePoints secondPauses(path(QStringLiteral("second%1.fifo").arg(row)),
                                 {"lock-wait", "read"});
        ++row;
        ASSERT_TRUE(firstPauses.created() && secondPauses.created());
        RunOptions firstOptions;
        firstOptions.environment = firstPauses.environment();
        RunOptions secondOptions;
        secondOptions.environment = secondPauses.environment();

        const auto first = startTool(
            {QStringLiteral("add-form"), QString::fromLatin1(r.first), QStringLiteral("first.ui")},
            firstOptions);
        ASSERT_EQ(firstPauses.reached(), QStringLiteral("save"));
        const auto second = startTool({QStringLiteral("add-form"), QString::fromLatin1(r.second),
                                       QStringLiteral("second.ui")},
                                      secondOptions);
        EXPECT_EQ(secondPauses.reached(), QStringLiteral("lock-wait"))
            << "the second run got past the lock while the first was saving";
        EXPECT_TRUE(secondPauses.release());
        EXPECT_TRUE(firstPauses.release());
        const ToolRun firstRun = finishTool(*first);
        EXPECT_TRUE(firstRun.finished && firstRun.exitCode == 0) << firstRun.describe();
        // Once the first has finished, the second has the lock and reads.
        EXPECT_EQ(secondPauses.reached(), QStringLiteral("read"));
        EXPECT_TRUE(secondPauses.release());
        const ToolRun secondRun = finishTool(*second);
        EXPECT_TRUE(secondRun.finished && secondRun.exitCode == 0) << secondRun.describe();
        const QByteArray saved = readFile(QStringLiteral("p.pro"));
        EXPECT_TRUE(saved.contains("first.ui") && saved.contains("second.ui"))
            << "an edit was lost:\n"
            << saved.toStdString();
        EXPECT_TRUE(QFileInfo(path(QStringLiteral("link.pro"))).isSymLink())
            << "the link was replaced by a file";
    }
}

// Many runs at once, half through the link: every run that succeeds has
// its edit in the file.
TEST_F(LockTest, ConcurrentEditsThroughALinkAndItsTarget)
{
    writeFile(QStringLiteral("p.pro"), "TEMPLATE\t= app\n");
    ASSERT_TRUE(QFile::link(QStringLiteral("p.pro"), path(QStringLiteral("link.pro"))));
    std::vector<std::unique_ptr<QProcess>> runs;
    const int count = 20;
    for (int i = 0; i < count; ++i) {
        const QString name = i % 2 ? QStringLiteral("link.pro") : QStringLiteral("p.pro");
        runs.push_back(
            startTool({QStringLiteral("add-source"), name, QStringLiteral("s%1.cpp").arg(i)}));
    }
    for (auto &run : runs) {
        const ToolRun r = finishTool(*run);
        EXPECT_TRUE(r.finished && r.exitCode == 0) << r.describe();
    }
    const QByteArray saved = readFile(QStringLiteral("p.pro"));
    for (int i = 0; i < count; ++i)
        EXPECT_TRUE(saved.contains(QByteArray("s") + QByteArray::number(i) + ".cpp"))
            << "s" << i << ".cpp is missing";
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("link.pro"))).isSymLink());
}

} // namespace
