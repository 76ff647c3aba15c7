#include "databaseconnection.h"

#include "designerdatabaseimpl.h"

DatabaseConnection::DatabaseConnection(Project *project)
    : port(0), project(project), catalogLoaded(false), databaseInterface(nullptr)
{
    // stub: implemented by database connections
}

DatabaseConnection::~DatabaseConnection()
{
    // stub: implemented by database connections
    delete databaseInterface;
}

bool DatabaseConnection::open(bool)
{
    // stub: implemented by database connections
    return false;
}

void DatabaseConnection::close()
{
    // stub: implemented by database connections
}

void DatabaseConnection::remove()
{
    // stub: implemented by database connections
}

bool DatabaseConnection::refreshCatalog()
{
    // stub: implemented by database connections
    return false;
}

DesignerDatabaseImpl *DatabaseConnection::iFace()
{
    // stub: implemented by database connections
    return nullptr;
}
