// Files a project names but does not own: whatever DBFILE or a member names
// (another user's file, a FIFO, a device), the tool neither destroys nor
// hangs on it, and a failure is never reported as success.
#include "toolfixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray projectText = "TEMPLATE\t= app\nLANGUAGE\t= C++\n\nCONFIG\t+= qt\n\n";

class ForeignFileTest : public ToolTest
{
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        ASSERT_TRUE(QDir(tmp.path()).mkpath(QStringLiteral("p")));
        ASSERT_TRUE(QDir(tmp.path()).mkpath(QStringLiteral("v")));
    }
};

// DBFILE naming a file of the user's that is no connections file: saved
// without connections the project would have deleted it, saved with one it
// would have written XML over it.
TEST_F(ForeignFileTest, DatabaseFileNamingAnotherFileLeavesItAlone)
{
    writeFile(QStringLiteral("v/a.svg"), "<svg/>\n");
    writeFile(QStringLiteral("p/h.pro"), "DBFILE = ../v/a.svg\n");
    ToolRun r =
        runTool({QStringLiteral("add-form"), QStringLiteral("p/h.pro"), QStringLiteral("x.ui")});
    ASSERT_NO_FATAL_FAILURE(expectFailure(
        r, path(QStringLiteral("v/a.svg")) +
               QStringLiteral(
                   ": cannot save: not a database connections file (its root element is <svg>); "
                   "it is kept")));
    EXPECT_EQ(readFile(QStringLiteral("v/a.svg")), "<svg/>\n");
    EXPECT_EQ(readFile(QStringLiteral("p/h.pro")), "DBFILE = ../v/a.svg\n");

    writeFile(QStringLiteral("v/rc"), "alias x=y\n");
    writeFile(QStringLiteral("p/k.pro"), "DBFILE = " + QFile::encodeName(path("v/rc")) + "\n");
    r = runTool({QStringLiteral("add-connection"), QStringLiteral("p/k.pro"), QStringLiteral("db"),
                 QStringLiteral("--driver"), QStringLiteral("QSQLITE")});
    ASSERT_TRUE(r.finished) << r.describe();
    EXPECT_EQ(r.exitCode, 1) << r.describe();
    EXPECT_EQ(readFile(QStringLiteral("v/rc")), "alias x=y\n");

    // A shared connections file outside the project's directory is used.
    writeFile(QStringLiteral("p/s.pro"), "DBFILE = ../common.db\n");
    r = runTool({QStringLiteral("add-connection"), QStringLiteral("p/s.pro"), QStringLiteral("db"),
                 QStringLiteral("--driver"), QStringLiteral("QSQLITE")});
    ASSERT_TRUE(r.finished && r.exitCode == 0) << r.describe();
    EXPECT_TRUE(readFile(QStringLiteral("common.db")).contains("<string>db</string>"));
    r = runTool(
        {QStringLiteral("remove-connection"), QStringLiteral("p/s.pro"), QStringLiteral("db")});
    ASSERT_TRUE(r.finished && r.exitCode == 0) << r.describe();
    EXPECT_FALSE(exists(QStringLiteral("common.db")));
}

// An XML declaration and a comment before <DB> read normally, and a later
// save keeps the file.
TEST_F(ForeignFileTest, ConnectionsFileWithADeclarationAndACommentIsRead)
{
    writeFile(QStringLiteral("d.db"),
              "<?xml version=\"1.0\"?>\n<!-- ours -->\n<DB version=\"1.0\"><connection><property "
              "name=\"name\"><string>s</string></property></connection></DB>\n");
    writeFile(QStringLiteral("d.pro"), "DBFILE = d.db\n");
    const QJsonArray connections =
        showJson(QStringLiteral("d.pro")).value(QStringLiteral("connections")).toArray();
    ASSERT_EQ(connections.size(), 1);
    EXPECT_EQ(connections.at(0).toObject().value(QStringLiteral("name")).toString(),
              QStringLiteral("s"));
    const ToolRun r =
        runTool({QStringLiteral("add-form"), QStringLiteral("d.pro"), QStringLiteral("x.ui")});
    ASSERT_TRUE(r.finished && r.exitCode == 0) << r.describe();
    EXPECT_TRUE(readFile(QStringLiteral("d.db")).contains("<string>s</string>"));
}

// What XML 1.0 cannot carry is refused on the command line, and left out
// of a catalog read from a server.
TEST_F(ForeignFileTest, NamesTheFileCannotHold)
{
    writeFile(QStringLiteral("p.pro"), projectText);
    for (const QStringList &extra :
         {QStringList{QStringLiteral("a\x01"), QStringLiteral("--driver"),
                      QStringLiteral("QSQLITE")},
          QStringList{QStringLiteral("a"), QStringLiteral("--driver"), QStringLiteral("QSQLITE"),
                      QStringLiteral("--host"), QStringLiteral("h\x02")}}) {
        const ToolRun r =
            runTool(QStringList{QStringLiteral("add-connection"), QStringLiteral("p.pro")} + extra);
        ASSERT_TRUE(r.finished) << r.describe();
        EXPECT_EQ(r.exitCode, 2) << r.describe();
    }
    EXPECT_EQ(readFile(QStringLiteral("p.pro")), projectText);
    EXPECT_FALSE(exists(QStringLiteral("p.db")));

    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("s"));
        db.setDatabaseName(path(QStringLiteral("odd.sqlite")));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE \"bad\x01\" (x INTEGER)")));
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE good (ok INTEGER)")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("s"));
    ToolRun r =
        runTool({QStringLiteral("add-connection"), QStringLiteral("p.pro"), QStringLiteral("odd"),
                 QStringLiteral("--driver"), QStringLiteral("QSQLITE"),
                 QStringLiteral("--database"), QStringLiteral("odd.sqlite")});
    ASSERT_TRUE(r.finished && r.exitCode == 0) << r.describe();
    r = runTool({QStringLiteral("catalog"), QStringLiteral("p.pro")});
    ASSERT_TRUE(r.finished && r.exitCode == 0) << r.describe();
    EXPECT_EQ(r.errorLines(),
              QStringList{QStringLiteral("formproject: odd: left out of the catalog: "
                                         "\"bad\\u0001\": the connections file cannot hold its "
                                         "name")})
        << r.describe();
    // The file reads back, with its connection and the table it could hold.
    const QJsonArray connections =
        showJson(QStringLiteral("p.pro")).value(QStringLiteral("connections")).toArray();
    ASSERT_EQ(connections.size(), 1);
    EXPECT_EQ(connections.at(0).toObject().value(QStringLiteral("tables")).toArray().size(), 1);
    r = runTool({QStringLiteral("add-connection"), QStringLiteral("p.pro"), QStringLiteral("b"),
                 QStringLiteral("--driver"), QStringLiteral("QSQLITE")});
    ASSERT_TRUE(r.finished && r.exitCode == 0) << r.describe();
    EXPECT_EQ(
        showJson(QStringLiteral("p.pro")).value(QStringLiteral("connections")).toArray().size(), 2);
}

// A write-protected connections file, for a user whom permissions bind
// (root without the capabilities that pass over them): the new connection
// is not saved, and the tool says so.
TEST_F(ForeignFileTest, WriteProtectedConnectionsFileFails)
{
    writeFile(QStringLiteral("q.pro"), projectText);
    ToolRun r =
        runTool({QStringLiteral("add-connection"), QStringLiteral("q.pro"), QStringLiteral("a"),
                 QStringLiteral("--driver"), QStringLiteral("QSQLITE")});
    ASSERT_TRUE(r.finished && r.exitCode == 0) << r.describe();
    const QByteArray before = readFile(QStringLiteral("q.db"));
    const QByteArray pro = readFile(QStringLiteral("q.pro"));
    ASSERT_EQ(chmod(QFile::encodeName(path(QStringLiteral("q.db"))).constData(), 0444), 0);
    RunOptions options;
    options.withoutFileCapabilities = true;
    r = runTool({QStringLiteral("add-connection"), QStringLiteral("q.pro"), QStringLiteral("x"),
                 QStringLiteral("--driver"), QStringLiteral("QSQLITE")},
                options);
    ASSERT_TRUE(r.finished) << r.describe();
    EXPECT_EQ(r.exitCode, 1) << r.describe();
    ASSERT_EQ(r.errorLines().size(), 1) << r.describe();
    EXPECT_TRUE(r.errorLines().first().startsWith(
        QStringLiteral("formproject: ") + path(QStringLiteral("q.db")) +
        QStringLiteral(": cannot save: Permission denied")))
        << r.describe();
    EXPECT_EQ(readFile(QStringLiteral("q.db")), before);
    EXPECT_EQ(readFile(QStringLiteral("q.pro")), pro);
}

struct SpecialFileRow
{
    const char *name;
    const char *kind;  // "fifo", "zero" (a link to /dev/zero), "dir"
    const char *where; // "project", "dbfile", "source"
    const char *error; // the end of the error line
};

void PrintTo(const SpecialFileRow &row, std::ostream *os)
{
    *os << row.name;
}

class SpecialFileTest : public ToolTest, public ::testing::WithParamInterface<SpecialFileRow>
{
};

// A FIFO would block the read for good, /dev/zero would never end it: only
// regular files are read, and the error says what the file is.
TEST_P(SpecialFileTest, IsRefusedWithoutReading)
{
    const SpecialFileRow &row = GetParam();
    const QLatin1String where(row.where);
    const bool member = where == QLatin1String("source") || where == QLatin1String("image");
    const QString target = where == QLatin1String("project")  ? QStringLiteral("f.pro")
                           : where == QLatin1String("dbfile") ? QStringLiteral("f.db")
                           : where == QLatin1String("image")  ? QStringLiteral("f.png")
                                                              : QStringLiteral("f.cpp");
    if (where == QLatin1String("dbfile"))
        writeFile(QStringLiteral("f.pro"), "DBFILE = f.db\n");
    else if (where == QLatin1String("source"))
        writeFile(QStringLiteral("f.pro"), "SOURCES += f.cpp\n");
    else if (where == QLatin1String("image"))
        writeFile(QStringLiteral("f.pro"), "IMAGES += f.png\n");
    const QByteArray file = QFile::encodeName(path(target));
    if (QLatin1String(row.kind) == QLatin1String("fifo"))
        ASSERT_EQ(mkfifo(file.constData(), 0600), 0);
    else if (QLatin1String(row.kind) == QLatin1String("zero"))
        ASSERT_EQ(symlink("/dev/zero", file.constData()), 0);
    else
        ASSERT_TRUE(QDir(tmp.path()).mkdir(target));
    if (member) {
        // Loading a project reads no source file and only regular image
        // files, so showing and saving it never touch the FIFO or the
        // device; adding one reads it.
        for (const char *command : {"show", "resave"}) {
            SCOPED_TRACE(command);
            const ToolRun r = runTool({QLatin1String(command), QStringLiteral("f.pro")});
            ASSERT_TRUE(r.finished) << r.describe();
            EXPECT_EQ(r.exitCode, 0) << r.describe();
            EXPECT_TRUE(r.errorLines().isEmpty()) << r.describe();
        }
        writeFile(QStringLiteral("f.pro"), "TEMPLATE = app\n");
    }
    const QStringList commands =
        !member ? QStringList{QStringLiteral("show"), QStringLiteral("resave")}
        : where == QLatin1String("image") ? QStringList{QStringLiteral("add-image")}
                                          : QStringList{QStringLiteral("add-source")};
    for (const QString &command : commands) {
        SCOPED_TRACE(command.toStdString());
        QStringList args{command, QStringLiteral("f.pro")};
        if (member)
            args << target;
        const ToolRun r = runTool(args);
        ASSERT_TRUE(r.finished) << r.describe();
        EXPECT_EQ(r.exitCode, 1) << r.describe();
        ASSERT_EQ(r.errorLines().size(), 1) << r.describe();
        EXPECT_TRUE(r.errorLines().first().endsWith(QLatin1String(row.error))) << r.describe();
        EXPECT_TRUE(r.errorLines().first().contains(target)) << r.describe();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SpecialFileTest,
    ::testing::Values(
        SpecialFileRow{"projectFifo", "fifo", "project", ": a FIFO, not a regular file"},
        SpecialFileRow{"projectZero", "zero", "project",
                       ": a character device, not a regular file"},
        SpecialFileRow{"dbfileFifo", "fifo", "dbfile", ": a FIFO, not a regular file"},
        SpecialFileRow{"dbfileZero", "zero", "dbfile", ": a character device, not a regular file"},
        SpecialFileRow{"dbfileDirectory", "dir", "dbfile", ": a directory, not a regular file"},
        SpecialFileRow{"sourceFifo", "fifo", "source", ": a FIFO, not a regular file"},
        SpecialFileRow{"sourceZero", "zero", "source", ": a character device, not a regular file"},
        SpecialFileRow{"imageFifo", "fifo", "image", ": a FIFO, not a regular file"},
        SpecialFileRow{"imageZero", "zero", "image", ": a character device, not a regular file"},
        SpecialFileRow{"imageDirectory", "dir", "image", ": a directory, not a regular file"}),
    [](const ::testing::TestParamInfo<SpecialFileRow> &info) {
        return std::string(info.param.name);
    });

// A file renamed over the connections file while the save writes its
// replacement: the save must notice that the name no longer leads to the
// file it checked, keep the foreign file and fail. A watcher sees the
// temporary file appear beside the connections file and swaps the foreign
// file in; the run waits, once its replacement is written, until the swap
// is done.
TEST_F(ForeignFileTest, FileSwappedInDuringTheSaveIsKept)
{
    writeFile(QStringLiteral("p.pro"), projectText);
    ToolRun r =
        runTool({QStringLiteral("add-connection"), QStringLiteral("p.pro"), QStringLiteral("a"),
                 QStringLiteral("--driver"), QStringLiteral("QSQLITE")});
    ASSERT_TRUE(r.finished && r.exitCode == 0) << r.describe();
    const QByteArray pro = readFile(QStringLiteral("p.pro"));
    writeFile(QStringLiteral("foreign"), "someone else's\n");

    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(tmp.path()).constData(), IN_CREATE), 0);
    PausePoints pauses(path(QStringLiteral("pause.fifo")), {QStringLiteral("written:p.db")});
    ASSERT_TRUE(pauses.created());
    RunOptions options;
    options.environment = pauses.environment();
    const auto run =
        startTool({QStringLiteral("add-connection"), QStringLiteral("p.pro"), QStringLiteral("b"),
                   QStringLiteral("--driver"), QStringLiteral("QSQLITE")},
                  options);

    bool swapped = false;
    for (int waited = 0; !swapped && waited < 60000; waited += 10) {
        alignas(inotify_event) char buffer[4096];
        const ssize_t n = ::read(watch, buffer, sizeof buffer);
        for (ssize_t at = 0; n > 0 && at < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            if (event->len > 0 && QByteArray(event->name).startsWith(".p.db.")) {
                ASSERT_TRUE(::rename(QFile::encodeName(path(QStringLiteral("foreign"))).constData(),
                                     QFile::encodeName(path(QStringLiteral("p.db"))).constData()) ==
                            0);
                swapped = true;
                break;
            }
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
        if (n <= 0)
            ::usleep(10 * 1000);
    }
    ::close(watch);
    ASSERT_TRUE(swapped) << "no temporary file appeared beside p.db";
    EXPECT_EQ(pauses.reached(), QStringLiteral("written:p.db"));
    EXPECT_TRUE(pauses.release());

    r = finishTool(*run);
    ASSERT_NO_FATAL_FAILURE(
        expectFailure(r, path(QStringLiteral("p.db")) +
                             QStringLiteral(": cannot save: it changed while it was written; it "
                                            "is kept")));
    EXPECT_EQ(readFile(QStringLiteral("p.db")), "someone else's\n");
    EXPECT_EQ(readFile(QStringLiteral("p.pro")), pro);
    EXPECT_EQ(QDir(tmp.path()).entryList({QStringLiteral(".p.*")}, QDir::Hidden | QDir::Files),
              QStringList())
        << "a temporary file was left behind";
}

} // namespace
