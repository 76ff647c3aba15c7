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
// with a request for a cleartext password, and keeps what comes back.
class PasswordListener
{
public:
    PasswordListener()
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
        std::lock_guard<std::mutex> guard(lock);
        passwords += password;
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

    int fd = -1;
    std::thread thread;
    std::atomic<bool> stop{false};
    std::atomic<int> startupCount{0};
    mutable std::mutex lock;
    QByteArray passwords;
};

class CatalogPasswordTest : public ToolTest
{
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

} // namespace
