// A command that fails leaves the project file and the connections file
// byte for byte as they were and says why on one line; a command that
// succeeds leaves them the user's, with their owner, group and mode, and
// creates no file outside the name it was given.
#include "toolfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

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
        {"moving the connections to a new name",
         {QStringLiteral("set"), QStringLiteral("p.pro"), QStringLiteral("DBFILE"),
          QStringLiteral("q.db")}},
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

// Moved to a new name, the connections file was created with the umask's
// mode and the editor as owner, so that a 0600 file became readable to
// anyone, and the old file stayed beside it. The new one takes over the old
// one's owner, group and mode, and the old one goes.
TEST_F(FailedCommandTest, ConnectionsFileUnderANewNameTakesOverFromTheOldOne)
{
    ASSERT_NO_FATAL_FAILURE(writeProjectWithConnection());
    const QByteArray oldFile = QFile::encodeName(path(QStringLiteral("p.db")));
    struct stat old;
    ASSERT_EQ(::stat(oldFile.constData(), &old), 0);
    // As root, the old file is another user's, which root must keep.
    const uid_t owner = geteuid() == 0 ? 65534 : old.st_uid;
    const gid_t group = geteuid() == 0 ? 65534 : old.st_gid;
    ASSERT_EQ(::chown(oldFile.constData(), owner, group), 0);
    ASSERT_EQ(::chmod(oldFile.constData(), 0600), 0);

    const ToolRun r = runTool({QStringLiteral("set"), QStringLiteral("p.pro"),
                               QStringLiteral("DBFILE"), QStringLiteral("q.db")});
    ASSERT_TRUE(r.finished && r.exitCode == 0) << r.describe();
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(path(QStringLiteral("q.db"))).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_gid, group);
    EXPECT_FALSE(exists(QStringLiteral("p.db"))) << "the project no longer names p.db";
    EXPECT_EQ(
        showJson(QStringLiteral("p.pro")).value(QStringLiteral("connections")).toArray().size(), 1);
}

// A project's first connections file was as open as the umask let it be.
// It gets the project file's owner and group, and no more than the owner's
// access and the project's group read bit.
TEST_F(FailedCommandTest, FirstConnectionsFileIsNoMoreOpenThanTheProjectAllowsSecrets)
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const struct
    {
        unsigned project;
        unsigned connections;
    } rows[] = {{0644, 0640}, {0600, 0600}, {0666, 0640}, {0604, 0600}};
    for (const auto &row : rows) {
        SCOPED_TRACE(QStringLiteral("project mode %1").arg(row.project, 4, 8).toStdString());
        QFile::remove(path(QStringLiteral("p.db")));
        writeFile(QStringLiteral("p.pro"), projectText);
        const QByteArray project = QFile::encodeName(path(QStringLiteral("p.pro")));
        ASSERT_EQ(::chmod(project.constData(), row.project), 0);
        if (geteuid() == 0) {
            ASSERT_EQ(::chown(project.constData(), 65534, 65534), 0);
        }
        const ToolRun r =
            runTool({QStringLiteral("add-connection"), QStringLiteral("p.pro"),
                     QStringLiteral("db"), QStringLiteral("--driver"), QStringLiteral("QSQLITE")});
        ASSERT_TRUE(r.finished && r.exitCode == 0) << r.describe();
        struct stat pro;
        struct stat db;
        ASSERT_EQ(::stat(project.constData(), &pro), 0);
        ASSERT_EQ(::stat(QFile::encodeName(path(QStringLiteral("p.db"))).constData(), &db), 0);
        EXPECT_EQ(db.st_mode & 07777, row.connections & ~mask);
        EXPECT_EQ(db.st_uid, pro.st_uid);
        EXPECT_EQ(db.st_gid, pro.st_gid);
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

// Started with descriptors 0 to 2 closed, the run opened its lock and its
// files on those numbers, so that a message for standard error would have
// gone into one of them. While the run holds the lock, each standard
// descriptor must be /dev/null, and the edit must write just what it says.
TEST_F(FailedCommandTest, ClosedStandardDescriptorsAreNoFileOfTheRun)
{
    writeFile(QStringLiteral("p.pro"), projectText);
    PausePoints pauses(path(QStringLiteral("pause.fifo")), {QStringLiteral("save")});
    ASSERT_TRUE(pauses.created());
    RunOptions options;
    options.environment = pauses.environment();
    options.closedStandardDescriptors = true;
    const auto run = startTool({QStringLiteral("set"), QStringLiteral("p.pro"),
                                QStringLiteral("TEMPLATE"), QStringLiteral("lib")},
                               options);
    ASSERT_TRUE(run->waitForStarted(60000)) << run->errorString().toStdString();
    ASSERT_EQ(pauses.reached(), QStringLiteral("save"));
    for (int fd = 0; fd <= 2; ++fd) {
        const QString link = QStringLiteral("/proc/%1/fd/%2").arg(run->processId()).arg(fd);
        EXPECT_EQ(QFile::symLinkTarget(link).toStdString(), "/dev/null") << "descriptor " << fd;
    }
    EXPECT_TRUE(pauses.release());
    const ToolRun r = finishTool(*run);
    ASSERT_TRUE(r.finished && r.exitCode == 0) << r.describe();
    QByteArray expected = projectText;
    expected.replace("TEMPLATE\t= app", "TEMPLATE\t= lib");
    EXPECT_EQ(readFile(QStringLiteral("p.pro")), expected);
}

} // namespace
