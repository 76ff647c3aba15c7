// Database connections against a real database server: what a server adds
// to the file-based cases (logins that fail, sessions that can be counted,
// a catalog that can change behind the connection's back).
#include "databaseconnection.h"
#include "databaseconnectioneditor.h"
#include "fixtures.h"
#include "modalanswerer.h"
#include "pg/testserver.h"
#include "project.h"
#include "projectaccess.h"
#include "stdstrings.h"

#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>

namespace {

// Fixture that gives each test its own scratch database and a project to hang connections on.
// connection() builds connections that stay in owned until a test hands one to the project.
// errorLoggingInWith() gets the expected error texts straight from Qt, and backendPid() tells
// server sessions apart. TearDown relies on a strict order: connection objects, then the project,
// then Qt's registered connections, and the scratch database last.
class PgConnectionTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Fills server and scratch. If scratch comes back null, SetUp stops early and project
        // stays null, which is why TearDown tests project before using it.
        pgtest::openScratchDatabase(QStringLiteral(FORMPROJECT_PG_SERVER_ENV), &server, &scratch);
        if (!scratch)
            return;
        project =
            std::make_unique<Project>(path(QStringLiteral("shop.pro")), QStringLiteral("shop"));
    }

    void TearDown() override
    {
        if (project) {
            // Connections added to the project have been released from owned, so they are deleted
            // here. Clearing the list afterwards keeps the project from holding dangling pointers
            // until it is reset.
            qDeleteAll(ProjectTestAccess::databaseConnections(*project));
            ProjectTestAccess::databaseConnections(*project).clear();
        }
        // These connections were constructed with a pointer to the project, so they go before it
        // does.
        owned.clear();
        project.reset();
        // Ours first, so that the scratch database has no session of ours
        // left when it is dropped.
        for (const QString &name : QSqlDatabase::connectionNames()) {
            // Removal comes after the DatabaseConnection objects are gone because Qt warns when a
            // connection is removed while a QSqlDatabase handle still refers to it. Names with the
            // formtest_ prefix stay registered, as scratch is still alive here. connectionNames()
            // returns a separate list, so removing entries does not disturb the loop.
            if (!name.startsWith(QLatin1String("formtest_")))
                QSqlDatabase::removeDatabase(name);
        }
        scratch.reset();
        MainWindowTest::TearDown();
    }

    // A connection to the scratch database with the server's login,
    // owned by the test.
    DatabaseConnection *connection(const QString &name, const QString &password)
    {
        // The returned pointer is valid until TearDown clears owned. A test that adds the
        // connection to the project must call owned.back().release() before creating another
        // connection, or back() would name the wrong one and this one would be deleted twice.
        auto c = std::make_unique<DatabaseConnection>(project.get());
        c->name = name;
        c->driver = QStringLiteral("QPSQL");
        c->databaseName = scratch->name();
        c->userName = server.user;
        c->password = password;
        c->hostName = server.host;
        c->port = server.port;
        owned.push_back(std::move(c));
        return owned.back().get();
    }

    // The prefix makes this differ from the real password even if that one is empty.
    QString wrongPassword() const { return QStringLiteral("not-") + server.password; }

    // What the SQL layer reports for a login with this password.
    QSqlError errorLoggingInWith(const QString &password)
    {
        // Logs in through plain QSqlDatabase, without DatabaseConnection, so that the expected
        // texts do not come from the code under test.
        const QString cn = QStringLiteral("test-oracle");
        // Declared outside the inner block because it must outlive db. The block ends the handle's
        // life before removeDatabase(), which needs the connection to be unused.
        QSqlError error;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), cn);
            db.setDatabaseName(scratch->name());
            db.setUserName(server.user);
            db.setPassword(password);
            db.setHostName(server.host);
            db.setPort(server.port);
            db.open();
            error = db.lastError();
        }
        QSqlDatabase::removeDatabase(cn);
        return error;
    }

    // The server runs one backend process per session, so equal pids mean the same session. A
    // failed query gives -1, hence the tests for a pid above 0 to show that a connection works.
    static int backendPid(const QSqlDatabase &db)
    {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("SELECT pg_backend_pid()")) || !query.next())
            return -1;
        return query.value(0).toInt();
    }

    pgtest::Server server;
    std::unique_ptr<pgtest::ScratchDatabase> scratch;
    std::unique_ptr<Project> project;
    std::vector<std::unique_ptr<DatabaseConnection>> owned;
};

TEST_F(PgConnectionTest, WrongPasswordFailsWithTheServersTexts)
{
    const QSqlError expected = errorLoggingInWith(wrongPassword());
    // A server set up to accept logins without checking the password would make the remaining
    // checks meaningless, so the test stops here.
    ASSERT_NE(expected.type(), QSqlError::NoError) << "the server must refuse a wrong password";
    ASSERT_TRUE(expected.databaseText().contains(QLatin1String("password authentication failed")))
        << str(expected.databaseText());

    DatabaseConnection *c = connection(QStringLiteral("shop"), wrongPassword());
    const int editors = DatabaseConnectionEditor::instances();
    ModalAnswerer none(rejectDialog, 1);
    EXPECT_FALSE(c->open(true));
    EXPECT_TRUE(none.seen().isEmpty()) << "open(true) shows nothing";
    EXPECT_EQ(DatabaseConnectionEditor::instances(), editors);
    // The stored error is the driver's text, a newline, then the server's text.
    EXPECT_EQ(c->lastErrorText,
              expected.driverText() + QLatin1Char('\n') + expected.databaseText());
    // A failed open leaves neither a valid handle nor a registered name behind.
    EXPECT_FALSE(c->sqlDatabase.isValid());
    EXPECT_FALSE(QSqlDatabase::contains(QStringLiteral("shop")));
    // Logins were refused both in errorLoggingInWith() and in open(), and refused logins do not
    // count as authorized sessions.
    EXPECT_EQ(scratch->sessionsAuthorized(), 0);
}

TEST_F(PgConnectionTest, OpenWithDialogsAllowedLogsInTwiceWhenTheFirstSucceeds)
{
    const struct
    {
        const char *row;
        bool suppressDialog;
        int sessions;
    } cases[] = {
        {"open(true) logs in once", true, 1},
        {"open(false) logs in again after applying the login data", false, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        DatabaseConnection *conn = connection(QStringLiteral("shop"), server.password);
        // The count runs on across the rows, so each row measures a difference: the first goes
        // from 0 to 1, the second from 1 to 3. A negative count means the log could not be read.
        const int before = scratch->sessionsAuthorized();
        ASSERT_GE(before, 0) << "the server log must be readable: " << str(server.logFile);
        ModalAnswerer none(rejectDialog, 1);
        ASSERT_TRUE(conn->open(c.suppressDialog)) << str(conn->lastErrorText);
        EXPECT_TRUE(none.seen().isEmpty());
        EXPECT_EQ(scratch->sessionsAuthorized() - before, c.sessions);
        EXPECT_GT(backendPid(conn->sqlDatabase), 0) << "the connection works";
        // Both rows use the name "shop". A name still registered would be reused by the next open,
        // and the second row would then count too few logins.
        conn->remove();
    }
}

TEST_F(PgConnectionTest, FailedFirstLoginShowsTheEditorAndNoWarning)
{
    DatabaseConnection *c = connection(QStringLiteral("shop"), wrongPassword());
    const QString right = server.password;
    ModalAnswerer answer(
        [&](QWidget *dialog) {
            auto *editor = qobject_cast<DatabaseConnectionEditor *>(dialog);
            // ASSERT_NE leaves only the lambda, not the test, so the checks on seen() below still
            // run.
            ASSERT_NE(editor, nullptr) << "the editor comes first";
            editor->passwordEdit()->setText(right);
            editor->accept();
        },
        2);
    ASSERT_TRUE(c->open(false)) << str(c->lastErrorText);
    ASSERT_EQ(answer.seen().size(), 1);
    EXPECT_EQ(answer.seen().first().className, QStringLiteral("DatabaseConnectionEditor"));
    // The password typed into the editor is written back to the connection.
    EXPECT_EQ(c->password, right);
    // Only the login after the editor succeeds, so one session is counted here, against two when
    // open(false) starts with the right password.
    EXPECT_EQ(scratch->sessionsAuthorized(), 1);
    EXPECT_GT(backendPid(c->sqlDatabase), 0);
}

struct RetryCase
{
    const char *row;
    bool secondEditorFixesIt; // else OK on the warning gives up
};

TEST_F(PgConnectionTest, FailedRetryShowsTheWarningWithTheServersTexts)
{
    const RetryCase cases[] = {
        {"Cancel on the warning, then the right password", true},
        {"OK on the warning gives up", false},
    };
    // Uses the password typed into the first editor, since the warning follows that second
    // attempt.
    const QSqlError expected = errorLoggingInWith(QStringLiteral("still-wrong"));
    for (const RetryCase &rc : cases) {
        SCOPED_TRACE(rc.row);
        DatabaseConnection *c = connection(QStringLiteral("shop"), wrongPassword());
        const QString right = server.password;
        // Builds an answer that types pw into the editor and accepts it. The inner lambda copies
        // pw because it runs later, inside open(), when the argument may no longer exist.
        auto setPassword = [](const QString &pw) {
            return [pw](QWidget *dialog) {
                auto *editor = qobject_cast<DatabaseConnectionEditor *>(dialog);
                ASSERT_NE(editor, nullptr) << "expected the connection editor";
                editor->passwordEdit()->setText(pw);
                editor->accept();
            };
        };
        // The buttons work against intuition: Cancel on the warning leads back to the editor,
        // while OK ends the attempt. The first row therefore sees three dialogs (editor, warning,
        // editor) and the second row two (editor, warning).
        QList<ModalAnswerer::Answer> answers{setPassword(QStringLiteral("still-wrong"))};
        if (rc.secondEditorFixesIt) {
            answers.append(
                [](QWidget *d) { EXPECT_TRUE(clickButton(d, QStringLiteral("&Cancel"))); });
            answers.append(setPassword(right));
        } else {
            answers.append([](QWidget *d) { EXPECT_TRUE(clickButton(d, QStringLiteral("&OK"))); });
        }
        ModalAnswerer answer(answers);
        const bool opened = c->open(false);
        EXPECT_EQ(opened, rc.secondEditorFixesIt) << str(c->lastErrorText);

        // Must stop the test on a mismatch, as at(1) and at(2) below need those entries to exist.
        ASSERT_EQ(answer.seen().size(), answers.size());
        const SeenDialog &box = answer.seen().at(1);
        EXPECT_EQ(box.className, QStringLiteral("QMessageBox"));
        EXPECT_EQ(box.title, QStringLiteral("Connection"));
        // Only the bracketed error at the end is checked, so the wording before it may change
        // freely.
        EXPECT_TRUE(box.text.endsWith(QLatin1Char('[') + expected.driverText() + QLatin1Char('\n') +
                                      expected.databaseText() + QStringLiteral("]\n")))
            << str(box.text);
        if (rc.secondEditorFixesIt) {
            EXPECT_EQ(answer.seen().at(2).className, QStringLiteral("DatabaseConnectionEditor"));
            EXPECT_GT(backendPid(c->sqlDatabase), 0);
            c->remove();
        } else {
            EXPECT_EQ(c->lastErrorText,
                      expected.driverText() + QLatin1Char('\n') + expected.databaseText());
            EXPECT_FALSE(QSqlDatabase::contains(QStringLiteral("shop")));
        }
    }
}

TEST_F(PgConnectionTest, TwoConnectionsOfOneNameShareOneSession)
{
    DatabaseConnection *first = connection(QStringLiteral("shared"), server.password);
    DatabaseConnection *second = connection(QStringLiteral("shared"), server.password);
    // A driver that does not match the server shows that the second open takes the connection
    // registered under the name instead of making its own.
    second->driver = QStringLiteral("QSQLITE");
    ASSERT_TRUE(first->open(true)) << str(first->lastErrorText);
    ASSERT_TRUE(second->open(true)) << str(second->lastErrorText);
    EXPECT_EQ(second->sqlDatabase.driverName(), QStringLiteral("QPSQL"))
        << "the registered connection is reused whatever the driver says";
    const int pid = backendPid(first->sqlDatabase);
    EXPECT_GT(pid, 0);
    EXPECT_EQ(backendPid(second->sqlDatabase), pid) << "one SQL connection, one server session";
}

TEST_F(PgConnectionTest, CatalogIsReadFromTheServerOnce)
{
    for (const char *s : {"CREATE TABLE people (id integer, name text, born date)",
                          "CREATE TABLE orders (no integer, person integer)",
                          "CREATE VIEW adults AS SELECT name, id FROM people"})
        ASSERT_EQ(scratch->exec(QString::fromLatin1(s)), QString()) << s;

    DatabaseConnection *c = connection(QStringLiteral("shop"), server.password);
    project->addDatabaseConnection(c);
    // The project's list now holds the connection and TearDown deletes it from there, so owned
    // must let go of it.
    owned.back().release();
    ASSERT_TRUE(c->refreshCatalog()) << str(c->lastErrorText);
    EXPECT_EQ(scratch->sessionsAuthorized(), 1);

    // Sorted in a copy because the order of the tables is not part of the check, while
    // databaseTableList() is later compared with c->tables as it stands.
    QStringList sorted = c->tables;
    sorted.sort();
    EXPECT_EQ(sorted, (QStringList{QStringLiteral("adults"), QStringLiteral("orders"),
                                   QStringLiteral("people")}));
    EXPECT_EQ(project->databaseFieldList(QStringLiteral("shop"), QStringLiteral("people")),
              (QStringList{QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("born")}));
    // The view lists name before id, the reverse of the table, so this shows that fields keep the
    // column order of the relation itself.
    EXPECT_EQ(project->databaseFieldList(QStringLiteral("shop"), QStringLiteral("adults")),
              (QStringList{QStringLiteral("name"), QStringLiteral("id")}));
    EXPECT_EQ(project->databaseTableList(QStringLiteral("shop")), c->tables);
    // Reading the catalog closes the connection but leaves its name registered.
    EXPECT_FALSE(c->sqlDatabase.isOpen());
    EXPECT_TRUE(QSqlDatabase::contains(QStringLiteral("shop")));

    // Created through scratch, behind the connection's back. The refresh still returns true and
    // keeps the three relations it had read before.
    ASSERT_EQ(scratch->exec(QStringLiteral("CREATE TABLE later (x integer)")), QString());
    EXPECT_TRUE(c->refreshCatalog());
    EXPECT_EQ(c->tables.size(), 3);
    EXPECT_FALSE(c->tables.contains(QStringLiteral("later")));
    EXPECT_EQ(scratch->sessionsAuthorized(), 1) << "the second call does not contact the server";
}

TEST_F(PgConnectionTest, TableNamesFromTheServerRunNoStatement)
{
    // Anyone who may create a table could otherwise run SQL as whoever
    // browses the catalog.
    for (const char *s : {"CREATE TABLE victim (a integer)",
                          "CREATE TABLE \"x'; DROP TABLE victim; --\" (b integer, c text)",
                          "CREATE TABLE \"back\\slash\" (d integer)"})
        ASSERT_EQ(scratch->exec(QString::fromLatin1(s)), QString()) << s;

    DatabaseConnection *c = connection(QStringLiteral("shop"), server.password);
    ASSERT_TRUE(c->refreshCatalog()) << str(c->lastErrorText);
    EXPECT_TRUE(c->tables.contains(QStringLiteral("victim")))
        << str(c->tables.join(QLatin1Char('|')));
    // exec() returns an empty string on success, so this select shows that victim still exists.
    EXPECT_EQ(scratch->exec(QStringLiteral("SELECT a FROM victim")), QString())
        << "reading the catalog dropped a table";
    // Pasted unescaped into a quoted literal, this name would end the literal after x, run the
    // DROP as a statement of its own and comment out the rest. Finding its two columns shows that
    // the name was looked up whole.
    EXPECT_EQ(c->fields.value(QStringLiteral("x'; DROP TABLE victim; --")),
              (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
    // The name holds a single backslash, which must reach the lookup unchanged.
    EXPECT_EQ(c->fields.value(QStringLiteral("back\\slash")), QStringList{QStringLiteral("d")});
    EXPECT_EQ(c->fields.value(QStringLiteral("victim")), QStringList{QStringLiteral("a")});
}

TEST_F(PgConnectionTest, CloseDatabaseLeavesAConnectionWithoutCatalogOpen)
{
    DatabaseConnection *c = connection(QStringLiteral("shop"), server.password);
    project->addDatabaseConnection(c);
    owned.back().release();
    ASSERT_TRUE(project->openDatabase(QStringLiteral("shop"), true)) << str(c->lastErrorText);
    const int pid = backendPid(c->sqlDatabase);
    project->closeDatabase(QStringLiteral("shop"));
    // An equal pid rules out a close followed by a silent reconnect, which would have brought a
    // new backend.
    EXPECT_EQ(backendPid(c->sqlDatabase), pid) << "still the same open session";

    // Set by hand, without reading a catalog, so that the flag is the only difference between the
    // two closeDatabase() calls.
    c->catalogLoaded = true;
    project->closeDatabase(QStringLiteral("shop"));
    EXPECT_FALSE(c->sqlDatabase.isOpen());
}

} // namespace
