// The platform-scoped build settings of a project (CONFIG, LIBS, DEFINES,
// INCLUDEPATH and the extra SOURCES and HEADERS), and the custom settings
// whose keys come from the language's settings plug-in.
#include "project.h"

#include "metadatabase.h"
#include "pluginmanager.h"
#include "project_p.h"
#include "projectsettingsinterface.h"
#include "statements.h"

const QStringList &platformScopes()
{
    static const QStringList scopes{allScope, QStringLiteral("win32"), QStringLiteral("unix"),
                                    QStringLiteral("mac")};
    return scopes;
}

QString statementKey(const QString &scope, const QString &setting)
{
    if (scope == allScope)
        return setting;
    return scope + QLatin1Char(':') + setting;
}

const QList<ScopedSetting> &scopedSettings()
{
    static const QList<ScopedSetting> settings = {
        {QStringLiteral("CONFIG"), &Project::configs_, &Project::setConfig},
        {QStringLiteral("LIBS"), &Project::libs_, &Project::setLibs},
        {QStringLiteral("DEFINES"), &Project::defines_, &Project::setDefines},
        {QStringLiteral("INCLUDEPATH"), &Project::includePaths_, &Project::setIncludePath},
        {QStringLiteral("SOURCES"), &Project::platformSources_, nullptr},
        {QStringLiteral("HEADERS"), &Project::platformHeaders_, nullptr},
    };
    return settings;
}

const ScopedSetting *findScopedSetting(const QString &keyword)
{
    for (const ScopedSetting &s : scopedSettings())
        if (s.keyword == keyword)
            return &s;
    return nullptr;
}

QString Project::config(const QString &platform) const
{
    return configs_.value(platform);
}

QString Project::libs(const QString &platform) const
{
    return libs_.value(platform);
}

QString Project::defines(const QString &platform) const
{
    return defines_.value(platform);
}

QString Project::includePath(const QString &platform) const
{
    return includePaths_.value(platform);
}

QString Project::customSetting(const QString &key) const
{
    return customSettings_.value(key);
}

void Project::setConfig(const QString &platform, const QString &value)
{
    configs_.insert(platform, value);
}

void Project::setLibs(const QString &platform, const QString &value)
{
    libs_.insert(platform, value);
}

void Project::setDefines(const QString &platform, const QString &value)
{
    defines_.insert(platform, value);
}

void Project::setIncludePath(const QString &platform, const QString &value)
{
    QString &stored = includePaths_[platform];
    if (stored == value)
        return;
    stored = value;
    modified_ = true;
}

void Project::setCustomSetting(const QString &key, const QString &value)
{
    customSettings_.insert(key, value);
    modified_ = true;
}

void Project::readPlatformSettings(const QString &contents, const QString &setting,
                                  QMap<QString, QString> &map)
{
    // The four scoped keywords are looked for in one pass over the text.
    QStringList keys;
    for (const QString &scope : platformScopes())
        keys.append(statementKey(scope, setting));
    const QList<QStringList> values = parse_multiline_parts(contents, keys);
    for (qsizetype i = 0; i < keys.size(); ++i)
        map.insert(platformScopes().at(i), values.at(i).join(QLatin1Char(' ')));
}

void Project::writePlatformSettings(QString &text, const QString &setting,
                                   const QMap<QString, QString> &map)
{
    // With a language plug-in, the writer lists the project's source files
    // under the plug-in's own keywords instead of the unscoped value.
    const bool skipAll = (setting == QLatin1String("SOURCES") || setting == QLatin1String("HEADERS"))
                         && MetaDataBase::languageInterface(language_);
    for (const QString &scope : platformScopes()) {
        if (skipAll && scope == allScope)
            continue;
        const auto it = map.constFind(scope);
        if (it == map.constEnd() || it->isEmpty())
            continue;
        // A line end inside the value would end the statement early and
        // leave the rest as a stray line, so the statement stays on one line.
        QString value = *it;
        value.replace(QLatin1Char('\n'), QLatin1Char(' '));
        text += statementKey(scope, setting);
        text += QLatin1String("\t+= ");
        text += value;
        text += QLatin1String("\n\n");
    }
}

void Project::removePlatformSettings(QString &contents, const QString &setting)
{
    // Scoped keys go first: until they are gone, the first occurrence of the
    // bare keyword may be the one inside "win32:LIBS", which starts no line.
    static const QStringList order{QStringLiteral("win32"), QStringLiteral("unix"),
                                   QStringLiteral("mac"), allScope};
    for (const QString &scope : order)
        remove_statement(contents, statementKey(scope, setting));
}

void Project::updateCustomSettings()
{
    if (!settingsPluginManager_)
        return;
    ProjectSettingsInterface *iface = settingsPluginManager_->queryInterface(language_);
    if (!iface)
        return;
    customSettingKeys_ = iface->customSettingNames();
    customSettings_.clear();
    iface->release();
}
