#include "commands.h"

#include "commandline.h"
#include "console.h"
#include "databaseconnection.h"
#include "formfile.h"
#include "jsonstream.h"
#include "project.h"
#include "project_p.h"
#include "projectreport.h"
#include "projectview.h"
#include "sourcefile.h"
#include "toolhost.h"
#include "visibletext.h"

namespace {

const char passwordVariable[] = "FORMPROJECT_PASSWORD";

// The scoped settings that `set` changes; the others follow the members.
QStringList settableScopedSettings()
{
    QStringList keywords;
    for (const ScopedSetting &s : scopedSettings())
        if (s.set)
            keywords.append(s.keyword);
    return keywords;
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QStringList quoted(const QStringList &texts)
{
    QStringList out;
    for (const QString &t : texts)
        out.append(quoted(t));
    return out;
}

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

int showProject(ToolHost &, Project *p, const Invocation &inv)
{
    if (inv.flags.contains(QStringLiteral("--json"))) {
        JsonStream json(printOutBytes);
        writeProjectJson(*p, json);
        json.finish();
    } else {
        writeProjectSummary(*p, printOutBytes);
    }
    return ExitSuccess;
}

int newProject(ToolHost &host, Project *p, const Invocation &inv)
{
    if (inv.has(QStringLiteral("--template")))
        p->setTemplate(inv.value(QStringLiteral("--template")));
    return saved(host);
}

int resaveProject(ToolHost &host, Project *, const Invocation &)
{
    return saved(host);
}

// The forms: the host owns them, so a removed form is deleted here.
struct FormMembers
{
    using Member = FormFile;
    static constexpr const char *noun = "form";
    static FormFile *find(Project &p, const QString &name) { return p.findFormFile(name); }
    static bool add(Project &p, const QString &name)
    {
        new FormFile(name, false, &p); // registers itself with the project; the host owns it
        return true;
    }
    static bool remove(Project &p, FormFile *ff)
    {
        if (!p.removeFormFile(ff))
            return false;
        delete ff;
        return true;
    }
};

// The source files: the project owns them, and destroys a removed one.
struct SourceMembers
{
    using Member = SourceFile;
    static constexpr const char *noun = "source file";
    static SourceFile *find(Project &p, const QString &name) { return p.findSourceFile(name); }
    static bool add(Project &p, const QString &name)
    {
        const auto *sf = new SourceFile(name, false, &p); // registers itself; the project owns it
        if (!sf->readError().isEmpty()) {
            printError(sf->absFileName() + QStringLiteral(": cannot read the source file: ") +
                       sf->readError());
            return false;
        }
        return true;
    }
    static bool remove(Project &p, SourceFile *sf) { return p.removeSourceFile(sf); }
};

// Adds every named member, or none when the project lists one already.
template <typename Kind> int addMembers(ToolHost &host, Project *p, const Invocation &inv)
{
    const QStringList names = distinct(inv.arguments);
    for (const QString &name : names) {
        if (Kind::find(*p, name)) {
            printError(
                name +
                QStringLiteral(": the project has this %1 already").arg(QLatin1String(Kind::noun)));
            return ExitFailure;
        }
    }
    for (const QString &name : names)
        if (!Kind::add(*p, name))
            return ExitFailure;
    return saved(host);
}

// Removes every named member, or none when the project lacks one.
template <typename Kind> int removeMembers(ToolHost &host, Project *p, const Invocation &inv)
{
    QList<typename Kind::Member *> members;
    for (const QString &name : distinct(inv.arguments)) {
        typename Kind::Member *member = Kind::find(*p, name);
        if (!member) {
            printError(
                name +
                QStringLiteral(": no such %1 in the project").arg(QLatin1String(Kind::noun)));
            return ExitFailure;
        }
        members.append(member);
    }
    for (typename Kind::Member *member : std::as_const(members)) {
        const QString name = member->fileName(); // a removed member may be gone
        if (!Kind::remove(*p, member)) {
            printError(
                name +
                QStringLiteral(": the %1 could not be closed").arg(QLatin1String(Kind::noun)));
            return ExitFailure;
        }
    }
    return saved(host);
}

int setSetting(ToolHost &host, Project *p, const Invocation &inv)
{
    const QString setting = inv.arguments.at(0);
    const QString value = inv.arguments.at(1);
    const QString scope =
        inv.has(QStringLiteral("--scope")) ? inv.value(QStringLiteral("--scope")) : allScope;
    const ScopedSetting *scoped = findScopedSetting(setting);
    if (scoped && scoped->set)
        (p->*scoped->set)(scope, value);
    else if (setting == QLatin1String("TEMPLATE"))
        p->setTemplate(value);
    else if (setting == QLatin1String("LANGUAGE"))
        p->setLanguage(value);
    else if (setting == QLatin1String("DBFILE"))
        p->setDatabaseDescription(value);
    else if (ProjectView(*p).customSettingKeys().contains(setting))
        p->setCustomSetting(setting, value);
    else {
        printError(QStringLiteral("set: unknown setting '") + setting +
                   QStringLiteral("' (see formproject set --help)"));
        return ExitUsage;
    }
    const int status = saved(host);
    // The model answers which DBFILE it saved.
    if (status == ExitSuccess && setting == QLatin1String("DBFILE") &&
        p->databaseDescription() != value) {
        printError(QStringLiteral("set: DBFILE: the project has no database connections, so it "
                                  "was saved without DBFILE; add a connection first"));
        return ExitFailure;
    }
    return status;
}

int addConnection(ToolHost &host, Project *p, const Invocation &inv)
{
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

int removeConnection(ToolHost &host, Project *p, const Invocation &inv)
{
    const QString name = inv.arguments.at(0);
    if (!p->databaseConnection(name)) {
        printError(name + QStringLiteral(": no such connection in the project"));
        return ExitFailure;
    }
    p->removeDatabaseConnection(name);
    return saved(host);
}

QString oneLine(const QString &errorText)
{
    QStringList parts;
    for (const QString &part : errorText.split(QLatin1Char('\n')))
        if (!part.trimmed().isEmpty())
            parts.append(part.trimmed());
    return parts.isEmpty() ? QStringLiteral("unknown error") : parts.join(QStringLiteral("; "));
}

int readCatalog(ToolHost &host, Project *p, const Invocation &inv)
{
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
                       visibleText(left) +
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

const QList<CommandSpec> &commandTable()
{
    static const QList<CommandSpec> list = {
        {QStringLiteral("show"),
         QString(),
         QStringLiteral("print what the project holds"),
         QStringLiteral("Print the project as the model read it: its name, language, template,\n"
                        "settings, forms, source files, images and database connections."),
         0,
         0,
         {{QStringLiteral("--json"), QString(),
           QStringLiteral("print one JSON object instead of a summary")}},
         {},
         Opening::Read,
         showProject},
        {QStringLiteral("new"),
         QString(),
         QStringLiteral("create a project file that does not exist yet"),
         QStringLiteral(
             "Write a new, empty project to FILE.pro. It is an error if the file exists."),
         0,
         0,
         {{QStringLiteral("--template"), QStringLiteral("NAME"),
           QStringLiteral("the project's TEMPLATE (default \"app\")")}},
         {},
         Opening::New,
         newProject},
        {QStringLiteral("resave"),
         QString(),
         QStringLiteral("rewrite the project file from the model"),
         QStringLiteral("Load the project and save it again: the generated statements come first,\n"
                        "the hand-written rest of the file is kept after them."),
         0,
         0,
         {},
         {},
         Opening::Change,
         resaveProject},
        {QStringLiteral("add-form"),
         QStringLiteral("NAME.ui..."),
         QStringLiteral("add forms to the project"),
         QStringLiteral("Add each named form to the project's FORMS. A form that the project\n"
                        "lists already is an error, and then nothing is added."),
         1,
         -1,
         {},
         {},
         Opening::Change,
         addMembers<FormMembers>},
        {QStringLiteral("remove-form"),
         QStringLiteral("NAME.ui..."),
         QStringLiteral("remove forms from the project"),
         QStringLiteral(
             "Remove each named form from the project. The form files stay on disk.\n"
             "A name the project does not list is an error, and then nothing is removed."),
         1,
         -1,
         {},
         {},
         Opening::Change,
         removeMembers<FormMembers>},
        {QStringLiteral("add-source"),
         QStringLiteral("NAME..."),
         QStringLiteral("add source files to the project"),
         QStringLiteral("Add each named source file to the project. The language decides the\n"
                        "statement it is listed under (for C++: SOURCES or HEADERS). A file that\n"
                        "the project lists already is an error, and then nothing is added."),
         1,
         -1,
         {},
         {},
         Opening::Change,
         addMembers<SourceMembers>},
        {QStringLiteral("remove-source"),
         QStringLiteral("NAME..."),
         QStringLiteral("remove source files from the project"),
         QStringLiteral(
             "Remove each named source file from the project. The files stay on disk.\n"
             "A name the project does not list is an error, and then nothing is removed."),
         1,
         -1,
         {},
         {},
         Opening::Change,
         removeMembers<SourceMembers>},
        {QStringLiteral("set"),
         QStringLiteral("SETTING VALUE"),
         QStringLiteral("change a setting of the project"),
         QStringLiteral("SETTING is one of %1 (each per scope),\n"
                        "TEMPLATE, LANGUAGE, DBFILE, or a custom setting key of the language's\n"
                        "settings plug-in (see --custom-keys). An empty VALUE removes a scoped\n"
                        "setting from its scope. DBFILE needs a database connection: a project\n"
                        "saved without any removes the connections file DBFILE names and the\n"
                        "DBFILE line. Only a database connections file is ever replaced or\n"
                        "removed; any other file there fails the save.")
             .arg(spokenList(settableScopedSettings(), QStringLiteral("and"))),
         2,
         2,
         {{QStringLiteral("--scope"), QStringLiteral("SCOPE"),
           quoted(platformScopes().first()) + QStringLiteral(" (the default), ") +
               spokenList(quoted(platformScopes().mid(1)), QStringLiteral("or"))}},
         {},
         Opening::Change,
         setSetting},
        {QStringLiteral("add-connection"),
         QStringLiteral("NAME"),
         QStringLiteral("add a database connection"),
         QStringLiteral("Add a database connection named NAME; \"(default)\" stands for the SQL\n"
                        "layer's default connection. The connections are saved in the file that\n"
                        "DBFILE names (by default FILE.db). No password is stored: the catalog\n"
                        "command takes it from FORMPROJECT_PASSWORD. An SQLite database name is a\n"
                        "path, opened relative to the working directory."),
         1,
         1,
         {{QStringLiteral("--driver"), QStringLiteral("DRIVER"),
           QStringLiteral("the SQL driver, e.g. QSQLITE or QPSQL (required)")},
          {QStringLiteral("--database"), QStringLiteral("DB"),
           QStringLiteral("the database name (for SQLite: the file)")},
          {QStringLiteral("--user"), QStringLiteral("USER"), QStringLiteral("the login name")},
          {QStringLiteral("--host"), QStringLiteral("HOST"), QStringLiteral("the server's host")},
          {QStringLiteral("--port"), QStringLiteral("N"),
           QStringLiteral("the server's port (default -1: the driver's default)")}},
         {QStringLiteral("--driver")},
         Opening::Change,
         addConnection},
        {QStringLiteral("remove-connection"),
         QStringLiteral("NAME"),
         QStringLiteral("remove a database connection"),
         QStringLiteral("Remove the database connection named NAME from the project."),
         1,
         1,
         {},
         {},
         Opening::Change,
         removeConnection},
        {QStringLiteral("catalog"),
         QStringLiteral("[NAME]"),
         QStringLiteral("read tables and fields from the database"),
         QStringLiteral("Open the connection named NAME (or each connection), read its tables,\n"
                        "views and fields from the database, print them and save the connections\n"
                        "file. The password for NAME is taken from the environment variable\n"
                        "FORMPROJECT_PASSWORD; it is never printed or stored, and never sent to\n"
                        "a connection not named: without NAME each connection is opened without\n"
                        "a password, and one that needs a password is skipped and named. The\n"
                        "SQLite driver creates an empty database for a file that does not exist."),
         0,
         1,
         {},
         {},
         Opening::Change,
         readCatalog},
    };
    return list;
}

const CommandSpec *findCommand(const QString &name)
{
    for (const CommandSpec &c : commandTable())
        if (c.name == name)
            return &c;
    return nullptr;
}

namespace {

// The project as the command needs it; null, with the reason on standard
// error, when it cannot be had.
Project *open(ToolHost &host, Opening opening, const QString &file)
{
    switch (opening) {
    case Opening::Read:
        return host.openExisting(file, ToolHost::Access::Read);
    case Opening::Change:
        return host.openExisting(file, ToolHost::Access::Change);
    case Opening::New:
        return host.openNew(file);
    }
    return nullptr;
}

} // namespace

int runCommand(const Invocation &inv)
{
    const CommandSpec *command = findCommand(inv.command);
    if (!command) {
        printError(QStringLiteral("unknown command '") + inv.command + QLatin1Char('\''));
        return ExitUsage;
    }
    ToolHost host(inv.language, inv.customKeys);
    Project *project = open(host, command->opening, inv.file);
    if (!project)
        return ExitFailure;
    return command->run(host, project, inv);
}
