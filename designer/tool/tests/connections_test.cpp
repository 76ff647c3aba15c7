// Database connections through the tool: adding and removing them, and
// reading a catalog from a real SQLite file. The password only ever comes
// from the environment and is never written anywhere.
#include "toolfixture.h"

#include <QProcess>

#include "stdstrings.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// The text starts with no DBFILE and no connection, so either one found later was put there by a
// command. The closing "# kept" line lets tests see that a save leaves the rest of the file alone.
const QByteArray projectText = "TEMPLATE\t= app\nLANGUAGE\t= C++\n\nCONFIG\t+= qt\n\n# kept\n";

// A password that must never show up in a file or an output.
const char canaryPassword[] = "Canary-7f3e-Password";

// Connections are added through the tool itself, so p.db holds what the tool writes, while
// createSqlite makes the databases directly with Qt. CatalogErrorTest builds on the same helpers.
class ConnectionTest : public ToolTest
{
protected:
    // Creates an SQLite database file with the given statements.
    void createSqlite(const QString &relative, const QStringList &statements)
    {
        // A name of its own for each file, such as "setup-a.sqlite", keeps one call from replacing
        // the connection of another and leaves Qt's default connection alone.
        const QString connection = QStringLiteral("setup-") + relative;
        {
            // The inner block ends the life of db and its queries before removeDatabase below. Qt
            // warns that a connection is still in use when a handle to it is left at that point.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(path(relative));
            // Fatal assertions compile only in a function that returns void, which is why this
            // helper hands nothing back.
            ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
            for (const QString &statement : statements) {
                // One query object for each statement: the SQLite driver runs a single statement
                // per exec, and the object is gone again before db.close().
                QSqlQuery query(db);
                ASSERT_TRUE(query.exec(statement))
                    << statement.toStdString() << ": " << query.lastError().text().toStdString();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
    }

    // The run is returned unjudged, because one caller expects it to fail. p.pro must exist first;
    // the database name is passed on as given and need not lead to a file.
    ToolRun addSqliteConnection(const QString &name, const QString &database)
    {
        return runTool({QStringLiteral("add-connection"), QStringLiteral("p.pro"), name,
                        QStringLiteral("--driver"), QStringLiteral("QSQLITE"),
                        QStringLiteral("--database"), database});
    }

    // The project file, the connections file and the outputs hold no
    // trace of the password.
    void expectNoPassword(const ToolRun &r)
    {
        // Both streams are searched, since a password could come out in a driver's error text as
        // well as in the result.
        EXPECT_FALSE(r.out.contains(canaryPassword)) << r.describe();
        EXPECT_FALSE(r.err.contains(canaryPassword)) << r.describe();
        EXPECT_FALSE(readFile(QStringLiteral("p.pro")).contains(canaryPassword));
        EXPECT_FALSE(readFile(QStringLiteral("p.db")).contains(canaryPassword));
    }
};

// Checks the saved bytes first and then what a second run reads from them, so that writer and
// reader cannot agree on a wrong format unnoticed.
TEST_F(ConnectionTest, AddConnectionWritesTheConnectionsFile)
{
    writeFile(QStringLiteral("p.pro"), projectText);
    // Both spellings of an option are covered, --driver=QPSQL in one argument and --database shop
    // in two.
    const ToolRun r = runTool(
        {QStringLiteral("add-connection"), QStringLiteral("p.pro"), QStringLiteral("sales"),
         QStringLiteral("--driver=QPSQL"), QStringLiteral("--database"), QStringLiteral("shop"),
         QStringLiteral("--user"), QStringLiteral("clerk"), QStringLiteral("--host"),
         QStringLiteral("db.example.org"), QStringLiteral("--port"), QStringLiteral("5433")});
    ASSERT_TRUE(r.finished && r.exitCode == 0) << r.describe();
    // The newline in front ties DBFILE to the start of a line. No file name was given, so p.db
    // comes from the name of p.pro.
    EXPECT_TRUE(readFile(QStringLiteral("p.pro")).contains("\nDBFILE\t= p.db\n"))
        << readFile(QStringLiteral("p.pro")).toStdString();
    EXPECT_TRUE(readFile(QStringLiteral("p.pro")).endsWith("# kept\n"));
    const QByteArray db = readFile(QStringLiteral("p.db"));
    // The JSON comparison below cannot see the document type or the version, so they are pinned
    // here as bytes.
    EXPECT_TRUE(db.startsWith("<!DOCTYPE DB><DB version=\"1.0\">\n<connection>\n"))
        << db.toStdString();
    const QJsonArray connections =
        showJson(QStringLiteral("p.pro")).value(QStringLiteral("connections")).toArray();
    // Whole objects are compared, so a key too many fails as a missing one does. --user comes back
    // as username and --host as hostname, the port must be a number and not the text "5433", and
    // tables stays empty until catalog has run.
    const QJsonObject expected = jsonObject(R"json({"name": "sales", "driver": "QPSQL",
        "database": "shop", "username": "clerk", "hostname": "db.example.org", "port": 5433,
        "tables": []})json");
    ASSERT_EQ(connections.size(), 1);
    EXPECT_EQ(connections.at(0).toObject(), expected) << jsonText(connections.at(0).toObject());
}

// Without --port the connection asks the driver for its default port.
TEST_F(ConnectionTest, DefaultPortIsTheDriversDefault)
{
    writeFile(QStringLiteral("p.pro"), projectText);
    ASSERT_TRUE(addSqliteConnection(QStringLiteral("db"), QStringLiteral("x.sqlite")).exitCode ==
                0);
    const QJsonArray connections =
        showJson(QStringLiteral("p.pro")).value(QStringLiteral("connections")).toArray();
    ASSERT_EQ(connections.size(), 1);
    // -1 is what QSqlDatabase uses for a port that was not set. If the key were missing, value()
    // would give an undefined value, which is not equal to -1 either.
    EXPECT_EQ(connections.at(0).toObject().value(QStringLiteral("port")), QJsonValue(-1));
}

TEST_F(ConnectionTest, AddConnectionRefusesATakenName)
{
    writeFile(QStringLiteral("p.pro"), projectText);
    ASSERT_EQ(addSqliteConnection(QStringLiteral("db"), QStringLiteral("a.sqlite")).exitCode, 0);
    // Both copies are taken after the first add, which rightly changed p.pro and created p.db;
    // only the refused command must leave them as they are.
    const QByteArray pro = readFile(QStringLiteral("p.pro"));
    const QByteArray db = readFile(QStringLiteral("p.db"));
    const ToolRun r = addSqliteConnection(QStringLiteral("db"), QStringLiteral("b.sqlite"));
    // A fatal failure inside expectFailure would return from that helper only; the macro ends this
    // test as well.
    ASSERT_NO_FATAL_FAILURE(
        expectFailure(r, QStringLiteral("db: the project has a connection of this name already")));
    EXPECT_EQ(readFile(QStringLiteral("p.pro")), pro);
    EXPECT_EQ(readFile(QStringLiteral("p.db")), db);
}

// Removing the last connection removes the connections file and its DBFILE
// line, as the model's save does.
TEST_F(ConnectionTest, RemoveConnection)
{
    writeFile(QStringLiteral("p.pro"), projectText);
    // Two connections separate the cases: removing "a" leaves one behind and must keep p.db,
    // removing "b" leaves none.
    ASSERT_EQ(addSqliteConnection(QStringLiteral("a"), QStringLiteral("a.sqlite")).exitCode, 0);
    ASSERT_EQ(addSqliteConnection(QStringLiteral("b"), QStringLiteral("b.sqlite")).exitCode, 0);

    ToolRun r = runTool(
        {QStringLiteral("remove-connection"), QStringLiteral("p.pro"), QStringLiteral("a")});
    ASSERT_TRUE(r.finished && r.exitCode == 0) << r.describe();
    // Nothing may be said here, as the notice about the removed file belongs to the removal of the
    // last connection.
    EXPECT_TRUE(r.errorLines().isEmpty()) << r.describe();
    QJsonArray connections =
        showJson(QStringLiteral("p.pro")).value(QStringLiteral("connections")).toArray();
    ASSERT_EQ(connections.size(), 1);
    EXPECT_EQ(connections.at(0).toObject().value(QStringLiteral("name")),
              QJsonValue(QStringLiteral("b")));

    // The last one takes the file with it, and the user is told.
    r = runTool(
        {QStringLiteral("remove-connection"), QStringLiteral("p.pro"), QStringLiteral("b")});
    ASSERT_TRUE(r.finished && r.exitCode == 0) << r.describe();
    // The notice comes on standard error although the exit code is 0, so text there does not by
    // itself mean failure.
    EXPECT_EQ(r.errorLines(),
              QStringList{QStringLiteral("formproject: removed the connections file p.db: the "
                                         "project has no connections left")})
        << r.describe();
    EXPECT_FALSE(exists(QStringLiteral("p.db")));
    EXPECT_FALSE(readFile(QStringLiteral("p.pro")).contains("DBFILE"))
        << readFile(QStringLiteral("p.pro")).toStdString();
}

// With a connection, DBFILE names where the connections are saved.
TEST_F(ConnectionTest, SetDatabaseFileMovesTheConnections)
{
    writeFile(QStringLiteral("p.pro"), projectText);
    // x.sqlite is never created: add-connection stores the name without opening the database.
    ASSERT_EQ(addSqliteConnection(QStringLiteral("db"), QStringLiteral("x.sqlite")).exitCode, 0);
    // The directory has to be there before the command runs. A save into a missing one fails, as
    // UnwritableConnectionsFileFails shows.
    ASSERT_TRUE(QDir(tmp.path()).mkdir(QStringLiteral("data")));
    const ToolRun r = runTool({QStringLiteral("set"), QStringLiteral("p.pro"),
                               QStringLiteral("DBFILE"), QStringLiteral("data/other.db")});
    ASSERT_TRUE(r.finished && r.exitCode == 0) << r.describe();
    EXPECT_TRUE(readFile(QStringLiteral("p.pro")).contains("\nDBFILE\t= data/other.db\n"));
    // The database name in the new file shows that the connection itself was written there, not
    // just that DBFILE was changed.
    EXPECT_TRUE(readFile(QStringLiteral("data/other.db")).contains("<string>x.sqlite</string>"));
    const QJsonArray connections =
        showJson(QStringLiteral("p.pro")).value(QStringLiteral("connections")).toArray();
    // show finds the connections by way of DBFILE, so one entry here means that the new name and
    // the new file fit together.
    EXPECT_EQ(connections.size(), 1);
}

// DBFILE changed on a project without connections is refused before any
// save: saved without connections, the project would remove whatever
// connections file the new name leads to, another project's included.
TEST_F(ConnectionTest, SetDatabaseFileWithoutConnectionsChangesNothing)
{
    // A well-formed file with one connection, "theirs", which the tool could take for the
    // project's own. It is compared byte for byte after each attempt.
    const QByteArray others = "<!DOCTYPE DB><DB version=\"1.0\">\n<connection>\n"
                              "    <property name=\"name\">\n        <string>theirs</string>\n"
                              "    </property>\n</connection>\n</DB>\n";
    writeFile(QStringLiteral("other/other.db"), others);
    writeFile(QStringLiteral("mine/mine.db"), "not the project's\n");
    // The project sits in a directory of its own so that the names below lead to three different
    // places: ../other/other.db to a real connections file, mine.db to a file of other content
    // beside the project, and missing.db to nothing.
    writeFile(QStringLiteral("mine/p.pro"), projectText);
    for (const char *name : {"../other/other.db", "mine.db", "missing.db"}) {
        SCOPED_TRACE(name);
        const ToolRun r = runTool({QStringLiteral("set"), QStringLiteral("mine/p.pro"),
                                   QStringLiteral("DBFILE"), QString::fromLatin1(name)});
        ASSERT_NO_FATAL_FAILURE(
            expectFailure(r, QStringLiteral("set: DBFILE: the project has no database "
                                            "connections; add a connection first")));
        EXPECT_EQ(readFile(QStringLiteral("other/other.db")), others);
        EXPECT_EQ(readFile(QStringLiteral("mine/mine.db")), "not the project's\n");
        // DBFILE must not have reached the project either; a line left there would make later runs
        // look for connections in that file.
        EXPECT_EQ(readFile(QStringLiteral("mine/p.pro")), projectText);
        EXPECT_FALSE(exists(QStringLiteral("mine/missing.db")));
    }
}

// The model reports a connections file it could not write; the tool asks it
// and fails.
TEST_F(ConnectionTest, UnwritableConnectionsFileFails)
{
    writeFile(QStringLiteral("p.pro"), projectText);
    // The connection is needed to get as far as the save. Without one, set refuses DBFILE earlier
    // and with another message.
    ASSERT_EQ(addSqliteConnection(QStringLiteral("db"), QStringLiteral("x.sqlite")).exitCode, 0);
    const ToolRun r = runTool({QStringLiteral("set"), QStringLiteral("p.pro"),
                               QStringLiteral("DBFILE"), QStringLiteral("no/such/dir/other.db")});
    // The argument was relative, but the message gives the full path, followed by the system's own
    // reason for the failed open.
    ASSERT_NO_FATAL_FAILURE(
        expectFailure(r, path(QStringLiteral("no/such/dir/other.db")) +
                             QStringLiteral(": cannot save: No such file or directory")));
}

// The order of the runs matters: the dry run comes first, while p.db still has no tables to
// compare with, then the run that saves, and last show, which reads back what was saved.
TEST_F(ConnectionTest, CatalogOfAnSqliteFile)
{
    writeFile(QStringLiteral("p.pro"), projectText);
    // A view stands beside the two tables because the catalog counts it as a table. Its columns,
    // id and total, are a part of those of orders, so the two lists cannot be mixed up.
    createSqlite(
        QStringLiteral("shop.sqlite"),
        {QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT)"),
         QStringLiteral("CREATE TABLE orders (id INTEGER, customer_id INTEGER, total NUMERIC)"),
         QStringLiteral(
             "CREATE VIEW big_orders AS SELECT id, total FROM orders WHERE total > 100")});
    ASSERT_EQ(addSqliteConnection(QStringLiteral("shop"), QStringLiteral("shop.sqlite")).exitCode,
              0);

    RunOptions options;
    // SQLite needs no password. It is set so that the tool has one in hand that could leak into an
    // output or a file.
    options.environment.insert(QStringLiteral("FORMPROJECT_PASSWORD"),
                               QString::fromLatin1(canaryPassword));
    // A dry run reads and prints the catalog but keeps the file as it was.
    const QByteArray connectionsBefore = readFile(QStringLiteral("p.db"));
    const ToolRun dry = runTool(
        {QStringLiteral("catalog"), QStringLiteral("p.pro"), QStringLiteral("--dry-run")}, options);
    ASSERT_TRUE(dry.finished && dry.exitCode == 0) << dry.describe();
    // Two tables and one view make the 3.
    EXPECT_TRUE(dry.out.startsWith("shop (QSQLITE, shop.sqlite): 3 tables\n")) << dry.describe();
    EXPECT_EQ(readFile(QStringLiteral("p.db")), connectionsBefore);

    const ToolRun r = runTool({QStringLiteral("catalog"), QStringLiteral("p.pro")}, options);
    ASSERT_TRUE(r.finished && r.exitCode == 0) << r.describe();
    // The view is listed after the tables, although big_orders would sort before customers. The
    // columns keep the order of their CREATE statements.
    EXPECT_EQ(r.out, "shop (QSQLITE, shop.sqlite): 3 tables\n"
                     "  customers: id, name\n"
                     "  orders: id, customer_id, total\n"
                     "  big_orders: id, total\n")
        << r.describe();
    // Checked on the run that saves, since that is the one that rewrites p.db.
    expectNoPassword(r);

    // --json prints the same catalog for scripts.
    const ToolRun json =
        runTool({QStringLiteral("catalog"), QStringLiteral("p.pro"), QStringLiteral("--json")});
    ASSERT_TRUE(json.finished && json.exitCode == 0) << json.describe();
    // Output that is not JSON gives an empty object here, so the checks below fail instead of the
    // parse.
    const QJsonObject catalog = QJsonDocument::fromJson(json.out).object();
    EXPECT_EQ(catalog.value(QStringLiteral("format")), QJsonValue(2)) << json.describe();
    const QJsonArray read = catalog.value(QStringLiteral("connections")).toArray();
    ASSERT_EQ(read.size(), 1) << json.describe();
    EXPECT_EQ(read.at(0).toObject().value(QStringLiteral("tables")).toArray().size(), 3)
        << json.describe();

    // The catalog is in the connections file, read back by the next run.
    const QJsonArray connections =
        showJson(QStringLiteral("p.pro")).value(QStringLiteral("connections")).toArray();
    ASSERT_EQ(connections.size(), 1);
    const QJsonArray tables =
        connections.at(0).toObject().value(QStringLiteral("tables")).toArray();
    ASSERT_EQ(tables.size(), 3) << jsonText(connections.at(0).toObject());
    // Index 2 is the view, last as in the printed list. The fields are stored as bare names,
    // without the column types.
    EXPECT_EQ(tables.at(2).toObject(),
              (QJsonObject{{QStringLiteral("name"), QStringLiteral("big_orders")},
                           {QStringLiteral("fields"),
                            QJsonArray{QStringLiteral("id"), QStringLiteral("total")}}}));
    // Saving the catalog must not cost the project its own comment.
    EXPECT_TRUE(readFile(QStringLiteral("p.pro")).endsWith("# kept\n"));
}

// SQLite created an empty database where the name led nowhere (a run from
// another directory, a typo), reported "0 tables" and stored that empty
// catalog over the one in the connections file.
TEST_F(ConnectionTest, CatalogOfAMissingSqliteFileKeepsTheStoredCatalog)
{
    writeFile(QStringLiteral("p.pro"), projectText);
    createSqlite(QStringLiteral("shop.sqlite"),
                 {QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT)")});
    ASSERT_EQ(addSqliteConnection(QStringLiteral("shop"), QStringLiteral("shop.sqlite")).exitCode,
              0);
    ASSERT_EQ(runTool({QStringLiteral("catalog"), QStringLiteral("p.pro")}).exitCode, 0);
    const QByteArray stored = readFile(QStringLiteral("p.db"));
    // Without a table in the stored catalog, the comparison after the failed run would prove
    // nothing.
    ASSERT_TRUE(stored.contains("customers"));

    // The connection keeps the name shop.sqlite, which now leads to no file.
    ASSERT_TRUE(QFile::rename(path(QStringLiteral("shop.sqlite")), path(QStringLiteral("moved"))));
    const ToolRun r = runTool({QStringLiteral("catalog"), QStringLiteral("p.pro")});
    ASSERT_NO_FATAL_FAILURE(expectFailure(r, QStringLiteral("shop: cannot read the catalog: ") +
                                                 path(QStringLiteral("shop.sqlite")) +
                                                 QStringLiteral(": no such database file")));
    // Not even a heading with "0 tables" may be printed for a database that was not read.
    EXPECT_TRUE(r.out.isEmpty()) << r.describe();
    EXPECT_FALSE(exists(QStringLiteral("shop.sqlite"))) << "an empty database was created";
    EXPECT_EQ(readFile(QStringLiteral("p.db")), stored);

    // A connection added without --database names no path to try.
    ASSERT_EQ(
        runTool({QStringLiteral("add-connection"), QStringLiteral("p.pro"), QStringLiteral("bare"),
                 QStringLiteral("--driver"), QStringLiteral("QSQLITE")})
            .exitCode,
        0);
    // Copied again because add-connection has just written a second entry to p.db; the earlier
    // copy no longer fits.
    const QByteArray withBare = readFile(QStringLiteral("p.db"));
    // The connection is named because shop's database is still moved away, and a run over both
    // would meet that failure too.
    ASSERT_NO_FATAL_FAILURE(expectFailure(
        runTool({QStringLiteral("catalog"), QStringLiteral("p.pro"), QStringLiteral("bare")}),
        QStringLiteral("bare: cannot read the catalog: the connection names no database file")));
    EXPECT_EQ(readFile(QStringLiteral("p.db")), withBare);
}

// A catalog that never reached its reader fails the command, and a command
// that fails keeps the stored catalog.
TEST_F(ConnectionTest, CatalogWhoseOutputCannotBeWrittenSavesNothing)
{
    writeFile(QStringLiteral("p.pro"), projectText);
    createSqlite(QStringLiteral("shop.sqlite"),
                 {QStringLiteral("CREATE TABLE orders (id INTEGER)")});
    ASSERT_EQ(addSqliteConnection(QStringLiteral("shop"), QStringLiteral("shop.sqlite")).exitCode,
              0);
    // This copy has no tables yet, so a catalog saved by mistake would add "orders" and show as a
    // difference.
    const QByteArray stored = readFile(QStringLiteral("p.db"));
    // Both output forms are tried. The empty string stands for the plain text form and is left off
    // the command line, where it would otherwise arrive as an empty argument.
    for (const char *format : {"--json", ""}) {
        SCOPED_TRACE(format);
        // The process is started directly, as standard output has to go to a device here and not
        // into a ToolRun.
        QProcess tool;
        tool.setWorkingDirectory(tmp.path());
        // On Linux each write to /dev/full fails with "No space left on device", the reason
        // expected in the message below.
        tool.setStandardOutputFile(QStringLiteral("/dev/full"));
        QStringList args{QStringLiteral("catalog"), QStringLiteral("p.pro")};
        if (*format)
            args << QLatin1String(format);
        tool.start(QStringLiteral(FORMPROJECT_TOOL), args);
        // A tool that could not be started gives false here as well, so the exit code is read only
        // from a run that ended. The limit is 30 seconds.
        ASSERT_TRUE(tool.waitForFinished(30000));
        EXPECT_EQ(tool.exitCode(), 1);
        EXPECT_EQ(tool.readAllStandardError().toStdString(),
                  "formproject: cannot write the output: No space left on device\n");
        EXPECT_EQ(readFile(QStringLiteral("p.db")).toStdString(), stored.toStdString());
    }
}

// The two databases differ in table and column name, so the output tells which one was read.
TEST_F(ConnectionTest, CatalogOfOneNamedConnection)
{
    writeFile(QStringLiteral("p.pro"), projectText);
    createSqlite(QStringLiteral("a.sqlite"), {QStringLiteral("CREATE TABLE ta (x INTEGER)")});
    createSqlite(QStringLiteral("b.sqlite"), {QStringLiteral("CREATE TABLE tb (y INTEGER)")});
    ASSERT_EQ(addSqliteConnection(QStringLiteral("a"), QStringLiteral("a.sqlite")).exitCode, 0);
    ASSERT_EQ(addSqliteConnection(QStringLiteral("b"), QStringLiteral("b.sqlite")).exitCode, 0);
    const ToolRun r =
        runTool({QStringLiteral("catalog"), QStringLiteral("p.pro"), QStringLiteral("b")});
    ASSERT_TRUE(r.finished && r.exitCode == 0) << r.describe();
    // The wording does not follow the count, so one table reads "1 tables". Equality also rules
    // out a heading for connection a.
    EXPECT_EQ(r.out, "b (QSQLITE, b.sqlite): 1 tables\n  tb: y\n") << r.describe();
    const QJsonArray connections =
        showJson(QStringLiteral("p.pro")).value(QStringLiteral("connections")).toArray();
    ASSERT_EQ(connections.size(), 2);
    // Entries keep the order in which they were added. "a" at index 0 was not asked for and must
    // still be without tables, while "b" at index 1 has its one.
    EXPECT_TRUE(connections.at(0).toObject().value(QStringLiteral("tables")).toArray().isEmpty());
    EXPECT_EQ(connections.at(1).toObject().value(QStringLiteral("tables")).toArray().size(), 1);
}

// One way for catalog to fail: the connection to set up, what to ask for, and the reason to
// expect.
struct CatalogErrorRow
{
    // Becomes a part of the test's name, so it must be unique in the suite and hold only letters,
    // digits and underscores.
    const char *name;
    // Empty for a project without a connection, in which case database is not used. A driver that
    // Qt does not have is written into p.db by hand.
    const char *driver;
    // Stored as it is; no database is created for these rows.
    const char *database;
    QStringList arguments; // after "catalog p.pro"
    const char *message;   // part of the error line
};

// Names the row in test listings.
void PrintTo(const CatalogErrorRow &row, std::ostream *os)
{
    *os << row.name << ": driver " << quoted(row.driver) << ", database " << quoted(row.database)
        << ", catalog p.pro " << quotedList(row.arguments);
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test beside the one from ConnectionTest.
class CatalogErrorTest : public ConnectionTest,
                         public ::testing::WithParamInterface<CatalogErrorRow>
{
};

// Sets up the row's connection, if it has one, runs catalog and looks for the reason on standard
// error, with nothing on standard output and no password anywhere.
TEST_P(CatalogErrorTest, FailsWithTheReason)
{
    const CatalogErrorRow &row = GetParam();
    writeFile(QStringLiteral("p.pro"), projectText);
    if (*row.driver) {
        // add-connection takes only a driver that is there; another one
        // comes from a connections file written elsewhere.
        const bool available = QSqlDatabase::isDriverAvailable(QLatin1String(row.driver));
        // For QNOSUCHDRIVER the connection is added as QSQLITE, and the name is then exchanged in
        // the saved file. A driver that is there goes straight through.
        const QString driver =
            available ? QString::fromLatin1(row.driver) : QStringLiteral("QSQLITE");
        const ToolRun added = runTool({QStringLiteral("add-connection"), QStringLiteral("p.pro"),
                                       QStringLiteral("db"), QStringLiteral("--driver"), driver,
                                       QStringLiteral("--database"), QLatin1String(row.database)});
        ASSERT_EQ(added.exitCode, 0) << added.describe();
        if (!available) {
            QByteArray db = readFile(QStringLiteral("p.db"));
            // This replaces each QSQLITE in the file, so a row with a missing driver must not use
            // that word in its database name.
            db.replace("QSQLITE", row.driver);
            writeFile(QStringLiteral("p.db"), db);
        }
    }
    RunOptions options;
    // A failing driver may quote its connection settings, so the password is set for the error
    // runs too.
    options.environment.insert(QStringLiteral("FORMPROJECT_PASSWORD"),
                               QString::fromLatin1(canaryPassword));
    const ToolRun r = runTool(
        QStringList{QStringLiteral("catalog"), QStringLiteral("p.pro")} + row.arguments, options);
    ASSERT_TRUE(r.finished) << r.describe();
    EXPECT_EQ(r.exitCode, 1) << r.describe();
    EXPECT_TRUE(r.out.isEmpty()) << r.describe();
    // Other lines may stand beside the expected one, such as Qt's own warning about a driver. The
    // prefix and the reason must be on the same line, though.
    bool found = false;
    for (const QString &line : r.errorLines())
        found = found || (line.startsWith(QLatin1String("formproject: ")) &&
                          line.contains(QLatin1String(row.message)));
    EXPECT_TRUE(found) << "expected \"" << row.message << "\"\n" << r.describe();
    expectNoPassword(r);
}

// Two messages stop after the colon because the rest is the driver's own wording. In unknownName
// the connection "db" does exist, so it is the name "other" that fails the run.
INSTANTIATE_TEST_SUITE_P(
    Errors, CatalogErrorTest,
    ::testing::Values(
        CatalogErrorRow{
            "noConnections", "", "", {}, "p.pro: the project has no database connections"},
        CatalogErrorRow{"unknownName",
                        "QSQLITE",
                        "x.sqlite",
                        {"other"},
                        "other: no such connection in the project"},
        CatalogErrorRow{"databaseCannotBeOpened",
                        "QSQLITE",
                        "no/such/dir/x.sqlite",
                        {},
                        "db: cannot read the catalog: "},
        CatalogErrorRow{
            "driverNotAvailable", "QNOSUCHDRIVER", "x", {}, "db: cannot read the catalog: "}),
    [](const ::testing::TestParamInfo<CatalogErrorRow> &info) {
        return std::string(info.param.name);
    });

// A connections file that declares entities: a few kilobytes of references
// expanded to gigabytes in the DOM reader. The writer never writes such a
// declaration; the reader refuses it before the DOM, and a plain document
// type declaration still reads.
TEST_F(ConnectionTest, EntityDeclarationsAreRefusedBeforeTheyExpand)
{
    // The body has no document type of its own; each case puts one in front and fills in NAME.
    const QByteArray body = "<DB version=\"1.0\">\n<connection>\n    <property name=\"name\">\n"
                            "        <string>NAME</string>\n    </property>\n</connection>\n"
                            "</DB>\n";
    const struct
    {
        const char *what;
        QByteArray declaration;
        // Takes the place of NAME. Three references to an entity of 8 letters would read as 24
        // letters if they were expanded. The parameter entity row has a plain "n" and no
        // reference, so the declaration alone must be enough for the refusal.
        QByteArray name;
    } rows[] = {
        {"an entity", "<!DOCTYPE DB [\n<!ENTITY a \"aaaaaaaa\">\n]>\n", "&a;&a;&a;"},
        {"an external entity", "<!DOCTYPE DB [\n<!ENTITY x SYSTEM \"/etc/hostname\">\n]>\n", "&x;"},
        {"a parameter entity", "<!DOCTYPE DB [\n<!ENTITY % p \"x\">\n]>\n", "n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        // The project only points to p.db, which is written by hand because add-connection would
        // write a file without entities.
        writeFile(QStringLiteral("p.pro"), "DBFILE\t= p.db\n");
        // replace() changes the array it is called on, so each row works on a copy and NAME is
        // still there for the next.
        writeFile(QStringLiteral("p.db"),
                  row.declaration + QByteArray(body).replace("NAME", row.name));
        // show is enough to reach the reader, as it prints the connections.
        const ToolRun r = runTool({QStringLiteral("show"), QStringLiteral("p.pro")});
        ASSERT_NO_FATAL_FAILURE(expectFailure(
            r, QStringLiteral("cannot read the connections file ") + path(QStringLiteral("p.db")) +
                   QStringLiteral(": not a database connections file (its document type "
                                  "declaration declares entities)")));
    }
    // p.pro is still there from the last row. This declaration has the same brackets but an
    // ELEMENT in place of an ENTITY, so a reader that refused each bracketed declaration would
    // fail here.
    writeFile(QStringLiteral("p.db"),
              "<!DOCTYPE DB [\n<!ELEMENT DB ANY>\n]>\n" + QByteArray(body).replace("NAME", "kept"));
    const QJsonArray connections =
        showJson(QStringLiteral("p.pro")).value(QStringLiteral("connections")).toArray();
    EXPECT_EQ(connections.size(), 1);
}

} // namespace
