#include "project.h"

QString Project::qualifiedName(QObject *)
{
    // stub: implemented by object locations
    return QString();
}

bool Project::hasParentObject(QObject *)
{
    // stub: implemented by object locations
    return false;
}

QString Project::locationOfObject(QObject *)
{
    // stub: implemented by object locations
    return QString();
}

void Project::addAndEditFunction(const QString &, const QString &, bool)
{
    // stub: implemented by object locations
}
