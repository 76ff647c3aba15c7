// The platform-scoped build settings of a project (CONFIG, LIBS, DEFINES,
// INCLUDEPATH and the extra SOURCES and HEADERS), and the custom settings
// whose keys come from the language's settings plug-in.
#include "project.h"

#include "pluginmanager.h"
#include "project_p.h"
#include "projectsettingsinterface.h"
#include "statements.h"

#include <algorithm>

const QStringList &platformScopes()
{
    static const QStringList scopes = [] {
        QStringList all{allScope};
        for (QLatin1String scope : namedScopes)
            all.append(scope);
        return all;
    }();
    return scopes;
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

const QList<SingleSetting> &singleSettings()
{
    static const QList<SingleSetting> settings = {
        {QStringLiteral("TEMPLATE"), &Project::setTemplate},
        {QStringLiteral("LANGUAGE"), &Project::setLanguage},
        {QStringLiteral("DBFILE"), &Project::setDatabaseDescription},
    };
    return settings;
}

namespace {

template <class Setting> const Setting *findIn(const QList<Setting> &table, const QString &keyword)
{
    for (const Setting &s : table)
        if (s.keyword == keyword)
            return &s;
    return nullptr;
}

template <class Setting> QStringList keywordsOf(const QList<Setting> &table)
{
    QStringList keywords;
    keywords.reserve(table.size());
    for (const Setting &s : table)
        keywords.append(s.keyword);
    return keywords;
}

} // namespace

const ScopedSetting *findScopedSetting(const QString &keyword)
{
    return findIn(scopedSettings(), keyword);
}

QStringList scopedKeywords()
{
    return keywordsOf(scopedSettings());
}

const SingleSetting *findSingleSetting(const QString &keyword)
{
    return findIn(singleSettings(), keyword);
}

QStringList singleKeywords()
{
    return keywordsOf(singleSettings());
}

namespace {

// words joined by blanks. QStringList::join appends word by word, which for
// the unscoped file lists of a large project costs more than reading them.
QString joinedByBlanks(const QStringList &words)
{
    qsizetype size = words.size() - 1;
    for (const QString &word : words)
        size += word.size();
    // Null when there is nothing to join, as join() answers.
    if (size <= 0)
        return QString();
    QString joined(size, Qt::Uninitialized);
    QChar *out = joined.data();
    for (const QString &word : words) {
        if (out != joined.data())
            *out++ = QLatin1Char(' ');
        out = std::copy(word.cbegin(), word.cend(), out);
    }
    return joined;
}

} // namespace

QStringList memberListKeywords()
{
    QStringList keywords;
    for (const ScopedSetting &s : scopedSettings())
        if (!s.set)
            keywords.append(s.keyword);
    return keywords;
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
    readPlatformSettings(ProjectStatements(contents, {setting}), setting, map);
}

void Project::readPlatformSettings(const ProjectStatements &index, const QString &setting,
                                   QMap<QString, QString> &map)
{
    for (const QString &scope : platformScopes()) {
        QStringList values;
        bool assigned = false;
        const QString key = statementKey(scope, setting);
        index.values(setting, scope == allScope ? QString() : scope, &values, &assigned, true);
        if (assigned)
            assignedKeys_.insert(key);
        else
            assignedKeys_.remove(key);
        map.insert(scope, joinedByBlanks(values));
    }
}

void Project::writePlatformSettings(QString &text, const QString &setting,
                                    const QMap<QString, QString> &map)
{
    // With a language plug-in, the writer lists the project's source files
    // under the plug-in's own keywords instead of the unscoped value.
    const bool skipAll = memberListKeywords().contains(setting) && languagePlugin();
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
        const QString key = statementKey(scope, setting);
        text += key;
        // A file that assigned the setting keeps doing so: appending would
        // bring back the build tool's defaults.
        text += assignedKeys_.contains(key) ? QLatin1String("\t= ") : QLatin1String("\t+= ");
        text += value;
        text += QLatin1String("\n\n");
    }
}

void Project::removePlatformSettings(QString &contents, const QString &setting)
{
    contents = ProjectStatements(contents, {setting}, ProjectStatements::PositionsOnly)
                   .keptText({setting});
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
