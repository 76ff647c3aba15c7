/*
 * Hands out a Project's internal containers by value, so changing a returned list or map leaves
 * the project as it was. The form and source file lists hold pointers, which still lead to the
 * very objects the project uses.
 */
#include "projectinspector.h"

#include "project.h"

QList<FormFile *> ProjectInspector::formFiles() const
{
    return project.formFiles_;
}

QList<SourceFile *> ProjectInspector::sourceFiles() const
{
    return project.sourceFiles_;
}

QList<PixmapCollection::Pixmap> ProjectInspector::images() const
{
    // A project may have no image collection; that reads as no images.
    return project.pixmapCollection_ ? project.pixmapCollection_->pixmaps()
                                     : QList<PixmapCollection::Pixmap>();
}

QStringList ProjectInspector::settingKeywords()
{
    // Keep in step with settings(): a keyword added only here would give an empty map there, with
    // no error.
    return {QStringLiteral("CONFIG"),      QStringLiteral("LIBS"),    QStringLiteral("DEFINES"),
            QStringLiteral("INCLUDEPATH"), QStringLiteral("SOURCES"), QStringLiteral("HEADERS")};
}

QMap<QString, QString> ProjectInspector::settings(const QString &keyword) const
{
    if (keyword == QLatin1String("CONFIG"))
        return project.configs_;
    if (keyword == QLatin1String("LIBS"))
        return project.libs_;
    if (keyword == QLatin1String("DEFINES"))
        return project.defines_;
    if (keyword == QLatin1String("INCLUDEPATH"))
        return project.includePaths_;
    if (keyword == QLatin1String("SOURCES"))
        return project.platformSources_;
    if (keyword == QLatin1String("HEADERS"))
        return project.platformHeaders_;
    return {};
}

QStringList ProjectInspector::customSettingKeys() const
{
    return project.customSettingKeys_;
}

QMap<QString, QString> ProjectInspector::customSettings() const
{
    return project.customSettings_;
}

bool ProjectInspector::isModified() const
{
    return project.modified_;
}
