// What `check` reports about a project: the things in its file that a
// maintainer should look at, each tied to the line it stands on so that an
// editor can jump there.
#ifndef FORMPROJECT_TOOL_PROJECTCHECK_H
#define FORMPROJECT_TOOL_PROJECTCHECK_H

#include <QList>
#include <QString>

class Project;

struct Finding
{
    int line; // 1-based; 0 when the finding belongs to no line
    QString message;
};

// The findings of a loaded project, in line order: the statements that
// set or may change a key without the model managing them, members missing on
// disk, forms without ".ui" and ".ui" files among the sources, member names
// the file cannot hold as written, a language without a plug-in, and a
// DBFILE that names no file. Reads the project file; writes nothing.
QList<Finding> projectFindings(Project &project);

#endif
