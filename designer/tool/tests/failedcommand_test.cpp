// A command that fails leaves the project file and the connections file
// byte for byte as they were and says why on one line; a command that
// succeeds leaves them the user's, with their owner, group and mode, and
// creates no file outside the name it was given.
#include "toolfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray projectText = "TEMPLATE\t= app\nLANGUAGE\t= C++\n\nCONFIG\t+= qt\n\n"
                               "win32 {\n  LIBS += advapi32.lib\n}\n";

class FailedCommandTest : public ToolTest
{
protected:
    // p.pro with the connection "db" in p.db, as the tool saved them.
    void writeProjectWithConnection()
    {
        writeFile(QStringLiteral("p.pro"), projectText);
        const ToolRun r =
            runTool({QStringLiteral("add-connection"), QStringLiteral("p.pro"),
                     QStringLiteral("db"), QStringLiteral("--driver"), QStringLiteral("QSQLITE")});
        ASSERT_TRUE(r.finished && r.exitCode == 0) << r.describe();
        ASSERT_TRUE(exists(QStringLiteral("p.db")));
    }
};

// The connections file was written or removed before the project file,
// which then failed: the command exited 1 with the connections file
// already changed. The one line is the system's reason, with nothing from
// the platform beside it.
TEST_F(FailedCommandTest, WriteProtectedProjectFileChangesNoFile)
{
    const struct
    {
        const char *what;
        QStringList arguments;
    } rows[] = {
        {"adding a connection",
         {QStringLiteral("add-connection"), QStringLiteral("p.pro"), QStringLiteral("more"),
          QStringLiteral("--driver"), QStringLiteral("QSQLITE")}},
        {"removing the last connection",
         {QStringLiteral("remove-connection"), QStringLiteral("p.pro"), QStringLiteral("db")}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_NO_FATAL_FAILURE(writeProjectWithConnection());
        const QByteArray pro = readFile(QStringLiteral("p.pro"));
        const QByteArray db = readFile(QStringLiteral("p.db"));
        ASSERT_EQ(::chmod(QFile::encodeName(path(QStringLiteral("p.pro"))).constData(), 0444), 0);
        RunOptions options;
        options.withoutFileCapabilities = true;
        const ToolRun r = runTool(row.arguments, options);
        ::chmod(QFile::encodeName(path(QStringLiteral("p.pro"))).constData(), 0644);
        ASSERT_TRUE(r.finished) << r.describe();
        EXPECT_EQ(r.exitCode, 1) << r.describe();
        EXPECT_EQ(r.err, "formproject: p.pro: cannot save: Permission denied\n") << r.describe();
        EXPECT_EQ(readFile(QStringLiteral("p.pro")), pro);
        EXPECT_TRUE(exists(QStringLiteral("p.db"))) << "the connections file is gone";
        EXPECT_EQ(readFile(QStringLiteral("p.db")), db);
    }
}

// Root editing a user's project left root-owned files the user could no
// longer read.
TEST_F(FailedCommandTest, EditAsRootKeepsOwnerGroupAndMode)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to give the files to another user";
    ASSERT_NO_FATAL_FAILURE(writeProjectWithConnection());
    const uid_t user = 65534;
    const gid_t group = 65534;
    for (const char *name : {"p.pro", "p.db"}) {
        const QByteArray file = QFile::encodeName(path(QString::fromLatin1(name)));
        ASSERT_EQ(::chown(file.constData(), user, group), 0) << name;
        ASSERT_EQ(::chmod(file.constData(), 0640), 0) << name;
    }
    const ToolRun r =
        runTool({QStringLiteral("add-connection"), QStringLiteral("p.pro"), QStringLiteral("more"),
                 QStringLiteral("--driver"), QStringLiteral("QSQLITE")});
    ASSERT_TRUE(r.finished && r.exitCode == 0) << r.describe();
    EXPECT_TRUE(readFile(QStringLiteral("p.db")).contains("more")) << "the edit was not saved";
    for (const char *name : {"p.pro", "p.db"}) {
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(path(QString::fromLatin1(name))).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, user) << name;
        EXPECT_EQ(st.st_gid, group) << name;
        EXPECT_EQ(st.st_mode & 07777, 0640u) << name;
    }
}

// new through a dangling symbolic link created the file where the link
// pointed, outside the project's directory.
TEST_F(FailedCommandTest, NewCreatesOnlyAFreeName)
{
    ASSERT_TRUE(QDir(tmp.path()).mkpath(QStringLiteral("outside")));
    ASSERT_TRUE(QDir(tmp.path()).mkpath(QStringLiteral("proj")));
    ASSERT_TRUE(
        QFile::link(path(QStringLiteral("outside/p.pro")), path(QStringLiteral("proj/p.pro"))));
    const ToolRun r = runTool({QStringLiteral("new"), QStringLiteral("proj/p.pro")});
    ASSERT_NO_FATAL_FAILURE(expectFailure(r, QStringLiteral("proj/p.pro: exists already")));
    EXPECT_FALSE(exists(QStringLiteral("outside/p.pro")));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("proj/p.pro"))).isSymLink());
}

} // namespace
