/*
 * Keeps the project's database connections as a list of pointers and answers for them by name.
 * Lookups go through databaseConnection(), which searches in list order, so the first of two
 * connections with the same name hides the other. The table and field lists are read from what the
 * connection object already holds, without opening it.
 */
#include "project.h"

#include "databaseconnection.h"
#include "project_p.h"

QString Project::databaseDescription() const
{
    return databaseDescription_;
}

void Project::setDatabaseDescription(const QString &db)
{
    databaseDescription_ = db;
}

QList<DatabaseConnection *> Project::databaseConnections() const
{
    return databaseConnections_;
}

void Project::setDatabaseConnections(const QList<DatabaseConnection *> &lst)
{
    // Swaps the pointers only: connections listed before are not deleted, and modified_ stays as
    // it was.
    databaseConnections_ = lst;
}

void Project::addDatabaseConnection(DatabaseConnection *conn)
{
    databaseConnections_.append(conn);
    // Set directly, so projectModified() is not emitted as setModified() would do.
    modified_ = true;
}

void Project::removeDatabaseConnection(const QString &conn)
{
    for (qsizetype i = 0; i < databaseConnections_.size(); ++i) {
        DatabaseConnection *c = databaseConnections_.at(i);
        if (sameString(c->name, conn)) {
            // The connection must still exist for remove(), and its pointer leaves the list before
            // the delete so that the list never holds a dangling one. Pointers that callers kept
            // to it are invalid afterwards.
            c->remove();
            databaseConnections_.removeAt(i);
            delete c;
            return;
        }
    }
}

DatabaseConnection *Project::databaseConnection(const QString &name)
{
    for (DatabaseConnection *c : std::as_const(databaseConnections_)) {
        if (sameString(c->name, name))
            return c;
    }
    return nullptr;
}

QStringList Project::databaseConnectionList()
{
    QStringList names;
    names.reserve(databaseConnections_.size());
    for (const DatabaseConnection *c : std::as_const(databaseConnections_))
        names.append(c->name);
    return names;
}

QStringList Project::databaseTableList(const QString &connection)
{
    const DatabaseConnection *c = databaseConnection(connection);
    return c ? c->tables : QStringList();
}

QStringList Project::databaseFieldList(const QString &connection, const QString &table)
{
    const DatabaseConnection *c = databaseConnection(connection);
    // An unknown table gives an empty list, just as an unknown connection does.
    return c ? c->fields.value(table) : QStringList();
}

namespace {

// Opening and closing by name: an empty name also finds "(default)", but a
// connection really named "" comes first.
DatabaseConnection *connectionToOpen(Project &project, const QString &connection)
{
    DatabaseConnection *c = project.databaseConnection(connection);
    if (!c && connection.isEmpty())
        c = project.databaseConnection(QStringLiteral("(default)"));
    return c;
}

} // namespace

bool Project::openDatabase(const QString &connection, bool suppressDialog)
{
    DatabaseConnection *c = connectionToOpen(*this, connection);
    // False also when no connection has the name.
    return c ? c->open(suppressDialog) : false;
}

void Project::closeDatabase(const QString &connection)
{
    if (DatabaseConnection *c = connectionToOpen(*this, connection))
        c->close();
}
