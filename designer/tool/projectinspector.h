// Read-only views of the parts of a Project that have no accessor of their
// own: the member lists, the settings maps, the custom setting keys and the
// modified flag. The tool reports them; it changes them only through the
// project's own operations.
#ifndef FORMPROJECT_TOOL_PROJECTINSPECTOR_H
#define FORMPROJECT_TOOL_PROJECTINSPECTOR_H

#include "pixmapcollection.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class FormFile;
class Project;
class SourceFile;

class ProjectInspector
{
public:
    explicit ProjectInspector(const Project &project) : project(project) {}

    // In list order. The project owns the source files, not the forms.
    QList<FormFile *> formFiles() const;
    QList<SourceFile *> sourceFiles() const;
    // The image collection's records, in its order.
    QList<PixmapCollection::Pixmap> images() const;

    // The six keywords whose map settings() returns, in the writer's order.
    static QStringList settingKeywords();
    // Scope to value for one of settingKeywords(); empty for any other.
    QMap<QString, QString> settings(const QString &keyword) const;

    QStringList customSettingKeys() const;
    QMap<QString, QString> customSettings() const;

    bool isModified() const;

private:
    const Project &project;
};

#endif
