/*
 * Hands out copies of a project's members, read through the reference the view holds; Qt's
 * containers share their data, so an unchanged copy costs little.
 */
#include "projectview.h"

#include "project.h"
#include "project_p.h"

QList<FormFile *> ProjectView::formFiles() const
{
    return project.formFiles_;
}

QList<SourceFile *> ProjectView::sourceFiles() const
{
    return project.sourceFiles_;
}

QList<PixmapCollection::Pixmap> ProjectView::images() const
{
    return project.pixmapCollection_ ? project.pixmapCollection_->pixmaps()
                                     : QList<PixmapCollection::Pixmap>();
}

QStringList ProjectView::settingKeywords()
{
    return scopedKeywords();
}

QMap<QString, QString> ProjectView::settings(const QString &keyword) const
{
    const ScopedSetting *s = findScopedSetting(keyword);
    // The setting found holds a pointer to a map member of the project, applied here to this one;
    // a null result means an unknown keyword.
    return s ? project.*s->values : QMap<QString, QString>();
}

QStringList ProjectView::customSettingKeys() const
{
    return project.customSettingKeys_;
}

QMap<QString, QString> ProjectView::customSettings() const
{
    return project.customSettings_;
}

bool ProjectView::isModified() const
{
    return project.modified_;
}
