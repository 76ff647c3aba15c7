// What `show` and `catalog` print about a project: one JSON object, or a
// short summary for people.
#ifndef FORMPROJECT_TOOL_PROJECTREPORT_H
#define FORMPROJECT_TOOL_PROJECTREPORT_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class DatabaseConnection;
class JsonStream;
class Project;

// The version of the JSON document's layout, in its "format" member; a
// change that could break a script reading it raises it.
inline constexpr int projectJsonFormat = 2;

// Writes the project as the model holds it, as one JSON object whose
// members are in key order. Null strings become JSON null, empty ones "".
// A setting's value is an array of its names. Not const: paths are made
// relative through the project.
void writeProjectJson(Project &project, JsonStream &out);
// A few lines per part of the project, for reading, handed to sink in
// pieces, as the bytes printOut would write.
void writeProjectSummary(Project &project, const std::function<void(const QByteArray &)> &sink);
// A connection's tables and fields, a line per table.
QString catalogSummary(const DatabaseConnection &connection);
// The connections with their tables and fields, as {"connections": [...]}
// with each connection as writeProjectJson writes it.
void writeCatalogJson(const QList<const DatabaseConnection *> &connections, JsonStream &out);

// The names of a setting's value ("-lm \"-L/my dir\"" gives two), split as
// the model reads a statement's values.
QStringList settingNames(const QString &value);
// The SUBDIRS of a subdirs project as its file lists them; empty for any
// other template.
QStringList subdirNames(const Project &project);

#endif
