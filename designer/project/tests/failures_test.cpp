// What users meet when a save goes wrong: the project file and the
// connections file on a file system that is full or read-only, or in a
// directory they may not write, and a connections file that could not be
// read when the project was opened. Whatever fails, both files on disk stay
// as they were, byte for byte, and nothing half-written is left beside them.
#include "databaseconnection.h"
#include "fixtures.h"
#include "modalanswerer.h"
#include "permissionsbind.h"
#include "privatemount.h"
#include "project.h"
#include "projectaccess.h"
#include "projectfiles.h"
#include "stdstrings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <memory>
#include <string>

#include <sys/stat.h>

namespace {

const QByteArray projectText =
    "TEMPLATE\t= app\nLANGUAGE\t= C++\n\nCONFIG\t+= qt warn_on release\n\n"
    "DBFILE\t= demo.db\n\n# kept by hand\nTARGET = demo\n";

const QByteArray connectionsText = "<!DOCTYPE DB><DB version=\"1.0\">\n"
                                   "<connection>\n"
                                   "    <property name=\"name\">\n"
                                   "        <string>shop</string>\n"
                                   "    </property>\n"
                                   "    <property name=\"driver\">\n"
                                   "        <string>QSQLITE</string>\n"
                                   "    </property>\n"
                                   "</connection>\n"
                                   "</DB>\n";

// What the directory holds, hidden entries included.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool write(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Opens dir/demo.pro with its connections file, then gives it enough new
// connections and tables that their file could not fit in a small file
// system, and marks it modified.
std::unique_ptr<Project> openAndChange(const QString &dir)
{
    auto p = std::make_unique<Project>(dir + QStringLiteral("/demo.pro"));
    EXPECT_EQ(p->databaseConnections().size(), 1) << "the connections file was not read";
    for (int i = 0; i < 100; ++i) {
        auto *c = new DatabaseConnection(p.get());
        c->name = QStringLiteral("connection_%1").arg(i);
        c->driver = QStringLiteral("QSQLITE");
        for (int t = 0; t < 20; ++t)
            c->tables.append(QStringLiteral("table_%1_%2").arg(i).arg(t));
        ProjectTestAccess::databaseConnections(*p).append(c);
    }
    p->setConfig(QStringLiteral("(all)"), QStringLiteral("qt warn_on debug"));
    p->setModified(true);
    return p;
}

// Saves everything and expects the save failure warning, the project still
// modified, and both files unchanged with nothing beside them but `others`.
void expectSaveLosesNothing(Project &p, const QString &dir, const QStringList &others = {})
{
    ModalAnswerer answer([](QWidget *dialog) {
        const SeenDialog seen = describeDialog(dialog);
        if (!seen.buttons.isEmpty())
            clickButton(dialog, seen.buttons.first());
    });
    p.save(false);
    ASSERT_EQ(answer.seen().size(), 1) << "one warning";
    EXPECT_EQ(str(answer.seen().first().title), "Save Project Failed");
    EXPECT_TRUE(ProjectTestAccess::modified(p)) << "the project still needs saving";
    // The record names the file and the system's reason.
    EXPECT_TRUE(p.lastSave().failed());
    EXPECT_TRUE(p.lastSave().file.startsWith(dir)) << str(p.lastSave().message());
    EXPECT_FALSE(p.lastSave().reason.isEmpty()) << str(p.lastSave().message());
    EXPECT_EQ(contents(dir + QStringLiteral("/demo.pro")), projectText)
        << "the project file must stay byte for byte";
    EXPECT_EQ(contents(dir + QStringLiteral("/demo.db")), connectionsText)
        << "the connections file must stay byte for byte";
    QStringList expected =
        QStringList{QStringLiteral("demo.db"), QStringLiteral("demo.pro")} + others;
    expected.sort();
    EXPECT_EQ(entries(dir), expected) << "no half-written copy is left beside them";
}

// ---------------------------------------------------------------------------
// A full and a read-only file system (see privatemount.h).

class FileSystemRefuses : public TempDirTest, public testing::WithParamInterface<const char *>
{
};

TEST_P(FileSystemRefuses, SaveLosesNeitherFile)
{
    runInPrivateMount("FileSystemRefusesChild.DISABLED_Save", path(QStringLiteral("mnt")),
                      GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, FileSystemRefuses, testing::ValuesIn(refusingFileSystems),
                         refusingFileSystemName);

// The child's part, run only by FileSystemRefuses.
class FileSystemRefusesChild : public MainWindowTest
{
};

TEST_F(FileSystemRefusesChild, DISABLED_Save)
{
    PrivateMount mount;
    ASSERT_NO_FATAL_FAILURE(mount.mount());
    const QString dir = mount.dir();

    ASSERT_TRUE(write(dir + QStringLiteral("/demo.pro"), projectText));
    ASSERT_TRUE(write(dir + QStringLiteral("/demo.db"), connectionsText));
    std::unique_ptr<Project> p = openAndChange(dir);
    MemberReaper reaper(*p);

    QStringList others;
    ASSERT_NO_FATAL_FAILURE(mount.refuseWrites(&others));
    expectSaveLosesNothing(*p, dir, others);
}

// Removing the last connection: the save would remove the connections file,
// which must stay until the project file that no longer names it is saved.
TEST_P(FileSystemRefuses, RemovingTheLastConnectionLosesNeitherFile)
{
    runInPrivateMount("FileSystemRefusesChild.DISABLED_RemoveLastConnection",
                      path(QStringLiteral("mnt")), GetParam());
}

TEST_F(FileSystemRefusesChild, DISABLED_RemoveLastConnection)
{
    PrivateMount mount;
    ASSERT_NO_FATAL_FAILURE(mount.mount());
    const QString dir = mount.dir();

    ASSERT_TRUE(write(dir + QStringLiteral("/demo.pro"), projectText));
    ASSERT_TRUE(write(dir + QStringLiteral("/demo.db"), connectionsText));
    Project p(dir + QStringLiteral("/demo.pro"));
    MemberReaper reaper(p);
    ASSERT_EQ(p.databaseConnections().size(), 1) << "the connections file was not read";
    p.removeDatabaseConnection(QStringLiteral("shop"));
    p.setModified(true);

    QStringList others;
    ASSERT_NO_FATAL_FAILURE(mount.refuseWrites(&others));
    expectSaveLosesNothing(p, dir, others);
    EXPECT_EQ(str(p.databaseDescription()), "demo.db")
        << "the project still names the file that is still there";
}

// ---------------------------------------------------------------------------
// A directory the user may not write in.

class SaveFailures : public MainWindowTest
{
};

TEST_F(SaveFailures, ReadOnlyDirectoryLosesNeitherFile)
{
    PermissionsBind bind;
    if (!bind.binds())
        GTEST_SKIP() << bind.why();
    const QString dir = path(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_TRUE(write(dir + QStringLiteral("/demo.pro"), projectText));
    ASSERT_TRUE(write(dir + QStringLiteral("/demo.db"), connectionsText));
    std::unique_ptr<Project> p = openAndChange(dir);
    MemberReaper reaper(*p);
    ASSERT_EQ(chmod(QFile::encodeName(dir).constData(), 0555), 0);
    expectSaveLosesNothing(*p, dir);
    chmod(QFile::encodeName(dir).constData(), 0755);
}

// ---------------------------------------------------------------------------
// A connections file that could not be read when the project was opened.

TEST_F(SaveFailures, UnreadableConnectionsFileFailsTheSaveAndSurvives)
{
    const QByteArray broken = "<!DOCTYPE DB><DB version=\"1.0\">\n<connection>\n"
                              "    <property name=\"name\">\n        <string>shop";
    writeFile(QStringLiteral("demo.pro"), projectText);
    writeFile(QStringLiteral("demo.db"), broken);
    for (const bool withConnection : {false, true}) {
        SCOPED_TRACE(withConnection ? "a connection added" : "no connection");
        Project p(path(QStringLiteral("demo.pro")));
        MemberReaper reaper(p);
        ASSERT_TRUE(p.databaseConnections().isEmpty());
        EXPECT_TRUE(p.connectionsLoadError().startsWith(path(QStringLiteral("demo.db"))))
            << str(p.connectionsLoadError());
        if (withConnection) {
            auto *c = new DatabaseConnection(&p);
            c->name = QStringLiteral("new");
            c->driver = QStringLiteral("QSQLITE");
            p.addDatabaseConnection(c);
        }
        p.setConfig(QStringLiteral("(all)"), QStringLiteral("qt debug"));
        p.setModified(true);
        ModalAnswerer answer([](QWidget *dialog) {
            const SeenDialog seen = describeDialog(dialog);
            if (!seen.buttons.isEmpty())
                clickButton(dialog, seen.buttons.first());
        });
        p.save(false);
        ASSERT_EQ(answer.seen().size(), 1) << "one warning";
        EXPECT_TRUE(answer.seen().first().text.contains(path(QStringLiteral("demo.db"))))
            << str(answer.seen().first().text);
        EXPECT_EQ(p.lastConnectionsSave(), Project::ConnectionsSave::Failed);
        EXPECT_TRUE(ProjectTestAccess::modified(p)) << "the project still needs saving";
        EXPECT_EQ(readFile(QStringLiteral("demo.db")), broken)
            << "the file it could not read is kept as it was";
        EXPECT_EQ(readFile(QStringLiteral("demo.pro")), projectText);
    }
    // Once repaired by hand, its connections are there again.
    writeFile(QStringLiteral("demo.db"), connectionsText);
    Project p(path(QStringLiteral("demo.pro")));
    MemberReaper reaper(p);
    ASSERT_EQ(p.databaseConnections().size(), 1);
    EXPECT_EQ(str(p.databaseConnections().first()->name), "shop");
}

// ---------------------------------------------------------------------------
// The connections file alone on a read-only file system, the project file
// beside it writable: the save fails and says so.

class ConnectionsFileReadOnly : public TempDirTest
{
};

TEST_F(ConnectionsFileReadOnly, SaveFailsWithAWarning)
{
    runInPrivateMount("ConnectionsFileReadOnlyChild.DISABLED_Save", path(QStringLiteral("mnt")),
                      "readonly");
}

class ConnectionsFileReadOnlyChild : public MainWindowTest
{
};

TEST_F(ConnectionsFileReadOnlyChild, DISABLED_Save)
{
    PrivateMount mount;
    ASSERT_NO_FATAL_FAILURE(mount.mount());
    const QByteArray pro =
        "TEMPLATE\t= app\nLANGUAGE\t= C++\n\nDBFILE\t= " + QFile::encodeName(mount.dir()) +
        "/q.db\n";
    writeFile(QStringLiteral("q.pro"), pro);
    ASSERT_TRUE(write(mount.dir() + QStringLiteral("/q.db"), connectionsText));
    Project p(path(QStringLiteral("q.pro")));
    MemberReaper reaper(p);
    ASSERT_EQ(p.databaseConnections().size(), 1);
    auto *c = new DatabaseConnection(&p);
    c->name = QStringLiteral("x");
    c->driver = QStringLiteral("QSQLITE");
    p.addDatabaseConnection(c);

    QStringList others;
    ASSERT_NO_FATAL_FAILURE(mount.refuseWrites(&others));
    ModalAnswerer answer([](QWidget *dialog) {
        const SeenDialog seen = describeDialog(dialog);
        if (!seen.buttons.isEmpty())
            clickButton(dialog, seen.buttons.first());
    });
    p.save(false);
    ASSERT_EQ(answer.seen().size(), 1) << "one warning";
    EXPECT_TRUE(answer.seen().first().text.startsWith(
        QStringLiteral("Couldn't write database connections file ") + mount.dir() +
        QStringLiteral("/q.db: ")))
        << str(answer.seen().first().text);
    EXPECT_EQ(p.lastConnectionsSave(), Project::ConnectionsSave::Failed);
    EXPECT_TRUE(ProjectTestAccess::modified(p)) << "the new connection is not on disk";
    EXPECT_EQ(contents(mount.dir() + QStringLiteral("/q.db")), connectionsText);
    EXPECT_EQ(readFile(QStringLiteral("q.pro")), pro);
}

} // namespace
