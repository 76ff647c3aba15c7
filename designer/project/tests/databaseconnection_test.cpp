// Database connections on real SQLite files: the registry name, opening,
// failing, retrying with the connection editor, the catalog, and the
// project's operations on its list of connections.
#include "databaseconnection.h"
#include "databaseconnectioneditor.h"
#include "designerdatabaseimpl.h"
#include "fixtures.h"
#include "messagecapture.h"
#include "modalanswerer.h"
#include "project.h"
#include "projectaccess.h"
#include "stdstrings.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QTranslator>

#include <functional>
#include <memory>

namespace {

// Qt registers its default connection under this name. It is a plain char pointer, so the tests
// wrap it in QString::fromLatin1() before comparing it with registry names.
const char *const kDefaultConnection = QSqlDatabase::defaultConnection;

// Gives each test a fresh project and clears Qt's connection registry afterwards. The registry is
// shared by the whole process, so a name left behind by one test would be found, and reused, by
// the next one.
class ConnectionTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        // The base is set up first here and torn down last in TearDown(), so the project lives
        // entirely within what the base provides.
        MainWindowTest::SetUp();
        project =
            std::make_unique<Project>(path(QStringLiteral("shop.pro")), QStringLiteral("shop"));
    }

    void TearDown() override
    {
        // Connections are not owned by the project.
        for (DatabaseConnection *c : ProjectTestAccess::databaseConnections(*project))
            delete c;
        // The loop above reads the list through the project, so the project can go only after it.
        // Its destructor deletes no connections, so nothing is deleted twice.
        project.reset();
        // Deleting a DatabaseConnection leaves its SQL connection registered, so the names have to
        // be cleared separately. connectionNames() returns its list by value, so removing entries
        // does not disturb the loop.
        for (const QString &name : QSqlDatabase::connectionNames())
            QSqlDatabase::removeDatabase(name);
        MainWindowTest::TearDown();
    }

    // Creates (or extends) the SQLite file relative with statements.
    void runSql(const QString &relative, const QStringList &statements)
    {
        // The counter gives each call a name of its own (test-setup-1, test-setup-2 and so on), so
        // the setup never touches a connection name that a test is checking.
        static int setups = 0;
        const QString cn = QStringLiteral("test-setup-%1").arg(++setups);
        {
            // The handle and the query live in an inner scope because both must be destroyed
            // before removeDatabase() below. Qt warns that a connection is still in use when a
            // handle to it outlives its removal.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), cn);
            db.setDatabaseName(path(relative));
            // SQLite creates a missing file on opening, but not a missing directory. A failing
            // ASSERT returns from this helper only, not from the calling test, and TearDown() then
            // removes the setup name.
            ASSERT_TRUE(db.open()) << str(db.lastError().text());
            QSqlQuery query(db);
            for (const QString &s : statements)
                ASSERT_TRUE(query.exec(s)) << str(s) << ": " << str(query.lastError().text());
        }
        QSqlDatabase::removeDatabase(cn);
    }

    // A connection of the project to the SQLite file relative, not added to
    // the project's list.
    std::unique_ptr<DatabaseConnection> sqliteConnection(const QString &name,
                                                         const QString &relative)
    {
        // The caller owns the result and must open it. Since it is not in the project's list,
        // TearDown() does not delete it; the unique_ptr does, at the end of the test body.
        auto c = std::make_unique<DatabaseConnection>(project.get());
        c->name = name;
        c->driver = QStringLiteral("QSQLITE");
        c->databaseName = path(relative);
        return c;
    }

    std::unique_ptr<Project> project;
};

// What the SQL layer itself reports when it fails to open this
// configuration: the texts the connection must pass on.
QSqlError errorOpening(const QString &driver, const QString &databaseName)
{
    // A separate name keeps this trial out of the registry entry that the test examines
    // afterwards.
    const QString cn = QStringLiteral("test-oracle");
    QSqlError error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, cn);
        db.setDatabaseName(databaseName);
        // The result is ignored on purpose: a driver that cannot be loaded also ends here, as a
        // failed open() with an error set. Callers that need certainty check the type of the
        // returned error.
        db.open();
        // The error is copied out while the handle still exists, because the handle has to be gone
        // before removeDatabase().
        error = db.lastError();
    }
    QSqlDatabase::removeDatabase(cn);
    return error;
}

// ---------------------------------------------------------------------------
// Registry name and opening

struct RegistryCase
{
    const char *row;
    QString name;
    QString registry;
    // A name that must be absent while the connection is open. For "(default)" it is that literal
    // text, which would turn up if the name were registered without being translated.
    QString notRegistered;
};

// Each round ends with remove(), so the next one starts without the previous registration. The
// third case shows that the comparison with "(default)" is case-sensitive: "(Default)" is
// registered as written, and Qt's default connection stays absent.
TEST_F(ConnectionTest, OpensUnderItsRegistryNameAndRemoveTakesItOut)
{
    const RegistryCase cases[] = {
        {"(default) stands for the default connection", QStringLiteral("(default)"),
         QString::fromLatin1(kDefaultConnection), QStringLiteral("(default)")},
        {"any other name is used as it is", QStringLiteral("sales"), QStringLiteral("sales"),
         QString::fromLatin1(kDefaultConnection)},
        {"a name that differs from (default) in case is its own", QStringLiteral("(Default)"),
         QStringLiteral("(Default)"), QString::fromLatin1(kDefaultConnection)},
    };
    runSql(QStringLiteral("shop.sqlite"), {QStringLiteral("CREATE TABLE t (a INTEGER)")});
    for (const RegistryCase &c : cases) {
        SCOPED_TRACE(c.row);
        auto conn = sqliteConnection(c.name, QStringLiteral("shop.sqlite"));
        // Should a dialog appear against expectation, it is rejected and listed in seen(), so the
        // test fails on the check below instead of waiting for a user.
        ModalAnswerer none(rejectDialog, 1);
        ASSERT_TRUE(conn->open(true)) << str(conn->lastErrorText);
        EXPECT_TRUE(none.seen().isEmpty()) << "open(true) shows nothing";
        EXPECT_TRUE(QSqlDatabase::contains(c.registry));
        EXPECT_FALSE(QSqlDatabase::contains(c.notRegistered));
        EXPECT_EQ(conn->sqlDatabase.connectionName(), c.registry);
        EXPECT_TRUE(conn->sqlDatabase.isOpen());
        EXPECT_EQ(conn->sqlDatabase.databaseName(), path(QStringLiteral("shop.sqlite")));
        EXPECT_TRUE(conn->lastErrorText.isNull()) << "a success writes no error text";

        conn->remove();
        // Two separate effects are checked: the object's own handle becomes invalid, and the name
        // disappears from Qt's registry.
        EXPECT_FALSE(conn->sqlDatabase.isValid()) << "remove() detaches the connection";
        EXPECT_FALSE(QSqlDatabase::contains(c.registry));
    }
}

TEST_F(ConnectionTest, RemoveLeavesNoHandleOfOursBehind)
{
    runSql(QStringLiteral("shop.sqlite"), {QStringLiteral("CREATE TABLE t (a INTEGER)")});
    auto conn = sqliteConnection(QStringLiteral("sales"), QStringLiteral("shop.sqlite"));
    ASSERT_TRUE(conn->open(true));
    // Capturing starts right before remove(), so only its messages count. Qt prints "still in use"
    // if any handle to the connection exists when it is removed, which means remove() has to let
    // go of its own handle first.
    MessageCapture capture;
    conn->remove();
    EXPECT_FALSE(capture.contains(QtWarningMsg, QStringLiteral("still in use"))) << capture.dump();
    EXPECT_FALSE(QSqlDatabase::contains(QStringLiteral("sales")));

    // Again, with nothing registered under the name: harmless.
    conn->remove();
    EXPECT_FALSE(conn->sqlDatabase.isValid());
}

// SQLite makes no use of user, password, host or port, so the open succeeds with arbitrary values
// and they can be read back from the SQL connection afterwards.
TEST_F(ConnectionTest, OpenSetsTheFiveLoginFieldsOnTheSqlConnection)
{
    runSql(QStringLiteral("shop.sqlite"), {QStringLiteral("CREATE TABLE t (a INTEGER)")});
    auto conn = sqliteConnection(QStringLiteral("sales"), QStringLiteral("shop.sqlite"));
    conn->userName = QStringLiteral("ann");
    conn->password = QStringLiteral("secret");
    conn->hostName = QStringLiteral("db.example");
    conn->port = 5433;
    ASSERT_TRUE(conn->open(true));
    EXPECT_EQ(conn->sqlDatabase.databaseName(), path(QStringLiteral("shop.sqlite")));
    EXPECT_EQ(conn->sqlDatabase.userName(), QStringLiteral("ann"));
    EXPECT_EQ(conn->sqlDatabase.password(), QStringLiteral("secret"));
    EXPECT_EQ(conn->sqlDatabase.hostName(), QStringLiteral("db.example"));
    EXPECT_EQ(conn->sqlDatabase.port(), 5433);
}

TEST_F(ConnectionTest, NewConnectionAsksForTheDriversDefaultPort)
{
    DatabaseConnection conn(project.get());
    // -1 is also what QSqlDatabase uses for a port that has not been set, so passing it on
    // unchanged leaves the choice to the driver.
    EXPECT_EQ(conn.port, -1);
    EXPECT_TRUE(conn.name.isNull());
    EXPECT_TRUE(conn.password.isNull());
    EXPECT_TRUE(conn.tables.isEmpty());
    EXPECT_TRUE(conn.fields.isEmpty());
    EXPECT_FALSE(conn.sqlDatabase.isValid());
    EXPECT_FALSE(conn.catalogLoaded);
    EXPECT_EQ(conn.project, project.get());
    EXPECT_EQ(conn.databaseInterface, nullptr);
}

struct FailureCase
{
    const char *row;
    QString driver;
    // Turned into a full path with path() before use, so that the trial open and the tested open
    // get the same string.
    QString databaseName; // relative to the test directory unless absolute
};

TEST_F(ConnectionTest, FailedOpenStoresBothErrorTextsAndLeavesTheRegistry)
{
    const FailureCase cases[] = {
        {"database in a directory that does not exist", QStringLiteral("QSQLITE"),
         QStringLiteral("no-such-directory/shop.sqlite")},
        {"a driver that is not installed", QStringLiteral("QNOSUCHDRIVER"),
         QStringLiteral("shop.sqlite")},
        {"no driver at all", QString(), QStringLiteral("shop.sqlite")},
    };
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.row);
        const QString dbName = path(c.databaseName);
        // The expected texts come from a trial open with the same driver and database name.
        // Spelling them out here would tie the test to the wording of one Qt or SQLite build.
        const QSqlError expected = errorOpening(c.driver, dbName);
        ASSERT_NE(expected.type(), QSqlError::NoError) << "the case must really fail";

        DatabaseConnection conn(project.get());
        conn.name = QStringLiteral("sales");
        conn.driver = c.driver;
        conn.databaseName = dbName;
        // Compared before and after rather than with zero, so the check does not depend on what
        // earlier tests did to the count.
        const int editors = DatabaseConnectionEditor::instances();
        ModalAnswerer none(rejectDialog, 1);
        EXPECT_FALSE(conn.open(true));
        EXPECT_TRUE(none.seen().isEmpty()) << "open(true) shows nothing";
        EXPECT_EQ(DatabaseConnectionEditor::instances(), editors);
        // Both texts are joined by a newline, the driver's first. The warning box tests expect the
        // same string inside the brackets of the message.
        EXPECT_EQ(conn.lastErrorText,
                  expected.driverText() + QLatin1Char('\n') + expected.databaseText());
        // After a failure neither the handle nor the registered name remains. A later open()
        // therefore creates the SQL connection anew and takes the driver field into account again.
        EXPECT_FALSE(conn.sqlDatabase.isValid()) << "a failed open detaches";
        EXPECT_FALSE(QSqlDatabase::contains(QStringLiteral("sales")));
    }
}

TEST_F(ConnectionTest, LaterSuccessKeepsTheLastErrorText)
{
    runSql(QStringLiteral("shop.sqlite"), {QStringLiteral("CREATE TABLE t (a INTEGER)")});
    auto conn = sqliteConnection(QStringLiteral("sales"), QStringLiteral("missing/shop.sqlite"));
    ASSERT_FALSE(conn->open(true));
    const QString error = conn->lastErrorText;
    ASSERT_FALSE(error.isEmpty());

    // The failed open left the registry, so this one starts from the driver.
    conn->databaseName = path(QStringLiteral("shop.sqlite"));
    ASSERT_TRUE(conn->open(true));
    // The text describes the last failure, not the current state. Whether an open worked can be
    // learned only from its return value, since a success leaves an older text in place.
    EXPECT_EQ(conn->lastErrorText, error);
}

TEST_F(ConnectionTest, RegisteredNameIsReusedWhateverTheDriver)
{
    runSql(QStringLiteral("shop.sqlite"), {QStringLiteral("CREATE TABLE t (a INTEGER)")});
    // The returned handle is dropped at once, but the registry keeps the connection, so the name
    // is already taken when conn opens.
    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sales"));

    DatabaseConnection conn(project.get());
    conn.name = QStringLiteral("sales");
    // A driver that does not match the registered one. The open can succeed on an SQLite file only
    // because the driver field is not consulted for a name that already exists.
    conn.driver = QStringLiteral("QPSQL");
    conn.databaseName = path(QStringLiteral("shop.sqlite"));
    ASSERT_TRUE(conn.open(true)) << str(conn.lastErrorText);
    EXPECT_EQ(conn.sqlDatabase.driverName(), QStringLiteral("QSQLITE"));
    EXPECT_EQ(conn.sqlDatabase.databaseName(), path(QStringLiteral("shop.sqlite")));
}

TEST_F(ConnectionTest, TwoConnectionsWithOneNameShareOneSqlConnection)
{
    runSql(QStringLiteral("shop.sqlite"), {QStringLiteral("CREATE TABLE t (a INTEGER)")});
    auto first = sqliteConnection(QStringLiteral("sales"), QStringLiteral("shop.sqlite"));
    auto second = sqliteConnection(QStringLiteral("sales"), QStringLiteral("shop.sqlite"));
    ASSERT_TRUE(first->open(true));
    ASSERT_TRUE(second->open(true));
    // The second open must pick up the existing registration. Calling addDatabase() again with the
    // same name would replace the connection that the first object is using.
    EXPECT_EQ(QSqlDatabase::connectionNames().count(QStringLiteral("sales")), 1);

    // What one of them does to the SQL connection, the other sees.
    second->catalogLoaded = true;
    // The flag set above is needed because close() does nothing without a loaded catalog. The
    // first object notices the closing since QSqlDatabase handles of one name refer to the same
    // underlying connection.
    second->close();
    EXPECT_FALSE(first->sqlDatabase.isOpen());
}

TEST_F(ConnectionTest, DestructorKeepsTheSqlConnectionAndDeletesTheInterface)
{
    runSql(QStringLiteral("shop.sqlite"), {QStringLiteral("CREATE TABLE t (a INTEGER)")});
    // A QPointer becomes null when its object is deleted, which lets the test look at the
    // interface after its connection has gone out of scope.
    QPointer<DesignerDatabaseImpl> iface;
    {
        auto conn = sqliteConnection(QStringLiteral("sales"), QStringLiteral("shop.sqlite"));
        iface = conn->iFace();
        ASSERT_FALSE(iface.isNull());
        EXPECT_EQ(conn->iFace(), iface.data()) << "iFace() creates its object once";
        EXPECT_EQ(iface->connection(), conn.get());
        ASSERT_TRUE(conn->open(true));
    }
    EXPECT_TRUE(iface.isNull()) << "the destructor deletes the interface object";
    ASSERT_TRUE(QSqlDatabase::contains(QStringLiteral("sales")));
    // The second argument keeps database() from opening the connection itself. With its default of
    // true, a closed connection would be opened by the check and the result would prove nothing.
    EXPECT_TRUE(QSqlDatabase::database(QStringLiteral("sales"), false).isOpen());
}

// ---------------------------------------------------------------------------
// close() and the catalog

TEST_F(ConnectionTest, CloseActsOnlyOnceTheCatalogIsLoaded)
{
    runSql(QStringLiteral("shop.sqlite"), {QStringLiteral("CREATE TABLE t (a INTEGER)")});
    auto conn = sqliteConnection(QStringLiteral("sales"), QStringLiteral("shop.sqlite"));

    conn->close();
    EXPECT_FALSE(conn->sqlDatabase.isValid()) << "closing a detached connection does nothing";

    // Opening alone does not load the catalog, so the close() that follows meets an open
    // connection with catalogLoaded still false.
    ASSERT_TRUE(conn->open(true));
    conn->close();
    EXPECT_TRUE(conn->sqlDatabase.isOpen()) << "without a loaded catalog close() does nothing";

    // Set by hand because refreshCatalog() closes the connection itself and would leave nothing
    // for close() to do.
    conn->catalogLoaded = true;
    conn->close();
    EXPECT_FALSE(conn->sqlDatabase.isOpen());
    EXPECT_TRUE(QSqlDatabase::contains(QStringLiteral("sales"))) << "closed, not removed";
}

TEST_F(ConnectionTest, RefreshCatalogReadsTablesViewsAndFieldsInOrderOnce)
{
    // The names contain markup characters, quotes and a backslash, to show that they arrive
    // unaltered. The view selects name before id, the reverse of the table, so its field order
    // must come from the view itself.
    runSql(QStringLiteral("shop.sqlite"),
           {QStringLiteral("CREATE TABLE people (id INTEGER, name TEXT, born DATE)"),
            QStringLiteral("CREATE TABLE \"a&b<c>\" (\"x&y\" INTEGER, \"z>w\" TEXT)"),
            QStringLiteral("CREATE TABLE \"it's\" (\"o'clock\" INTEGER, \"a\\b\" TEXT)"),
            QStringLiteral("CREATE VIEW adults AS SELECT name, id FROM people")});
    auto conn = sqliteConnection(QStringLiteral("sales"), QStringLiteral("shop.sqlite"));
    ASSERT_TRUE(conn->refreshCatalog()) << str(conn->lastErrorText);

    // The order is the driver's; the set is the user's tables and views.
    QStringList sorted = conn->tables;
    // Only the set of names is compared, so both sides are put in QString order. There "a&b<c>"
    // comes before "adults", because '&' has a lower code than 'd'.
    sorted.sort();
    EXPECT_EQ(sorted, (QStringList{QStringLiteral("a&b<c>"), QStringLiteral("adults"),
                                   QStringLiteral("it's"), QStringLiteral("people")}))
        << str(conn->tables);
    EXPECT_EQ(conn->fields.value(QStringLiteral("people")),
              (QStringList{QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("born")}));
    EXPECT_EQ(conn->fields.value(QStringLiteral("adults")),
              (QStringList{QStringLiteral("name"), QStringLiteral("id")}));
    EXPECT_EQ(conn->fields.value(QStringLiteral("a&b<c>")),
              (QStringList{QStringLiteral("x&y"), QStringLiteral("z>w")}));
    EXPECT_EQ(conn->fields.value(QStringLiteral("it's")),
              (QStringList{QStringLiteral("o'clock"), QStringLiteral("a\\b")}));
    // One entry for each of the three tables and the view, so nothing else slipped into the map.
    EXPECT_EQ(conn->fields.size(), 4);
    EXPECT_TRUE(conn->catalogLoaded);
    EXPECT_TRUE(conn->sqlDatabase.isValid());
    EXPECT_FALSE(conn->sqlDatabase.isOpen()) << "the catalog is read, then the connection closed";
    // Closing keeps the registration, so the connection can be opened again under the same name.
    EXPECT_TRUE(QSqlDatabase::contains(QStringLiteral("sales")));

    // A second call trusts what it has.
    runSql(QStringLiteral("shop.sqlite"), {QStringLiteral("CREATE TABLE later (q INTEGER)")});
    // The new table is really in the file by now, so an unchanged list shows that the second call
    // did not read it again. While catalogLoaded is true, changes to the database go unnoticed.
    const QStringList before = conn->tables;
    EXPECT_TRUE(conn->refreshCatalog());
    EXPECT_EQ(conn->tables, before);
    EXPECT_FALSE(conn->fields.contains(QStringLiteral("later")));
    EXPECT_FALSE(conn->sqlDatabase.isOpen()) << "and does not open the connection";
}

TEST_F(ConnectionTest, RefreshCatalogReplacesWhatTheFileHad)
{
    runSql(QStringLiteral("shop.sqlite"), {QStringLiteral("CREATE TABLE t (a INTEGER, b TEXT)")});
    auto conn = sqliteConnection(QStringLiteral("sales"), QStringLiteral("shop.sqlite"));
    // Filling tables and fields by hand leaves catalogLoaded false, so refreshCatalog() still
    // reads the database. The old entries have to vanish from both containers, not be merged with
    // the new ones.
    conn->tables = QStringList{QStringLiteral("old")};
    conn->fields.insert(QStringLiteral("old"), QStringList{QStringLiteral("gone")});
    ASSERT_TRUE(conn->refreshCatalog());
    EXPECT_EQ(conn->tables, QStringList{QStringLiteral("t")});
    EXPECT_EQ(conn->fields.keys(), QStringList{QStringLiteral("t")});
    EXPECT_EQ(conn->fields.value(QStringLiteral("t")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST_F(ConnectionTest, FailedRefreshKeepsTheCatalogAndRecordsTheError)
{
    auto conn = sqliteConnection(QStringLiteral("sales"), QStringLiteral("missing/shop.sqlite"));
    // A catalog known from before, such as one kept while the database cannot be reached, must
    // survive a failed refresh.
    conn->tables = QStringList{QStringLiteral("t")};
    conn->fields.insert(QStringLiteral("t"), QStringList{QStringLiteral("a")});
    ModalAnswerer none(rejectDialog, 1);
    EXPECT_FALSE(conn->refreshCatalog());
    EXPECT_TRUE(none.seen().isEmpty()) << "refreshing never asks the user";
    EXPECT_EQ(conn->tables, QStringList{QStringLiteral("t")});
    EXPECT_EQ(conn->fields.value(QStringLiteral("t")), QStringList{QStringLiteral("a")});
    // Still false, so the next call tries to read the database again instead of trusting the old
    // entries.
    EXPECT_FALSE(conn->catalogLoaded);
    EXPECT_FALSE(conn->lastErrorText.isEmpty());
    EXPECT_FALSE(QSqlDatabase::contains(QStringLiteral("sales")));
}

// ---------------------------------------------------------------------------
// open(false): the connection editor and the warning box

TEST_F(ConnectionTest, FirstOpenSucceedingShowsNothing)
{
    runSql(QStringLiteral("shop.sqlite"), {QStringLiteral("CREATE TABLE t (a INTEGER)")});
    auto conn = sqliteConnection(QStringLiteral("sales"), QStringLiteral("shop.sqlite"));
    conn->userName = QStringLiteral("ann");
    const int editors = DatabaseConnectionEditor::instances();
    ModalAnswerer none(rejectDialog, 1);
    // The argument false permits dialogs, but only a failure brings them up. A first open that
    // works takes the same silent path as open(true).
    ASSERT_TRUE(conn->open(false));
    EXPECT_TRUE(none.seen().isEmpty());
    EXPECT_EQ(DatabaseConnectionEditor::instances(), editors);
    EXPECT_TRUE(conn->sqlDatabase.isOpen());
    EXPECT_EQ(conn->sqlDatabase.userName(), QStringLiteral("ann"));
}

TEST_F(ConnectionTest, RejectedEditorEndsTheAttemptWithoutAWarning)
{
    auto conn = sqliteConnection(QStringLiteral("sales"), QStringLiteral("missing/shop.sqlite"));
    const QSqlError expected = errorOpening(QStringLiteral("QSQLITE"), conn->databaseName);
    // One dialog is expected, yet two answers are supplied. If a warning followed the rejected
    // editor, it would be dismissed too and the size check below would report it.
    ModalAnswerer answer(rejectDialog, 2);
    EXPECT_FALSE(conn->open(false));
    ASSERT_EQ(answer.seen().size(), 1);
    EXPECT_EQ(answer.seen().at(0).className, QStringLiteral("DatabaseConnectionEditor"));
    EXPECT_EQ(conn->lastErrorText,
              expected.driverText() + QLatin1Char('\n') + expected.databaseText());
    EXPECT_FALSE(QSqlDatabase::contains(QStringLiteral("sales")));
}

TEST_F(ConnectionTest, RetryAppliesTheLoginDataTheEditorChanged)
{
    // The first open fails for want of the directory; the user "fixes" it
    // while the editor is up, and changes the login data.
    auto conn = sqliteConnection(QStringLiteral("sales"), QStringLiteral("later/shop.sqlite"));
    conn->userName = QStringLiteral("ann");
    const QString dir = path(QStringLiteral("later"));
    // Runs while open(false) is waiting in the editor, between the failed first attempt and the
    // retry. An ASSERT in here leaves only the lambda, not the test.
    ModalAnswerer answer(
        [&](QWidget *dialog) {
            auto *editor = qobject_cast<DatabaseConnectionEditor *>(dialog);
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(editor->connection(), conn.get());
            EXPECT_TRUE(editor->isModal());
            EXPECT_EQ(editor->parentWidget(), nullptr);
            // Creating the directory is enough to make the retry work, since SQLite then creates
            // the file itself when it opens it.
            QDir().mkpath(dir);
            editor->userNameEdit()->setText(QStringLiteral("bob"));
            editor->passwordEdit()->setText(QStringLiteral("pw"));
            editor->hostNameEdit()->setText(QStringLiteral("elsewhere"));
            editor->portEdit()->setValue(7000);
            // Comes last, because accepting is what lets open(false) go on to the retry; the edits
            // above must be in place by then.
            editor->accept();
        },
        2);
    ASSERT_TRUE(conn->open(false)) << str(conn->lastErrorText);
    ASSERT_EQ(answer.seen().size(), 1) << "a successful retry shows no warning";
    // The values are read from the SQL connection, not from the editor, to show that the retry
    // really used them. The database name was not edited and must still be the original one.
    EXPECT_EQ(conn->sqlDatabase.userName(), QStringLiteral("bob"));
    EXPECT_EQ(conn->sqlDatabase.password(), QStringLiteral("pw"));
    EXPECT_EQ(conn->sqlDatabase.hostName(), QStringLiteral("elsewhere"));
    EXPECT_EQ(conn->sqlDatabase.port(), 7000);
    EXPECT_EQ(conn->sqlDatabase.databaseName(), path(QStringLiteral("later/shop.sqlite")));
}

struct WarningCase
{
    const char *row;
    // The word "close" is understood as well and closes the dialog without a button. Button texts
    // include their '&' marker.
    QStringList answers; // per dialog: "accept", "reject" or a button text
    QStringList shown;   // class names of the dialogs, in order
};

TEST_F(ConnectionTest, FailedRetryShowsTheWarningWhoseButtonsDecide)
{
    // Each accepted editor leads to a retry, and each failed retry to a box. In the third case
    // accept brings the first box, closing it acts as Cancel and returns to the editor, accept
    // brings the second box, and OK ends it: four answers, four dialogs.
    const WarningCase cases[] = {
        {"OK gives up",
         {QStringLiteral("accept"), QStringLiteral("&OK")},
         {QStringLiteral("DatabaseConnectionEditor"), QStringLiteral("QMessageBox")}},
        {"Cancel goes back to the editor",
         {QStringLiteral("accept"), QStringLiteral("&Cancel"), QStringLiteral("reject")},
         {QStringLiteral("DatabaseConnectionEditor"), QStringLiteral("QMessageBox"),
          QStringLiteral("DatabaseConnectionEditor")}},
        {"closing the box counts as its Escape button, Cancel",
         {QStringLiteral("accept"), QStringLiteral("close"), QStringLiteral("accept"),
          QStringLiteral("&OK")},
         {QStringLiteral("DatabaseConnectionEditor"), QStringLiteral("QMessageBox"),
          QStringLiteral("DatabaseConnectionEditor"), QStringLiteral("QMessageBox")}},
    };
    for (const WarningCase &c : cases) {
        SCOPED_TRACE(c.row);
        auto conn =
            sqliteConnection(QStringLiteral("sales"), QStringLiteral("missing/shop.sqlite"));
        const QSqlError expected = errorOpening(QStringLiteral("QSQLITE"), conn->databaseName);
        QList<ModalAnswerer::Answer> answers;
        // Filled once per answered dialog, so index i here belongs to index i of seen(). It is
        // declared before the answerer because the answers hold a reference to it.
        QList<QWidget *> parents;
        for (const QString &a : c.answers) {
            // The answer text is captured by value and the list of parents by reference, so that
            // what the callback records can be read after open() has returned.
            answers.append([a, &parents](QWidget *dialog) {
                parents.append(dialog->parentWidget());
                if (a == QLatin1String("accept"))
                    acceptDialog(dialog);
                else if (a == QLatin1String("reject"))
                    rejectDialog(dialog);
                else if (a == QLatin1String("close"))
                    dialog->close();
                else
                    EXPECT_TRUE(clickButton(dialog, a)) << str(a);
            });
        }
        ModalAnswerer answer(answers);
        EXPECT_FALSE(conn->open(false));
        QStringList shown;
        for (const SeenDialog &d : answer.seen())
            shown.append(d.className);
        EXPECT_EQ(shown, c.shown) << str(shown);
        for (int i = 0; i < answer.seen().size(); ++i) {
            // Only the warning boxes are examined in detail; the class names compared above
            // already cover the editors.
            const SeenDialog &d = answer.seen().at(i);
            if (d.className != QLatin1String("QMessageBox"))
                continue;
            EXPECT_EQ(parents.at(i), mainWindow.get()) << "the box's parent is the main window";
            EXPECT_EQ(d.title, QStringLiteral("Connection"));
            EXPECT_EQ(d.text, QStringLiteral("Could not connect to the database.\n"
                                             "Press 'OK' to continue or 'Cancel' to specify "
                                             "different\nconnection information.\n[") +
                                  expected.driverText() + QLatin1Char('\n') +
                                  expected.databaseText() + QStringLiteral("]\n"));
            EXPECT_EQ(d.buttons, (QStringList{QStringLiteral("&OK"), QStringLiteral("&Cancel")}));
            // This and the escape button are indexes into the button list: 0 is OK and 1 is
            // Cancel. Enter therefore gives up, while Escape leads back to the editor.
            EXPECT_EQ(d.defaultButton, 0);
            EXPECT_EQ(d.escapeButton, 1);
            EXPECT_EQ(d.icon, QStringLiteral("warning"));
        }
        EXPECT_EQ(conn->lastErrorText,
                  expected.driverText() + QLatin1Char('\n') + expected.databaseText());
        EXPECT_FALSE(QSqlDatabase::contains(QStringLiteral("sales")));
    }
}

// Marks every text of the application's translation context, so that a
// test sees which texts went through it.
class MarkingTranslator : public QTranslator
{
public:
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        // A null string means no translation, so texts of other contexts, such as the SQL
        // driver's, pass through unmarked. In the QApplication context "&OK" becomes "{&OK}".
        if (qstrcmp(context, "QApplication") != 0)
            return QString();
        return QStringLiteral("{") + QString::fromUtf8(source) + QStringLiteral("}");
    }
    // A QTranslator without a loaded file counts as empty. Here the texts are made in translate(),
    // so the class has to report that it has some.
    bool isEmpty() const override { return false; }
};

TEST_F(ConnectionTest, WarningTextsGoThroughTheApplicationsTranslation)
{
    MarkingTranslator translator;
    QApplication::installTranslator(&translator);
    auto conn = sqliteConnection(QStringLiteral("sales"), QStringLiteral("missing/shop.sqlite"));
    const QSqlError expected = errorOpening(QStringLiteral("QSQLITE"), conn->databaseName);
    // The first answer accepts the editor and the second one clicks in the box. The button must be
    // addressed by its marked text, since that is the label it carries while the translator is
    // installed.
    ModalAnswerer answer(QList<ModalAnswerer::Answer>{
        acceptDialog, [](QWidget *d) { clickButton(d, QStringLiteral("{&OK}")); }});
    EXPECT_FALSE(conn->open(false));
    // Removed before the checks, which need only the recorded texts, so the marking does not reach
    // beyond the dialogs.
    QApplication::removeTranslator(&translator);

    ASSERT_EQ(answer.seen().size(), 2);
    const SeenDialog &box = answer.seen().at(1);
    EXPECT_EQ(box.title, QStringLiteral("{Connection}"));
    // The closing brace stands before the bracket: the fixed sentence is translated as one text
    // ending in a newline, and the error is appended to it untranslated.
    EXPECT_EQ(box.text, QStringLiteral("{Could not connect to the database.\n"
                                       "Press 'OK' to continue or 'Cancel' to specify "
                                       "different\nconnection information.\n}[") +
                            expected.driverText() + QLatin1Char('\n') + expected.databaseText() +
                            QStringLiteral("]\n"));
    EXPECT_EQ(box.buttons, (QStringList{QStringLiteral("{&OK}"), QStringLiteral("{&Cancel}")}));
}

// ---------------------------------------------------------------------------
// The project's list of connections

class ProjectConnectionsTest : public ConnectionTest
{
public:
    // Puts a new SQLite connection straight into the project's list.
    DatabaseConnection *add(const QString &name, const QString &relative = QString())
    {
        // Appending directly to the list avoids addDatabaseConnection(), which would set the
        // modified flag. The list then holds a raw pointer that TearDown() deletes, unless a test
        // has taken the connection out before.
        auto *c = new DatabaseConnection(project.get());
        c->name = name;
        c->driver = QStringLiteral("QSQLITE");
        c->databaseName = path(relative.isEmpty() ? QStringLiteral("shop.sqlite") : relative);
        ProjectTestAccess::databaseConnections(*project).append(c);
        return c;
    }
};

TEST_F(ProjectConnectionsTest, LookupByExactNameFindsTheFirst)
{
    DatabaseConnection *a1 = add(QStringLiteral("a"));
    DatabaseConnection *def = add(QStringLiteral("(default)"));
    add(QStringLiteral("a"));
    // Empty but not null. QString's == treats the two as equal, so the null case in the table
    // shows that the lookup tells them apart by more than that operator.
    DatabaseConnection *empty = add(QStringLiteral(""));
    const struct
    {
        const char *row;
        QString name;
        DatabaseConnection *expected;
    } cases[] = {
        {"the first of two of one name", QStringLiteral("a"), a1},
        {"(default) by its name", QStringLiteral("(default)"), def},
        {"the empty name", QStringLiteral(""), empty},
        {"a null name is not the empty one", QString(), nullptr},
        {"names compare with case", QStringLiteral("A"), nullptr},
        {"no such name", QStringLiteral("b"), nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(project->databaseConnection(c.name), c.expected);
    }
    // Names appear in list order and duplicates are kept, so the result lines up with the
    // connections one to one.
    EXPECT_EQ(project->databaseConnectionList(),
              (QStringList{QStringLiteral("a"), QStringLiteral("(default)"), QStringLiteral("a"),
                           QStringLiteral("")}));
}

TEST_F(ProjectConnectionsTest, EmptyNameOpensTheDefaultConnection)
{
    runSql(QStringLiteral("shop.sqlite"), {QStringLiteral("CREATE TABLE t (a INTEGER)")});
    DatabaseConnection *def = add(QStringLiteral("(default)"));
    EXPECT_EQ(project->databaseConnection(QStringLiteral("")), nullptr)
        << "plain lookup has no fallback";
    // No connection is called "", so openDatabase() falls back to the one named "(default)", which
    // in turn opens under Qt's own default name.
    ASSERT_TRUE(project->openDatabase(QStringLiteral(""), true));
    EXPECT_TRUE(def->sqlDatabase.isOpen());
    EXPECT_TRUE(QSqlDatabase::database(QString::fromLatin1(kDefaultConnection), false).isOpen());

    // Without this flag closeDatabase() would leave the connection open, and the fallback for
    // closing could not be observed.
    def->catalogLoaded = true;
    project->closeDatabase(QStringLiteral(""));
    EXPECT_FALSE(def->sqlDatabase.isOpen());
}

TEST_F(ProjectConnectionsTest, ConnectionReallyNamedEmptyWinsOverDefault)
{
    runSql(QStringLiteral("shop.sqlite"), {QStringLiteral("CREATE TABLE t (a INTEGER)")});
    DatabaseConnection *def = add(QStringLiteral("(default)"));
    DatabaseConnection *empty = add(QStringLiteral(""));
    // The exact match is tried before the fallback. The connection with the empty name opens, and
    // "(default)" is not even registered.
    ASSERT_TRUE(project->openDatabase(QStringLiteral(""), true));
    EXPECT_TRUE(empty->sqlDatabase.isOpen());
    EXPECT_FALSE(def->sqlDatabase.isValid());
    EXPECT_FALSE(QSqlDatabase::contains(QString::fromLatin1(kDefaultConnection)));
}

TEST_F(ProjectConnectionsTest, UnknownNamesDoNothing)
{
    runSql(QStringLiteral("shop.sqlite"), {QStringLiteral("CREATE TABLE t (a INTEGER)")});
    DatabaseConnection *a = add(QStringLiteral("a"));
    DatabaseConnection *def = add(QStringLiteral("(default)"));
    a->tables = QStringList{QStringLiteral("t")};
    a->fields.insert(QStringLiteral("t"), QStringList{QStringLiteral("x")});
    ASSERT_TRUE(a->open(true));
    // Makes a a connection that close() would really close, so that it is still open after
    // closeDatabase("b") means something.
    a->catalogLoaded = true;

    // False would allow the editor for a connection that exists but fails to open. An unknown name
    // returns before that, although a "(default)" connection is in the list.
    EXPECT_FALSE(project->openDatabase(QStringLiteral("b"), false)) << "and asks nothing";
    EXPECT_FALSE(def->sqlDatabase.isValid()) << "only the empty name falls back to (default)";
    project->closeDatabase(QStringLiteral("b"));
    EXPECT_TRUE(a->sqlDatabase.isOpen());
    project->removeDatabaseConnection(QStringLiteral("b"));
    EXPECT_EQ(project->databaseConnections(), (QList<DatabaseConnection *>{a, def}));
    EXPECT_TRUE(project->databaseTableList(QStringLiteral("b")).isEmpty());
    EXPECT_TRUE(project->databaseFieldList(QStringLiteral("b"), QStringLiteral("t")).isEmpty());
    // A known connection with an unknown table also gives an empty list, the same result as an
    // unknown connection. Callers cannot tell the two apart by it.
    EXPECT_TRUE(project->databaseFieldList(QStringLiteral("a"), QStringLiteral("u")).isEmpty());
    EXPECT_EQ(project->databaseTableList(QStringLiteral("a")), QStringList{QStringLiteral("t")});
    EXPECT_EQ(project->databaseFieldList(QStringLiteral("a"), QStringLiteral("t")),
              QStringList{QStringLiteral("x")});
}

TEST_F(ProjectConnectionsTest, CloseDatabaseLeavesAConnectionWithoutCatalogOpen)
{
    runSql(QStringLiteral("shop.sqlite"), {QStringLiteral("CREATE TABLE t (a INTEGER)")});
    DatabaseConnection *a = add(QStringLiteral("a"));
    ASSERT_TRUE(project->openDatabase(QStringLiteral("a"), true));
    project->closeDatabase(QStringLiteral("a"));
    EXPECT_TRUE(a->sqlDatabase.isOpen());
    EXPECT_TRUE(project->databaseTableList(QStringLiteral("a")).isEmpty())
        << "opening reads no catalog";
}

TEST_F(ProjectConnectionsTest, RemoveTakesOutAndDeletesOnlyTheFirstOfOneName)
{
    runSql(QStringLiteral("shop.sqlite"), {QStringLiteral("CREATE TABLE t (a INTEGER)")});
    DatabaseConnection *first = add(QStringLiteral("a"));
    DatabaseConnection *second = add(QStringLiteral("a"));
    // The connection's destructor deletes its interface object, so these pointers show which of
    // the two connections was deleted.
    QPointer<DesignerDatabaseImpl> firstIface = first->iFace();
    QPointer<DesignerDatabaseImpl> secondIface = second->iFace();
    ASSERT_TRUE(first->open(true));

    project->removeDatabaseConnection(QStringLiteral("a"));
    EXPECT_TRUE(firstIface.isNull()) << "the first is deleted";
    EXPECT_FALSE(secondIface.isNull()) << "the second is kept";
    EXPECT_EQ(project->databaseConnections(), QList<DatabaseConnection *>{second});
    // Removal through the project also clears the registry, unlike merely deleting a connection.
    // As the name is shared, the second connection would have to register it again on opening.
    EXPECT_FALSE(QSqlDatabase::contains(QStringLiteral("a"))) << "and left the registry";
}

TEST_F(ProjectConnectionsTest, ModifiedIsSetOnlyByAddingAndNeverSignalled)
{
    const struct
    {
        const char *row;
        // The fixture is passed along so that an operation can prepare its own connection. add()
        // has to be public for that, because it is called through a plain ProjectConnectionsTest
        // reference.
        std::function<void(Project &, ProjectConnectionsTest &)> op;
        bool setsModified;
    } cases[] = {
        {"addDatabaseConnection",
         [](Project &p, ProjectConnectionsTest &) {
             p.addDatabaseConnection(new DatabaseConnection(&p));
         },
         true},
        {"removeDatabaseConnection",
         [](Project &p, ProjectConnectionsTest &t) {
             // Put straight into the list, so the preparation leaves the flag alone and any change
             // would come from the removal.
             t.add(QStringLiteral("gone"));
             p.removeDatabaseConnection(QStringLiteral("gone"));
         },
         false},
        {"setDatabaseConnections",
         [](Project &p, ProjectConnectionsTest &) {
             p.setDatabaseConnections(p.databaseConnections());
         },
         false},
        {"setDatabaseDescription",
         [](Project &p, ProjectConnectionsTest &) {
             p.setDatabaseDescription(QStringLiteral("x.db"));
         },
         false},
    };
    for (const auto &c : cases) {
        // Starting from both states shows two things: which operations set the flag, and that none
        // of them clears one that was already set.
        for (const bool start : {false, true}) {
            SCOPED_TRACE(std::string(c.row) + (start ? " from modified" : " from unmodified"));
            ProjectTestAccess::modified(*project) = start;
            QSignalSpy spy(project.get(), &Project::projectModified);
            c.op(*project, *this);
            // Adding gives true from either start. The other operations leave the start value as
            // it was: false stays false and true stays true.
            EXPECT_EQ(ProjectTestAccess::modified(*project), start || c.setsModified);
            EXPECT_EQ(spy.count(), 0);
        }
    }
}

TEST_F(ProjectConnectionsTest, ListIsSharedNotOwned)
{
    DatabaseConnection *a = add(QStringLiteral("a"));
    QPointer<DesignerDatabaseImpl> iface = a->iFace();
    auto *b = new DatabaseConnection(project.get());
    b->name = QStringLiteral("b");

    // A caller holding the result keeps the list it was given.
    const QList<DatabaseConnection *> &held = project->databaseConnections();
    project->addDatabaseConnection(b);
    // If the accessor returned a reference to the project's own list, held would now contain b as
    // well.
    EXPECT_EQ(held, QList<DatabaseConnection *>{a}) << "the result is a copy";
    // Takes b out of the list without deleting it; the pointer is used again below.
    ProjectTestAccess::databaseConnections(*project).removeLast();

    project->setDatabaseConnections(QList<DatabaseConnection *>{b});
    EXPECT_EQ(project->databaseConnections(), QList<DatabaseConnection *>{b});
    EXPECT_FALSE(iface.isNull()) << "replacing the list deletes nothing";
    // The replaced list no longer contains a, so neither the project nor TearDown() would delete
    // it.
    delete a;

    project->setDatabaseDescription(QStringLiteral("other.db"));
    EXPECT_EQ(project->databaseDescription(), QStringLiteral("other.db"));

    project->addDatabaseConnection(b);
    EXPECT_EQ(project->databaseConnectionList(),
              (QStringList{QStringLiteral("b"), QStringLiteral("b")}));
    // The same connection could be added twice, since the list does not check for duplicates. One
    // entry is dropped again before the project is destroyed.
    ProjectTestAccess::databaseConnections(*project).removeLast();

    QPointer<DesignerDatabaseImpl> bIface = b->iFace();
    project.reset();
    EXPECT_FALSE(bIface.isNull()) << "destroying the project deletes no connection";
    delete b;
    // TearDown() reads the connection list through the project, so there has to be one again. The
    // new project's list is empty, and b has already been deleted by the test.
    project = std::make_unique<Project>(path(QStringLiteral("shop.pro")), QStringLiteral("shop"));
}

} // namespace
