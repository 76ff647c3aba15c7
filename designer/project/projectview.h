// A read-only view of the parts of a Project that have no accessor of their
// own: the member lists, the scoped settings, the custom settings and the
// modified flag. Any host may report them through this; it changes them only
// through the project's own operations.
//
//   for (FormFile *ff : ProjectView(project).formFiles())
//       names.append(ff->fileName());
#ifndef FORMPROJECT_PROJECTVIEW_H
#define FORMPROJECT_PROJECTVIEW_H

#include "pixmapcollection.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class FormFile;
class Project;
class SourceFile;

class ProjectView
{
public:
    // The view refers to project, which must outlive it.
    explicit ProjectView(const Project &project) : project(project) {}

    // Copies of the lists, in list order. The project owns the source files,
    // not the forms.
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

    // True until a save wrote the project file.
    bool isModified() const;

private:
    const Project &project;
};

#endif
