// What `show` and `catalog` print about a project: one JSON object, or a
// short summary for people.
#ifndef FORMPROJECT_TOOL_PROJECTREPORT_H
#define FORMPROJECT_TOOL_PROJECTREPORT_H

#include <QJsonObject>
#include <QString>

class DatabaseConnection;
class Project;

// The project as the model holds it. Null strings become JSON null, empty
// ones "". Not const: paths are made relative through the project.
QJsonObject projectJson(Project &project);
// A few lines per part of the project, for reading.
QString projectSummary(Project &project);
// A connection's tables and fields, a line per table.
QString catalogSummary(const DatabaseConnection &connection);

#endif
