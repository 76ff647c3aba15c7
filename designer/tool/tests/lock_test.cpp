// Two runs that change one project: each holds the project's lock from its
// read to its save, so neither loses the other's change, and a run that
// cannot get the lock fails and names who holds it.
#include "toolfixture.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>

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

} // namespace
