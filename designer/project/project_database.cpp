#include "project.h"

#include "databaseconnection.h"

QString Project::databaseDescription() const
{
    // stub: implemented by database connections
    return QString();
}

void Project::setDatabaseDescription(const QString &)
{
    // stub: implemented by database connections
}

QList<DatabaseConnection *> Project::databaseConnections() const
{
    // stub: implemented by database connections
    return QList<DatabaseConnection *>();
}

void Project::setDatabaseConnections(const QList<DatabaseConnection *> &)
{
    // stub: implemented by database connections
}

void Project::addDatabaseConnection(DatabaseConnection *)
{
    // stub: implemented by database connections
}

void Project::removeDatabaseConnection(const QString &)
{
    // stub: implemented by database connections
}

DatabaseConnection *Project::databaseConnection(const QString &)
{
    // stub: implemented by database connections
    return nullptr;
}

QStringList Project::databaseConnectionList()
{
    // stub: implemented by database connections
    return QStringList();
}

QStringList Project::databaseTableList(const QString &)
{
    // stub: implemented by database connections
    return QStringList();
}

QStringList Project::databaseFieldList(const QString &, const QString &)
{
    // stub: implemented by database connections
    return QStringList();
}

bool Project::openDatabase(const QString &, bool)
{
    // stub: implemented by database connections
    return false;
}

void Project::closeDatabase(const QString &)
{
    // stub: implemented by database connections
}
