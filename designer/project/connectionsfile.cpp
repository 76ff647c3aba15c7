// The database connections file: a small XML file beside the project file
// that lists the project's connections and their cached catalogs.
#include "project.h"

#include "databaseconnection.h"

#include "regularfile.h"
#include "visibletext.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSaveFile>
#include <QTextStream>
#include <QXmlStreamReader>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

QString makeIndent(int level)
{
    return QString(4 * level, QLatin1Char(' '));
}

// Real files are five levels deep. The DOM reader takes time that grows
// with the square of the depth, so a deeper file is refused before it.
const int maxDepth = 64;

// Character data for an element body. Names come from database servers and
// may hold anything XML can carry: these three would change the markup, and
// a carriage return written as it stands would read back as a line feed.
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
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("&#13;");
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
        if (child.tagName() == QLatin1String("property") &&
            child.attribute(QStringLiteral("name")) == key)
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

// Whether the elements of text nest deeper than maxDepth, found in one
// streaming pass. Ill-formed text is left to the DOM reader to report.
bool nestsTooDeep(const QByteArray &text)
{
    QXmlStreamReader reader(text);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement && ++depth > maxDepth)
            return true;
        if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    return false;
}

// Parses a connections file. False with *error (and *line, 0 when there is
// none) when it is no well-formed XML or nests too deeply.
bool parseConnectionsText(const QByteArray &text, QDomDocument *doc, QString *error, int *line)
{
    *line = 0;
    if (nestsTooDeep(text)) {
        *error = QStringLiteral("elements nested deeper than %1 levels").arg(maxDepth);
        return false;
    }
    int column = 0;
    return bool(doc->setContent(text, error, line, &column));
}

// What stands at the path a save would replace or remove.
enum class Existing { Absent, ConnectionsFile, Other };

struct ExistingFile
{
    Existing kind = Existing::Absent;
    QString target;        // the path to replace: a symbolic link resolved once
    FileIdentity identity; // of target, for ConnectionsFile
    QString why;           // for Other
};

// Looks at the file a save would replace or remove: only a missing file or
// a well-formed document whose root element is DB may go.
ExistingFile examine(const QString &path)
{
    ExistingFile found;
    found.target = path;
    const QFileInfo info(path);
    if (info.isSymLink()) {
        found.target = info.canonicalFilePath();
        if (found.target.isEmpty()) {
            found.kind = Existing::Other;
            found.why = QStringLiteral("a symbolic link to nothing");
            return found;
        }
    }
    QByteArray bytes;
    QString why;
    switch (readRegularFile(found.target, &bytes, &why, defaultMaxBytes(), &found.identity)) {
    case RegularFileRead::Missing:
        found.kind = Existing::Absent;
        return found;
    case RegularFileRead::Refused:
        found.kind = Existing::Other;
        found.why = why;
        return found;
    case RegularFileRead::Read:
        break;
    }
    QDomDocument doc;
    int line = 0;
    if (!parseConnectionsText(bytes, &doc, &why, &line)) {
        found.kind = Existing::Other;
        found.why = QStringLiteral("not a database connections file (") + why + QLatin1Char(')');
        return found;
    }
    const QString root = doc.documentElement().tagName();
    if (root != QLatin1String("DB")) {
        found.kind = Existing::Other;
        found.why = QStringLiteral("not a database connections file (its root element is <") +
                    root + QStringLiteral(">)");
        return found;
    }
    found.kind = Existing::ConnectionsFile;
    return found;
}

// Whether target still is the file examine() found, or still missing.
bool unchangedSince(const ExistingFile &found)
{
    FileIdentity now;
    if (!identityOf(found.target, &now))
        return found.kind == Existing::Absent;
    return found.kind == Existing::ConnectionsFile && now == found.identity;
}

// The first value of the connections that the file cannot hold, or null.
QString unstorableValue(const QList<DatabaseConnection *> &connections)
{
    for (const DatabaseConnection *c : connections) {
        QStringList values{c->name, c->driver, c->databaseName, c->userName, c->hostName};
        for (const QString &table : c->tables) {
            values.append(table);
            values += c->fields.value(table);
        }
        for (const QString &v : std::as_const(values))
            if (!DatabaseConnection::isStorable(v))
                return v;
    }
    return QString();
}

} // namespace

void Project::saveConnections()
{
    lastConnectionsSave_ = ConnectionsSave::Untouched;
    connectionsSaveError_.clear();
    // Every way out that leaves the disk as it was, with the reason.
    const auto fail = [this](const QString &path, const QString &why) {
        lastConnectionsSave_ = ConnectionsSave::Failed;
        connectionsSaveError_ = path + QStringLiteral(": ") + why;
        modified_ = true;
        QMessageBox::warning(messageBoxParent(), QStringLiteral("Save Project Failed"),
                             QStringLiteral("Couldn't write database connections file ") +
                                 connectionsSaveError_,
                             QMessageBox::Ok);
    };

    if (databaseConnections_.isEmpty()) {
        if (!databaseDescription_.isEmpty()) {
            const QString path = makeAbsolute(databaseDescription_);
            // Its connections never reached us; removing it would lose them.
            if (path == unreadableConnectionsFile_) {
                fail(path, QStringLiteral("it could not be read when the project was loaded, "
                                          "so it is kept"));
                return;
            }
            const ExistingFile found = examine(path);
            if (found.kind == Existing::Other) {
                fail(path, found.why + QStringLiteral("; it is kept"));
                return;
            }
            if (found.kind == Existing::ConnectionsFile) {
                // unlink() removes a symbolic link swapped in meanwhile, never
                // what it points to.
                if (!unchangedSince(found)) {
                    fail(path, QStringLiteral("it changed while it was checked; it is kept"));
                    return;
                }
                if (::unlink(QFile::encodeName(found.target).constData()) != 0) {
                    fail(path, QString::fromLocal8Bit(std::strerror(errno)));
                    return;
                }
                lastConnectionsSave_ = ConnectionsSave::Removed;
            }
            // A name that leads to no file yet was written by hand or kept
            // from an earlier save; dropping it would change what the
            // project file says without anything having changed.
            if (found.kind == Existing::Absent) {
                modified_ = true;
                return;
            }
        }
        databaseDescription_ = QStringLiteral("");
        modified_ = true;
        return;
    }

    if (databaseDescription_.isEmpty())
        setDatabaseDescription(QFileInfo(fileName(false)).baseName() + QLatin1String(".db"));
    const QString path = makeAbsolute(databaseDescription_);

    const QString unstorable = unstorableValue(databaseConnections_);
    if (!unstorable.isNull()) {
        fail(path, QStringLiteral("the name or value \"") + visibleText(unstorable) +
                       QStringLiteral("\" holds a character the file cannot hold"));
        return;
    }
    if (path == unreadableConnectionsFile_) {
        fail(path, QStringLiteral("it could not be read when the project was loaded, so its "
                                  "connections would be lost"));
        return;
    }
    const ExistingFile found = examine(path);
    if (found.kind == Existing::Other) {
        fail(path, found.why + QStringLiteral("; it is kept"));
        return;
    }

    // Written beside and renamed into place, so that a failed write leaves
    // the previous file as it was. The rename replaces a symbolic link
    // swapped in meanwhile instead of writing through it.
    QSaveFile file(found.target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        fail(path, file.errorString());
        return;
    }
    QTextStream ts(&file);
    ts.setEncoding(QStringConverter::Utf8);
    ts << "<!DOCTYPE DB><DB version=\"1.0\">\n";
    for (const DatabaseConnection *conn : std::as_const(databaseConnections_))
        writeConnection(ts, *conn);
    ts << "</DB>\n";
    ts.flush();
    if (ts.status() != QTextStream::Ok || !file.flush() || ::fsync(file.handle()) != 0) {
        const QString why = file.errorString();
        file.cancelWriting();
        fail(path, why.isEmpty() ? QStringLiteral("the file could not be written") : why);
        return;
    }
    if (!unchangedSince(found)) {
        file.cancelWriting();
        fail(path, QStringLiteral("it changed while it was written; it is kept"));
        return;
    }
    if (!file.commit()) {
        fail(path, file.errorString());
        return;
    }
    lastConnectionsSave_ = ConnectionsSave::Written;
}

void Project::loadConnections()
{
    connectionsLoadError_.clear();
    if (databaseDescription_.isEmpty())
        return;
    const QString path = makeAbsolute(databaseDescription_);
    QByteArray bytes;
    QString why;
    switch (readRegularFile(path, &bytes, &why)) {
    case RegularFileRead::Missing:
        return;
    case RegularFileRead::Refused:
        unreadableConnectionsFile_ = path;
        connectionsLoadError_ = path + QStringLiteral(": ") + why;
        return;
    case RegularFileRead::Read:
        break;
    }

    QDomDocument doc;
    QString error;
    int line = 0;
    if (!parseConnectionsText(bytes, &doc, &error, &line)) {
        qDebug("Parse error: %s in line %d", qPrintable(error), line);
        unreadableConnectionsFile_ = path;
        connectionsLoadError_ =
            path + QStringLiteral(": not a database connections file (") + error + QLatin1Char(')');
        return;
    }
    if (path == unreadableConnectionsFile_)
        unreadableConnectionsFile_.clear();

    // The root element, whatever comes before it (an XML declaration, a
    // comment); its name and version are not checked.
    const QDomElement root = doc.documentElement();
    const QDomNodeList connections = root.elementsByTagName(QStringLiteral("connection"));
    for (int i = 0; i < connections.count(); ++i)
        databaseConnections_.append(readConnection(connections.item(i).toElement(), this));
}

Project::ConnectionsSave Project::lastConnectionsSave() const
{
    return lastConnectionsSave_;
}

QString Project::connectionsSaveError() const
{
    return connectionsSaveError_;
}

QString Project::connectionsLoadError() const
{
    return connectionsLoadError_;
}
