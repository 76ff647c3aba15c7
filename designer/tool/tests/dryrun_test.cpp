// --dry-run: the change a command would make, as a unified diff that patch
// applies to the file to give what the command itself writes; the file, the
// connections file and the lock stay untouched, and the exit status is the
// command's.
#include "toolfixture.h"

#include "stdstrings.h"

#include <QDir>
#include <QLockFile>
#include <QProcess>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

const QByteArray projectText = "# shop\nTEMPLATE = app\nLANGUAGE = C++\nCONFIG += qt\n"
                               "SOURCES += main.cpp\nFORMS = a.ui\nTARGET = shop\n";

struct DryRunRow
{
    const char *name;
    QStringList arguments; // the command, then its arguments after the file
    int exitCode;
};

// Names the row in test listings.
void PrintTo(const DryRunRow &row, std::ostream *os)
{
    *os << row.name << ": " << quotedList(row.arguments);
}

class DryRunTest : public ToolTest, public ::testing::WithParamInterface<DryRunRow>
{
protected:
    // The project in dir, with the members it lists and a few to add.
    void writeProject(const QString &dir, bool withFile)
    {
        if (withFile)
            writeFile(dir + QStringLiteral("/p.pro"), projectText);
        writeFile(dir + QStringLiteral("/main.cpp"), "int main() { return 0; }\n");
        writeFile(dir + QStringLiteral("/util.cpp"), "void util() {}\n");
        writeFile(dir + QStringLiteral("/a.ui"), "<ui/>\n");
    }
    QStringList command(const DryRunRow &row, const QString &file) const
    {
        QStringList arguments = row.arguments;
        arguments.insert(1, file);
        return arguments;
    }
};

TEST_P(DryRunTest, PrintsTheChangeAndSavesNothing)
{
    const DryRunRow &row = GetParam();
    const bool isNew = row.arguments.first() == QLatin1String("new");
    writeProject(QStringLiteral("dry"), !isNew);
    writeProject(QStringLiteral("real"), !isNew);

    const ToolRun real = runTool(command(row, QStringLiteral("real/p.pro")));
    ASSERT_TRUE(real.finished) << real.describe();
    ASSERT_EQ(real.exitCode, row.exitCode) << real.describe();
    // Not even a scratch file that is gone again: watchers of the
    // directory (an editor, a build) see no change.
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(path(QStringLiteral("dry"))).constData(),
                                  IN_CREATE | IN_MODIFY | IN_ATTRIB | IN_MOVED_TO | IN_DELETE),
              0);
    const ToolRun dry =
        runTool(command(row, QStringLiteral("dry/p.pro")) << QStringLiteral("--dry-run"));
    ASSERT_TRUE(dry.finished) << dry.describe();
    EXPECT_EQ(dry.exitCode, real.exitCode) << dry.describe();
    alignas(inotify_event) char events[4096];
    const ssize_t eventBytes = ::read(watch, events, sizeof events);
    ::close(watch);
    EXPECT_LE(eventBytes, 0) << "first change: "
                             << reinterpret_cast<const inotify_event *>(events)->name;

    // Nothing in the directory changed: no save, no lock, no .db.
    EXPECT_EQ(exists(QStringLiteral("dry/p.pro")), !isNew);
    if (!isNew) {
        EXPECT_EQ(readFile(QStringLiteral("dry/p.pro")), projectText);
    }
    EXPECT_EQ(QDir(path(QStringLiteral("dry"))).entryList(QDir::Files | QDir::Hidden).size(),
              isNew ? 3 : 4)
        << QDir(path(QStringLiteral("dry")))
               .entryList(QDir::Files | QDir::Hidden)
               .join(QLatin1Char(' '))
               .toStdString();

    // A command that fails, or changes nothing, shows no diff.
    if (row.exitCode != 0 || (!isNew && readFile(QStringLiteral("real/p.pro")) == projectText)) {
        EXPECT_TRUE(dry.out.isEmpty()) << dry.describe();
        return;
    }
    // The diff is the one diff -u makes of the two files, names as given.
    writeFile(QStringLiteral("old.pro"), isNew ? QByteArray() : projectText);
    QProcess diff;
    diff.setWorkingDirectory(tmp.path());
    diff.start(QStringLiteral("diff"),
               {QStringLiteral("-u"), QStringLiteral("--label"),
                isNew ? QStringLiteral("/dev/null") : QStringLiteral("dry/p.pro"),
                QStringLiteral("--label"), QStringLiteral("dry/p.pro"), QStringLiteral("old.pro"),
                QStringLiteral("real/p.pro")});
    ASSERT_TRUE(diff.waitForStarted()) << "diff is not installed";
    ASSERT_TRUE(diff.waitForFinished());
    EXPECT_EQ(dry.out.toStdString(), diff.readAllStandardOutput().toStdString());

    // The diff names the file as given, and patch makes of the old file
    // what the command wrote.
    EXPECT_TRUE(dry.out.startsWith(isNew ? "--- /dev/null\n+++ dry/p.pro\n@@ "
                                         : "--- dry/p.pro\n+++ dry/p.pro\n@@ "))
        << dry.describe();
    writeFile(QStringLiteral("patched.pro"), isNew ? QByteArray() : projectText);
    QProcess patch;
    patch.setWorkingDirectory(tmp.path());
    patch.start(QStringLiteral("patch"),
                {QStringLiteral("--silent"), QStringLiteral("--force"), QStringLiteral("-o"),
                 QStringLiteral("out.pro"), QStringLiteral("patched.pro")});
    ASSERT_TRUE(patch.waitForStarted()) << "patch is not installed";
    patch.write(dry.out);
    patch.closeWriteChannel();
    ASSERT_TRUE(patch.waitForFinished());
    EXPECT_EQ(patch.exitCode(), 0) << patch.readAllStandardError().toStdString() << "\n"
                                   << dry.describe();
    EXPECT_EQ(readFile(QStringLiteral("out.pro")).toStdString(),
              readFile(QStringLiteral("real/p.pro")).toStdString())
        << dry.describe();
}

INSTANTIATE_TEST_SUITE_P(
    Commands, DryRunTest,
    ::testing::Values(DryRunRow{"resave", {"resave"}, 0},
                      DryRunRow{"addSource", {"add-source", "util.cpp"}, 0},
                      DryRunRow{"removeForm", {"remove-form", "a.ui"}, 0},
                      DryRunRow{"setReplaces", {"set", "CONFIG", "qt thread"}, 0},
                      DryRunRow{"setAdds", {"set", "--add", "--scope", "unix", "LIBS", "-lm"}, 0},
                      DryRunRow{"new", {"new", "--template", "lib"}, 0},
                      // The first connection names its file in the project.
                      DryRunRow{
                          "addConnection", {"add-connection", "db", "--driver", "QSQLITE"}, 0},
                      // A command that fails says why and shows no change.
                      DryRunRow{"addFormTwice", {"add-form", "a.ui"}, 1},
                      DryRunRow{"removeMissingSource", {"remove-source", "nothere.cpp"}, 1}),
    [](const ::testing::TestParamInfo<DryRunRow> &info) { return std::string(info.param.name); });

// An edit that the model refuses is refused in a dry run too, with the same
// words about the same file.
TEST_F(ToolTest, DryRunReportsARefusalAsTheCommandDoes)
{
    const QByteArray text = "FORMS = a.ui\nFORMS -= b.ui\n";
    writeFile(QStringLiteral("p.pro"), text);
    const QStringList command = {QStringLiteral("add-form"), QStringLiteral("p.pro"),
                                 QStringLiteral("b.ui")};
    const ToolRun dry = runTool(command + QStringList{QStringLiteral("--dry-run")});
    const ToolRun real = runTool(command);
    ASSERT_TRUE(dry.finished && real.finished) << dry.describe() << real.describe();
    EXPECT_EQ(real.exitCode, 1) << real.describe();
    EXPECT_EQ(dry.exitCode, real.exitCode) << dry.describe();
    EXPECT_TRUE(dry.out.isEmpty()) << dry.describe();
    EXPECT_EQ(dry.errorLines(), real.errorLines()) << dry.describe() << real.describe();
    EXPECT_EQ(readFile(QStringLiteral("p.pro")), text);
}

// What a save does with the connections file shows in a dry run too: the
// last connection's removal drops DBFILE, and a foreign file where DBFILE
// points fails the run as it fails the command.
TEST_F(ToolTest, DryRunDecidesTheConnectionsFileAsTheCommandDoes)
{
    const QByteArray connections = "<!DOCTYPE DB><DB version=\"1.0\">\n<connection><property "
                                   "name=\"name\"><string>db</string></property></connection>"
                                   "</DB>\n";
    const struct
    {
        QByteArray dbFile;
        QStringList arguments;
    } rows[] = {
        {connections, {QStringLiteral("remove-connection"), QStringLiteral("db")}},
        {"<svg/>\n", {QStringLiteral("add-form"), QStringLiteral("x.ui")}},
        {"<svg/>\n",
         {QStringLiteral("add-connection"), QStringLiteral("two"), QStringLiteral("--driver"),
          QStringLiteral("QSQLITE")}},
    };
    for (const auto &row : rows) {
        for (const char *dir : {"dry", "real"}) {
            writeFile(QLatin1String(dir) + QStringLiteral("/p.pro"),
                      projectText + "DBFILE = p.db\n");
            writeFile(QLatin1String(dir) + QStringLiteral("/p.db"), row.dbFile);
        }
        QStringList command = row.arguments;
        const ToolRun real =
            runTool(command.mid(0, 1) + QStringList{QStringLiteral("real/p.pro")} + command.mid(1));
        const ToolRun dry = runTool(command.mid(0, 1) + QStringList{QStringLiteral("dry/p.pro")} +
                                    command.mid(1) + QStringList{QStringLiteral("--dry-run")});
        ASSERT_TRUE(dry.finished && real.finished) << dry.describe() << real.describe();
        EXPECT_EQ(dry.exitCode, real.exitCode) << dry.describe() << real.describe();
        EXPECT_EQ(readFile(QStringLiteral("dry/p.pro")), projectText + "DBFILE = p.db\n");
        EXPECT_EQ(readFile(QStringLiteral("dry/p.db")), row.dbFile);
        if (real.exitCode != 0) {
            EXPECT_TRUE(dry.out.isEmpty()) << dry.describe();
            EXPECT_EQ(dry.errorLines()
                          .join(QLatin1Char('\n'))
                          .replace(QLatin1String("/dry/"), QLatin1String("/real/"))
                          .toStdString(),
                      real.errorLines().join(QLatin1Char('\n')).toStdString())
                << dry.describe() << real.describe();
            continue;
        }
        // The real run dropped the DBFILE line; the diff says so.
        ASSERT_FALSE(readFile(QStringLiteral("real/p.pro")).contains("DBFILE"));
        EXPECT_TRUE(dry.out.contains("\n-DBFILE = p.db\n")) << dry.describe();
    }
}

// Another run's lock does not hold up a dry run, which changes nothing.
TEST_F(ToolTest, DryRunTakesNoLock)
{
    writeFile(QStringLiteral("p.pro"), projectText);
    QLockFile held(path(QStringLiteral("p.pro.lock")));
    ASSERT_TRUE(held.lock());
    const ToolRun r =
        runTool({QStringLiteral("set"), QStringLiteral("p.pro"), QStringLiteral("DEFINES"),
                 QStringLiteral("X=1"), QStringLiteral("--dry-run")});
    ASSERT_TRUE(r.finished && r.exitCode == 0) << r.describe();
    EXPECT_TRUE(r.out.contains("\n+DEFINES\t+= X=1\n")) << r.describe();
    EXPECT_EQ(readFile(QStringLiteral("p.pro")), projectText);
}

} // namespace
