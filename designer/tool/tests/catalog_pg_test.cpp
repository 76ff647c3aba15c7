// `catalog` against the throwaway database server of the project model's
// tests: the password comes from the environment only, is never written,
// and a failed login fails the command at once instead of asking.
#include "toolfixture.h"

#include "stdstrings.h"

#include "pg/testserver.h"

#include <QJsonArray>

#include <memory>

namespace {

// Gives each test a fresh scratch database and a p.pro whose connection "shop" points at it. The
// tests then run the tool as a separate command and judge it by exit code, output and the files
// left behind.
class PgCatalogTest : public ToolTest
{
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        pgtest::openScratchDatabase(QStringLiteral(FORMPROJECT_PG_SERVER_ENV), &server, &scratch);
        // The statements and the connection below need the scratch database, so set-up ends here
        // when there is none.
        if (!scratch)
            return;
        // A failed ASSERT leaves only SetUp(), but googletest then skips the test body too, so no
        // test runs against a partial schema.
        for (const char *statement :
             {"CREATE TABLE customers (id integer PRIMARY KEY, name text, city text)",
              "CREATE TABLE orders (id integer, customer_id integer, total numeric)",
              "CREATE VIEW big_orders AS SELECT id, total FROM orders WHERE total > 100"})
            ASSERT_EQ(scratch->exec(QString::fromLatin1(statement)), QString()) << statement;

        // The trailing comment line is there to be looked for after the catalog has been saved.
        writeFile(QStringLiteral("p.pro"), "TEMPLATE\t= app\nLANGUAGE\t= C++\n\n# kept\n");
        // No password is given here, so a later login can only get one from the environment.
        const ToolRun added = runTool(
            {QStringLiteral("add-connection"), QStringLiteral("p.pro"), QStringLiteral("shop"),
             QStringLiteral("--driver"), QStringLiteral("QPSQL"), QStringLiteral("--database"),
             scratch->name(), QStringLiteral("--user"), server.user, QStringLiteral("--host"),
             server.host, QStringLiteral("--port"), QString::number(server.port)});
        ASSERT_TRUE(added.finished && added.exitCode == 0) << added.describe();
    }

    void TearDown() override
    {
        // Destroys the scratch database object before the base fixture is torn down, not later
        // with the other members.
        scratch.reset();
        ToolTest::TearDown();
    }

    // Names "shop" on the command line because the tool hands FORMPROJECT_PASSWORD only to a
    // connection named there.
    ToolRun catalog(const QString &password) const
    {
        RunOptions options;
        options.environment.insert(QStringLiteral("FORMPROJECT_PASSWORD"), password);
        return runTool({QStringLiteral("catalog"), QStringLiteral("p.pro"), QStringLiteral("shop")},
                       options);
    }

    // Neither the outputs nor the files hold the server's password.
    void expectNoPassword(const ToolRun &r) const
    {
        // Needs a server password that is not empty, since contains() finds an empty string in any
        // output.
        const QByteArray secret = server.password.toUtf8();
        EXPECT_FALSE(r.out.contains(secret)) << "the password was printed";
        EXPECT_FALSE(r.err.contains(secret)) << "the password was printed";
        EXPECT_FALSE(readFile(QStringLiteral("p.pro")).contains(secret));
        EXPECT_FALSE(readFile(QStringLiteral("p.db")).contains(secret));
    }

    pgtest::Server server;
    std::unique_ptr<pgtest::ScratchDatabase> scratch;
};

TEST_F(PgCatalogTest, ReadsTablesAndViewsWithThePasswordFromTheEnvironment)
{
    const ToolRun r = catalog(server.password);
    ASSERT_TRUE(r.finished && r.exitCode == 0) << r.describe();
    expectNoPassword(r);
    // Asks the server's side as well, so output alone does not pass for a login.
    EXPECT_GE(scratch->sessionsAuthorized(), 1) << "the tool never logged in";
    // The view counts as a table: customers, orders and big_orders make 3.
    EXPECT_TRUE(r.out.startsWith(
        QStringLiteral("shop (QPSQL, %1): 3 tables\n").arg(scratch->name()).toUtf8()))
        << r.describe();
    // The line ends on both sides make each match a whole line, so an extra or missing column
    // fails it.
    for (const char *line : {"\n  customers: id, name, city\n",
                             "\n  orders: id, customer_id, total\n", "\n  big_orders: id, total\n"})
        EXPECT_TRUE(r.out.contains(line)) << "missing \"" << line << "\"\n" << r.describe();

    // The catalog was saved with the connection, and reads back without the
    // server.
    const QJsonArray connections =
        showJson(QStringLiteral("p.pro")).value(QStringLiteral("connections")).toArray();
    ASSERT_EQ(connections.size(), 1);
    QStringList names;
    for (const QJsonValue &t :
         connections.at(0).toObject().value(QStringLiteral("tables")).toArray())
        names.append(t.toObject().value(QStringLiteral("name")).toString());
    // Sorted so that the test does not depend on the order in which the tables were stored.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("big_orders"), QStringLiteral("customers"),
                                  QStringLiteral("orders")}));
    // Saving the catalog must leave the project file's own trailing comment in place.
    EXPECT_TRUE(readFile(QStringLiteral("p.pro")).endsWith("# kept\n"));
}

struct LoginRow
{
    const char *name;
    // Keeps an unset variable apart from one set to an empty string; with false, the password
    // field is not used.
    bool setPassword; // false: FORMPROJECT_PASSWORD is not set at all
    const char *password;
};

// Names the row in test listings.
void PrintTo(const LoginRow &row, std::ostream *os)
{
    *os << row.name
        << (row.setPassword ? ": password " + quoted(row.password)
                            : std::string(": no password variable"));
}

// Inherits the set-up, so every row starts with its own database and a newly added "shop"
// connection.
class PgLoginTest : public PgCatalogTest, public ::testing::WithParamInterface<LoginRow>
{
};

// The model would open its connection editor after a failed login; the tool
// never does, and fails with the server's reason. The password goes to the
// connection named on the command line only.
TEST_P(PgLoginTest, FailedLoginFailsWithoutAsking)
{
    // Taken after SetUp() has added the connection, so the comparison at the end covers an
    // existing entry, not a missing file.
    const QByteArray before = readFile(QStringLiteral("p.db"));
    RunOptions options;
    if (GetParam().setPassword)
        options.environment.insert(QStringLiteral("FORMPROJECT_PASSWORD"),
                                   QString::fromLatin1(GetParam().password));
    const ToolRun r = runTool(
        {QStringLiteral("catalog"), QStringLiteral("p.pro"), QStringLiteral("shop")}, options);
    ASSERT_TRUE(r.finished) << r.describe();
    EXPECT_EQ(r.exitCode, 1) << r.describe();
    EXPECT_TRUE(r.out.isEmpty()) << r.describe();
    // Accepts the message on any error line, so other lines may come before or after it.
    bool found = false;
    for (const QString &line : r.errorLines())
        found =
            found || line.startsWith(QLatin1String("formproject: shop: cannot read the catalog: "));
    EXPECT_TRUE(found) << r.describe();
    // A message about a refused dialog would mean that the run got as far as trying to ask.
    EXPECT_FALSE(r.err.contains("refused the dialog")) << r.describe();
    // Searches for the server's real password, which no row passes to the tool.
    expectNoPassword(r);
    EXPECT_EQ(readFile(QStringLiteral("p.db")), before) << "the connections file changed";
}

INSTANTIATE_TEST_SUITE_P(Logins, PgLoginTest,
                         ::testing::Values(LoginRow{"noPasswordVariable", false, ""},
                                           LoginRow{"emptyPassword", true, ""},
                                           LoginRow{"wrongPassword", true, "not-the-password"}),
                         [](const ::testing::TestParamInfo<LoginRow> &info) {
                             // The row's name ends the test's name, as in
                             // Logins/PgLoginTest.FailedLoginFailsWithoutAsking/emptyPassword, so
                             // it must be unique and hold only letters, digits or underscores.
                             return std::string(info.param.name);
                         });

} // namespace
