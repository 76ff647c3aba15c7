/*
 * Wraps a database connection it does not own and reports its name, or a null string without one.
 */
#include "designerdatabaseimpl.h"

#include "databaseconnection.h"

DesignerDatabaseImpl::DesignerDatabaseImpl(DatabaseConnection *connection)
    : QObject(nullptr), conn(connection)
{
}

QString DesignerDatabaseImpl::name() const
{
    return conn ? conn->name : QString();
}
