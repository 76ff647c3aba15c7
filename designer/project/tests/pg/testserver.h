// The throwaway database server that tests/pg/start-server runs for the
// tests labelled "postgres", as those tests see it: how to reach it, and a
// fresh database per test so that tests running in parallel never see each
// other's tables.
#ifndef FORMPROJECT_TESTS_PG_TESTSERVER_H
#define FORMPROJECT_TESTS_PG_TESTSERVER_H

#include <gtest/gtest.h>

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <memory>

#include <unistd.h>

namespace pgtest {

struct Server
{
    QString host;
    int port = 0;
    QString user;
    QString password;
    QString maintenanceDatabase;
    QString logFile;
    // Set when the server is not available; says why.
    QString unavailable;
    // True when the tests must not skip for want of the server.
    bool required = false;
};

// Reads the parameters that start-server wrote to paramsFile. When the file
// is missing or names a reason to skip, `unavailable` says why; as root
// (as in CI) the server is `required` and its absence is a failure.
inline Server readServer(const QString &paramsFile)
{
    Server server;
    server.required = geteuid() == 0;
    QFile file(paramsFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        server.unavailable = QStringLiteral("no server parameters in %1: run these tests "
                                            "through ctest, whose fixture starts the server")
                                 .arg(paramsFile);
        return server;
    }
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq);
        const QString value = line.mid(eq + 1);
        if (key == QLatin1String("host"))
            server.host = value;
        else if (key == QLatin1String("port"))
            server.port = value.toInt();
        else if (key == QLatin1String("user"))
            server.user = value;
        else if (key == QLatin1String("password"))
            server.password = value;
        else if (key == QLatin1String("database"))
            server.maintenanceDatabase = value;
        else if (key == QLatin1String("log"))
            server.logFile = value;
        else if (key == QLatin1String("skip"))
            server.unavailable = QStringLiteral("the test server could not be started: ") + value;
    }
    if (server.unavailable.isEmpty() && (server.host.isEmpty() || server.port <= 0))
        server.unavailable = QStringLiteral("incomplete server parameters in ") + paramsFile;
    return server;
}

// A database of its own on the server, created for one test and dropped
// with it. `admin` runs statements in it as the server's owner role.
class ScratchDatabase
{
public:
    explicit ScratchDatabase(const Server &server) : server_(server)
    {
        static int counter = 0;
        name_ = QStringLiteral("formtest_%1_%2").arg(getpid()).arg(++counter);
        maintenanceConnection_ = name_ + QStringLiteral("_maintenance");
        adminConnection_ = name_ + QStringLiteral("_admin");
    }

    ScratchDatabase(const ScratchDatabase &) = delete;
    ScratchDatabase &operator=(const ScratchDatabase &) = delete;

    ~ScratchDatabase() { drop(); }

    // Creates the database; on failure returns false and sets `error`.
    bool create(QString *error)
    {
        {
            QSqlDatabase maintenance = connect(maintenanceConnection_, server_.maintenanceDatabase);
            if (!maintenance.open()) {
                *error = maintenance.lastError().text();
                return false;
            }
            QSqlQuery query(maintenance);
            if (!query.exec(QStringLiteral("CREATE DATABASE ") + name_)) {
                *error = query.lastError().text();
                return false;
            }
            created_ = true;
            QSqlDatabase admin = connect(adminConnection_, name_);
            if (!admin.open()) {
                *error = admin.lastError().text();
                return false;
            }
        }
        ownSessions_ = countAuthorizedSessions();
        return true;
    }

    // Runs one statement in the scratch database; returns the error text,
    // empty on success.
    QString exec(const QString &statement) const
    {
        QSqlQuery query(QSqlDatabase::database(adminConnection_, false));
        if (query.exec(statement))
            return QString();
        return query.lastError().text();
    }

    // Number of sessions the server has let in to this database, apart
    // from our own one for `exec`, counted from its connection log; -1 when
    // the log cannot be read.
    int sessionsAuthorized() const
    {
        const int all = countAuthorizedSessions();
        return all < 0 ? all : all - ownSessions_;
    }

    const QString &name() const { return name_; }

private:
    int countAuthorizedSessions() const
    {
        QFile log(server_.logFile);
        if (!log.open(QIODevice::ReadOnly | QIODevice::Text))
            return -1;
        const QByteArray marker = "database=" + name_.toUtf8() + ' ';
        const QByteArray markerAtEnd = "database=" + name_.toUtf8() + '\n';
        int count = 0;
        while (!log.atEnd()) {
            const QByteArray line = log.readLine();
            if (line.contains("connection authorized") &&
                (line.contains(marker) || line.endsWith(markerAtEnd)))
                ++count;
        }
        return count;
    }

    QSqlDatabase connect(const QString &connectionName, const QString &database) const
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        db.setHostName(server_.host);
        db.setPort(server_.port);
        db.setUserName(server_.user);
        db.setPassword(server_.password);
        db.setDatabaseName(database);
        return db;
    }

    void drop()
    {
        if (QSqlDatabase::contains(adminConnection_)) {
            QSqlDatabase::database(adminConnection_, false).close();
            QSqlDatabase::removeDatabase(adminConnection_);
        }
        if (created_) {
            QSqlQuery query(QSqlDatabase::database(maintenanceConnection_, false));
            // FORCE ends sessions a failed test may have left behind.
            query.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name_));
        }
        if (QSqlDatabase::contains(maintenanceConnection_)) {
            QSqlDatabase::database(maintenanceConnection_, false).close();
            QSqlDatabase::removeDatabase(maintenanceConnection_);
        }
    }

    Server server_;
    QString name_;
    QString maintenanceConnection_;
    QString adminConnection_;
    bool created_ = false;
    int ownSessions_ = 0;
};

// For a test's SetUp: the server that paramsFile describes, in *server, and
// a scratch database created on it, in *scratch. Without the server the test
// fails where the server is required and is skipped elsewhere; then, and
// when the database cannot be created (a failure), *scratch stays null and
// the caller returns.
inline void openScratchDatabase(const QString &paramsFile, Server *server,
                                std::unique_ptr<ScratchDatabase> *scratch)
{
    *server = readServer(paramsFile);
    if (!server->unavailable.isEmpty()) {
        if (server->required)
            FAIL() << server->unavailable.toStdString()
                   << " (running as root, the server is required)";
        GTEST_SKIP() << server->unavailable.toStdString();
    }
    auto created = std::make_unique<ScratchDatabase>(*server);
    QString error;
    if (!created->create(&error))
        FAIL() << "cannot create the scratch database: " << error.toStdString();
    *scratch = std::move(created);
}

} // namespace pgtest

#endif
