// The database connections file: its exact layout, the name it is saved
// under, when it is removed, and how it is read back.
#include "databaseconnection.h"
#include "fixtures.h"
#include "messagecapture.h"
#include "modalanswerer.h"
#include "project.h"
#include "projectaccess.h"
#include "stdstrings.h"

#include <QDir>
#include <QDomDocument>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <memory>

namespace {

// Drives a Project against files in a temporary directory to pin down how its database connections
// are written, read back, removed or refused. Tests put connections straight into the project's
// list or write XML by hand, call saveConnections() or loadConnections(), then compare raw bytes,
// the text of summary(), or the recorded save result and error. Saves that should fail run while a
// ModalAnswerer is alive, which presses the button of the warning. The list holds owning raw
// pointers, so each project made inside a test has its connections dropped by hand at the end,
// while the fixture's own project is emptied in TearDown().
QString shown(const QString &s)
{
    // QString compares a null string equal to an empty one, so null gets a text of its own here;
    // otherwise a value read as null could not be told from one read as "".
    return s.isNull() ? QStringLiteral("(null)") : s;
}

// One line per connection: every field the file holds, null shown as such.
QString summary(const QList<DatabaseConnection *> &connections)
{
    QStringList lines;
    for (const DatabaseConnection *c : connections) {
        // Tables come in the order of c->tables and their fields are looked up by name. Fields
        // stored under a name that is not in the list are therefore not shown, and a table listed
        // twice shows the same fields twice, as in "t:b,c|t:b,c".
        QStringList tables;
        for (const QString &t : c->tables)
            tables.append(shown(t) + QLatin1Char(':') + c->fields.value(t).join(QLatin1Char(',')));
        // The five strings go in through one arg() call, which fills %1 to %5 in a single pass.
        // Each later call fills the lowest marker left: %6 takes the port, then %7 the tables.
        lines.append(QStringLiteral("name=%1 driver=%2 db=%3 user=%4 host=%5 port=%6 tables=[%7]")
                         .arg(shown(c->name), shown(c->driver), shown(c->databaseName),
                              shown(c->userName), shown(c->hostName))
                         .arg(c->port)
                         .arg(tables.join(QLatin1Char('|'))));
    }
    return lines.join(QLatin1Char('\n'));
}

// The save failure warning answered with its only button; what it showed
// stays in seen().
ModalAnswerer::Answer pressOnlyButton()
{
    return [](QWidget *dialog) {
        // The dialog is described while it is still open, since the click may close it. If no
        // button is found nothing is clicked.
        const SeenDialog seen = describeDialog(dialog);
        if (!seen.buttons.isEmpty())
            clickButton(dialog, seen.buttons.first());
    };
}

// Gives each test a project named shop.v2.pro. The two dots matter: the name derived for an
// unnamed connections file stops at the first one and becomes shop.db, which many tests look for.
class ConnectionsFileTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        project = makeProject(QStringLiteral("shop.v2.pro"));
    }

    void TearDown() override
    {
        // The order counts. Each connection has a QSqlDatabase member, and Qt warns about removing
        // a connection name while a copy of it is still held, so the connections go first, then
        // the project, and only then the registered names that are left.
        dropConnections(*project);
        project.reset();
        for (const QString &name : QSqlDatabase::connectionNames())
            QSqlDatabase::removeDatabase(name);
        MainWindowTest::TearDown();
    }

    std::unique_ptr<Project> makeProject(const QString &relative)
    {
        // The file need not exist: over a missing one the project starts with no connections. Over
        // an existing .pro file the constructor already reads it, with the connections of its
        // DBFILE, so such a file has to be written before this call.
        return std::make_unique<Project>(path(relative), QString());
    }

    static void dropConnections(Project &p)
    {
        // A reference to the project's own list, not a copy, so clear() leaves no deleted pointers
        // behind in the project. Calling this again on the emptied list does nothing, which lets a
        // test drop early and TearDown() drop once more.
        QList<DatabaseConnection *> &list = ProjectTestAccess::databaseConnections(p);
        qDeleteAll(list);
        list.clear();
    }

    // A connection put straight into the list, so that `modified` stays
    // as it was.
    DatabaseConnection *add(Project &p, const QString &name, const QString &driver,
                            const QString &database, const QString &user, const QString &host,
                            int port)
    {
        // The list takes over the object: dropConnections() deletes it later, and the returned
        // pointer is only for further changes by the test. A test that deletes it itself must take
        // it out of the list first.
        auto *c = new DatabaseConnection(&p);
        c->name = name;
        c->driver = driver;
        c->databaseName = database;
        c->userName = user;
        c->hostName = host;
        c->port = port;
        ProjectTestAccess::databaseConnections(p).append(c);
        return c;
    }

    // The two connections whose file is kLayout.
    void addLayoutConnections(Project &p)
    {
        DatabaseConnection *sales =
            add(p, QStringLiteral("sales"), QStringLiteral("QPSQL"), QStringLiteral("shop"),
                QStringLiteral("ann"), QStringLiteral("db.example"), 5432);
        // The password and the last error are set only so that the tests can show they never reach
        // the file.
        sales->password = QStringLiteral("s3cret-pw");
        sales->lastErrorText = QStringLiteral("an old error");
        // The second name needs escaping in XML. The third gets no entry in fields, so its table
        // element is written with nothing but its name.
        sales->tables = QStringList{QStringLiteral("people"), QStringLiteral("a&b<c>"),
                                    QStringLiteral("empty")};
        sales->fields.insert(QStringLiteral("people"),
                             QStringList{QStringLiteral("id"), QStringLiteral("name")});
        sales->fields.insert(QStringLiteral("a&b<c>"), QStringList{QStringLiteral("x>y")});
        // Fields of a table that is not in tables. kLayout has no trace of them, because the file
        // is written from the list of tables.
        sales->fields.insert(QStringLiteral("not listed"), QStringList{QStringLiteral("zz")});
        // The user is null and the host is empty, yet both stand in kLayout as an empty string
        // element, and both read back as null. The path checks that other than ASCII letters are
        // written as UTF-8, and -1 that a negative port is kept.
        DatabaseConnection *def =
            add(p, QStringLiteral("(default)"), QStringLiteral("QSQLITE"),
                QStringLiteral("/data/Größe.sqlite"), QString(), QStringLiteral(""), -1);
        def->password = QStringLiteral("other-pw");
    }

    // Loads contents through a fresh project, so that nothing from an earlier case is in its list,
    // and returns the summary as UTF-8. The file in.db is written over on each call.
    QByteArray loadedSummaryOf(const QByteArray &contents)
    {
        writeFile(QStringLiteral("in.db"), contents);
        auto p = makeProject(QStringLiteral("reader.pro"));
        p->setDatabaseDescription(QStringLiteral("in.db"));
        p->loadConnections();
        // Taken before the drop, because summary() follows the pointers that dropConnections()
        // deletes.
        const QByteArray out = summary(p->databaseConnections()).toUtf8();
        dropConnections(*p);
        return out;
    }

    std::unique_ptr<Project> project;
};

// What addLayoutConnections() must produce, to the byte: the document type and the root share the
// first line, connection elements are not indented, deeper levels take four blanks each, and the
// text ends with one line end. The port is a string like the other properties. Two tests compare
// with it after a save from memory and one after a save through the project file, so a change to
// the writer's layout has to be made here as well.
const char kLayout[] = R"(<!DOCTYPE DB><DB version="1.0">
<connection>
    <property name="name">
        <string>sales</string>
    </property>
    <property name="driver">
        <string>QPSQL</string>
    </property>
    <property name="database">
        <string>shop</string>
    </property>
    <property name="username">
        <string>ann</string>
    </property>
    <property name="hostname">
        <string>db.example</string>
    </property>
    <property name="port">
        <string>5432</string>
    </property>
    <table>
        <property name="name">
            <string>people</string>
        </property>
        <field>
            <property name="name">
                <string>id</string>
            </property>
        </field>
        <field>
            <property name="name">
                <string>name</string>
            </property>
        </field>
    </table>
    <table>
        <property name="name">
            <string>a&amp;b&lt;c&gt;</string>
        </property>
        <field>
            <property name="name">
                <string>x&gt;y</string>
            </property>
        </field>
    </table>
    <table>
        <property name="name">
            <string>empty</string>
        </property>
    </table>
</connection>
<connection>
    <property name="name">
        <string>(default)</string>
    </property>
    <property name="driver">
        <string>QSQLITE</string>
    </property>
    <property name="database">
        <string>/data/Größe.sqlite</string>
    </property>
    <property name="username">
        <string></string>
    </property>
    <property name="hostname">
        <string></string>
    </property>
    <property name="port">
        <string>-1</string>
    </property>
</connection>
</DB>
)";

// ---------------------------------------------------------------------------
// Writing

TEST_F(ConnectionsFileTest, WritesTheLayoutByteForByte)
{
    addLayoutConnections(*project);
    // Attached after the connections are in place, so it counts only what the save itself emits.
    QSignalSpy spy(project.get(), &Project::projectModified);
    project->saveConnections();

    const QByteArray written = readFile(QStringLiteral("shop.db"));
    EXPECT_EQ(written, QByteArray(kLayout)) << written.toStdString();
    // Both passwords of the layout end in "pw" and nothing else in it holds those letters, so one
    // search covers the two.
    EXPECT_FALSE(written.contains("pw")) << "no password in the file";
    EXPECT_FALSE(written.contains("an old error"));
    EXPECT_FALSE(written.startsWith("\xEF\xBB\xBF")) << "no byte order mark";
    EXPECT_EQ(project->databaseDescription(), QStringLiteral("shop.db"));
    EXPECT_FALSE(ProjectTestAccess::modified(*project)) << "naming the file marks nothing";
    EXPECT_EQ(spy.count(), 0);
}

// Goes from memory to file, to a second project, and to a second file. The summary shows that the
// values arrive, and the equal bytes at the end that nothing the file holds is lost or reordered
// on the way.
TEST_F(ConnectionsFileTest, RoundTripsEveryWrittenFieldAndRewritesTheSameBytes)
{
    addLayoutConnections(*project);
    project->saveConnections();

    auto loaded = makeProject(QStringLiteral("other.pro"));
    // Without this name the second project has no file to read: loading derives none from
    // other.pro.
    loaded->setDatabaseDescription(QStringLiteral("shop.db"));
    QSignalSpy spy(loaded.get(), &Project::projectModified);
    loaded->loadConnections();
    EXPECT_FALSE(ProjectTestAccess::modified(*loaded));
    EXPECT_EQ(spy.count(), 0);

    // Not all comes back as it was set: the host was "" and reads as null, and the fields of "not
    // listed" are gone. The table without fields stays in the list, shown as "empty:".
    EXPECT_EQ(str(summary(loaded->databaseConnections())),
              "name=sales driver=QPSQL db=shop user=ann host=db.example port=5432 "
              "tables=[people:id,name|a&b<c>:x>y|empty:]\n"
              "name=(default) driver=QSQLITE db=/data/Größe.sqlite user=(null) host=(null) "
              "port=-1 tables=[]");
    for (const DatabaseConnection *c : loaded->databaseConnections()) {
        SCOPED_TRACE(str(c->name));
        EXPECT_TRUE(c->password.isNull()) << "the password is not in the file";
        EXPECT_TRUE(c->lastErrorText.isNull());
        EXPECT_FALSE(c->catalogLoaded);
        EXPECT_FALSE(c->sqlDatabase.isValid()) << "loading opens nothing";
        EXPECT_EQ(c->project, loaded.get());
    }
    // Loading must not register a Qt connection under the name either, beyond leaving the member
    // invalid.
    EXPECT_FALSE(QSqlDatabase::contains(QStringLiteral("sales")));

    // A new name, so that the bytes compared can only come from this save and not from the file
    // that was read.
    loaded->setDatabaseDescription(QStringLiteral("again.db"));
    loaded->saveConnections();
    EXPECT_EQ(readFile(QStringLiteral("again.db")), QByteArray(kLayout));
    dropConnections(*loaded);
}

TEST_F(ConnectionsFileTest, RoundTripsACatalogReadFromSqlite)
{
    const QString cn = QStringLiteral("test-setup");
    {
        // The block ends the life of db and q before removeDatabase() is called below; Qt warns
        // when a connection is removed while objects still use it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), cn);
        db.setDatabaseName(path(QStringLiteral("shop.sqlite")));
        ASSERT_TRUE(db.open()) << str(db.lastError().text());
        QSqlQuery q(db);
        // Names that go wrong if escaping is done too little or twice: "a&amp;b" holds a literal
        // entity reference that must come back as those same characters, and "]]>" may not stand
        // bare in XML text. One column is named by two blanks, for the exception handled below.
        for (const char *s : {"CREATE TABLE \"Tom & Jerry\" (\"<id>\" INTEGER, \"a&amp;b\" TEXT)",
                              "CREATE TABLE \"x<y>z\" (\"  \" INTEGER, \"]]>\" TEXT)",
                              "CREATE VIEW \"v&\" AS SELECT 1 AS \"one>two\""})
            ASSERT_TRUE(q.exec(QString::fromUtf8(s))) << s << ": " << str(q.lastError().text());
    }
    QSqlDatabase::removeDatabase(cn);

    DatabaseConnection *c = add(*project, QStringLiteral("lite"), QStringLiteral("QSQLITE"),
                                path(QStringLiteral("shop.sqlite")), QString(), QString(), -1);
    ASSERT_TRUE(c->refreshCatalog()) << str(c->lastErrorText);
    // Two tables and the view: the catalog lists views too.
    ASSERT_EQ(c->tables.size(), 3) << str(c->tables.join(QLatin1Char('|')));
    project->saveConnections();

    auto loaded = makeProject(QStringLiteral("other.pro"));
    loaded->setDatabaseDescription(QStringLiteral("shop.db"));
    loaded->loadConnections();
    ASSERT_EQ(loaded->databaseConnections().size(), 1);
    const DatabaseConnection *back = loaded->databaseConnections().first();
    EXPECT_EQ(back->tables, c->tables);
    for (const QString &t : c->tables) {
        SCOPED_TRACE(str(t));
        // A name of blanks only is the one thing the reader cannot keep.
        QStringList expected = c->fields.value(t);
        // The column named by two blanks reads back as null, so the expected list is changed to
        // match before the comparison. Every other name has to return exactly as SQLite reported
        // it.
        for (QString &f : expected) {
            if (f.trimmed().isEmpty())
                f = QString();
        }
        EXPECT_EQ(back->fields.value(t), expected);
    }
    dropConnections(*loaded);
}

// The name and the file differ once a directory is involved: for v1.0/plain.pro the project keeps
// "plain.db", relative to itself, while the file stands at v1.0/plain.db below the temporary
// directory.
struct DerivedNameCase
{
    const char *row;
    QString projectFile;
    QString expectedName;
    QString expectedFile;
};

TEST_F(ConnectionsFileTest, DerivesTheNameFromTheProjectFileUpToTheFirstDot)
{
    const DerivedNameCase cases[] = {
        {"several dots in the file name", QStringLiteral("shop.v2.pro"), QStringLiteral("shop.db"),
         QStringLiteral("shop.db")},
        {"dots in the directory do not count", QStringLiteral("v1.0/plain.pro"),
         QStringLiteral("plain.db"), QStringLiteral("v1.0/plain.db")},
    };
    for (const DerivedNameCase &c : cases) {
        SCOPED_TRACE(c.row);
        // The directory has to be there first, because a save does not create one, as the test
        // with no-such-dir shows.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path(c.projectFile)).absolutePath()));
        auto p = makeProject(c.projectFile);
        add(*p, QStringLiteral("a"), QStringLiteral("QSQLITE"), QStringLiteral("a.sqlite"),
            QString(), QString(), 0);
        // No description was set, so this call chooses the name: "shop.v2.pro" is cut at its first
        // dot to "shop" and given ".db". Choosing it does not mark the project as modified.
        p->saveConnections();
        EXPECT_EQ(p->databaseDescription(), c.expectedName);
        EXPECT_TRUE(exists(c.expectedFile));
        EXPECT_FALSE(ProjectTestAccess::modified(*p));
        dropConnections(*p);
    }
}

TEST_F(ConnectionsFileTest, WritesWhereTheNamedFileIsAndKeepsTheName)
{
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("conns"))));
    project->setDatabaseDescription(QStringLiteral("conns/my.db"));
    add(*project, QStringLiteral("a"), QStringLiteral("QSQLITE"), QString(), QString(), QString(),
        0);
    // The name is relative to the project, not to the working directory.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    // Declared after elsewhere, so it is destroyed first, while the directory it switched to still
    // exists.
    ScopedCurrentDir cwd(elsewhere.path());
    project->saveConnections();
    EXPECT_EQ(project->databaseDescription(), QStringLiteral("conns/my.db"));
    EXPECT_TRUE(exists(QStringLiteral("conns/my.db")));
    EXPECT_FALSE(QFileInfo::exists(elsewhere.path() + QStringLiteral("/conns/my.db")));
    // With a name set, none is derived from shop.v2.pro.
    EXPECT_FALSE(exists(QStringLiteral("shop.db")));
}

TEST_F(ConnectionsFileTest, FileThatCannotBeCreatedFailsWithAWarning)
{
    // The parent directory does not exist, which makes creating the file fail for any user, root
    // included; taking away write permission would not.
    project->setDatabaseDescription(QStringLiteral("no-such-dir/my.db"));
    add(*project, QStringLiteral("a"), QStringLiteral("QSQLITE"), QString(), QString(), QString(),
        0);
    {
        ModalAnswerer answer(pressOnlyButton());
        project->saveConnections();
        ASSERT_EQ(answer.seen().size(), 1);
        EXPECT_EQ(str(answer.seen().first().title), "Save Project Failed");
        // The text is a fixed beginning, the full path and ": ". What follows is the reason, which
        // is left out of the comparison.
        EXPECT_TRUE(answer.seen().first().text.startsWith(
            QStringLiteral("Couldn't write database connections file ") +
            path(QStringLiteral("no-such-dir/my.db")) + QStringLiteral(": ")))
            << str(answer.seen().first().text);
    }
    EXPECT_EQ(project->lastConnectionsSave(), Project::ConnectionsSave::Failed);
    EXPECT_TRUE(
        project->connectionsSaveError().startsWith(path(QStringLiteral("no-such-dir/my.db"))))
        << str(project->connectionsSaveError());
    // A save that works leaves this flag alone, as the layout test shows; a failed one sets it, so
    // the project still counts as having something to save.
    EXPECT_TRUE(ProjectTestAccess::modified(*project)) << "the connections are not on disk";
    EXPECT_FALSE(exists(QStringLiteral("no-such-dir")));
    EXPECT_EQ(project->databaseDescription(), QStringLiteral("no-such-dir/my.db"));

    // A derived name stays chosen even though nothing could be written.
    auto lost = makeProject(QStringLiteral("no-such-dir/lost.pro"));
    // Here no name was set, so the save derives "lost.db" before it fails. The project must then
    // go on naming it.
    add(*lost, QStringLiteral("a"), QStringLiteral("QSQLITE"), QString(), QString(), QString(), 0);
    {
        ModalAnswerer answer(pressOnlyButton());
        lost->saveConnections();
        EXPECT_EQ(answer.seen().size(), 1);
    }
    EXPECT_EQ(lost->lastConnectionsSave(), Project::ConnectionsSave::Failed);
    EXPECT_EQ(lost->databaseDescription(), QStringLiteral("lost.db"));
    EXPECT_FALSE(exists(QStringLiteral("no-such-dir")));
    dropConnections(*lost);
}

// Lowers the limit on the size of files this process writes, so that a
// write fails part way as on a full disk, whoever runs the test.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old);
        // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
        // write fail with EFBIG, an error the code under test can report. It is set before the
        // limit drops, so there is no moment with the low limit and the default action.
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is changed. The hard limit is copied as it was, because a process
        // without privileges could not raise it again in the destructor.
        rlimit lowered = old;
        lowered.rlim_cur = bytes;
        ok = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        // Undone in reverse: the limit goes up before the old handler returns, so a write in
        // between cannot end the process.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    }
    // False when the limit could not be lowered. The test has to check it, since without the limit
    // the save would simply succeed.
    bool ok = false;

private:
    rlimit old{};
    void (*oldHandler)(int) = nullptr;
};

TEST_F(ConnectionsFileTest, FailedWriteLeavesThePreviousFileIntact)
{
    project->setDatabaseDescription(QStringLiteral("shop.db"));
    add(*project, QStringLiteral("a"), QStringLiteral("QSQLITE"), QString(), QString(), QString(),
        0);
    project->saveConnections();
    // The reference for the comparison after the failure; it must not be empty, or a truncated
    // file would pass for an intact one.
    const QByteArray previous = readFile(QStringLiteral("shop.db"));
    ASSERT_FALSE(previous.isEmpty());

    DatabaseConnection *c = ProjectTestAccess::databaseConnections(*project).first();
    // Makes the new file far larger than the old. A table without fields takes at least 113 bytes
    // in the layout, so 200 of them add over 22,000, where the limit below leaves room for 64.
    for (int i = 0; i < 200; ++i)
        c->tables.append(QStringLiteral("table_%1").arg(i));
    {
        // The limit is for the whole process, so it is kept to this block: the reads below and the
        // second save run without it. The extra 64 bytes put the failure past the size of the old
        // file, in the middle of the new one.
        FileSizeLimit limit(rlim_t(previous.size()) + 64);
        ASSERT_TRUE(limit.ok);
        ModalAnswerer answer(pressOnlyButton());
        project->saveConnections();
        EXPECT_EQ(answer.seen().size(), 1) << "the failure is reported";
    }
    EXPECT_EQ(project->lastConnectionsSave(), Project::ConnectionsSave::Failed);
    EXPECT_EQ(readFile(QStringLiteral("shop.db")), previous);
    // Hidden files are listed too, so a temporary file with a leading dot would be noticed. The
    // project file does not show up because it was never written.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("shop.db")})
        << "no partial file is left beside it";

    // The same list again without the limit: the failure must not keep later saves from working.
    // table_199 is the last table added, so finding it shows that the write reached the end of the
    // list.
    project->saveConnections();
    EXPECT_EQ(project->lastConnectionsSave(), Project::ConnectionsSave::Written);
    EXPECT_TRUE(readFile(QStringLiteral("shop.db")).contains("table_199"))
        << "with room again, the file is written";
}

TEST_F(ConnectionsFileTest, ProjectLoadsItsConnectionsAndSavesThemBack)
{
    addLayoutConnections(*project);
    project->saveConnections();
    // Written before the next project is made, whose constructor reads it. DBFILE is where the
    // name of the connections file comes from.
    writeFile(QStringLiteral("shop.v2.pro"),
              "TEMPLATE\t= app\nLANGUAGE\t= C++\nDBFILE\t= shop.db\n");

    auto loaded = makeProject(QStringLiteral("shop.v2.pro"));
    EXPECT_EQ(loaded->databaseDescription(), QStringLiteral("shop.db"));
    EXPECT_EQ(loaded->databaseConnectionList(),
              (QStringList{QStringLiteral("sales"), QStringLiteral("(default)")}));
    EXPECT_FALSE(ProjectTestAccess::modified(*loaded));

    // Removed after loading, so that its return with the same bytes shows save() wrote the
    // connections out from memory along with the project.
    QFile::remove(path(QStringLiteral("shop.db")));
    loaded->save(false);
    EXPECT_EQ(readFile(QStringLiteral("shop.db")), QByteArray(kLayout));
    dropConnections(*loaded);
}

// ---------------------------------------------------------------------------
// Saving without connections

struct EmptyListCase
{
    // filesAfter has to be a subset of filesBefore: the loop checks only the files it created, and
    // deletes those of filesAfter so that the next case starts without them.
    const char *row;
    QString description;
    QStringList filesBefore;
    QStringList filesAfter;
    // What the project then names: nothing, unless the name leads to no
    // file, which a save keeps as the project file has it.
    QString descriptionAfter = QStringLiteral("");
};

TEST_F(ConnectionsFileTest, SavingNoConnectionsRemovesTheNamedFileAndMarksTheProject)
{
    const EmptyListCase cases[] = {
        {"the named file is removed", QStringLiteral("conns.db"), {QStringLiteral("conns.db")}, {}},
        {"a named file that is not there is kept as a name",
         QStringLiteral("gone.db"),
         {},
         {},
         QStringLiteral("gone.db")},
        {"a relative name is the project's",
         QStringLiteral("sub/conns.db"),
         {QStringLiteral("sub/conns.db"), QStringLiteral("sub/keep.db")},
         {QStringLiteral("sub/keep.db")}},
        {"no name: a file of the derived name stays",
         QString(),
         {QStringLiteral("shop.db")},
         {QStringLiteral("shop.db")}},
        {"an empty name: the same",
         QStringLiteral(""),
         {QStringLiteral("shop.db")},
         {QStringLiteral("shop.db")}},
    };
    for (const EmptyListCase &c : cases) {
        SCOPED_TRACE(c.row);
        // A connections file without connections, but still a valid one. The kind of file matters,
        // because a save refuses to remove something else; an empty file, for one, stays.
        for (const QString &f : c.filesBefore)
            writeFile(f, "<!DOCTYPE DB><DB version=\"1.0\">\n</DB>\n");
        project->setDatabaseDescription(c.description);
        // The project is shared by all cases and each save marks it, so the flag is put back here;
        // otherwise only the first case would test it.
        ProjectTestAccess::modified(*project) = false;
        QSignalSpy spy(project.get(), &Project::projectModified);
        project->saveConnections();
        for (const QString &f : c.filesBefore)
            EXPECT_EQ(exists(f), c.filesAfter.contains(f)) << str(f);
        EXPECT_EQ(str(project->databaseDescription()), str(c.descriptionAfter));
        // str() cannot tell null from empty, so this is checked apart: even the case that starts
        // from a null name ends with an empty one.
        EXPECT_FALSE(project->databaseDescription().isNull());
        EXPECT_TRUE(ProjectTestAccess::modified(*project));
        // The flag is set without the signal, so code that listens to projectModified does not
        // hear of this change.
        EXPECT_EQ(spy.count(), 0);
        for (const QString &f : c.filesAfter)
            QFile::remove(path(f));
    }
}

// Neither removed for want of connections nor written over by new ones:
// every connection in it would be lost.
TEST_F(ConnectionsFileTest, FileThatFailedToParseIsNeverReplaced)
{
    // The connection element is never closed, so the parser fails at the end tag of DB.
    const QByteArray broken = "<!DOCTYPE DB><DB version=\"1.0\">\n<connection>\n</DB>\n";
    writeFile(QStringLiteral("conns.db"), broken);
    project->setDatabaseDescription(QStringLiteral("conns.db"));
    project->loadConnections();
    ASSERT_TRUE(project->databaseConnections().isEmpty());
    EXPECT_TRUE(project->connectionsLoadError().startsWith(path(QStringLiteral("conns.db"))))
        << str(project->connectionsLoadError());

    // The order is needed: the first round saves an empty list, which would otherwise remove the
    // file, and the second adds a connection, which would otherwise write over it. The added
    // connection stays until TearDown().
    for (const bool withConnection : {false, true}) {
        SCOPED_TRACE(withConnection ? "with a new connection" : "without connections");
        if (withConnection)
            add(*project, QStringLiteral("a"), QStringLiteral("QSQLITE"), QString(), QString(),
                QString(), 0);
        ModalAnswerer answer(pressOnlyButton());
        project->saveConnections();
        ASSERT_EQ(answer.seen().size(), 1);
        EXPECT_TRUE(answer.seen().first().text.contains(path(QStringLiteral("conns.db"))))
            << str(answer.seen().first().text);
        EXPECT_EQ(project->lastConnectionsSave(), Project::ConnectionsSave::Failed);
        EXPECT_EQ(readFile(QStringLiteral("conns.db")), broken);
        EXPECT_EQ(project->databaseDescription(), QStringLiteral("conns.db"))
            << "the project still names it";
        EXPECT_TRUE(ProjectTestAccess::modified(*project));
    }
}

// ---------------------------------------------------------------------------
// Reading

struct ReaderCase
{
    const char *row;
    const char *contents;
    const char *expected; // summary() of what is loaded
};

// The arguments must be string literals, as the pieces are joined by the compiler. They go into
// the XML as they stand, with no escaping, which lets a case pass an entity reference or a
// character data section as a value.
#define PROP(key, value) "<property name=\"" key "\"><string>" value "</string></property>"
#define TABLE(name, fields) "<table>" PROP("name", name) fields "</table>"
#define FIELD(name) "<field>" PROP("name", name) "</field>"
#define ALL_PROPS                                                                                  \
    PROP("name", "n")                                                                              \
    PROP("driver", "d")                                                                            \
    PROP("database", "b") PROP("username", "u") PROP("hostname", "h") PROP("port", "1")

// 61 nested elements: below DB, connection and table, 64 levels.
#define NEST4(x) "<w><w><w><w>" x "</w></w></w></w>"
// Five times four levels. Three of these around a single element make the 61 of the next macro: 3
// * 20 + 1.
#define NEST20(x) NEST4(NEST4(NEST4(NEST4(NEST4(x)))))
#define DEEP61 NEST20(NEST20(NEST20("<w/>")))

// Each row is one whole document and the summary of what it loads. Together they fix two searches
// that differ: properties are read only from the direct children of their element and stop at the
// first node that is not an element, while connections, tables and fields are found at any depth
// below theirs. So a comment placed first in a connection leaves its name null but still yields
// "t:f".
TEST_F(ConnectionsFileTest, ReaderRules)
{
    // In the expected texts "(null)" stands for a property that is missing, empty, blank or out of
    // reach, and port=0 for a port that is missing or not a number as a whole: "12abc" gives 0,
    // not 12, while "-1" is kept.
    const ReaderCase cases[] = {
        {"whitespace between the elements is ignored",
         "<!DOCTYPE DB><DB version=\"1.0\">\n<connection>\n    " PROP(
             "name",
             "n") "\n    <table>\n        " PROP("name",
                                                 "t") "\n    </table>\n</connection>\n</DB>\n",
         "name=n driver=(null) db=(null) user=(null) host=(null) port=0 tables=[t:]"},
        {"a comment before the root element is passed over",
         "<!--old--><DB><connection>" ALL_PROPS "</connection></DB>",
         "name=n driver=d db=b user=u host=h port=1 tables=[]"},
        {"an XML declaration and a comment before the document type are passed over",
         "<?xml version=\"1.0\"?>\n<!-- ours -->\n<!DOCTYPE DB><DB "
         "version=\"1.0\"><connection>" ALL_PROPS "</connection></DB>\n",
         "name=n driver=d db=b user=u host=h port=1 tables=[]"},
        {"64 levels deep are read",
         "<DB><connection>" ALL_PROPS "<table>" PROP("name", "t") DEEP61
         "</table></connection></DB>",
         "name=n driver=d db=b user=u host=h port=1 tables=[t:]"},
        {"the root's name and version are not examined",
         "<Other version=\"7\"><connection>" ALL_PROPS "</connection></Other>",
         "name=n driver=d db=b user=u host=h port=1 tables=[]"},
        {"connections are found anywhere below the root",
         "<DB><group><connection>" ALL_PROPS
         "</connection></group><connection>" PROP("name", "second") "</connection></DB>",
         "name=n driver=d db=b user=u host=h port=1 tables=[]\n"
         "name=second driver=(null) db=(null) user=(null) host=(null) port=0 tables=[]"},
        {"a comment first in a connection hides its properties, not its tables",
         "<DB><connection><!--c-->" ALL_PROPS TABLE("t", FIELD("f")) "</connection></DB>",
         "name=(null) driver=(null) db=(null) user=(null) host=(null) port=0 tables=[t:f]"},
        {"text before the properties ends the search",
         "<DB><connection>oops" ALL_PROPS "</connection></DB>",
         "name=(null) driver=(null) db=(null) user=(null) host=(null) port=0 tables=[]"},
        {"a comment among the properties hides the ones after it",
         "<DB><connection>" PROP("name", "n") "<!--c-->" PROP("driver", "d") "</connection></DB>",
         "name=n driver=(null) db=(null) user=(null) host=(null) port=0 tables=[]"},
        {"properties count only as direct children",
         "<DB><connection><wrap>" PROP("name", "n") "</wrap>" PROP("driver",
                                                                   "d") "</connection></DB>",
         "name=(null) driver=d db=(null) user=(null) host=(null) port=0 tables=[]"},
        {"the first property of a name wins",
         "<DB><connection>" PROP("name", "first") PROP("name", "second") "</connection></DB>",
         "name=first driver=(null) db=(null) user=(null) host=(null) port=0 tables=[]"},
        {"other elements among the properties are passed over",
         "<DB><connection><note/>" PROP("name", "n") "</connection></DB>",
         "name=n driver=(null) db=(null) user=(null) host=(null) port=0 tables=[]"},
        {"the value element's name is not examined",
         "<DB><connection><property name=\"name\"><cstring>n</cstring></property>"
         "</connection></DB>",
         "name=n driver=(null) db=(null) user=(null) host=(null) port=0 tables=[]"},
        {"text straight in the property is no value",
         "<DB><connection><property name=\"name\">n</property></connection></DB>",
         "name=(null) driver=(null) db=(null) user=(null) host=(null) port=0 tables=[]"},
        {"empty and blank values read as null",
         "<DB><connection>" PROP("name", "")
             PROP("driver", "   ") "<property name=\"database\">"
                                   "<string/></property></connection></DB>",
         "name=(null) driver=(null) db=(null) user=(null) host=(null) port=0 tables=[]"},
        {"entity references and character data sections",
         "<DB><connection>" PROP("name", "a &amp; b &lt;c&gt; &quot;&apos;")
             PROP("driver", "<![CDATA[<x&y>]]>") "</connection></DB>",
         "name=a & b <c> \"' driver=<x&y> db=(null) user=(null) host=(null) port=0 tables=[]"},
        {"a port that is no number reads as 0",
         "<DB><connection>" PROP("port", "eighty") "</connection><connection>" PROP(
             "port", "-1") "</connection><connection>" PROP("port", "12abc") "</connection></DB>",
         "name=(null) driver=(null) db=(null) user=(null) host=(null) port=0 tables=[]\n"
         "name=(null) driver=(null) db=(null) user=(null) host=(null) port=-1 tables=[]\n"
         "name=(null) driver=(null) db=(null) user=(null) host=(null) port=0 tables=[]"},
        {"a later table of a name replaces the fields; the name stands twice",
         "<DB><connection>" TABLE("t", FIELD("a"))
             TABLE("t", FIELD("b") FIELD("c")) "</connection></DB>",
         "name=(null) driver=(null) db=(null) user=(null) host=(null) port=0 tables=[t:b,c|t:b,c]"},
        {"fields are found anywhere below their table",
         "<DB><connection><table><group>" FIELD("deep") "</group>" PROP("name", "t")
             FIELD("f") "</table></connection></DB>",
         "name=(null) driver=(null) db=(null) user=(null) host=(null) port=0 tables=[t:deep,f]"},
        {"a table without a name property",
         "<DB><connection>" TABLE("", FIELD("f")) "</connection></DB>",
         "name=(null) driver=(null) db=(null) user=(null) host=(null) port=0 tables=[(null):f]"},
        {"duplicate and (default) names are read as they come",
         "<DB><connection>" PROP("name", "(default)") "</connection><connection>" PROP(
             "name", "(default)") "</connection></DB>",
         "name=(default) driver=(null) db=(null) user=(null) host=(null) port=0 tables=[]\n"
         "name=(default) driver=(null) db=(null) user=(null) host=(null) port=0 tables=[]"},
    };
    for (const ReaderCase &c : cases) {
        SCOPED_TRACE(c.row);
        // Compared as std::string so that a mismatch is printed as readable text; connections are
        // parted by line ends.
        EXPECT_EQ(loadedSummaryOf(c.contents).toStdString(), std::string(c.expected));
    }
}

TEST_F(ConnectionsFileTest, ParseErrorIsReportedAndLoadsNothing)
{
    const QByteArray contents = "<!DOCTYPE DB><DB version=\"1.0\">\n<connection>\n"
                                "    " PROP("name", "n") "\n</DB>\n";
    QString message;
    int line = 0;
    // The same text is given to Qt's parser directly to get its message and line, so the test does
    // not depend on how the installed Qt words the error.
    ASSERT_FALSE(QDomDocument().setContent(contents, &message, &line));

    writeFile(QStringLiteral("conns.db"), contents);
    project->setDatabaseDescription(QStringLiteral("conns.db"));
    // Starts just before the load, so that only messages of the load are compared.
    MessageCapture capture;
    project->loadConnections();
    EXPECT_TRUE(project->databaseConnections().isEmpty());
    EXPECT_EQ(capture.texts(QtDebugMsg), QStringList{QStringLiteral("Parse error: ") + message +
                                                     QStringLiteral(" in line %1").arg(line)})
        << capture.dump();
    EXPECT_EQ(line, 4);
}

TEST_F(ConnectionsFileTest, NothingToLoadIsQuiet)
{
    const struct
    {
        const char *row;
        QString description;
    } cases[] = {
        {"no name", QString()},
        {"empty name", QStringLiteral("")},
        {"no such file", QStringLiteral("missing.db")},
    };
    // None of the three may print a message, load anything or change the name. The name of a
    // missing file in particular is kept, since a later save is to write there.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        project->setDatabaseDescription(c.description);
        MessageCapture capture;
        project->loadConnections();
        EXPECT_TRUE(project->databaseConnections().isEmpty());
        EXPECT_TRUE(capture.messages().isEmpty()) << capture.dump();
        EXPECT_EQ(project->databaseDescription(), c.description);
    }
}

// The file is read twice on purpose. Its names then stand twice in the list after the connection
// that was there before: loading neither clears the list nor looks for duplicates, so a caller who
// wants a fresh list has to empty it first.
TEST_F(ConnectionsFileTest, LoadingAppendsToTheList)
{
    writeFile(QStringLiteral("conns.db"),
              "<!DOCTYPE DB><DB version=\"1.0\"><connection>" PROP(
                  "name", "a") "</connection><connection>" PROP("name", "b") "</connection></DB>");
    DatabaseConnection *mine =
        add(*project, QStringLiteral("mine"), QString(), QString(), QString(), QString(), 0);
    project->setDatabaseDescription(QStringLiteral("conns.db"));
    project->loadConnections();
    project->loadConnections();
    EXPECT_EQ(project->databaseConnectionList(),
              (QStringList{QStringLiteral("mine"), QStringLiteral("a"), QStringLiteral("b"),
                           QStringLiteral("a"), QStringLiteral("b")}));
    // The same object, not one of equal name: pointers held to earlier connections stay valid
    // across a load.
    EXPECT_EQ(project->databaseConnections().first(), mine);
    EXPECT_FALSE(ProjectTestAccess::modified(*project));
}

// ---------------------------------------------------------------------------
// What a save may replace or remove: only a missing file or a connections
// file. Anything else at the path DBFILE names stays, and the save fails.

struct OwnedFileCase
{
    // One path, what stands there before the save, and what the save must report. An empty
    // existing text means that nothing is created. withConnection decides between the two ways a
    // file can be lost: written over when true, removed when false.
    const char *row;
    const char *description; // DBFILE, relative to the project in p/
    const char *existing;    // what to create there: "file:TEXT", "link:TARGET", "fifo", "dir", ""
    bool withConnection;
    Project::ConnectionsSave expected;
};

// A macro rather than a constant, so that it can be joined to the "file:" literals in the table.
// It has no document type and a comment before the root, and must still count as a connections
// file. Its connection is named "s", so that the "db" looked for after a save can only come from
// the new content.
#define A_CONNECTIONS_FILE                                                                         \
    "<?xml version=\"1.0\"?>\n<!-- ours -->\n<DB version=\"1.0\"><connection><property "           \
    "name=\"name\"><string>s</string></property></connection></DB>\n"
const QByteArray aConnectionsFile = A_CONNECTIONS_FILE;

TEST_F(ConnectionsFileTest, ReplacesOrRemovesOnlyItsOwnFiles)
{
    using S = Project::ConnectionsSave;
    const OwnedFileCase cases[] = {
        {"an SVG file is not removed", "../v/a.svg", "file:<svg/>\n", false, S::Failed},
        {"an SVG file is not written over", "../v/a.svg", "file:<svg/>\n", true, S::Failed},
        {"a shell file is not written over", "../v/rc", "file:alias x=y\n", true, S::Failed},
        {"a shell file is not removed", "../v/rc", "file:alias x=y\n", false, S::Failed},
        {"an empty file is not removed", "../v/empty", "file:", false, S::Failed},
        {"a link to a foreign file is not written over", "x.db", "link:../v/rc", true, S::Failed},
        {"a link to nothing is not written through", "x.db", "link:../v/none", true, S::Failed},
        {"a FIFO is neither read nor replaced", "x.db", "fifo", true, S::Failed},
        {"a directory is left", "x.db", "dir", false, S::Failed},
        {"a shared connections file outside is removed", "../common.db", "file:" A_CONNECTIONS_FILE,
         false, S::Removed},
        {"a shared connections file outside is written", "../common.db", "file:" A_CONNECTIONS_FILE,
         true, S::Written},
        {"a link to a connections file writes its target", "x.db", "link:../common.db", true,
         S::Written},
        {"a missing file is written", "x.db", "", true, S::Written},
        {"a missing file needs no removal", "x.db", "", false, S::Untouched},
    };
    ASSERT_TRUE(QDir(tmp.path()).mkpath(QStringLiteral("p")));
    ASSERT_TRUE(QDir(tmp.path()).mkpath(QStringLiteral("v")));
    for (const OwnedFileCase &c : cases) {
        SCOPED_TRACE(c.row);
        // What a case left behind may be a file, a link, a FIFO or a directory, so both calls are
        // tried and the one that does not fit fails without effect. Removing a link takes away the
        // link and not its target.
        for (const char *name : {"v/a.svg", "v/rc", "v/empty", "common.db", "p/x.db"}) {
            QFile::remove(path(QLatin1String(name)));
            QDir(tmp.path()).rmdir(QLatin1String(name));
        }
        // Both are made afresh for each case, because links point at them and earlier cases may
        // have replaced or removed them. A "file:" case for the same path writes over them below.
        writeFile(QStringLiteral("v/rc"), "alias x=y\n");
        writeFile(QStringLiteral("common.db"), aConnectionsFile);
        // The ".." is resolved here, turning p/../v/a.svg into v/a.svg, because the warning is
        // later searched for the path in this form.
        const QString dbPath =
            QDir::cleanPath(path(QStringLiteral("p/")) + QLatin1String(c.description));
        const QByteArray target = QFile::encodeName(dbPath);
        const QString existing = QString::fromUtf8(c.existing);
        if (existing.startsWith(QLatin1String("file:"))) {
            // Both prefixes are five characters long. "file:" alone leaves nothing after it and so
            // creates an empty file.
            writeFile(QDir(tmp.path()).relativeFilePath(dbPath), existing.mid(5).toUtf8());
        } else if (existing.startsWith(QLatin1String("link:"))) {
            // The target is kept as given and resolved from the directory of the link, so
            // "../v/rc" in p/x.db leads to v/rc.
            ASSERT_EQ(symlink(existing.mid(5).toUtf8().constData(), target.constData()), 0);
        } else if (existing == QLatin1String("fifo")) {
            // Opening a FIFO for reading waits until a writer comes, so a save that tried to look
            // into this one would hang the test rather than fail it.
            ASSERT_EQ(mkfifo(target.constData(), 0600), 0);
        } else if (existing == QLatin1String("dir")) {
            ASSERT_TRUE(QDir().mkdir(dbPath));
        }
        // isFile() follows links, so for a link this is the content of its target. A FIFO, a
        // directory, a link to nothing and a missing file all give an empty array and are never
        // opened.
        const QByteArray before =
            QFileInfo(dbPath).isFile()
                ? readFile(QDir(tmp.path()).relativeFilePath(QFileInfo(dbPath).canonicalFilePath()))
                : QByteArray();

        auto p = makeProject(QStringLiteral("p/h.pro"));
        p->setDatabaseDescription(QLatin1String(c.description));
        if (c.withConnection)
            add(*p, QStringLiteral("db"), QStringLiteral("QSQLITE"), QString(), QString(),
                QString(), 0);
        ModalAnswerer answer(pressOnlyButton());
        p->saveConnections();
        // Compared as numbers so that a mismatch prints something readable.
        EXPECT_EQ(int(p->lastConnectionsSave()), int(c.expected));
        if (c.expected == S::Failed) {
            ASSERT_EQ(answer.seen().size(), 1) << "a warning names the file";
            EXPECT_TRUE(answer.seen().first().text.contains(dbPath))
                << str(answer.seen().first().text);
            EXPECT_TRUE(ProjectTestAccess::modified(*p));
            EXPECT_EQ(str(p->databaseDescription()), c.description);
            // The second condition covers the empty file, whose content before is empty too but
            // still has to be compared. A link to nothing is left out, as it has no canonical path
            // to read.
            if (!before.isEmpty() || existing.startsWith(QLatin1String("file:"))) {
                EXPECT_EQ(
                    readFile(
                        QDir(tmp.path()).relativeFilePath(QFileInfo(dbPath).canonicalFilePath())),
                    before);
            }
            if (existing == QLatin1String("fifo") || existing == QLatin1String("dir") ||
                existing.startsWith(QLatin1String("link:"))) {
                // exists() follows links and is false for one that leads to nothing, so the link
                // itself has to be asked for.
                EXPECT_TRUE(QFileInfo(dbPath).isSymLink() || QFileInfo::exists(dbPath))
                    << "still there";
            }
            // Holds for each failed case, whether v/rc was the named file, the target of a link or
            // not involved at all.
            EXPECT_EQ(readFile(QStringLiteral("v/rc")), "alias x=y\n");
        } else {
            EXPECT_TRUE(answer.seen().isEmpty());
        }
        if (c.expected == S::Removed) {
            EXPECT_FALSE(QFileInfo::exists(dbPath));
        }
        if (c.expected == S::Written) {
            // Read through the canonical path, so for a link it is the target that must hold the
            // new connection.
            EXPECT_TRUE(
                readFile(QDir(tmp.path()).relativeFilePath(QFileInfo(dbPath).canonicalFilePath()))
                    .contains("<string>db</string>"));
            if (existing.startsWith(QLatin1String("link:"))) {
                // Moving a finished file onto the path itself would replace the link with a plain
                // file and leave the shared target with the old content.
                EXPECT_TRUE(QFileInfo(dbPath).isSymLink()) << "the link stays a link";
            }
        }
        dropConnections(*p);
    }
}

// XML 1.0 cannot carry most control characters: a value holding one would
// make a file that cannot be read back, so nothing is written.
TEST_F(ConnectionsFileTest, ValueTheFileCannotHoldFailsTheSave)
{
    project->setDatabaseDescription(QStringLiteral("c.db"));
    add(*project, QStringLiteral("keep"), QStringLiteral("QSQLITE"), QString(), QString(),
        QString(), 0);
    project->saveConnections();
    const QByteArray previous = readFile(QStringLiteral("c.db"));
    ASSERT_FALSE(previous.isEmpty());

    // Three kinds that XML 1.0 excludes: a control character, the noncharacter U+FFFE, and half of
    // a surrogate pair followed by an ordinary letter.
    const QString bad[] = {QStringLiteral("a\x01b"), QString(QChar(0xFFFE)),
                           QString(QChar(0xD800)) + QLatin1Char('x')};
    for (const QString &value : bad) {
        // The value is traced in hex because it cannot be printed as it is.
        SCOPED_TRACE(value.toUtf8().toHex().toStdString());
        DatabaseConnection *c =
            add(*project, value, QStringLiteral("QSQLITE"), QString(), QString(), QString(), 0);
        ModalAnswerer answer(pressOnlyButton());
        project->saveConnections();
        EXPECT_EQ(answer.seen().size(), 1);
        EXPECT_EQ(project->lastConnectionsSave(), Project::ConnectionsSave::Failed);
        EXPECT_EQ(readFile(QStringLiteral("c.db")), previous);
        // Out of the list before it is deleted: left in, it would make the next save fail for the
        // wrong reason, and TearDown() would delete it a second time.
        ProjectTestAccess::databaseConnections(*project).removeAll(c);
        delete c;
    }

    // What XML can carry reads back as it was, a carriage return included.
    DatabaseConnection *c = add(*project, QStringLiteral("tab\tcr\rlf\n&<>\"'\u00e9\U0001F600"),
                                QStringLiteral("QSQLITE"), QString(), QString(), QString(), 0);
    // The name holds a carriage return, which an XML parser turns into a line feed when it stands
    // bare in the text. It reads back unchanged only if it was written as a character reference.
    project->saveConnections();
    EXPECT_EQ(project->lastConnectionsSave(), Project::ConnectionsSave::Written);
    auto again = makeProject(QStringLiteral("again.pro"));
    again->setDatabaseDescription(QStringLiteral("c.db"));
    again->loadConnections();
    // The connection "keep" from the start is the first and the one under test the second, hence
    // at(1) below.
    ASSERT_EQ(again->databaseConnections().size(), 2);
    EXPECT_EQ(again->databaseConnections().at(1)->name, c->name);
    dropConnections(*again);
}

// Deeper than 64 levels is refused before the document is built: the DOM
// reader's time grows with the square of the depth.
TEST_F(ConnectionsFileTest, DeeplyNestedFileIsRefused)
{
    // 65 is the first depth refused, next to the case with 64 levels in ReaderRules that is read.
    // 100000 is a depth at which building the document would take far too long.
    for (const int depth : {65, 100000}) {
        SCOPED_TRACE(depth);
        QByteArray text = "<DB><connection>" PROP("name", "n");
        // DB and connection are levels 1 and 2, so depth - 2 elements are opened: 63 of them for
        // 65 put the innermost on level 65. The property before them is already closed and adds
        // nothing.
        for (int i = 2; i < depth; ++i)
            text += "<w>";
        for (int i = 2; i < depth; ++i)
            text += "</w>";
        text += "</connection></DB>\n";
        writeFile(QStringLiteral("deep.db"), text);
        project->setDatabaseDescription(QStringLiteral("deep.db"));
        MessageCapture capture;
        project->loadConnections();
        EXPECT_TRUE(project->databaseConnections().isEmpty());
        EXPECT_TRUE(project->connectionsLoadError().contains(
            QLatin1String("elements nested deeper than 64 levels")))
            << str(project->connectionsLoadError());
        dropConnections(*project);
    }
}

// A catalog name the file cannot hold is left out, and said so; the rest is
// saved and reads back.
TEST_F(ConnectionsFileTest, CatalogNameTheFileCannotHoldIsLeftOut)
{
    const QString database = path(QStringLiteral("odd.sqlite"));
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("setup"));
        db.setDatabaseName(database);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // Both control characters are legal in a quoted SQLite name but not in XML 1.0, one in the
        // name of a table and one in the name of a column.
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE \"bad\x01\" (x INTEGER)")));
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE good (ok INTEGER, \"f\x02\" INTEGER)")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("setup"));

    project->setDatabaseDescription(QStringLiteral("odd.db"));
    DatabaseConnection *c = add(*project, QStringLiteral("odd"), QStringLiteral("QSQLITE"),
                                database, QString(), QString(), 0);
    // The names left out do not make the refresh fail; they are taken out here, before any save,
    // so the lists hold only what the file can carry.
    ASSERT_TRUE(c->refreshCatalog()) << str(c->lastErrorText);
    EXPECT_EQ(c->tables, QStringList{QStringLiteral("good")});
    EXPECT_EQ(c->fields.value(QStringLiteral("good")), QStringList{QStringLiteral("ok")});
    // A table left out is given by its name alone and a column as table.column, so the two kinds
    // can be told apart.
    EXPECT_EQ(c->leftOutOfCatalog,
              (QStringList{QStringLiteral("bad\x01"), QStringLiteral("good.f\x02")}));
    project->saveConnections();
    // Had the names stayed in the lists, this save would fail as it does for a connection name
    // with a control character.
    EXPECT_EQ(project->lastConnectionsSave(), Project::ConnectionsSave::Written);
    auto again = makeProject(QStringLiteral("again.pro"));
    again->setDatabaseDescription(QStringLiteral("odd.db"));
    again->loadConnections();
    ASSERT_EQ(again->databaseConnections().size(), 1);
    EXPECT_EQ(again->databaseConnections().first()->tables, QStringList{QStringLiteral("good")});
    dropConnections(*again);
}

} // namespace
