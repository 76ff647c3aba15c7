// The database connections file: a small XML file beside the project file
// that lists the project's connections and their cached catalogs.
#include "project.h"

#include "databaseconnection.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

namespace {

QString makeIndent(int level)
{
    return QString(4 * level, QLatin1Char(' '));
}

// Character data for an element body. Names come from database servers and
// may hold anything; these three are the ones that would change the markup.
QString escapedText(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        if (c == QLatin1Char('&'))
            out += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            out += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            out += QLatin1String("&gt;");
        else
            out += c;
    }
    return out;
}

void saveSingleProperty(QTextStream &ts, const QString &key, const QString &value, int level)
{
    ts << makeIndent(level) << "<property name=\"" << key << "\">\n";
    ts << makeIndent(level + 1) << "<string>" << escapedText(value) << "</string>\n";
    ts << makeIndent(level) << "</property>\n";
}

QDomElement loadSingleProperty(QDomElement element, const QString &key)
{
    QDomElement child = element.firstChild().toElement();
    while (!child.isNull()) {
        if (child.tagName() == QLatin1String("property")
            && child.attribute(QStringLiteral("name")) == key)
            return child;
        child = child.nextSibling().toElement();
    }
    return QDomElement();
}

// The text inside a property's value element; null when there is none.
QString propertyValue(const QDomElement &property)
{
    return property.firstChild().firstChild().toText().data();
}

QString loadSingleValue(const QDomElement &element, const QString &key)
{
    return propertyValue(loadSingleProperty(element, key));
}

void writeConnection(QTextStream &ts, const DatabaseConnection &conn)
{
    ts << makeIndent(0) << "<connection>\n";
    saveSingleProperty(ts, QStringLiteral("name"), conn.name, 1);
    saveSingleProperty(ts, QStringLiteral("driver"), conn.driver, 1);
    saveSingleProperty(ts, QStringLiteral("database"), conn.databaseName, 1);
    saveSingleProperty(ts, QStringLiteral("username"), conn.userName, 1);
    saveSingleProperty(ts, QStringLiteral("hostname"), conn.hostName, 1);
    saveSingleProperty(ts, QStringLiteral("port"), QString::number(conn.port), 1);
    for (const QString &table : conn.tables) {
        ts << makeIndent(1) << "<table>\n";
        saveSingleProperty(ts, QStringLiteral("name"), table, 2);
        for (const QString &field : conn.fields.value(table)) {
            ts << makeIndent(2) << "<field>\n";
            saveSingleProperty(ts, QStringLiteral("name"), field, 3);
            ts << makeIndent(2) << "</field>\n";
        }
        ts << makeIndent(1) << "</table>\n";
    }
    ts << makeIndent(0) << "</connection>\n";
}

DatabaseConnection *readConnection(const QDomElement &element, Project *project)
{
    auto *conn = new DatabaseConnection(project);
    conn->name = loadSingleValue(element, QStringLiteral("name"));
    conn->driver = loadSingleValue(element, QStringLiteral("driver"));
    conn->databaseName = loadSingleValue(element, QStringLiteral("database"));
    conn->userName = loadSingleValue(element, QStringLiteral("username"));
    conn->hostName = loadSingleValue(element, QStringLiteral("hostname"));
    conn->port = loadSingleValue(element, QStringLiteral("port")).toInt();

    const QDomNodeList tables = element.elementsByTagName(QStringLiteral("table"));
    for (int i = 0; i < tables.count(); ++i) {
        const QDomElement table = tables.item(i).toElement();
        const QString tableName = loadSingleValue(table, QStringLiteral("name"));
        conn->tables.append(tableName);
        QStringList fieldNames;
        const QDomNodeList fields = table.elementsByTagName(QStringLiteral("field"));
        for (int j = 0; j < fields.count(); ++j)
            fieldNames.append(loadSingleValue(fields.item(j).toElement(), QStringLiteral("name")));
        conn->fields.insert(tableName, fieldNames);
    }
    return conn;
}

} // namespace

void Project::saveConnections()
{
    if (databaseConnections_.isEmpty()) {
        if (!databaseDescription_.isEmpty()) {
            const QString path = makeAbsolute(databaseDescription_);
            // Its connections never reached us; removing it would lose them.
            if (path == unreadableConnectionsFile_) {
                qDebug("Keeping the database connections file %s: it could not be read, "
                       "so the project has no connections to replace it with",
                       qPrintable(path));
                return;
            }
            if (QFile::exists(path))
                QFile::remove(path);
        }
        databaseDescription_ = QStringLiteral("");
        modified_ = true;
        return;
    }

    if (databaseDescription_.isEmpty())
        setDatabaseDescription(QFileInfo(fileName(false)).baseName() + QLatin1String(".db"));

    // Written beside and renamed into place, so that a failed write leaves
    // the previous file as it was.
    const QString path = makeAbsolute(databaseDescription_);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return;
    QTextStream ts(&file);
    ts.setEncoding(QStringConverter::Utf8);
    ts << "<!DOCTYPE DB><DB version=\"1.0\">\n";
    for (const DatabaseConnection *conn : std::as_const(databaseConnections_))
        writeConnection(ts, *conn);
    ts << "</DB>\n";
    ts.flush();
    if (ts.status() != QTextStream::Ok)
        file.cancelWriting();
    if (file.commit() && path == unreadableConnectionsFile_)
        unreadableConnectionsFile_.clear();
}

void Project::loadConnections()
{
    if (databaseDescription_.isEmpty())
        return;
    const QString path = makeAbsolute(databaseDescription_);
    QFile file(path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        unreadableConnectionsFile_ = path;
        return;
    }

    QDomDocument doc;
    QString error;
    int line = 0;
    int column = 0;
    if (!doc.setContent(&file, &error, &line, &column)) {
        qDebug("Parse error: %s in line %d", qPrintable(error), line);
        unreadableConnectionsFile_ = path;
        file.close();
        return;
    }
    if (path == unreadableConnectionsFile_)
        unreadableConnectionsFile_.clear();

    // The document type declaration is no child, so this is the DB element
    // of a well-formed file; its name and version are not checked.
    const QDomElement root = doc.firstChild().toElement();
    const QDomNodeList connections = root.elementsByTagName(QStringLiteral("connection"));
    for (int i = 0; i < connections.count(); ++i)
        databaseConnections_.append(readConnection(connections.item(i).toElement(), this));
    file.close();
}
