#include "commands.h"

#include "commandline.h"
#include "console.h"
#include "databaseconnection.h"
#include "formfile.h"
#include "jsonstream.h"
#include "project.h"
#include "projectinspector.h"
#include "projectreport.h"
#include "sourcefile.h"
#include "toolhost.h"

#include <QMap>

namespace {

const char passwordVariable[] = "FORMPROJECT_PASSWORD";

int saved(ToolHost &host)
{
    return host.save() ? ExitSuccess : ExitFailure;
}

// The names of a command line once each, in order.
QStringList distinct(const QStringList &names)
{
    QStringList result;
    for (const QString &n : names)
        if (!result.contains(n))
            result.append(n);
    return result;
}

int showProject(ToolHost &host, const Invocation &inv)
{
    Project *p = host.openExisting(inv.file, ToolHost::Access::Read);
    if (!p)
        return ExitFailure;
    if (inv.flags.contains(QStringLiteral("--json"))) {
        JsonStream json(printOutBytes);
        writeProjectJson(*p, json);
        json.finish();
    } else {
        writeProjectSummary(*p, printOut);
    }
    return ExitSuccess;
}

int newProject(ToolHost &host, const Invocation &inv)
{
    Project *p = host.openNew(inv.file);
    if (!p)
        return ExitFailure;
    if (inv.has(QStringLiteral("--template")))
        p->setTemplate(inv.value(QStringLiteral("--template")));
    return saved(host);
}

int resaveProject(ToolHost &host, const Invocation &inv)
{
    if (!host.openExisting(inv.file, ToolHost::Access::Change))
        return ExitFailure;
    return saved(host);
}

int addForms(ToolHost &host, const Invocation &inv)
{
    Project *p = host.openExisting(inv.file, ToolHost::Access::Change);
    if (!p)
        return ExitFailure;
    const QStringList names = distinct(inv.arguments);
    for (const QString &name : names) {
        if (p->findFormFile(name)) {
            printError(name + QStringLiteral(": the project has this form already"));
            return ExitFailure;
        }
    }
    for (const QString &name : names)
        new FormFile(name, false, p); // registers itself with the project; the host owns it
    return saved(host);
}

int removeForms(ToolHost &host, const Invocation &inv)
{
    Project *p = host.openExisting(inv.file, ToolHost::Access::Change);
    if (!p)
        return ExitFailure;
    QList<FormFile *> forms;
    for (const QString &name : distinct(inv.arguments)) {
        FormFile *ff = p->findFormFile(name);
        if (!ff) {
            printError(name + QStringLiteral(": no such form in the project"));
            return ExitFailure;
        }
        forms.append(ff);
    }
    for (FormFile *ff : std::as_const(forms)) {
        if (!p->removeFormFile(ff)) {
            printError(ff->fileName() + QStringLiteral(": the form could not be closed"));
            return ExitFailure;
        }
        delete ff; // the project does not own its forms
    }
    return saved(host);
}

int addSources(ToolHost &host, const Invocation &inv)
{
    Project *p = host.openExisting(inv.file, ToolHost::Access::Change);
    if (!p)
        return ExitFailure;
    const QStringList names = distinct(inv.arguments);
    for (const QString &name : names) {
        if (p->findSourceFile(name)) {
            printError(name + QStringLiteral(": the project has this source file already"));
            return ExitFailure;
        }
    }
    for (const QString &name : names) {
        const auto *sf = new SourceFile(name, false, p); // registers itself; the project owns it
        if (!sf->readError().isEmpty()) {
            printError(sf->absFileName() + QStringLiteral(": cannot read the source file: ") +
                       sf->readError());
            return ExitFailure;
        }
    }
    return saved(host);
}

int removeSources(ToolHost &host, const Invocation &inv)
{
    Project *p = host.openExisting(inv.file, ToolHost::Access::Change);
    if (!p)
        return ExitFailure;
    QList<SourceFile *> sources;
    for (const QString &name : distinct(inv.arguments)) {
        SourceFile *sf = p->findSourceFile(name);
        if (!sf) {
            printError(name + QStringLiteral(": no such source file in the project"));
            return ExitFailure;
        }
        sources.append(sf);
    }
    for (SourceFile *sf : std::as_const(sources)) {
        const QString name = sf->fileName();
        if (!p->removeSourceFile(sf)) { // destroys it on success
            printError(name + QStringLiteral(": the source file could not be closed"));
            return ExitFailure;
        }
    }
    return saved(host);
}

int setSetting(ToolHost &host, const Invocation &inv)
{
    Project *p = host.openExisting(inv.file, ToolHost::Access::Change);
    if (!p)
        return ExitFailure;
    const QString setting = inv.arguments.at(0);
    const QString value = inv.arguments.at(1);
    const QString scope = inv.has(QStringLiteral("--scope")) ? inv.value(QStringLiteral("--scope"))
                                                             : QStringLiteral("(all)");
    if (setting == QLatin1String("CONFIG"))
        p->setConfig(scope, value);
    else if (setting == QLatin1String("LIBS"))
        p->setLibs(scope, value);
    else if (setting == QLatin1String("DEFINES"))
        p->setDefines(scope, value);
    else if (setting == QLatin1String("INCLUDEPATH"))
        p->setIncludePath(scope, value);
    else if (setting == QLatin1String("TEMPLATE"))
        p->setTemplate(value);
    else if (setting == QLatin1String("LANGUAGE"))
        p->setLanguage(value);
    else if (setting == QLatin1String("DBFILE"))
        p->setDatabaseDescription(value);
    else if (ProjectInspector(*p).customSettingKeys().contains(setting))
        p->setCustomSetting(setting, value);
    else {
        printError(QStringLiteral("set: unknown setting '") + setting +
                   QStringLiteral("' (see formproject set --help)"));
        return ExitUsage;
    }
    const int status = saved(host);
    // Without connections the model saves no DBFILE; it answers what it kept.
    if (status == ExitSuccess && setting == QLatin1String("DBFILE") &&
        p->databaseDescription() != value) {
        printError(QStringLiteral("set: DBFILE: the project has no database connections, so it "
                                  "was saved without DBFILE; add a connection first"));
        return ExitFailure;
    }
    return status;
}

int addConnection(ToolHost &host, const Invocation &inv)
{
    Project *p = host.openExisting(inv.file, ToolHost::Access::Change);
    if (!p)
        return ExitFailure;
    const QString name = inv.arguments.at(0);
    if (p->databaseConnection(name)) {
        printError(name + QStringLiteral(": the project has a connection of this name already"));
        return ExitFailure;
    }
    auto *c = new DatabaseConnection(p); // the host owns it
    c->name = name;
    c->driver = inv.value(QStringLiteral("--driver"));
    c->databaseName = inv.value(QStringLiteral("--database"));
    c->userName = inv.value(QStringLiteral("--user"));
    c->hostName = inv.value(QStringLiteral("--host"));
    // -1 is the SQL layer's "the driver's default port".
    c->port = inv.has(QStringLiteral("--port")) ? inv.value(QStringLiteral("--port")).toInt() : -1;
    p->addDatabaseConnection(c);
    return saved(host);
}

int removeConnection(ToolHost &host, const Invocation &inv)
{
    Project *p = host.openExisting(inv.file, ToolHost::Access::Change);
    if (!p)
        return ExitFailure;
    const QString name = inv.arguments.at(0);
    if (!p->databaseConnection(name)) {
        printError(name + QStringLiteral(": no such connection in the project"));
        return ExitFailure;
    }
    p->removeDatabaseConnection(name);
    return saved(host);
}

// A name as an error line can show it: control characters as \\uXXXX.
QString visibleName(const QString &name)
{
    QString out;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.isSurrogate() || c.unicode() >= 0xFFFE)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString oneLine(const QString &errorText)
{
    QStringList parts;
    for (const QString &part : errorText.split(QLatin1Char('\n')))
        if (!part.trimmed().isEmpty())
            parts.append(part.trimmed());
    return parts.isEmpty() ? QStringLiteral("unknown error") : parts.join(QStringLiteral("; "));
}

int readCatalog(ToolHost &host, const Invocation &inv)
{
    Project *p = host.openExisting(inv.file, ToolHost::Access::Change);
    if (!p)
        return ExitFailure;
    QList<DatabaseConnection *> connections;
    const bool named = !inv.arguments.isEmpty();
    if (!named) {
        connections = p->databaseConnections();
        if (connections.isEmpty()) {
            printError(p->fileName() + QStringLiteral(": the project has no database connections"));
            return ExitFailure;
        }
    } else {
        DatabaseConnection *c = p->databaseConnection(inv.arguments.at(0));
        if (!c) {
            printError(inv.arguments.at(0) + QStringLiteral(": no such connection in the project"));
            return ExitFailure;
        }
        connections.append(c);
    }

    // The password goes only to the connection the user named: the
    // connections file, and the hosts in it, may come from anyone.
    const bool havePassword = qEnvironmentVariableIsSet(passwordVariable);
    bool allRead = true;
    QStringList withoutPassword;
    for (DatabaseConnection *c : std::as_const(connections)) {
        if (named && havePassword)
            c->password = qEnvironmentVariable(passwordVariable);
        if (!c->refreshCatalog()) {
            printError(c->name + QStringLiteral(": cannot read the catalog: ") +
                       oneLine(c->lastErrorText));
            if (!named && havePassword)
                withoutPassword.append(c->name);
            allRead = false;
            continue;
        }
        for (const QString &left : std::as_const(c->leftOutOfCatalog))
            printError(c->name + QStringLiteral(": left out of the catalog: \"") +
                       visibleName(left) +
                       QStringLiteral("\": the connections file cannot hold its name"));
        printOut(catalogSummary(*c));
    }
    if (!withoutPassword.isEmpty())
        printError(QStringLiteral("skipped, tried without a password: ") +
                   withoutPassword.join(QStringLiteral(", ")) + QStringLiteral("; ") +
                   QLatin1String(passwordVariable) +
                   QStringLiteral(" goes only to a connection named on the command line"));
    p->saveConnections();
    if (!host.connectionsSaved())
        return ExitFailure;
    return allRead ? ExitSuccess : ExitFailure;
}

} // namespace

int runCommand(const Invocation &inv)
{
    using Command = int (*)(ToolHost &, const Invocation &);
    static const QMap<QString, Command> table = {
        {QStringLiteral("show"), showProject},
        {QStringLiteral("new"), newProject},
        {QStringLiteral("resave"), resaveProject},
        {QStringLiteral("add-form"), addForms},
        {QStringLiteral("remove-form"), removeForms},
        {QStringLiteral("add-source"), addSources},
        {QStringLiteral("remove-source"), removeSources},
        {QStringLiteral("set"), setSetting},
        {QStringLiteral("add-connection"), addConnection},
        {QStringLiteral("remove-connection"), removeConnection},
        {QStringLiteral("catalog"), readCatalog},
    };
    const Command command = table.value(inv.command, nullptr);
    if (!command) {
        printError(QStringLiteral("unknown command '") + inv.command + QLatin1Char('\''));
        return ExitUsage;
    }
    ToolHost host(inv.language, inv.customKeys);
    return command(host, inv);
}
