// The database connections file: a small XML file beside the project file
// that lists the project's connections and their cached catalogs.
#include "project.h"

#include "databaseconnection.h"

#include "connectionschange_p.h"
#include "regularfile.h"
#include "visibletext.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTextStream>
#include <QXmlStreamReader>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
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

// Why text must not reach the DOM reader, found in one streaming pass;
// empty when it may. A document type declaration that declares entities is
// refused before any reference to them is expanded (the writer never writes
// one, and a few kilobytes of them expand to gigabytes), and elements that
// nest deeper than maxDepth are refused because the DOM reader takes time
// that grows with the square of the depth. Ill-formed text is left to the
// DOM reader to report.
QString refusedStructure(const QByteArray &text)
{
    QXmlStreamReader reader(text);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD && (!reader.entityDeclarations().isEmpty() ||
                                               reader.text().contains(QLatin1String("<!ENTITY"))))
            return QStringLiteral("its document type declaration declares entities");
        if (token == QXmlStreamReader::StartElement && ++depth > maxDepth)
            return QStringLiteral("elements nested deeper than %1 levels").arg(maxDepth);
        if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    return QString();
}

// Parses a connections file. False with *error (and *line, 0 when there is
// none) when it is no well-formed XML or is refused before the DOM.
bool parseConnectionsText(const QByteArray &text, QDomDocument *doc, QString *error, int *line)
{
    *line = 0;
    const QString refused = refusedStructure(text);
    if (!refused.isEmpty()) {
        *error = refused;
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
    lastSave_ = FileRecord();
    ConnectionsChange change;
    if (prepareConnections(&change) && commitConnections(&change))
        removeDroppedConnections(&change);
}

bool Project::previewConnections()
{
    lastSave_ = FileRecord();
    ConnectionsChange change;
    const bool ok = prepareConnections(&change, false);
    // Keeps the DBFILE the save would write; nothing on disk was touched.
    change.done = true;
    return ok;
}

bool Project::prepareConnections(ConnectionsChange *change, bool writeFile)
{
    lastConnectionsSave_ = ConnectionsSave::Untouched;
    connectionsSaveError_.clear();
    // Every way out that leaves the disk as it was, with the reason.
    const auto fail = [this](const QString &path, const QString &why) {
        saveFailed(FileRecord::Step::WriteConnectionsFile, path, why);
        return false;
    };
    // What path holds when the save may replace or remove it: neither the
    // file that could not be read on load (so lost says what would go),
    // nor anything that is no connections file.
    const auto replaceable = [this, &fail](const QString &path,
                                           const QString &lost) -> std::optional<ExistingFile> {
        if (path == unreadableConnectionsFile_) {
            fail(path,
                 QStringLiteral("it could not be read when the project was loaded, so ") + lost);
            return std::nullopt;
        }
        ExistingFile found = examine(path);
        if (found.kind == Existing::Other) {
            fail(path, found.why + QStringLiteral("; it is kept"));
            return std::nullopt;
        }
        return found;
    };

    if (databaseConnections_.isEmpty()) {
        if (!databaseDescription_.isEmpty()) {
            const QString path = makeAbsolute(databaseDescription_);
            // Its connections never reached us; removing it would lose them.
            const std::optional<ExistingFile> removable =
                replaceable(path, QStringLiteral("it is kept"));
            if (!removable)
                return false;
            const ExistingFile &found = *removable;
            // A name that leads to no file yet was written by hand or kept
            // from an earlier save; dropping it would change what the
            // project file says without anything having changed.
            if (found.kind == Existing::Absent) {
                modified_ = true;
                return true;
            }
            // Removing it must not fail once the project file no longer
            // names it.
            const QString dir = QFileInfo(found.target).absolutePath();
            if (::faccessat(AT_FDCWD, QFile::encodeName(dir).constData(), W_OK | X_OK,
                            AT_EACCESS) != 0)
                return fail(path, QString::fromLocal8Bit(std::strerror(errno)));
            change->path = path;
            change->removal = found.target;
            change->existed = true;
            change->identity = found.identity;
            change->description = &databaseDescription_;
            change->oldDescription = databaseDescription_;
        }
        databaseDescription_ = QStringLiteral("");
        modified_ = true;
        return true;
    }

    if (databaseDescription_.isEmpty())
        setDatabaseDescription(QFileInfo(fileName(false)).baseName() + QLatin1String(".db"));
    const QString path = makeAbsolute(databaseDescription_);

    const QString unstorable = unstorableValue(databaseConnections_);
    if (!unstorable.isNull())
        return fail(path, QStringLiteral("the name or value \"") + visibleText(unstorable) +
                              QStringLiteral("\" holds a character the file cannot hold"));
    const std::optional<ExistingFile> replaced =
        replaceable(path, QStringLiteral("its connections would be lost"));
    if (!replaced)
        return false;
    const ExistingFile &found = *replaced;

    QString text;
    QTextStream ts(&text);
    ts << "<!DOCTYPE DB><DB version=\"1.0\">\n";
    for (const DatabaseConnection *conn : std::as_const(databaseConnections_))
        writeConnection(ts, *conn);
    ts << "</DB>\n";
    ts.flush();
    if (!writeFile)
        return true;

    // The target is the file examined, a symbolic link resolved once: the
    // rename replaces a link swapped in meanwhile instead of writing
    // through it.
    change->path = path;
    change->existed = found.kind == Existing::ConnectionsFile;
    change->identity = found.identity;
    change->replacement = std::make_unique<FileReplacement>(found.target);
    FileReplacement &file = *change->replacement;
    if (!file.open() || !file.write(text.toUtf8()) || !file.finish())
        return fail(path, file.errorString());
    return true;
}

bool Project::commitConnections(ConnectionsChange *change)
{
    if (!change->replacement)
        return true;
    ExistingFile found;
    found.kind = change->existed ? Existing::ConnectionsFile : Existing::Absent;
    found.target = change->replacement->target();
    found.identity = change->identity;
    if (!unchangedSince(found)) {
        change->replacement->cancel();
        saveFailed(FileRecord::Step::WriteConnectionsFile, change->path,
                   QStringLiteral("it changed while it was written; it is kept"));
        return false;
    }
    if (!change->replacement->commit()) {
        saveFailed(FileRecord::Step::WriteConnectionsFile, change->path,
                   change->replacement->errorString());
        return false;
    }
    change->replacement.reset();
    change->done = true;
    lastConnectionsSave_ = ConnectionsSave::Written;
    return true;
}

bool Project::removeDroppedConnections(ConnectionsChange *change)
{
    if (change->removal.isEmpty())
        return true;
    change->done = true;
    ExistingFile found;
    found.kind = Existing::ConnectionsFile;
    found.target = change->removal;
    found.identity = change->identity;
    // unlink() removes a symbolic link swapped in meanwhile, never what it
    // points to.
    if (!unchangedSince(found)) {
        saveFailed(FileRecord::Step::RemoveConnectionsFile, change->path,
                   QStringLiteral("it changed while it was checked; it is kept"));
        return false;
    }
    if (::unlink(QFile::encodeName(change->removal).constData()) != 0) {
        saveFailed(FileRecord::Step::RemoveConnectionsFile, change->path,
                   QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    lastConnectionsSave_ = ConnectionsSave::Removed;
    return true;
}

void Project::loadConnections()
{
    connectionsLoadError_.clear();
    if (lastLoad_.failedStep == FileRecord::Step::ReadConnectionsFile)
        lastLoad_ = FileRecord();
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
        lastLoad_ = {FileRecord::Step::ReadConnectionsFile, path, 0, why};
        return;
    case RegularFileRead::Read:
        break;
    }

    QDomDocument doc;
    QString error;
    int line = 0;
    if (!parseConnectionsText(bytes, &doc, &error, &line)) {
        // Only the DOM reader's own errors are parse errors; a refusal
        // before it is said once, in the record.
        if (refusedStructure(bytes).isEmpty())
            qDebug("Parse error: %s in line %d", qPrintable(error), line);
        unreadableConnectionsFile_ = path;
        const QString reason =
            QStringLiteral("not a database connections file (") + error + QLatin1Char(')');
        connectionsLoadError_ = path + QStringLiteral(": ") + reason;
        lastLoad_ = {FileRecord::Step::ReadConnectionsFile, path, 0, reason};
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
