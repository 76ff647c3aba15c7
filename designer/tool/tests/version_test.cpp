// The front door: the version the tool reports, and a run that succeeds
// prints its output and nothing else, even where XDG_RUNTIME_DIR is unset
// (root shells, cron, CI).
#include "toolfixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

const QByteArray projectText = "TEMPLATE\t= app\nLANGUAGE\t= C++\n\nCONFIG\t+= qt\n";

// No runtime directory at all, as in a root shell without a login session.
RunOptions withoutRuntimeDirectory()
{
    RunOptions options;
    options.environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString());
    return options;
}

using VersionTest = ToolTest;

TEST_F(VersionTest, PrintsTheBuildsVersion)
{
    const ToolRun r = runTool({QStringLiteral("--version")});
    ASSERT_TRUE(r.finished) << r.describe();
    EXPECT_EQ(r.exitCode, 0) << r.describe();
    EXPECT_EQ(r.out.toStdString(), "formproject " FORMPROJECT_VERSION "\n") << r.describe();
    EXPECT_TRUE(r.err.isEmpty()) << r.describe();
}

struct QuietRow
{
    const char *name;
    QStringList arguments;
};

// Names the row in test listings.
void PrintTo(const QuietRow &row, std::ostream *os)
{
    *os << row.name;
}

class QuietRunTest : public ToolTest, public ::testing::WithParamInterface<QuietRow>
{
};

// Standard error itself, not errorLines(): that filter would hide the very
// lines this test is about.
TEST_P(QuietRunTest, SuccessWritesNothingToStandardError)
{
    writeFile(QStringLiteral("p.pro"), projectText);
    const ToolRun r = runTool(GetParam().arguments, withoutRuntimeDirectory());
    ASSERT_TRUE(r.finished) << r.describe();
    EXPECT_EQ(r.exitCode, 0) << r.describe();
    EXPECT_EQ(r.err.toStdString(), "") << r.describe();
}

// A desktop's choice of platform, exported into a shell without a display
// (ssh, CI), is no reason to fail: no command shows a window.
TEST_P(QuietRunTest, RunsWithoutADisplayWhateverThePlatformSays)
{
    for (const char *platform : {"xcb", "no-such-platform"}) {
        SCOPED_TRACE(platform);
        for (const char *made : {"q.pro", "p.db"})
            QFile::remove(path(QString::fromLatin1(made)));
        writeFile(QStringLiteral("p.pro"), projectText);
        RunOptions options;
        options.environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                                   QString::fromLatin1(platform));
        const ToolRun r = runTool(GetParam().arguments, options);
        ASSERT_TRUE(r.finished) << r.describe();
        EXPECT_EQ(r.exitCode, 0) << r.describe();
        EXPECT_EQ(r.errorLines(), QStringList()) << r.describe();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, QuietRunTest,
    ::testing::Values(QuietRow{"show", {"show", "p.pro"}},
                      QuietRow{"showJson", {"show", "p.pro", "--json"}},
                      QuietRow{"new", {"new", "q.pro"}}, QuietRow{"resave", {"resave", "p.pro"}},
                      QuietRow{"addForm", {"add-form", "p.pro", "a.ui"}},
                      QuietRow{"addSource", {"add-source", "p.pro", "a.cpp"}},
                      QuietRow{"setScoped", {"set", "p.pro", "LIBS", "-lm", "--scope", "unix"}},
                      QuietRow{"addConnection",
                               {"add-connection", "p.pro", "db", "--driver", "QSQLITE",
                                "--database", "db.sqlite"}}),
    [](const ::testing::TestParamInfo<QuietRow> &info) { return std::string(info.param.name); });

// The program finds its commands by where it really is, not by the name it
// was started under: a link to it elsewhere, as a package manager's
// alternatives or a user's ~/bin make, runs every command.
TEST_F(ToolTest, RunsThroughALinkFromAnotherDirectory)
{
    writeFile(QStringLiteral("p.pro"), projectText);
    ASSERT_TRUE(QDir(tmp.path()).mkdir(QStringLiteral("bin")));
    const QString link = path(QStringLiteral("bin/fp"));
    ASSERT_TRUE(QFile::link(QStringLiteral(FORMPROJECT_TOOL), link));
    QProcess tool;
    tool.setWorkingDirectory(tmp.path());
    tool.start(link, {QStringLiteral("show"), QStringLiteral("p.pro")});
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    EXPECT_TRUE(tool.readAllStandardOutput().startsWith("Project:      p\n"));
}

using QuietFailureTest = ToolTest;

// The filter drops Qt's one note and nothing of ours: the model's own
// diagnostics and the tool's error line still reach standard error.
TEST_F(QuietFailureTest, OwnMessagesStillReachStandardError)
{
    writeFile(QStringLiteral("p.pro"), projectText + "DBFILE\t= p.db\n");
    writeFile(QStringLiteral("p.db"), "this is no XML");
    const ToolRun shown = runTool({"show", "p.pro"}, withoutRuntimeDirectory());
    ASSERT_TRUE(shown.finished) << shown.describe();
    EXPECT_TRUE(shown.err.contains("Parse error:")) << shown.describe();
    EXPECT_FALSE(shown.err.contains("XDG_RUNTIME_DIR")) << shown.describe();

    const ToolRun missing = runTool({"show", "missing.pro"}, withoutRuntimeDirectory());
    ASSERT_TRUE(missing.finished) << missing.describe();
    EXPECT_EQ(missing.exitCode, 1) << missing.describe();
    EXPECT_TRUE(missing.err.startsWith("formproject: ")) << missing.describe();
    EXPECT_FALSE(missing.err.contains("XDG_RUNTIME_DIR")) << missing.describe();
}

} // namespace
