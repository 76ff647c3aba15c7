#include "projectreport.h"

#include "databaseconnection.h"
#include "formfile.h"
#include "project.h"
#include "project_p.h"
#include "projectview.h"
#include "sourcefile.h"

#include <QJsonArray>
#include <QJsonValue>

namespace {

QJsonValue text(const QString &s)
{
    return s.isNull() ? QJsonValue() : QJsonValue(s);
}

QJsonObject mapJson(const QMap<QString, QString> &map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), text(it.value()));
    return object;
}

QJsonArray listJson(const QStringList &list)
{
    QJsonArray array;
    for (const QString &s : list)
        array.append(text(s));
    return array;
}

QStringList formNames(const Project &project)
{
    QStringList names;
    const QList<FormFile *> forms = ProjectView(project).formFiles();
    for (const FormFile *ff : forms)
        names.append(ff->fileName());
    return names;
}

QStringList sourceNames(const Project &project)
{
    QStringList names;
    const QList<SourceFile *> sources = ProjectView(project).sourceFiles();
    for (const SourceFile *sf : sources)
        names.append(sf->fileName());
    return names;
}

QStringList imagePaths(Project &project)
{
    QStringList paths;
    const QList<PixmapCollection::Pixmap> images = ProjectView(project).images();
    for (const PixmapCollection::Pixmap &image : images)
        paths.append(project.makeRelative(image.absname));
    return paths;
}

QJsonObject connectionJson(const DatabaseConnection &c)
{
    QJsonArray tables;
    for (const QString &table : c.tables) {
        QJsonObject t;
        t.insert(QStringLiteral("name"), text(table));
        t.insert(QStringLiteral("fields"), listJson(c.fields.value(table)));
        tables.append(t);
    }
    QJsonObject object;
    object.insert(QStringLiteral("name"), text(c.name));
    object.insert(QStringLiteral("driver"), text(c.driver));
    object.insert(QStringLiteral("database"), text(c.databaseName));
    object.insert(QStringLiteral("username"), text(c.userName));
    object.insert(QStringLiteral("hostname"), text(c.hostName));
    object.insert(QStringLiteral("port"), c.port);
    object.insert(QStringLiteral("tables"), tables);
    return object;
}

// The scopes in the order the project file lists them, then any others.
QStringList scopeOrder(const QMap<QString, QString> &map)
{
    QStringList order = platformScopes();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (!order.contains(it.key()))
            order.append(it.key());
    return order;
}

QString orNone(const QString &s)
{
    return s.isEmpty() ? QStringLiteral("(none)") : s;
}

QString line(const QString &label, const QString &value)
{
    return QStringLiteral("%1 %2\n").arg(label + QLatin1Char(':'), -13).arg(value);
}

QString listBlock(const QString &title, const QStringList &items)
{
    QString s = QStringLiteral("%1 (%2)%3\n")
                    .arg(title)
                    .arg(items.size())
                    .arg(items.isEmpty() ? QString() : QStringLiteral(":"));
    for (const QString &item : items)
        s += QStringLiteral("  ") + item + QLatin1Char('\n');
    return s;
}

} // namespace

QJsonObject projectJson(Project &project)
{
    const ProjectView inspector(project);
    QJsonObject settings;
    for (const QString &keyword : ProjectView::settingKeywords())
        settings.insert(keyword, mapJson(inspector.settings(keyword)));
    QJsonArray connections;
    const QList<DatabaseConnection *> list = project.databaseConnections();
    for (const DatabaseConnection *c : list)
        connections.append(connectionJson(*c));

    QJsonObject object;
    object.insert(QStringLiteral("fileName"), text(project.fileName()));
    object.insert(QStringLiteral("projectName"), text(project.projectName()));
    object.insert(QStringLiteral("language"), text(project.language()));
    object.insert(QStringLiteral("template"), text(project.templte()));
    object.insert(QStringLiteral("description"), text(project.description()));
    object.insert(QStringLiteral("databaseFile"), text(project.databaseDescription()));
    object.insert(QStringLiteral("settings"), settings);
    object.insert(QStringLiteral("custom"), mapJson(inspector.customSettings()));
    object.insert(QStringLiteral("forms"), listJson(formNames(project)));
    object.insert(QStringLiteral("sources"), listJson(sourceNames(project)));
    object.insert(QStringLiteral("images"), listJson(imagePaths(project)));
    object.insert(QStringLiteral("connections"), connections);
    object.insert(QStringLiteral("modified"), inspector.isModified());
    return object;
}

QString projectSummary(Project &project)
{
    const ProjectView inspector(project);
    QString s;
    s += line(QStringLiteral("Project"), project.projectName());
    s += line(QStringLiteral("File"), project.fileName());
    s += line(QStringLiteral("Language"), orNone(project.language()));
    s += line(QStringLiteral("Template"), orNone(project.templte()));
    if (!project.description().isEmpty())
        s += line(QStringLiteral("Description"), project.description());
    s += line(QStringLiteral("DBFILE"), orNone(project.databaseDescription()));

    QStringList settings;
    for (const QString &keyword : ProjectView::settingKeywords()) {
        const QMap<QString, QString> map = inspector.settings(keyword);
        for (const QString &scope : scopeOrder(map)) {
            const QString value = map.value(scope);
            if (value.isEmpty())
                continue;
            const QString key = statementKey(scope, keyword);
            settings.append(QStringLiteral("%1 %2").arg(key, -18).arg(value));
        }
    }
    s += listBlock(QStringLiteral("Settings"), settings);

    QStringList custom;
    const QMap<QString, QString> customs = inspector.customSettings();
    for (const QString &key : inspector.customSettingKeys())
        custom.append(key + QStringLiteral(" = ") + customs.value(key));
    if (!inspector.customSettingKeys().isEmpty())
        s += listBlock(QStringLiteral("Custom settings"), custom);

    s += listBlock(QStringLiteral("Forms"), formNames(project));
    s += listBlock(QStringLiteral("Source files"), sourceNames(project));
    s += listBlock(QStringLiteral("Images"), imagePaths(project));

    const QList<DatabaseConnection *> list = project.databaseConnections();
    s += QStringLiteral("Connections (%1)%2\n")
             .arg(list.size())
             .arg(list.isEmpty() ? QString() : QStringLiteral(":"));
    for (const DatabaseConnection *c : list) {
        s += QStringLiteral("  %1: %2, database %3")
                 .arg(c->name, orNone(c->driver), orNone(c->databaseName));
        if (!c->userName.isEmpty())
            s += QStringLiteral(", user ") + c->userName;
        if (!c->hostName.isEmpty())
            s += QStringLiteral(", host ") + c->hostName;
        if (c->port != -1)
            s += QStringLiteral(", port %1").arg(c->port);
        s += QLatin1Char('\n');
        for (const QString &table : c->tables)
            s += QStringLiteral("    ") + table + QStringLiteral(": ") +
                 c->fields.value(table).join(QStringLiteral(", ")) + QLatin1Char('\n');
    }
    return s;
}

QString catalogSummary(const DatabaseConnection &c)
{
    QString s = QStringLiteral("%1 (%2, %3): %4 tables\n")
                    .arg(c.name, c.driver, c.databaseName)
                    .arg(c.tables.size());
    for (const QString &table : c.tables) {
        const QStringList fields = c.fields.value(table);
        s +=
            QStringLiteral("  ") + table + QStringLiteral(": ") +
            (fields.isEmpty() ? QStringLiteral("(no fields)") : fields.join(QStringLiteral(", "))) +
            QLatin1Char('\n');
    }
    return s;
}
