/*
 * Carries out the commands of the formproject tool and holds the table that describes them.
 * runCommand looks the command up in commandTable, has a ToolHost open the project the way the
 * entry's Opening asks, and calls the entry's run function. That function changes the Project in
 * memory and then has the host write it out, so one that refuses its input returns before the save
 * and leaves the project file as it was. The check functions in the table see only the arguments,
 * never a project, and the run functions count on those checks having passed. Forms and source
 * files share the addMembers and removeMembers templates, with FormMembers and SourceMembers
 * supplying what differs.
 */
#include "commands.h"

#include "console.h"
#include "databaseconnection.h"
#include "formfile.h"
#include "jsonstream.h"
#include "pixmapcollection.h"
#include "project.h"
#include "project_p.h"
#include "projectcheck.h"
#include "projectreport.h"
#include "projectview.h"
#include "regularfile.h"
#include "sourcefile.h"
#include "statements.h"
#include "toolhost.h"
#include "visibletext.h"

#include <QBuffer>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QSet>
#include <QSqlDatabase>

#include <algorithm>

// The option entries in commandTable and the test in runCommand both use this one constant, so the
// name that is offered and the name that is looked for cannot drift apart.
const QString dryRunOption = QStringLiteral("--dry-run");

namespace {

// A plain char array because Qt's environment functions take a const char pointer. The help texts
// of add-connection and catalog spell the name out themselves, so a change here has to be made
// there too.
const char passwordVariable[] = "FORMPROJECT_PASSWORD";

// The scoped settings that `set` changes; the others follow the members.
QStringList settableScopedSettings()
{
    // An entry whose set pointer is null can be read but not set, and is skipped. The result feeds
    // the help of set, its error messages and the suggestions for a mistyped name, so these follow
    // the scoped settings without a second list to maintain.
    QStringList keywords;
    for (const ScopedSetting &s : scopedSettings())
        if (s.set)
            keywords.append(s.keyword);
    return keywords;
}

// Puts quotes around a text for the help output. Quotes inside the text are not escaped, so this
// is no way to spell a name for the project file; spelledValue does that.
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

// The last step of the commands that change the project file: it turns the result of the save into
// the exit status. It prints nothing itself, and whatever a command wants in the file has to be in
// the model before this call.
int saved(ToolHost &host)
{
    return host.save() ? ExitSuccess : ExitFailure;
}

// The names of a command line once each, in order.
QStringList distinct(const QStringList &names)
{
    // The set answers whether a name was seen, the list keeps the order: "b.ui a.ui b.ui" gives
    // "b.ui a.ui". Names are compared as text, so "a.ui" and "./a.ui" both stay; removeMembers
    // brings such pairs together later by the member they lead to.
    QStringList result;
    QSet<QString> seen;
    seen.reserve(names.size());
    for (const QString &n : names)
        if (!seen.contains(n)) {
            seen.insert(n);
            result.append(n);
        }
    return result;
}

// The scope a --scope value names: "all" stands for "(all)", which needs
// quoting in a shell.
QString scopeOf(const Invocation &inv)
{
    // Without the option the result is the same as for "--scope all". Any other word is passed on
    // unchanged, even one that is no scope, because checkSet is where unknown scopes are refused.
    if (!inv.has(QStringLiteral("--scope")))
        return allScope;
    const QString scope = inv.value(QStringLiteral("--scope"));
    return scope == QLatin1String("all") ? allScope : scope;
}

// The status is ExitSuccess whatever the project holds; check is the command whose status tells
// whether there are findings.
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

// One line per finding, as compilers write them, so that editors can jump
// to each.
int checkProject(ToolHost &, Project *p, const Invocation &)
{
    const QList<Finding> findings = projectFindings(*p);
    QString text;
    for (const Finding &f : findings)
        text += p->fileName() +
                (f.line > 0 ? QStringLiteral(":%1: ").arg(f.line) : QStringLiteral(": ")) +
                f.message + QLatin1Char('\n');
    printOut(text);
    // Having findings counts as failure, so that a script can test the status without reading the
    // output.
    return findings.isEmpty() ? ExitSuccess : ExitFailure;
}

int newProject(ToolHost &host, Project *p, const Invocation &inv)
{
    // Without the option the template of the freshly opened project is left alone. A given one
    // must be set before the save, which is what creates the content of the new file.
    if (inv.has(QStringLiteral("--template")))
        p->setTemplate(inv.value(QStringLiteral("--template")));
    return saved(host);
}

// Changes nothing in the model: the save alone does the work, since it writes the file anew from
// what was loaded.
int resaveProject(ToolHost &host, Project *, const Invocation &)
{
    return saved(host);
}

// The forms: the host owns them, so a removed form is deleted here.
struct FormMembers
{
    using Member = FormFile;
    // Goes into the messages of the templates. membersAllowed forms the plural by adding an "s",
    // so a noun for a further kind has to allow that.
    static constexpr const char *noun = "form";
    static QList<FormFile *> list(const Project &p) { return ProjectView(p).formFiles(); }
    static bool add(Project &p, const QString &name)
    {
        new FormFile(name, false, &p); // registers itself with the project; the host owns it
        return true;
    }
    static bool remove(Project &p, FormFile *ff)
    {
        // The project must let go of the form before it is deleted, or it would keep a pointer to
        // freed memory. When it refuses, the form is still listed and must stay alive, so the
        // delete is skipped.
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
    static QList<SourceFile *> list(const Project &p) { return ProjectView(p).sourceFiles(); }
    static bool add(Project &p, const QString &name)
    {
        const auto *sf = new SourceFile(name, false, &p); // registers itself; the project owns it
        // The constructor has registered the file by now, even if it could not be read. Returning
        // false is enough all the same: addMembers then stops without saving, so the entry never
        // gets into the project file.
        if (!sf->readError().isEmpty()) {
            printError(sf->absFileName() + QStringLiteral(": cannot read the source file: ") +
                       sf->readError());
            return false;
        }
        return true;
    }
    // After a successful call sf points to a destroyed object, as it does for a form; callers must
    // take what they need from it beforehand.
    static bool remove(Project &p, SourceFile *sf) { return p.removeSourceFile(sf); }
};

// The project's members of one kind by name, the first of each path as the
// project's find functions give it (they compare the absolute paths, so
// that "./ui/a.ui" finds "ui/a.ui"), and where it stands in the list. Made
// once for the names asked, so that many names cost one pass and not one
// search each; for a few names only their own paths are indexed.
template <typename Kind> struct MemberIndex
{
    // A member with its index in the list that Kind::list returned. The position is only good as
    // long as the project's list is not changed, but it still gives the right order for entries
    // collected before the change.
    struct Entry
    {
        typename Kind::Member *member;
        qsizetype position;
    };
    Project &project;
    // One entry for each path, the one nearest the front of the list; find answers from here. The
    // key is what sameFileKey makes of the name, not the name as written.
    QHash<QString, Entry> byPath;
    // Every member of each path: a file may list a name twice, or under
    // SOURCES and HEADERS both.
    QHash<QString, QList<Entry>> allByPath;

    MemberIndex(Project &p, const QStringList &names) : project(p)
    {
        // Up to this many names, a member's key is compared with each of
        // theirs rather than every member's key hashed.
        constexpr qsizetype fewNames = 8;
        // The keys of the names asked for, filled only when there are few of them. With more than
        // eight names it stays empty and the whole list is indexed instead.
        QStringList asked;
        if (names.size() <= fewNames)
            for (const QString &name : names)
                if (!name.isEmpty())
                    asked.append(p.sameFileKey(name));
        const bool few = names.size() <= fewNames;
        const QList<typename Kind::Member *> members = Kind::list(p);
        if (!few)
            byPath.reserve(members.size());
        for (qsizetype i = members.size() - 1; i >= 0; --i) { // the first one stays
            // An empty name leads to no file, and a key made from it could match something
            // unrelated. find refuses an empty name for the same reason.
            if (members.at(i)->fileName().isEmpty())
                continue;
            const QString key = p.sameFileKey(members.at(i)->fileName());
            if (few && !asked.contains(key))
                continue;
            // insert replaces an earlier entry, so walking backwards leaves the front one, and
            // prepend turns the backward walk into list order again. For the members a, b, a the
            // loop visits 2, 1, 0: byPath holds position 0 for a, and allByPath holds 0 and 2.
            byPath.insert(key, Entry{members.at(i), i});
            allByPath[key].prepend(Entry{members.at(i), i});
        }
    }
    const Entry *find(const QString &name) const
    {
        if (name.isEmpty())
            return nullptr;
        const auto it = byPath.constFind(project.sameFileKey(name));
        // The pointer leads into byPath, so it is valid only while the index lives. Callers that
        // need an entry for longer have to copy it.
        return it == byPath.cend() ? nullptr : &*it;
    }
    QList<Entry> all(const QString &name) const
    {
        // Gives a copy of the list, empty for a path that is not indexed. The empty name is not
        // handled here, so callers ask find first.
        return allByPath.value(project.sameFileKey(name));
    }
};

// Refuses a subdirs project's members: qmake builds none of them there.
bool membersAllowed(const Project &p, const char *noun)
{
    // Only addMembers asks this. Removing is not barred, so members that a subdirs project lists
    // anyway can still be taken out.
    if (p.templte() != QLatin1String("subdirs"))
        return true;
    // The .arg() binds to the literal alone and is done before the file name is put in front, so a
    // "%1" in a file name is not taken for the placeholder. The other messages here that begin
    // with a name are built the same way.
    printError(p.fileName() +
               QStringLiteral(": a subdirs project builds no %1s of its own; add them to one of "
                              "its SUBDIRS")
                   .arg(QLatin1String(noun)));
    return false;
}

// Adds every named member, or none when the project lists one already.
template <typename Kind> int addMembers(ToolHost &host, Project *p, const Invocation &inv)
{
    if (!membersAllowed(*p, Kind::noun))
        return ExitFailure;
    const QStringList names = distinct(inv.arguments);
    {
        // The block ends the index before the first member is added: it describes the list as it
        // was, and its positions and entries would be out of date afterwards. All names are
        // checked in here, before anything changes.
        const MemberIndex<Kind> index(*p, names);
        for (const QString &name : names) {
            if (index.find(name)) {
                printError(name + QStringLiteral(": the project has this %1 already")
                                      .arg(QLatin1String(Kind::noun)));
                return ExitFailure;
            }
        }
    }
    // When one name fails, those before it are already in the model, but the return skips the
    // save, so the project file gains none of them.
    for (const QString &name : names)
        if (!Kind::add(*p, name))
            return ExitFailure;
    return saved(host);
}

// Removes every named member, or none when the project lacks one.
template <typename Kind> int removeMembers(ToolHost &host, Project *p, const Invocation &inv)
{
    // Holds copies of the entries, because the index they come from is gone when the block below
    // ends.
    QList<typename MemberIndex<Kind>::Entry> members;
    {
        const QStringList names = distinct(inv.arguments);
        const MemberIndex<Kind> index(*p, names);
        for (const QString &name : names) {
            const auto *entry = index.find(name);
            if (!entry) {
                printError(
                    name +
                    QStringLiteral(": no such %1 in the project").arg(QLatin1String(Kind::noun)));
                return ExitFailure;
            }
            // Takes every listing of the path, not just the first that find gave. A file listed at
            // positions 1 and 4 yields both entries; removing only one would leave the project
            // still listing the file.
            members += index.all(name);
        }
    }
    // In list order: the project looks a member up from the front of its
    // list, where the earlier ones are gone by then.
    std::sort(members.begin(), members.end(),
              [](const auto &a, const auto &b) { return a.position < b.position; });
    // Two spellings of one path name the same members.
    members.erase(std::unique(members.begin(), members.end(),
                              [](const auto &a, const auto &b) { return a.member == b.member; }),
                  members.end());
    for (const auto &entry : std::as_const(members)) {
        const QString name = entry.member->fileName(); // a removed member may be gone
        // A refusal ends the command before the save, so members already taken out of the model
        // are still listed in the project file.
        if (!Kind::remove(*p, entry.member)) {
            printError(
                name +
                QStringLiteral(": the %1 could not be closed").arg(QLatin1String(Kind::noun)));
            return ExitFailure;
        }
    }
    return saved(host);
}

// The images, as the project file names them (relative to the project).
QList<PixmapCollection::Pixmap>::const_iterator
findImage(const QList<PixmapCollection::Pixmap> &images, Project &p, const QString &name)
{
    // The comparison is between absolute paths, so different spellings of one file match. The
    // iterator returned belongs to the list passed in: that list must outlive it, and "not found"
    // is that same list's cend(), not the end of another copy.
    const QString absolute = p.makeAbsolute(name);
    return std::find_if(images.cbegin(), images.cend(), [&](const PixmapCollection::Pixmap &image) {
        return image.absname == absolute;
    });
}

int addImages(ToolHost &host, Project *p, const Invocation &inv)
{
    PixmapCollection *images = p->pixmapCollection();
    const QStringList names = distinct(inv.arguments);
    // A copy of the list as it stood before the command. findImage's results are compared with its
    // end, and they stay valid whatever happens to the collection.
    const QList<PixmapCollection::Pixmap> before = images->pixmaps();
    for (const QString &name : names) {
        if (findImage(before, *p, name) != before.cend()) {
            printError(name + QStringLiteral(": the project has this image already"));
            return ExitFailure;
        }
        // The collection keeps a name it cannot read; a new one must be an
        // image, in a regular file (a FIFO would block the read).
        QByteArray bytes;
        QString why;
        // An empty reason is reported as a file that does not exist; any other failure brings its
        // own text.
        if (readRegularFile(p->makeAbsolute(name), &bytes, &why) != RegularFileRead::Read) {
            printError(name + QStringLiteral(": cannot read the image: ") +
                       (why.isEmpty() ? QStringLiteral("no such file") : why));
            return ExitFailure;
        }
        // The buffer reads straight from bytes without copying them, so bytes has to live as long
        // as the reader. QImageReader opens the buffer for reading itself.
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer);
        // Formats without a signature are known by the name's suffix.
        reader.setFormat(QFileInfo(name).suffix().toLower().toLatin1());
        // Tells whether the start of the data looks like an image of a known format; the picture
        // is not decoded here.
        if (!reader.canRead()) {
            printError(name + QStringLiteral(": cannot read the image: ") + reader.errorString());
            return ExitFailure;
        }
    }
    // Starts only when each name has passed the tests above, so one bad name among several adds
    // nothing.
    for (const QString &name : names)
        images->load(name);
    return saved(host);
}

int removeImages(ToolHost &host, Project *p, const Invocation &inv)
{
    PixmapCollection *images = p->pixmapCollection();
    const QList<PixmapCollection::Pixmap> before = images->pixmaps();
    // The paths are gathered first and removed in a second loop, so a name the project lacks is
    // found while the collection is still complete. The stored absname is used, not the name as
    // the user spelled it.
    QStringList absolute;
    for (const QString &name : distinct(inv.arguments)) {
        const auto it = findImage(before, *p, name);
        if (it == before.cend()) {
            printError(name + QStringLiteral(": no such image in the project"));
            return ExitFailure;
        }
        absolute.append(it->absname);
    }
    for (const QString &name : std::as_const(absolute))
        images->remove(name);
    return saved(host);
}

// The settings that plain `set` changes, apart from the custom keys.
QStringList settableSettings()
{
    // Used for suggestions only. The custom keys depend on the project's language, so setSetting
    // appends them, having the project at hand.
    return settableScopedSettings() + singleKeywords();
}

// Keys that users often mean to set but that the model neither reads nor
// writes: they stay hand-written in the file.
bool isUnmanagedKey(const QString &setting)
{
    // Built on the first call and kept. The list is looked at only after a setting was found
    // neither among the managed ones nor among the custom keys, so a key in it that the language's
    // plug-in offers as a custom key can still be set.
    static const QStringList keys = {
        QStringLiteral("TARGET"),  QStringLiteral("VERSION"),      QStringLiteral("QT"),
        QStringLiteral("DESTDIR"), QStringLiteral("TRANSLATIONS"), QStringLiteral("SUBDIRS"),
        QStringLiteral("SOURCES"), QStringLiteral("HEADERS"),      QStringLiteral("FORMS"),
        QStringLiteral("IMAGES"),  QStringLiteral("INTERFACES"),   QStringLiteral("RESOURCES")};
    return keys.contains(setting);
}

int unknownSetting(const Project &p, const QString &setting, const QStringList &known)
{
    // Comes before the search for a similar name: TARGET is spelled correctly, and suggesting some
    // other setting for it would mislead.
    if (isUnmanagedKey(setting)) {
        printError(QStringLiteral("set: ") + setting +
                   QStringLiteral(" is not a setting the project model manages: edit it in ") +
                   p.fileName() + QStringLiteral(" by hand (formproject check lists what the ") +
                   QStringLiteral("model leaves alone; add-form, add-source and add-image ") +
                   QStringLiteral("change the members)"));
        return ExitUsage;
    }
    // A null result means that nothing known is close enough, and the message then points to the
    // help instead.
    const QString near = nearestName(setting, known);
    printError(QStringLiteral("set: unknown setting '") + setting + QLatin1Char('\'') +
               (near.isNull() ? QStringLiteral(" (see formproject set --help)")
                              : QStringLiteral("; did you mean '") + near + QStringLiteral("'?")));
    return ExitUsage;
}

// The names spelled for the file and joined into one value.
QString spelledValue(const QStringList &names)
{
    // Works name by name, because a name with a space has to be spelled as one word; joined as it
    // is, it would read back as two.
    QStringList words;
    words.reserve(names.size());
    for (const QString &n : names) {
        QString spelled;
        // Names read from the file and names the command line's check let
        // through both have a spelling.
        words.append(spelledWord(n, &spelled) ? spelled : n);
    }
    return words.join(QLatin1Char(' '));
}

// *value with the given names added at its end or taken out; false, with
// the reason on standard error, when a name to take out is not there. Names
// compare as the build tool reads them, quotes removed.
bool editValue(const QString &key, QString *value, const QStringList &given, bool adding)
{
    // Works on the names, not on the text. With a and b in the value, adding b and c gives a, b,
    // c, since b is there already. The whole value is then spelled anew, so the names that were
    // there may come out in a different but equivalent spelling.
    QStringList names = settingNames(*value);
    QSet<QString> present(names.cbegin(), names.cend());
    if (adding) {
        for (const QString &n : given)
            if (!present.contains(n)) {
                present.insert(n);
                names.append(n);
            }
        *value = spelledValue(names);
        return true;
    }
    const QSet<QString> removed(given.cbegin(), given.cend());
    // Each name is looked up before anything is taken out, so on failure *value is unchanged and
    // the message can show it in full.
    for (const QString &n : given)
        if (!present.contains(n)) {
            printError(QStringLiteral("set: ") + key + QStringLiteral(": '") + n +
                       QStringLiteral("' is not in the value the project file gives (") +
                       (value->isEmpty() ? QStringLiteral("none") : *value) +
                       QStringLiteral("), so it cannot be removed; a value that qmake's "
                                      "defaults or a hand-written statement give stays"));
            return false;
        }
    // Takes out each occurrence: removing b from a, b, c, b leaves a, c.
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&](const QString &n) { return removed.contains(n); }),
                names.end());
    // Empty when the last name went: the scope then loses its value.
    *value = spelledValue(names);
    return true;
}

int setSetting(ToolHost &host, Project *p, const Invocation &inv)
{
    // The table asks for at least two arguments for set, so the setting and one value or name are
    // there.
    const QString setting = inv.arguments.at(0);
    const QString scope = scopeOf(inv);
    const ScopedSetting *scoped = findScopedSetting(setting);
    const SingleSetting *single = findSingleSetting(setting);
    const bool adding = inv.flag(QStringLiteral("--add"));
    // For a plain set this is the whole new value. With --add or --remove it is only the first
    // name, and the block below replaces it with the scope's current value, edited.
    QString value = inv.arguments.value(1);
    if (adding || inv.flag(QStringLiteral("--remove"))) {
        // The command line's check let only settable scoped settings through.
        value = ProjectView(*p).settings(setting).value(scope);
        if (!editValue(statementKey(scope, setting), &value, distinct(inv.arguments.mid(1)),
                       adding))
            return ExitFailure;
    }
    // The order decides who gets a name: scoped settings with a setter, then single settings, then
    // the custom keys of the project. A scoped setting without a setter falls through to the later
    // tests. The setters are pointers to members of Project, hence the call through p.
    if (scoped && scoped->set)
        (p->*scoped->set)(scope, value);
    else if (single) {
        // Refused before the save: a save without connections would remove
        // the file the new name leads to, which may be another project's.
        if (setting == QLatin1String("DBFILE") && p->databaseConnections().isEmpty()) {
            printError(QStringLiteral("set: DBFILE: the project has no database connections; "
                                      "add a connection first"));
            return ExitFailure;
        }
        (p->*single->set)(value);
    } else if (ProjectView(*p).customSettingKeys().contains(setting))
        p->setCustomSetting(setting, value);
    else
        return unknownSetting(*p, setting,
                              settableSettings() + ProjectView(*p).customSettingKeys());
    return saved(host);
}

int addConnection(ToolHost &host, Project *p, const Invocation &inv)
{
    const QString name = inv.arguments.at(0);
    const QString driver = inv.value(QStringLiteral("--driver"));
    const QStringList drivers = QSqlDatabase::drivers();
    // A driver that is not installed is an error in how the command was called, hence ExitUsage,
    // while a name already taken depends on the project and gives ExitFailure.
    if (!drivers.contains(driver)) {
        printError(QStringLiteral("add-connection: no SQL driver '") + driver +
                   QStringLiteral("' here; the drivers are ") +
                   (drivers.isEmpty() ? QStringLiteral("none")
                                      : spokenList(drivers, QStringLiteral("and"))));
        return ExitUsage;
    }
    if (p->databaseConnection(name)) {
        printError(name + QStringLiteral(": the project has a connection of this name already"));
        return ExitFailure;
    }
    // Created only when both tests have passed, so no early return has to dispose of it. The
    // fields are filled in before the project is told of the connection.
    auto *c = new DatabaseConnection(p); // the host owns it
    c->name = name;
    c->driver = driver;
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
    // Asked for before the removal, because the message below must name the file that went with
    // the last connection.
    const QString connectionsFile = p->databaseDescription();
    p->removeDatabaseConnection(name);
    const int status = saved(host);
    // Three conditions guard the message: the save worked, it was no dry run, and the save really
    // removed the file. It goes to standard error although the command succeeded, which keeps
    // standard output free of it.
    if (status == ExitSuccess && !host.isDryRun() &&
        p->lastConnectionsSave() == Project::ConnectionsSave::Removed)
        printError(QStringLiteral("removed the connections file ") + connectionsFile +
                   QStringLiteral(": the project has no connections left"));
    return status;
}

QString oneLine(const QString &errorText)
{
    // Driver errors often run over several lines, while a message here is one line. "no route\n\n
    // to host\n" becomes "no route; to host"; a text of nothing but blanks becomes "unknown
    // error".
    QStringList parts;
    for (const QString &part : errorText.split(QLatin1Char('\n')))
        if (!part.trimmed().isEmpty())
            parts.append(part.trimmed());
    return parts.isEmpty() ? QStringLiteral("unknown error") : parts.join(QStringLiteral("; "));
}

// How long a server may take to accept the connection and the login: a
// server that accepts and never answers would otherwise hold the project's
// lock for as long as it stalls.
const int connectTimeoutSeconds = 10;

// Sets the driver's options for reading the catalog: a bounded connect and
// login time for a server, and for SQLite a read-only open of a file that
// must be there (SQLite would create an empty database for a name that
// leads nowhere, whose empty catalog would replace the stored one). False,
// with *why naming the path tried, when that file is missing.
bool prepareCatalogOpen(DatabaseConnection *c, QString *why)
{
    // Stands for each %1 in the option strings below: arg() replaces all occurrences of the same
    // placeholder, so one call fills in all the limits. A driver without a branch here keeps its
    // options as they are.
    const QString seconds = QString::number(connectTimeoutSeconds);
    if (c->driver == QLatin1String("QSQLITE")) {
        // ":memory:" is SQLite's name for a database without a file, so there is no file to look
        // for.
        if (c->databaseName != QLatin1String(":memory:")) {
            if (c->databaseName.isEmpty()) {
                *why = QStringLiteral("the connection names no database file");
                return false;
            }
            // A relative name is looked up from the working directory, not from the project's.
            // isFile() is false for a directory as well, and the message gives the absolute path
            // so that the user sees where the search went.
            const QFileInfo file(c->databaseName);
            if (!file.isFile()) {
                *why = file.absoluteFilePath() + QStringLiteral(": no such database file");
                return false;
            }
        }
        c->connectOptions = QStringLiteral("QSQLITE_OPEN_READONLY");
    } else if (c->driver == QLatin1String("QPSQL")) {
        c->connectOptions = QStringLiteral("connect_timeout=") + seconds;
    } else if (c->driver == QLatin1String("QMYSQL") || c->driver == QLatin1String("QMARIADB")) {
        c->connectOptions = QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1;MYSQL_OPT_READ_TIMEOUT=%1;"
                                           "MYSQL_OPT_WRITE_TIMEOUT=%1")
                                .arg(seconds);
    } else if (c->driver == QLatin1String("QODBC")) {
        c->connectOptions =
            QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1").arg(seconds);
    }
    return true;
}

int readCatalog(ToolHost &host, Project *p, const Invocation &inv)
{
    QList<DatabaseConnection *> connections;
    // Decides two things below: whether the password may be used, and whether a failed connection
    // is listed as tried without one.
    const bool named = !inv.arguments.isEmpty();
    if (!named) {
        // Without a name, a project that has no connections is an error and not an empty result.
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
    if (havePassword)
        addSecret(qEnvironmentVariable(passwordVariable));
    const bool json = inv.flag(QStringLiteral("--json"));
    // Only the connections whose catalog was read. The JSON output is one object for all of them,
    // so it has to wait until the loop is done, while the summaries are printed as they come.
    QList<const DatabaseConnection *> read;
    bool allRead = true;
    QStringList withoutPassword;
    for (DatabaseConnection *c : std::as_const(connections)) {
        if (named && havePassword)
            c->password = qEnvironmentVariable(passwordVariable);
        QString why;
        // A failure here or below does not end the loop: the other connections are still read and
        // shown, and allRead remembers to fail the command at the end.
        if (!prepareCatalogOpen(c, &why)) {
            printError(c->name + QStringLiteral(": cannot read the catalog: ") + why);
            allRead = false;
            continue;
        }
        if (!c->refreshCatalog()) {
            printError(c->name + QStringLiteral(": cannot read the catalog: ") +
                       oneLine(c->lastErrorText));
            // Noted only when a password was at hand and held back. If the variable is not set, or
            // if the connection was named, the hint further down would not explain the failure.
            if (!named && havePassword)
                withoutPassword.append(c->name);
            allRead = false;
            continue;
        }
        // These names do not make the command fail; they are reported, and the rest of the catalog
        // is used.
        for (const QString &left : std::as_const(c->leftOutOfCatalog))
            printError(c->name + QStringLiteral(": left out of the catalog: \"") +
                       visibleText(left) +
                       QStringLiteral("\": the connections file cannot hold its name"));
        if (json)
            read.append(c);
        else
            printOut(catalogSummary(*c));
    }
    // Written even when some connections failed, or all of them, so that a program reading the
    // output gets a complete JSON object in either case.
    if (json) {
        JsonStream out(printOutBytes);
        writeCatalogJson(read, out);
        out.finish();
    }
    if (!withoutPassword.isEmpty())
        printError(QStringLiteral("skipped, tried without a password: ") +
                   withoutPassword.join(QStringLiteral(", ")) + QStringLiteral("; ") +
                   QLatin1String(passwordVariable) +
                   QStringLiteral(" goes only to a connection named on the command line"));
    // A command that fails changes no file: a catalog that could not be
    // read keeps the one stored, and so do the others read with it. A dry
    // run shows what was read and keeps the cached catalog as it was.
    // A catalog its reader never got fails the command before anything is
    // saved.
    if (!allRead || !outputWritten())
        return ExitFailure;
    if (host.isDryRun())
        return ExitSuccess;
    // Writes the connections alone, not the project file, since reading a catalog changes nothing
    // that the project file holds.
    return host.saveConnections() ? ExitSuccess : ExitFailure;
}

} // namespace

namespace {

// Every argument will stand in the project file.
QString checkArgumentLines(const Invocation &inv)
{
    // Reports the first argument with a problem. Here and in the other checks a null string means
    // "no problem", so callers test isNull() and not isEmpty().
    for (const QString &a : inv.arguments) {
        const QString problem = checkSingleLine(inv.command, a);
        if (!problem.isNull())
            return problem;
    }
    return QString();
}

QString cannotHold(const Invocation &inv, const QString &what, const QString &given)
{
    // For add-form and a name x this gives "add-form: x: the project file cannot hold this name as
    // given".
    return inv.command + QStringLiteral(": ") + given +
           QStringLiteral(": the project file cannot hold this %1 as given").arg(what);
}

// Each name must read back from the file as exactly the name given.
QString checkMemberNames(const Invocation &inv)
{
    const QString problem = checkArgumentLines(inv);
    if (!problem.isNull())
        return problem;
    // The spelling itself is thrown away; what counts is that there is one. The line check comes
    // first, so an argument that is not a single line gets the more exact message.
    for (const QString &name : inv.arguments) {
        QString spelled;
        if (!spelledWord(name, &spelled))
            return cannotHold(inv, QStringLiteral("name"), name);
    }
    return QString();
}

QString checkNew(const Invocation &inv)
{
    if (!inv.has(QStringLiteral("--template")))
        return QString();
    const QString name = inv.value(QStringLiteral("--template"));
    QString problem = checkSingleLine(QStringLiteral("--template"), name);
    // The second test runs only when the first found nothing, so that its message does not replace
    // the earlier one.
    if (problem.isNull() && !holdsAsWritten(name))
        problem = cannotHold(inv, QStringLiteral("value"), name);
    return problem;
}

QString checkSet(const Invocation &inv)
{
    // Looks at the command line only. Whether an unknown setting may be a custom key depends on
    // the project, so that question is left to setSetting.
    const QString setting = inv.arguments.at(0);
    const bool adding = inv.flag(QStringLiteral("--add"));
    const bool removing = inv.flag(QStringLiteral("--remove"));
    if (adding && removing)
        return QStringLiteral("set: --add and --remove do not go together");
    // In "set SETTING a b" the third argument, b, is the one too many. It is most likely meant as
    // a second name, hence the hint at --add and --remove.
    if (!adding && !removing && inv.arguments.size() > 2)
        return QStringLiteral("set: unexpected argument '") + inv.arguments.at(2) +
               QStringLiteral("' (--add or --remove take several values)");
    const QString problem = checkArgumentLines(inv);
    if (!problem.isNull())
        return problem;
    if (adding || removing) {
        // mid(1) leaves out the setting itself; only the names after it have to be spelled as
        // words.
        for (const QString &name : inv.arguments.mid(1)) {
            QString spelled;
            if (!spelledWord(name, &spelled))
                return cannotHold(inv, QStringLiteral("name"), name);
        }
    } else {
        const QString &value = inv.arguments.at(1);
        QString spelled;
        // DBFILE holds one file name, which may be spelled with quotes where it needs them, so a
        // name with a spelling will do, and so will an empty value. Any other value is taken as
        // the user wrote it and has to hold in just that form.
        const bool holds = setting == QLatin1String("DBFILE")
                               ? value.isEmpty() || spelledWord(value, &spelled)
                               : holdsAsWritten(value);
        if (!holds)
            return cannotHold(inv, QStringLiteral("value"), value);
    }
    const ScopedSetting *scoped = findScopedSetting(setting);
    // True only for a scoped setting that has a setter, the same condition setSetting uses to
    // choose its first branch. Both --add or --remove and --scope depend on it.
    const bool listSetting = scoped && scoped->set;
    if ((adding || removing) && !listSetting)
        return QStringLiteral("set: ") +
               (adding ? QStringLiteral("--add") : QStringLiteral("--remove")) +
               QStringLiteral(" changes a list setting: ") +
               spokenList(settableScopedSettings(), QStringLiteral("or"));
    if (inv.has(QStringLiteral("--scope"))) {
        if (!listSetting)
            return QStringLiteral("set: ") + setting + QStringLiteral(" has no scopes");
        // scopeOf has turned "all" into the scope's real name, which is what platformScopes is
        // searched for. The message below quotes the word the user typed.
        const QString scope = scopeOf(inv);
        if (!platformScopes().contains(scope))
            return QStringLiteral("set: unknown scope '") + inv.value(QStringLiteral("--scope")) +
                   QStringLiteral("': use all, ") +
                   spokenList(platformScopes(), QStringLiteral("or"));
    }
    return QString();
}

QString checkAddConnection(const Invocation &inv)
{
    QString problem = checkArgumentLines(inv);
    if (!problem.isNull())
        return problem;
    // The connection's name and its text options end up in the connections file, so they are
    // tested together by that file's own rule. The port is a number and is tested separately.
    QStringList values{inv.arguments.value(0)};
    for (const char *o : {"--driver", "--database", "--user", "--host"})
        values.append(inv.value(QLatin1String(o)));
    for (const QString &v : std::as_const(values))
        if (!DatabaseConnection::isStorable(v))
            return inv.command + QStringLiteral(": a value holds a control character that the "
                                                "connections file cannot hold");
    if (inv.has(QStringLiteral("--port"))) {
        // toInt gives 0 for a text that is no number, which alone would look like port 0; ok tells
        // the two apart. "80x" is refused, and so is an empty text.
        bool ok = false;
        inv.value(QStringLiteral("--port")).toInt(&ok);
        if (!ok)
            return inv.command + QStringLiteral(": --port needs a whole number, not '") +
                   inv.value(QStringLiteral("--port")) + QLatin1Char('\'');
    }
    return QString();
}

// Shared by the commands that change the project file. catalog has its own entry for the option,
// since it saves the connections file and prints no diff. The empty second field marks an option
// that takes no value.
OptionInfo dryRun()
{
    return {dryRunOption, QString(),
            QStringLiteral("print the change as a unified diff of the project file and save "
                           "nothing")};
}

} // namespace

const QList<CommandSpec> &commandTable()
{
    // Built once, on the first call. Each entry gives the name, the arguments as shown in the
    // help, the one-line summary, the long help, the least and greatest number of arguments (-1
    // for no upper limit), the options, the required options, how to open the project, the run
    // function, and the check or nullptr. The run functions rely on the counts: add-connection
    // asks for exactly one argument, so addConnection reads at(0) untested.
    static const QList<CommandSpec> list = {
        {QStringLiteral("show"),
         QString(),
         QStringLiteral("print what the project holds"),
         QStringLiteral("Print the project as the model read it: its name, language, template,\n"
                        "settings, forms, source files, images and database connections, and for\n"
                        "a subdirs project its SUBDIRS. It counts the statements that set or may\n"
                        "change a key without the model managing them; check lists them. The\n"
                        "JSON form gives each setting's value as an array of names, lists those\n"
                        "statements under \"unmanaged\" and carries a \"format\" version."),
         0,
         0,
         {{QStringLiteral("--json"), QString(),
           QStringLiteral("print one JSON object instead of a summary")}},
         {},
         Opening::Read,
         showProject,
         nullptr},
        {QStringLiteral("check"),
         QString(),
         QStringLiteral("list what in the project needs a look"),
         QStringLiteral("Print one line per finding, FILE:LINE: message, as compilers do: the\n"
                        "statements the model does not manage, with why, members missing on\n"
                        "disk, forms that do not end in .ui and .ui files listed as sources,\n"
                        "member names the file cannot hold as written, a LANGUAGE without a\n"
                        "plug-in and a DBFILE that names no file. Writes nothing.\n"
                        "Exits 0 when there is nothing to say, 1 when there is."),
         0,
         0,
         {},
         {},
         Opening::Read,
         checkProject,
         nullptr},
        {QStringLiteral("new"),
         QString(),
         QStringLiteral("create a project file that does not exist yet"),
         QStringLiteral(
             "Write a new, empty project to FILE.pro. It is an error if the file exists."),
         0,
         0,
         {{QStringLiteral("--template"), QStringLiteral("NAME"),
           QStringLiteral("the project's TEMPLATE (default \"app\")")},
          dryRun()},
         {},
         Opening::New,
         newProject,
         checkNew},
        {QStringLiteral("resave"),
         QString(),
         QStringLiteral("rewrite the project file from the model"),
         QStringLiteral("Load the project and save it again: the generated statements come first,\n"
                        "the hand-written rest of the file is kept after them."),
         0,
         0,
         {dryRun()},
         {},
         Opening::Change,
         resaveProject,
         nullptr},
        {QStringLiteral("add-form"),
         QStringLiteral("NAME.ui..."),
         QStringLiteral("add forms to the project"),
         QStringLiteral("Add each named form to the project's FORMS. A form that the project\n"
                        "lists already is an error, and then nothing is added. A subdirs project\n"
                        "takes no forms."),
         1,
         -1,
         {dryRun()},
         {},
         Opening::Change,
         addMembers<FormMembers>,
         checkMemberNames},
        {QStringLiteral("remove-form"),
         QStringLiteral("NAME.ui..."),
         QStringLiteral("remove forms from the project"),
         QStringLiteral(
             "Remove each named form from the project. The form files stay on disk.\n"
             "A name the project does not list is an error, and then nothing is removed."),
         1,
         -1,
         {dryRun()},
         {},
         Opening::Change,
         removeMembers<FormMembers>,
         nullptr},
        {QStringLiteral("add-source"),
         QStringLiteral("NAME..."),
         QStringLiteral("add source files to the project"),
         QStringLiteral("Add each named source file to the project. The language decides the\n"
                        "statement it is listed under (for C++: SOURCES or HEADERS). A file that\n"
                        "the project lists already is an error, and then nothing is added. A\n"
                        "subdirs project takes no source files."),
         1,
         -1,
         {dryRun()},
         {},
         Opening::Change,
         addMembers<SourceMembers>,
         checkMemberNames},
        {QStringLiteral("remove-source"),
         QStringLiteral("NAME..."),
         QStringLiteral("remove source files from the project"),
         QStringLiteral(
             "Remove each named source file from the project. The files stay on disk.\n"
             "A name the project does not list is an error, and then nothing is removed."),
         1,
         -1,
         {dryRun()},
         {},
         Opening::Change,
         removeMembers<SourceMembers>,
         nullptr},
        {QStringLiteral("add-image"),
         QStringLiteral("FILE..."),
         QStringLiteral("add images to the project"),
         QStringLiteral("Add each named image file to the project's IMAGES, named relative to the\n"
                        "project. A file that is no readable image, or one that the project lists\n"
                        "already, is an error, and then nothing is added."),
         1,
         -1,
         {dryRun()},
         {},
         Opening::Change,
         addImages,
         checkMemberNames},
        {QStringLiteral("remove-image"),
         QStringLiteral("FILE..."),
         QStringLiteral("remove images from the project"),
         QStringLiteral("Remove each named image from the project. The files stay on disk. A name\n"
                        "the project does not list is an error, and then nothing is removed."),
         1,
         -1,
         {dryRun()},
         {},
         Opening::Change,
         removeImages,
         nullptr},
        {QStringLiteral("set"),
         QStringLiteral("SETTING VALUE"),
         QStringLiteral("replace a setting's value, or add or remove names in it"),
         QStringLiteral(
             "Replace the value of SETTING with VALUE. SETTING is one of\n"
             "%1 (each per scope),\n"
             "%2, or a custom setting key of the language's\n"
             "settings plug-in (see --custom-keys). An empty VALUE removes a\n"
             "scoped setting from its scope. With --add or --remove, SETTING is a list\n"
             "setting followed by one or more names, which are added at the end of its\n"
             "value or taken out of it; a name the value does not hold cannot be\n"
             "removed. Each scope's value is its own: a name added for all platforms is\n"
             "added even where a platform's value holds it already, and qmake then\n"
             "reads it twice there. Keys the model does not manage (TARGET, QT, ...) are refused:\n"
             "edit them by hand. DBFILE needs a database\n"
             "connection: a project saved without any removes the connections file\n"
             "DBFILE names and the DBFILE line. Only a database connections file is\n"
             "ever replaced or removed; any other file there fails the save.")
             .arg(spokenList(settableScopedSettings(), QStringLiteral("and")),
                  singleKeywords().join(QLatin1String(", "))),
         2,
         -1,
         {{QStringLiteral("--scope"), QStringLiteral("SCOPE"),
           quoted(platformScopes().first()) + QStringLiteral(" or \"all\" (the default), ") +
               spokenList(quoted(platformScopes().mid(1)), QStringLiteral("or"))},
          {QStringLiteral("--add"), QString(),
           QStringLiteral("add the names after SETTING to its value")},
          {QStringLiteral("--remove"), QString(),
           QStringLiteral("take the names after SETTING out of its value")},
          dryRun()},
         {},
         Opening::Change,
         setSetting,
         checkSet},
        {QStringLiteral("add-connection"),
         QStringLiteral("NAME"),
         QStringLiteral("add a database connection"),
         QStringLiteral("Add a database connection named NAME; \"(default)\" stands for the SQL\n"
                        "layer's default connection. The connections are saved in the file that\n"
                        "DBFILE names (by default FILE.db). No password is stored: the catalog\n"
                        "command takes it from FORMPROJECT_PASSWORD. An SQLite database name is a\n"
                        "path, opened relative to the working directory. A driver that is not\n"
                        "available here is a usage error that names those that are."),
         1,
         1,
         {{QStringLiteral("--driver"), QStringLiteral("DRIVER"),
           QStringLiteral("the SQL driver, e.g. QSQLITE or QPSQL (required)")},
          {QStringLiteral("--database"), QStringLiteral("DB"),
           QStringLiteral("the database name (for SQLite: the file)")},
          {QStringLiteral("--user"), QStringLiteral("USER"), QStringLiteral("the login name")},
          {QStringLiteral("--host"), QStringLiteral("HOST"), QStringLiteral("the server's host")},
          {QStringLiteral("--port"), QStringLiteral("N"),
           QStringLiteral("the server's port (default -1: the driver's default)")},
          dryRun()},
         {QStringLiteral("--driver")},
         Opening::Change,
         addConnection,
         checkAddConnection},
        {QStringLiteral("remove-connection"),
         QStringLiteral("NAME"),
         QStringLiteral("remove a database connection"),
         QStringLiteral("Remove the database connection named NAME from the project. Removing\n"
                        "the last one removes the connections file, and says so on standard\n"
                        "error."),
         1,
         1,
         {dryRun()},
         {},
         Opening::Change,
         removeConnection,
         nullptr},
        {QStringLiteral("catalog"),
         QStringLiteral("[NAME]"),
         QStringLiteral("read tables and fields from the database"),
         QStringLiteral("Open the connection named NAME (or each connection), read its tables,\n"
                        "views and fields from the database, print them and save the connections\n"
                        "file. The password for NAME is taken from the environment variable\n"
                        "FORMPROJECT_PASSWORD; it is never printed or stored, and never sent to\n"
                        "a connection not named: without NAME each connection is opened without\n"
                        "a password, and one that needs a password is skipped and named. A\n"
                        "server must accept the connection and the login within 10 seconds. An\n"
                        "SQLite database is opened read-only and must exist. A catalog that\n"
                        "cannot be read leaves the connections file as it was."),
         0,
         1,
         {{QStringLiteral("--json"), QString(),
           QStringLiteral("print the catalog that was read as one JSON object")},
          {dryRunOption, QString(),
           QStringLiteral("read and print the catalog, but save no connections file")}},
         {},
         Opening::Change,
         readCatalog,
         nullptr},
    };
    return list;
}

const CommandSpec *findCommand(const QString &name)
{
    // The name must match exactly. The pointer returned leads into the table, which is never
    // changed after it is built, so it stays valid for the rest of the run.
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
    // There is no default label, so a compiler that checks switches over enums can point here when
    // Opening gains a value. The return after the switch serves a value outside the enum.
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
    // The host owns objects that the project uses, so it has to live until the command is done;
    // the project pointer must not be used after this function returns.
    ToolHost host(inv.language, inv.customKeys);
    // Told to the host before the project is opened, so that it is known by the time a command
    // saves or asks isDryRun().
    if (inv.flag(dryRunOption))
        host.setDryRun();
    Project *project = open(host, command->opening, inv.file);
    // The reason has been printed by then, so only the status is left to give.
    if (!project)
        return ExitFailure;
    return command->run(host, project, inv);
}
