#include "project.h"

QString Project::config(const QString &) const
{
    // stub: implemented by platform settings
    return QString();
}

QString Project::libs(const QString &) const
{
    // stub: implemented by platform settings
    return QString();
}

QString Project::defines(const QString &) const
{
    // stub: implemented by platform settings
    return QString();
}

QString Project::includePath(const QString &) const
{
    // stub: implemented by platform settings
    return QString();
}

QString Project::customSetting(const QString &) const
{
    // stub: implemented by platform settings
    return QString();
}

void Project::setConfig(const QString &, const QString &)
{
    // stub: implemented by platform settings
}

void Project::setLibs(const QString &, const QString &)
{
    // stub: implemented by platform settings
}

void Project::setDefines(const QString &, const QString &)
{
    // stub: implemented by platform settings
}

void Project::setIncludePath(const QString &, const QString &)
{
    // stub: implemented by platform settings
}

void Project::setCustomSetting(const QString &, const QString &)
{
    // stub: implemented by platform settings
}

void Project::readPlatformSettings(const QString &, const QString &, QMap<QString, QString> &)
{
    // stub: implemented by platform settings
}

void Project::writePlatformSettings(QString &, const QString &, const QMap<QString, QString> &)
{
    // stub: implemented by platform settings
}

void Project::removePlatformSettings(QString &, const QString &)
{
    // stub: implemented by platform settings
}

void Project::updateCustomSettings()
{
    // stub: implemented by platform settings
}
