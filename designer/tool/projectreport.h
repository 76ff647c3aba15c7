// What `show` and `catalog` print about a project: one JSON object, or a
// short summary for people.
#ifndef FORMPROJECT_TOOL_PROJECTREPORT_H
#define FORMPROJECT_TOOL_PROJECTREPORT_H

#include <QByteArray>
#include <QString>

#include <functional>

class DatabaseConnection;
class JsonStream;
class Project;

// Writes the project as the model holds it, as one JSON object whose
// members are in key order. Null strings become JSON null, empty ones "".
// Not const: paths are made relative through the project.
void writeProjectJson(Project &project, JsonStream &out);
// A few lines per part of the project, for reading, handed to sink in
// pieces, as the bytes printOut would write.
void writeProjectSummary(Project &project, const std::function<void(const QByteArray &)> &sink);
// A connection's tables and fields, a line per table.
QString catalogSummary(const DatabaseConnection &connection);

#endif
