#include "projectview.h"

#include "project.h"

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
    return {QStringLiteral("CONFIG"),      QStringLiteral("LIBS"),    QStringLiteral("DEFINES"),
            QStringLiteral("INCLUDEPATH"), QStringLiteral("SOURCES"), QStringLiteral("HEADERS")};
}

QMap<QString, QString> ProjectView::settings(const QString &keyword) const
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
