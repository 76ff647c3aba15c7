// One named database connection of a project: the login data, the last
// connection error and a cached catalog of tables and fields.
#ifndef FORMPROJECT_DATABASECONNECTION_H
#define FORMPROJECT_DATABASECONNECTION_H

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class DesignerDatabaseImpl;
class Project;

class DatabaseConnection
{
public:
    explicit DatabaseConnection(Project *project);
    // Deletes the interface object. Leaves the SQL connection in the
    // registry, open or closed as it was.
    ~DatabaseConnection();
    DatabaseConnection(const DatabaseConnection &) = delete;
    DatabaseConnection &operator=(const DatabaseConnection &) = delete;

    // Opens the SQL connection; without suppressDialog it may ask the user
    // for other login data. On failure lastErrorText says why and the SQL
    // connection has left the registry.
    bool open(bool suppressDialog = true);
    void close();
    // Takes the SQL connection out of the registry.
    void remove();
    // Reads tables and fields from the server, once. A table or field whose
    // name the connections file cannot hold (see isStorable) is left out and
    // listed in leftOutOfCatalog.
    bool refreshCatalog();
    // Whether the connections file can hold value: XML 1.0 carries no
    // control character but tab, line feed and carriage return, no lone
    // surrogate and neither U+FFFE nor U+FFFF.
    static bool isStorable(const QString &value);
    // The interface object, created on the first call; owned.
    DesignerDatabaseImpl *iFace();

    // The host reads and writes these directly.
    QString name;
    QString driver;
    QString databaseName;
    QString userName;
    QString password;
    QString hostName;
    QString lastErrorText;
    // Passed to the SQL driver on open (QSqlDatabase::setConnectOptions):
    // a host's bound on the connect time, or a read-only open.
    QString connectOptions;
    int port;
    QStringList tables;
    QMap<QString, QStringList> fields;
    // What the last refreshCatalog() left out: "table" or "table.field".
    QStringList leftOutOfCatalog;
    // The SQL layer's handle: invalid (detached) until open() and after
    // remove(); valid and open or closed otherwise.
    QSqlDatabase sqlDatabase;
    Project *project;
    bool catalogLoaded;
    DesignerDatabaseImpl *databaseInterface;
};

#endif
