#include "databaseconnection.h"

#include "project.h"
#include "project_host.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// The name under which a connection lives in the SQL layer's registry:
// "(default)" stands for the SQL layer's own default connection.
QString registryName(const QString &name)
{
    if (name == QLatin1String("(default)"))
        return QString::fromLatin1(QSqlDatabase::defaultConnection);
    return name;
}

QString errorDetails(const QSqlError &error)
{
    return error.driverText() + QLatin1Char('\n') + error.databaseText();
}

// The warning after a failed retry. Returns 0 for "OK" (give up) and 1 for
// "Cancel" (edit the connection again); closing the box counts as Cancel,
// the Escape button.
int askAfterFailedRetry(QWidget *parent, const QSqlError &error)
{
    QMessageBox box(QMessageBox::Warning, QApplication::tr("Connection"),
                    QApplication::tr("Could not connect to the database.\n"
                                     "Press 'OK' to continue or 'Cancel' to specify different\n"
                                     "connection information.\n") +
                        QLatin1Char('[') + errorDetails(error) + QLatin1String("]\n"),
                    QMessageBox::NoButton, parent);
    QPushButton *ok = box.addButton(QApplication::tr("&OK"), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QApplication::tr("&Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == ok ? 0 : 1;
}

// The table's record, for its field names. The server driver builds its
// catalog query by pasting the name into a string literal, so a name from the
// server that could end that literal would run as SQL; such a name is read
// through a query on the driver's delimited identifier instead, or not at all
// when the driver cannot delimit it.
QSqlRecord tableRecord(const QSqlDatabase &db, const QString &table)
{
    if (!table.contains(QLatin1Char('\'')) && !table.contains(QLatin1Char('\\')))
        return db.record(table);
    const QSqlDriver *driver = db.driver();
    const QString identifier = driver->escapeIdentifier(table, QSqlDriver::TableName);
    if (identifier == table || !driver->isIdentifierEscaped(identifier, QSqlDriver::TableName))
        return QSqlRecord();
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(identifier)))
        return QSqlRecord();
    return query.record();
}

// Records why the open failed and detaches the connection, so that the next
// open starts afresh from the driver.
bool failOpen(DatabaseConnection &connection)
{
    connection.lastErrorText = errorDetails(connection.sqlDatabase.lastError());
    connection.remove();
    return false;
}

} // namespace

// The port starts as the SQL layer's "driver's default" (-1): 0 would be a
// port of its own, which a server driver rejects.
DatabaseConnection::DatabaseConnection(Project *project)
    : port(-1), project(project), catalogLoaded(false), databaseInterface(nullptr)
{
}

DatabaseConnection::~DatabaseConnection()
{
    if (databaseInterface)
        projectHost().destroy(databaseInterface);
}

bool DatabaseConnection::open(bool suppressDialog)
{
    const QString registry = registryName(name);
    // A name already in the registry keeps the driver it was added with.
    if (QSqlDatabase::contains(registry))
        sqlDatabase = QSqlDatabase::database(registry, true);
    else
        sqlDatabase = QSqlDatabase::addDatabase(driver, registry);
    sqlDatabase.setDatabaseName(databaseName);
    sqlDatabase.setUserName(userName);
    sqlDatabase.setPassword(password);
    sqlDatabase.setHostName(hostName);
    sqlDatabase.setPort(port);
    sqlDatabase.setConnectOptions(connectOptions);
    bool opened = sqlDatabase.open();

    if (suppressDialog) {
        if (opened)
            return true;
        return failOpen(*this);
    }

    for (;;) {
        if (!opened) {
            if (!projectHost().editConnection(this))
                return failOpen(*this);
        }
        // The editor may have changed the login data; the database stays.
        sqlDatabase.setUserName(userName);
        sqlDatabase.setPassword(password);
        sqlDatabase.setHostName(hostName);
        sqlDatabase.setPort(port);
        opened = sqlDatabase.open();
        if (opened)
            return true;
        QWidget *parent = project ? project->messageBoxParent() : nullptr;
        if (askAfterFailedRetry(parent, sqlDatabase.lastError()) == 0)
            return failOpen(*this);
    }
}

void DatabaseConnection::close()
{
    if (catalogLoaded && sqlDatabase.isValid())
        sqlDatabase.close();
}

void DatabaseConnection::remove()
{
    // Our handle goes first, so that the registry entry is not still in use.
    sqlDatabase = QSqlDatabase();
    QSqlDatabase::removeDatabase(registryName(name));
}

bool DatabaseConnection::refreshCatalog()
{
    if (catalogLoaded)
        return true;
    if (!open(true))
        return false;
    // A name the connections file cannot hold would make the file
    // unreadable, and with it every connection in it.
    leftOutOfCatalog.clear();
    tables.clear();
    fields.clear();
    const QStringList served = sqlDatabase.tables(QSql::TableType(QSql::Tables | QSql::Views));
    for (const QString &table : served) {
        if (!isStorable(table)) {
            leftOutOfCatalog.append(table);
            continue;
        }
        tables.append(table);
        const QSqlRecord record = tableRecord(sqlDatabase, table);
        QStringList names;
        names.reserve(record.count());
        for (int i = 0; i < record.count(); ++i) {
            const QString field = record.fieldName(i);
            if (isStorable(field))
                names.append(field);
            else
                leftOutOfCatalog.append(table + QLatin1Char('.') + field);
        }
        fields.insert(table, names);
    }
    catalogLoaded = true;
    sqlDatabase.close();
    return true;
}

bool DatabaseConnection::isStorable(const QString &value)
{
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t c = value.at(i).unicode();
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= value.size() || !QChar::isLowSurrogate(value.at(i + 1).unicode()))
                return false;
            ++i;
            continue;
        }
        if (QChar::isLowSurrogate(c))
            return false;
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            return false;
        if (c == 0xFFFE || c == 0xFFFF)
            return false;
    }
    return true;
}

DesignerDatabaseImpl *DatabaseConnection::iFace()
{
    if (!databaseInterface)
        databaseInterface = projectHost().newDatabaseInterface(this);
    return databaseInterface;
}
