// The password in FORMPROJECT_PASSWORD goes only to the connection named on
// the command line: a connections file, and the servers it names, may come
// from anyone. A loopback listener that speaks enough of the PostgreSQL
// startup protocol to ask for a cleartext password records what it gets.
#include "toolfixture.h"

#include <QSqlDatabase>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

const char canary[] = "Canary-Password-For-The-Listener";

// Accepts connections until stopped; to every startup message it answers
// with a request for a cleartext password, and keeps what comes back. Told
// to, it then refuses the login with an error that repeats the password, or
// it answers nothing at all and holds the connection open.
class PasswordListener
{
public:
    enum class Reply { AskPassword, RepeatPasswordInError, Silence };

    explicit PasswordListener(Reply reply = Reply::AskPassword) : reply(reply)
    {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
            listen(fd, 8) != 0 || getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
            return;
        port = ntohs(addr.sin_port);
        thread = std::thread([this] { serve(); });
    }
    ~PasswordListener()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
        if (fd >= 0)
            close(fd);
    }

    int port = 0;

    int startups() const { return startupCount; }
    QByteArray received() const
    {
        std::lock_guard<std::mutex> guard(lock);
        return passwords;
    }

private:
    static bool readAll(int c, char *buffer, size_t n)
    {
        size_t got = 0;
        while (got < n) {
            pollfd p{c, POLLIN, 0};
            if (poll(&p, 1, 5000) <= 0)
                return false;
            const ssize_t r = read(c, buffer + got, n - got);
            if (r <= 0)
                return false;
            got += size_t(r);
        }
        return true;
    }

    static quint32 be32(const char *p)
    {
        return (quint32(quint8(p[0])) << 24) | (quint32(quint8(p[1])) << 16) |
               (quint32(quint8(p[2])) << 8) | quint32(quint8(p[3]));
    }

    void session(int c)
    {
        char head[8];
        // SSL and GSS encryption requests come first, as length and code.
        for (;;) {
            if (!readAll(c, head, 8))
                return;
            const quint32 length = be32(head);
            const quint32 code = be32(head + 4);
            if (code == 80877103 || code == 80877104) {
                if (write(c, "N", 1) != 1)
                    return;
                continue;
            }
            if (length < 8 || length > 10000)
                return;
            QByteArray rest(int(length - 8), '\0');
            if (!readAll(c, rest.data(), rest.size()))
                return;
            break;
        }
        ++startupCount;
        if (reply == Reply::Silence) {
            // Holds the connection until the client gives up or the test ends.
            while (!stop) {
                pollfd p{c, POLLIN, 0};
                if (poll(&p, 1, 100) > 0 && read(c, head, sizeof head) <= 0)
                    return;
            }
            return;
        }
        const char askCleartext[] = {'R', 0, 0, 0, 8, 0, 0, 0, 3};
        if (write(c, askCleartext, sizeof askCleartext) != ssize_t(sizeof askCleartext))
            return;
        char type[5];
        if (!readAll(c, type, 5) || type[0] != 'p')
            return;
        const quint32 length = be32(type + 1);
        if (length < 4 || length > 10000)
            return;
        QByteArray password(int(length - 4), '\0');
        if (!readAll(c, password.data(), password.size()))
            return;
        {
            std::lock_guard<std::mutex> guard(lock);
            passwords += password;
        }
        if (reply == Reply::RepeatPasswordInError) {
            QByteArray fields = QByteArray("SFATAL") + '\0' + "C28P01" + '\0' +
                                "Mpassword authentication failed for \"" +
                                password.left(password.indexOf('\0')) + "\"" + '\0' + '\0';
            QByteArray message = "E";
            const quint32 length = quint32(fields.size() + 4);
            for (int shift = 24; shift >= 0; shift -= 8)
                message += char((length >> shift) & 0xFF);
            message += fields;
            if (write(c, message.constData(), size_t(message.size())) != message.size())
                return;
        }
    }

    void serve()
    {
        while (!stop) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            const int c = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0)
                continue;
            session(c);
            close(c);
        }
    }

    const Reply reply;
    int fd = -1;
    std::thread thread;
    std::atomic<bool> stop{false};
    std::atomic<int> startupCount{0};
    mutable std::mutex lock;
    QByteArray passwords;
};

class CatalogPasswordTest : public ToolTest
{
protected:
    // p.pro with the connection "db" to the listener's loopback port.
    void writeProjectFor(const PasswordListener &listener)
    {
        writeFile(QStringLiteral("p.pro"), "TEMPLATE\t= app\n");
        const ToolRun r = runTool(
            {QStringLiteral("add-connection"), QStringLiteral("p.pro"), QStringLiteral("db"),
             QStringLiteral("--driver"), QStringLiteral("QPSQL"), QStringLiteral("--host"),
             QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QString::number(listener.port),
             QStringLiteral("--user"), QStringLiteral("u"), QStringLiteral("--database"),
             QStringLiteral("d")});
        ASSERT_TRUE(r.finished && r.exitCode == 0) << r.describe();
    }
};

TEST_F(CatalogPasswordTest, GoesOnlyToTheConnectionNamed)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        GTEST_SKIP() << "no PostgreSQL driver";
    PasswordListener listener;
    ASSERT_NE(listener.port, 0) << "no loopback listener";
    writeFile(QStringLiteral("p.pro"), "TEMPLATE\t= app\n");
    for (const char *name : {"theirs", "other"}) {
        const ToolRun r =
            runTool({QStringLiteral("add-connection"), QStringLiteral("p.pro"), QLatin1String(name),
                     QStringLiteral("--driver"), QStringLiteral("QPSQL"), QStringLiteral("--host"),
                     QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                     QString::number(listener.port), QStringLiteral("--user"), QStringLiteral("u"),
                     QStringLiteral("--database"), QStringLiteral("d")});
        ASSERT_TRUE(r.finished && r.exitCode == 0) << r.describe();
    }
    RunOptions options;
    options.environment.insert(QStringLiteral("FORMPROJECT_PASSWORD"), QString::fromLatin1(canary));

    ToolRun r = runTool({QStringLiteral("catalog"), QStringLiteral("p.pro")}, options);
    ASSERT_TRUE(r.finished) << r.describe();
    EXPECT_EQ(r.exitCode, 1) << r.describe();
    EXPECT_GE(listener.startups(), 2) << "the listener was never asked\n" << r.describe();
    EXPECT_FALSE(listener.received().contains(canary))
        << "the password went to a connection not named";
    EXPECT_TRUE(r.errorLines().contains(
        QStringLiteral("formproject: skipped, tried without a password: theirs, other; "
                       "FORMPROJECT_PASSWORD goes only to a connection named on the command "
                       "line")))
        << r.describe();

    // Named, the connection gets it: the listener does hear a password.
    r = runTool({QStringLiteral("catalog"), QStringLiteral("p.pro"), QStringLiteral("theirs")},
                options);
    ASSERT_TRUE(r.finished) << r.describe();
    EXPECT_TRUE(listener.received().contains(canary)) << r.describe();
}

// A server that repeats the password in its error text: the tool prints the
// error, never the password.
TEST_F(CatalogPasswordTest, PasswordRepeatedByTheServerIsNeverPrinted)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        GTEST_SKIP() << "no PostgreSQL driver";
    PasswordListener listener(PasswordListener::Reply::RepeatPasswordInError);
    ASSERT_NE(listener.port, 0) << "no loopback listener";
    ASSERT_NO_FATAL_FAILURE(writeProjectFor(listener));
    RunOptions options;
    options.environment.insert(QStringLiteral("FORMPROJECT_PASSWORD"), QString::fromLatin1(canary));
    const ToolRun r = runTool(
        {QStringLiteral("catalog"), QStringLiteral("p.pro"), QStringLiteral("db")}, options);
    ASSERT_TRUE(r.finished) << r.describe();
    EXPECT_EQ(r.exitCode, 1) << r.describe();
    ASSERT_TRUE(listener.received().contains(canary)) << "the server never got the password";
    EXPECT_TRUE(r.err.contains("password authentication failed")) << r.describe();
    EXPECT_FALSE(r.err.contains(canary) || r.out.contains(canary)) << r.describe();
}

// A server that accepts and never answers held the catalog, and with it the
// project's lock, for as long as it stalled. The connect and login time is
// bounded; the command then fails with the reason and saves nothing.
TEST_F(CatalogPasswordTest, SilentServerFailsAfterTheConnectTimeout)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        GTEST_SKIP() << "no PostgreSQL driver";
    PasswordListener listener(PasswordListener::Reply::Silence);
    ASSERT_NE(listener.port, 0) << "no loopback listener";
    ASSERT_NO_FATAL_FAILURE(writeProjectFor(listener));
    const QByteArray db = readFile(QStringLiteral("p.db"));
    const ToolRun r = runTool({QStringLiteral("catalog"), QStringLiteral("p.pro")});
    ASSERT_TRUE(r.finished) << r.describe();
    EXPECT_EQ(r.exitCode, 1) << r.describe();
    EXPECT_GE(listener.startups(), 1) << "the listener was never asked";
    ASSERT_FALSE(r.errorLines().isEmpty()) << r.describe();
    EXPECT_TRUE(r.errorLines().first().startsWith(
        QStringLiteral("formproject: db: cannot read the catalog: ")))
        << r.describe();
    EXPECT_EQ(readFile(QStringLiteral("p.db")), db);
}

} // namespace
