// Stand-in for the plug-in-facing interface object of a database connection.
#ifndef DESIGNERHOST_DESIGNERDATABASEIMPL_H
#define DESIGNERHOST_DESIGNERDATABASEIMPL_H

#include <QObject>
#include <QString>

class DatabaseConnection;

// A QObject so that its owner's deleting it can be observed.
class DesignerDatabaseImpl : public QObject
{
    Q_OBJECT
public:
    explicit DesignerDatabaseImpl(DatabaseConnection *connection);

    DatabaseConnection *connection() const { return conn; }
    QString name() const;

private:
    DatabaseConnection *conn;
};

#endif
