#include "projectreport.h"

#include "databaseconnection.h"
#include "formfile.h"
#include "jsonstream.h"
#include "outputbytes.h"
#include "project.h"
#include "project_p.h"
#include "projectfiletext.h"
#include "projectview.h"
#include "sourcefile.h"
#include "statements.h"

#include <QStringTokenizer>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A member: its key, then its value.
void member(JsonStream &out, const char *key, const QString &value)
{
    out.key(QString::fromLatin1(key));
    out.value(value);
}

void writeMap(JsonStream &out, const QMap<QString, QString> &map)
{
    out.beginObject();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        out.key(it.key());
        out.value(it.value());
    }
    out.endObject();
}

void writeList(JsonStream &out, const QStringList &list)
{
    out.beginArray();
    for (const QString &s : list)
        out.value(s);
    out.endArray();
}

// The names of members (forms or source files) in list order, each as it
// comes: a list of them all would only be copied out again.
template <class Member> void writeNames(JsonStream &out, const QList<Member *> &members)
{
    out.beginArray();
    for (const Member *m : members)
        out.value(m->fileName());
    out.endArray();
}

QStringList imagePaths(Project &project)
{
    QStringList paths;
    const QList<PixmapCollection::Pixmap> images = ProjectView(project).images();
    for (const PixmapCollection::Pixmap &image : images)
        paths.append(project.makeRelative(image.absname));
    return paths;
}

void writeConnection(JsonStream &out, const DatabaseConnection &c)
{
    out.beginObject();
    member(out, "database", c.databaseName);
    member(out, "driver", c.driver);
    member(out, "hostname", c.hostName);
    member(out, "name", c.name);
    out.key(QStringLiteral("port"));
    out.value(c.port);
    out.key(QStringLiteral("tables"));
    out.beginArray();
    for (const QString &table : c.tables) {
        out.beginObject();
        out.key(QStringLiteral("fields"));
        writeList(out, c.fields.value(table));
        member(out, "name", table);
        out.endObject();
    }
    out.endArray();
    member(out, "username", c.userName);
    out.endObject();
}

// The scopes in the order the project file lists them, then any others.
QStringList scopeOrder(const QMap<QString, QString> &map)
{
    QStringList order = platformScopes();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (!order.contains(it.key()))
            order.append(it.key());
    return order;
}

QString orNone(const QString &s)
{
    return s.isEmpty() ? QStringLiteral("(none)") : s;
}

QString line(const QString &label, const QString &value)
{
    return QStringLiteral("%1 %2\n").arg(label + QLatin1Char(':'), -13).arg(value);
}

// Text handed to a sink as the bytes of standard output, in pieces, so that a long summary is never
// held whole, nor converted whole.
class TextOut
{
public:
    explicit TextOut(const std::function<void(const QByteArray &)> &sink)
        : sink(sink), buffer(size_t(3 * pieceSize))
    {
    }

    TextOut &operator+=(QStringView s)
    {
        // A long value goes in slices; a slice never ends between the two
        // halves of a pair, which would not encode apart.
        while (s.size() > pieceSize) {
            qsizetype n = pieceSize;
            if (s.at(n - 1).isHighSurrogate())
                --n;
            append(s.first(n));
            s = s.sliced(n);
        }
        append(s);
        return *this;
    }
    TextOut &operator+=(const QString &s) { return *this += QStringView(s); }
    TextOut &operator+=(char c)
    {
        make(1);
        buffer[used++] = c;
        return *this;
    }
    // indent, the parts and a line end, without a string for the line.
    void addLine(QLatin1String indent, const QString &item, const QString &rest = QString())
    {
        // A line of a long list, a name, is written in one step.
        const qsizetype most = indent.size() + 3 * (item.size() + rest.size()) + 1;
        if (most <= qsizetype(buffer.size())) {
            make(most);
            char *out = buffer.data() + used;
            out = std::copy(indent.begin(), indent.end(), out);
            out = writeLocal8Bit(out, item);
            if (!rest.isEmpty())
                out = writeLocal8Bit(out, rest);
            *out++ = '\n';
            used = size_t(out - buffer.data());
            return;
        }
        make(indent.size());
        std::memcpy(buffer.data() + used, indent.data(), size_t(indent.size()));
        used += size_t(indent.size());
        *this += item;
        *this += rest;
        *this += '\n';
    }

    void flush()
    {
        if (used == 0)
            return;
        sink(QByteArray::fromRawData(buffer.data(), qsizetype(used)));
        used = 0;
    }

private:
    // Room for n more bytes, handing the text over first where needed.
    void make(qsizetype n)
    {
        if (used + size_t(n) > buffer.size())
            flush();
    }
    void append(QStringView s)
    {
        make(3 * s.size());
        used = size_t(writeLocal8Bit(buffer.data() + used, s) - buffer.data());
    }

    // A slice of pieceSize units takes at most three times that.
    static constexpr qsizetype pieceSize = 32 * 1024;
    const std::function<void(const QByteArray &)> &sink;
    std::vector<char> buffer;
    size_t used = 0;
};

// A list's title line, "Forms (2):", for a list of count items.
void listBlock(TextOut &s, const QString &title, qsizetype count)
{
    s += QStringLiteral("%1 (%2)%3\n")
             .arg(title)
             .arg(count)
             .arg(count == 0 ? QString() : QStringLiteral(":"));
}

void listBlock(TextOut &s, const QString &title, const QStringList &items)
{
    listBlock(s, title, items.size());
    for (const QString &item : items)
        s.addLine(QLatin1String("  "), item);
}

// The same for members, by their names.
template <class Member>
void memberBlock(TextOut &s, const QString &title, const QList<Member *> &members)
{
    listBlock(s, title, members.size());
    for (const Member *m : members)
        s.addLine(QLatin1String("  "), m->fileName());
}

// How many statements set each key without the model managing them, and
// how many may change any key; check lists them.
QString unmanagedSummary(const Project &project)
{
    const QList<Project::UnmanagedStatement> statements = project.unmanagedStatements();
    if (statements.isEmpty())
        return QStringLiteral("none");
    QMap<QString, int> perKey;
    int anyKey = 0;
    for (const Project::UnmanagedStatement &st : statements) {
        if (st.keys.isEmpty())
            ++anyKey;
        for (const QString &key : st.keys)
            ++perKey[key];
    }
    QStringList parts;
    for (auto it = perKey.cbegin(); it != perKey.cend(); ++it)
        parts.append(QStringLiteral("%1 %2").arg(it.key()).arg(it.value()));
    if (anyKey > 0)
        parts.append(QStringLiteral("%1 that may change any key").arg(anyKey));
    return QStringLiteral("%1 statements (%2); see formproject check")
        .arg(statements.size())
        .arg(parts.join(QStringLiteral(", ")));
}

} // namespace

namespace {

// Letters, digits, '.', '_', '/' and '-': characters the build tool reads
// as they stand, wherever they stand in a word.
bool isPlainNameChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'.' || c == u'_' || c == u'/' || c == u'-';
}

// Such words and spaces alone, as in the file lists of most projects: the
// value then reads as its words split at the spaces, and need not be
// scanned as a statement (which, for a list of 100,000 files, costs more
// than the rest of the report).
bool holdsPlainNamesOnly(QStringView value)
{
    return std::all_of(value.begin(), value.end(),
                       [](QChar c) { return c == u' ' || isPlainNameChar(c.unicode()); });
}

// The names of value as settingNames() gives them, plain ones written as
// they are found: the unscoped file lists of a large project would make a
// list of a hundred thousand names beside the project's own.
void writeSettingNames(JsonStream &out, const QString &value)
{
    if (!holdsPlainNamesOnly(value)) {
        writeList(out, settingNames(value));
        return;
    }
    out.beginArray();
    for (QStringView name : QStringTokenizer(value, u' ', Qt::SkipEmptyParts))
        out.value(name.toString());
    out.endArray();
}

} // namespace

QStringList settingNames(const QString &value)
{
    if (value.trimmed().isEmpty())
        return QStringList();
    if (holdsPlainNamesOnly(value))
        return value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return parse_multiline_part(QStringLiteral("V = ") + value + QLatin1Char('\n'),
                                QStringLiteral("V"));
}

QStringList subdirNames(const Project &project)
{
    QString text;
    if (project.templte() != QLatin1String("subdirs") ||
        !readProjectFileText(project.fileName(), &text))
        return QStringList();
    return parse_multiline_part(text, QStringLiteral("SUBDIRS"));
}

void writeCatalogJson(const QList<const DatabaseConnection *> &connections, JsonStream &out)
{
    out.beginObject();
    out.key(QStringLiteral("connections"));
    out.beginArray();
    for (const DatabaseConnection *c : connections)
        writeConnection(out, *c);
    out.endArray();
    out.key(QStringLiteral("format"));
    out.value(projectJsonFormat);
    out.endObject();
}

void writeProjectJson(Project &project, JsonStream &out)
{
    const ProjectView inspector(project);
    out.beginObject();
    out.key(QStringLiteral("connections"));
    out.beginArray();
    const QList<DatabaseConnection *> list = project.databaseConnections();
    for (const DatabaseConnection *c : list)
        writeConnection(out, *c);
    out.endArray();
    out.key(QStringLiteral("custom"));
    writeMap(out, inspector.customSettings());
    member(out, "databaseFile", project.databaseDescription());
    member(out, "description", project.description());
    member(out, "fileName", project.fileName());
    out.key(QStringLiteral("format"));
    out.value(projectJsonFormat);
    out.key(QStringLiteral("forms"));
    writeNames(out, inspector.formFiles());
    out.key(QStringLiteral("images"));
    writeList(out, imagePaths(project));
    member(out, "language", project.language());
    out.key(QStringLiteral("modified"));
    out.value(inspector.isModified());
    member(out, "projectName", project.projectName());
    // The keywords in key order, as the members of an object always are.
    QStringList keywords = ProjectView::settingKeywords();
    keywords.sort();
    out.key(QStringLiteral("settings"));
    out.beginObject();
    for (const QString &keyword : std::as_const(keywords)) {
        out.key(keyword);
        const QMap<QString, QString> map = inspector.settings(keyword);
        out.beginObject();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            out.key(it.key());
            writeSettingNames(out, it.value());
        }
        out.endObject();
    }
    out.endObject();
    out.key(QStringLiteral("sources"));
    writeNames(out, inspector.sourceFiles());
    if (project.templte() == QLatin1String("subdirs")) {
        out.key(QStringLiteral("subdirs"));
        writeList(out, subdirNames(project));
    }
    member(out, "template", project.templte());
    out.key(QStringLiteral("unmanaged"));
    out.beginArray();
    for (const Project::UnmanagedStatement &st : project.unmanagedStatements()) {
        out.beginObject();
        out.key(QStringLiteral("keys"));
        writeList(out, st.keys);
        out.key(QStringLiteral("line"));
        out.value(st.line);
        member(out, "reason", st.reason);
        member(out, "text", st.text);
        out.endObject();
    }
    out.endArray();
    out.endObject();
}

void writeProjectSummary(Project &project, const std::function<void(const QByteArray &)> &sink)
{
    const ProjectView inspector(project);
    TextOut s(sink);
    s += line(QStringLiteral("Project"), project.projectName());
    s += line(QStringLiteral("File"), project.fileName());
    s += line(QStringLiteral("Language"), orNone(project.language()));
    s += line(QStringLiteral("Template"), orNone(project.templte()));
    if (!project.description().isEmpty())
        s += line(QStringLiteral("Description"), project.description());
    s += line(QStringLiteral("DBFILE"), orNone(project.databaseDescription()));

    // Key and value apart: the unscoped SOURCES and HEADERS of a large
    // project are long lines, not to be copied into another.
    QList<QPair<QString, QString>> settings;
    for (const QString &keyword : ProjectView::settingKeywords()) {
        const QMap<QString, QString> map = inspector.settings(keyword);
        for (const QString &scope : scopeOrder(map)) {
            const QString value = map.value(scope);
            if (value.isEmpty())
                continue;
            const QString key = statementKey(scope, keyword);
            settings.append({key.leftJustified(18) + QLatin1Char(' '), value});
        }
    }
    listBlock(s, QStringLiteral("Settings"), settings.size());
    for (const auto &setting : std::as_const(settings))
        s.addLine(QLatin1String("  "), setting.first, setting.second);

    QStringList custom;
    const QMap<QString, QString> customs = inspector.customSettings();
    for (const QString &key : inspector.customSettingKeys())
        custom.append(key + QStringLiteral(" = ") + customs.value(key));
    if (!inspector.customSettingKeys().isEmpty())
        listBlock(s, QStringLiteral("Custom settings"), custom);

    if (project.templte() == QLatin1String("subdirs"))
        listBlock(s, QStringLiteral("Subdirs"), subdirNames(project));
    memberBlock(s, QStringLiteral("Forms"), inspector.formFiles());
    memberBlock(s, QStringLiteral("Source files"), inspector.sourceFiles());
    listBlock(s, QStringLiteral("Images"), imagePaths(project));
    s += line(QStringLiteral("Unmanaged"), unmanagedSummary(project));

    const QList<DatabaseConnection *> list = project.databaseConnections();
    s += QStringLiteral("Connections (%1)%2\n")
             .arg(list.size())
             .arg(list.isEmpty() ? QString() : QStringLiteral(":"));
    for (const DatabaseConnection *c : list) {
        s += QStringLiteral("  %1: %2, database %3")
                 .arg(c->name, orNone(c->driver), orNone(c->databaseName));
        if (!c->userName.isEmpty())
            s += QStringLiteral(", user ") + c->userName;
        if (!c->hostName.isEmpty())
            s += QStringLiteral(", host ") + c->hostName;
        if (c->port != -1)
            s += QStringLiteral(", port %1").arg(c->port);
        s += '\n';
        for (const QString &table : c->tables)
            s += QStringLiteral("    ") + table + QStringLiteral(": ") +
                 c->fields.value(table).join(QStringLiteral(", ")) + QLatin1Char('\n');
    }
    s.flush();
}

QString catalogSummary(const DatabaseConnection &c)
{
    QString s = QStringLiteral("%1 (%2, %3): %4 tables\n")
                    .arg(c.name, c.driver, c.databaseName)
                    .arg(c.tables.size());
    for (const QString &table : c.tables) {
        const QStringList fields = c.fields.value(table);
        s +=
            QStringLiteral("  ") + table + QStringLiteral(": ") +
            (fields.isEmpty() ? QStringLiteral("(no fields)") : fields.join(QStringLiteral(", "))) +
            QLatin1Char('\n');
    }
    return s;
}
