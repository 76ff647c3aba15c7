// Help and usage errors: what a user sees before any project is touched.
#include "toolfixture.h"

#include "stdstrings.h"

namespace {

// Starts the tool once per table row and checks what it prints and how it exits, for help requests
// and for command lines it must refuse. HelpRow and UsageRow pair a list of arguments with the
// text expected from them, and one parameterized test per table turns the rows into separately
// named cases. projectText is the project file that the refusal cases write first and compare with
// afterwards, so a refused command must leave these exact bytes. Two plain tests cover the list of
// commands in the tool's help and the -- separator.
const QByteArray projectText = "TEMPLATE\t= app\nLANGUAGE\t= C++\n\nCONFIG\t+= qt\n\n# kept\n";

struct HelpRow
{
    // Becomes the last part of the test's name through the lambda in the instantiation, so it must
    // be unique in its table and hold only ASCII letters, digits and underscores, or GoogleTest
    // rejects it.
    const char *name;
    QStringList arguments;
    // Compared as a prefix of the output: a row that ends in \n fixes the whole usage line, while
    // one without it, such as the tool's own, lets more text follow.
    const char *firstLine; // the usage line the help starts with
};

// Names the row in test listings.
void PrintTo(const HelpRow &row, std::ostream *os)
{
    *os << row.name << ": arguments " << quotedList(row.arguments);
}

// ToolTest is already a fixture, so the row type comes in through WithParamInterface;
// TestWithParam would add a second ::testing::Test base.
class HelpTest : public ToolTest, public ::testing::WithParamInterface<HelpRow>
{
};

// The newAfterFile row gives new the file name it needs and still expects help, so --help has to
// win even when it comes last.
TEST_P(HelpTest, PrintsUsageOnStandardOutput)
{
    const HelpRow &row = GetParam();
    const ToolRun r = runTool(row.arguments);
    // Exit code and output say little about a run that crashed or was killed, so the test stops
    // here instead of adding follow-on failures.
    ASSERT_TRUE(r.finished) << r.describe();
    EXPECT_EQ(r.exitCode, 0) << r.describe();
    EXPECT_TRUE(r.out.startsWith(row.firstLine))
        << "help should start with \"" << row.firstLine << "\"\n"
        << r.describe();
    // errorLines() rather than err, because what the Qt platform writes on its own does not count
    // against the tool.
    EXPECT_TRUE(r.errorLines().isEmpty()) << r.describe();
}

// In helpAfterAnOption the tool must take Script as the value of --language and help as the
// command. Reading --language as a flag would make Script the command, and the row would fail.
INSTANTIATE_TEST_SUITE_P(
    Commands, HelpTest,
    ::testing::Values(
        HelpRow{"tool", {"--help"}, "Usage: formproject [OPTIONS] COMMAND FILE.pro"},
        HelpRow{"short", {"-h"}, "Usage: formproject [OPTIONS] COMMAND FILE.pro"},
        HelpRow{"show", {"show", "--help"}, "Usage: formproject show FILE.pro [--json]\n"},
        HelpRow{"newAfterFile",
                {"new", "p.pro", "--help"},
                "Usage: formproject new FILE.pro [--template NAME] [--dry-run]\n"},
        HelpRow{"resave", {"resave", "--help"}, "Usage: formproject resave FILE.pro [--dry-run]\n"},
        HelpRow{"addForm",
                {"add-form", "--help"},
                "Usage: formproject add-form FILE.pro NAME.ui... [--dry-run]\n"},
        HelpRow{"removeForm",
                {"remove-form", "-h"},
                "Usage: formproject remove-form FILE.pro NAME.ui... [--dry-run]\n"},
        HelpRow{"addSource",
                {"add-source", "--help"},
                "Usage: formproject add-source FILE.pro NAME... [--dry-run]\n"},
        HelpRow{"removeSource",
                {"remove-source", "--help"},
                "Usage: formproject remove-source FILE.pro NAME... [--dry-run]\n"},
        HelpRow{"set",
                {"set", "--help"},
                "Usage: formproject set FILE.pro SETTING VALUE [--scope SCOPE] [--add] [--remove] "
                "[--dry-run]\n"},
        HelpRow{"addConnection",
                {"add-connection", "--help"},
                "Usage: formproject add-connection FILE.pro NAME --driver DRIVER [--database DB] "
                "[--user USER] [--host HOST] [--port N] [--dry-run]\n"},
        HelpRow{"removeConnection",
                {"remove-connection", "--help"},
                "Usage: formproject remove-connection FILE.pro NAME [--dry-run]\n"},
        HelpRow{"catalog",
                {"catalog", "--help"},
                "Usage: formproject catalog FILE.pro [NAME] [--json] [--dry-run]\n"},
        HelpRow{"check", {"check", "--help"}, "Usage: formproject check FILE.pro\n"},
        HelpRow{"addImage",
                {"add-image", "--help"},
                "Usage: formproject add-image FILE.pro FILE... [--dry-run]\n"},
        // help COMMAND is COMMAND --help, and help alone the tool's help.
        HelpRow{"helpCommand",
                {"help", "remove-image"},
                "Usage: formproject remove-image FILE.pro FILE... [--dry-run]\n"},
        HelpRow{"helpAlone", {"help"}, "Usage: formproject [OPTIONS] COMMAND FILE.pro"},
        HelpRow{"helpAfterAnOption",
                {"--language", "Script", "help", "resave"},
                "Usage: formproject resave FILE.pro [--dry-run]\n"}),
    [](const ::testing::TestParamInfo<HelpRow> &info) { return std::string(info.param.name); });

TEST_F(ToolTest, ToolHelpListsEveryCommand)
{
    const ToolRun r = runTool({QStringLiteral("--help")});
    ASSERT_TRUE(r.finished && r.exitCode == 0) << r.describe();
    // Each name is looked for with a line break and two spaces before it and a space after it, so
    // a mention inside a sentence does not count as an entry. The list is kept by hand: a new
    // command is covered only once it is added here.
    for (const char *command :
         {"show", "check", "new", "resave", "add-form", "remove-form", "add-source",
          "remove-source", "add-image", "remove-image", "set", "add-connection",
          "remove-connection", "catalog", "help", "--version"})
        EXPECT_TRUE(r.out.contains(QByteArray("\n  ") + command + ' '))
            << command << " is missing from the help\n"
            << r.describe();
}

struct UsageRow
{
    const char *name;
    QStringList arguments;
    // Looked for anywhere in the line; the "formproject: " prefix is checked separately. A row can
    // therefore stop where the text depends on the machine: driverNotAvailable ends at "the
    // drivers are ", before the names of the drivers.
    const char *message; // part of the one line on standard error
};

// Names the row in test listings.
void PrintTo(const UsageRow &row, std::ostream *os)
{
    *os << row.name << ": arguments " << quotedList(row.arguments);
}

class UsageErrorTest : public ToolTest, public ::testing::WithParamInterface<UsageRow>
{
};

// Exit status 2, one line on standard error, nothing on standard output,
// and the project file as it was.
TEST_P(UsageErrorTest, ExitsWithTwoAndLeavesTheProjectAlone)
{
    const UsageRow &row = GetParam();
    // Written for every row, including those that name q.pro, notes.txt or no file, so that the
    // comparison at the end has the same starting point.
    writeFile(QStringLiteral("p.pro"), projectText);
    const ToolRun r = runTool(row.arguments);
    ASSERT_TRUE(r.finished) << r.describe();
    // Status 2 sets a usage error apart from a command that was understood but failed, which exits
    // with 1, as showing a missing project does in version_test.cpp.
    EXPECT_EQ(r.exitCode, 2) << r.describe();
    EXPECT_TRUE(r.out.isEmpty()) << r.describe();
    const QStringList lines = r.errorLines();
    // Fatal, because lines.first() below needs a list that is not empty.
    ASSERT_EQ(lines.size(), 1) << "expected one line on standard error\n" << r.describe();
    EXPECT_TRUE(lines.first().startsWith(QLatin1String("formproject: "))) << r.describe();
    EXPECT_TRUE(lines.first().contains(QString::fromUtf8(row.message)))
        << "expected \"" << row.message << "\"\n"
        << r.describe();
    // Compared byte for byte, so a save that only changed tabs, blank lines or the "# kept"
    // comment would fail too.
    EXPECT_EQ(readFile(QStringLiteral("p.pro")), projectText);
    // The project file is not all a command can write: a refused add-connection must not leave a
    // p.db beside it either.
    EXPECT_FALSE(exists(QStringLiteral("p.db")));
}

// The arguments are C++ literals: "lib\\" reaches the tool with one backslash, and \n inside an
// argument is a real line break. Written out as it stands, the value of valueWithLineEnd would put
// a second line into the project file, which is why such values have to be refused before a save.
// optionTwice mixes the spellings "--template app" and "--template=lib", so both must count as the
// same option. Row names follow the same rule as in HelpRow.
INSTANTIATE_TEST_SUITE_P(
    Errors, UsageErrorTest,
    ::testing::Values(
        UsageRow{"noCommand", {}, "no command given"},
        UsageRow{"onlyAnOption", {"--language", "C++"}, "no command given"},
        UsageRow{"unknownCommand", {"frobnicate", "p.pro"}, "unknown command 'frobnicate'"},
        UsageRow{"noProjectFile", {"show"}, "show: no project file given"},
        UsageRow{"unknownOption", {"show", "p.pro", "--verbose"}, "unknown option --verbose"},
        UsageRow{"optionOfAnotherCommand",
                 {"show", "p.pro", "--driver", "QSQLITE"},
                 "unknown option --driver"},
        UsageRow{"flagWithValue", {"show", "p.pro", "--json=yes"}, "--json takes no value"},
        UsageRow{"optionWithoutValue", {"new", "q.pro", "--template"}, "--template needs a value"},
        UsageRow{"optionTwice",
                 {"new", "q.pro", "--template", "app", "--template=lib"},
                 "--template given twice"},
        UsageRow{"extraArgument", {"resave", "p.pro", "extra"}, "unexpected argument 'extra'"},
        UsageRow{"addFormWithoutNames", {"add-form", "p.pro"}, "add-form: missing NAME.ui..."},
        // What the project file cannot hold so that it reads back as given.
        UsageRow{"formNameWithAHash",
                 {"add-form", "p.pro", "ok.ui", "a#b.ui"},
                 "a#b.ui: the project file cannot hold this name"},
        UsageRow{"sourceNameWithADollar",
                 {"add-source", "p.pro", "$$x.cpp"},
                 "$$x.cpp: the project file cannot hold this name"},
        UsageRow{"databaseFileWithAHash",
                 {"set", "p.pro", "DBFILE", "a#b.db"},
                 "a#b.db: the project file cannot hold this value"},
        UsageRow{"settingWithAnOpenQuote",
                 {"set", "p.pro", "LIBS", "\"-lx"},
                 "the project file cannot hold this value"},
        UsageRow{"settingThatClosesABlock",
                 {"set", "p.pro", "DEFINES", "A}"},
                 "the project file cannot hold this value"},
        UsageRow{"settingThatJoinsTheNextLine",
                 {"set", "p.pro", "TEMPLATE", "lib\\"},
                 "the project file cannot hold this value"},
        UsageRow{"customKeyThatTheModelWrites",
                 {"resave", "p.pro", "--custom-keys", "VERSION,CONFIG"},
                 "--custom-keys: CONFIG is a keyword the project writes itself"},
        UsageRow{"removeSourceWithoutNames", {"remove-source", "p.pro"}, "missing NAME..."},
        UsageRow{"setWithoutValue", {"set", "p.pro", "CONFIG"}, "set: missing SETTING VALUE"},
        UsageRow{"setUnknownScope",
                 {"set", "p.pro", "LIBS", "-lm", "--scope", "linux"},
                 "unknown scope 'linux'"},
        UsageRow{"setScopeOfUnscopedSetting",
                 {"set", "p.pro", "TEMPLATE", "lib", "--scope", "unix"},
                 "TEMPLATE has no scopes"},
        UsageRow{"setUnknownSetting", {"set", "p.pro", "SPEED", "fast"}, "unknown setting 'SPEED'"},
        // A key the model leaves alone points at hand-editing and check.
        UsageRow{"setUnmanagedKey",
                 {"set", "p.pro", "TARGET", "demo"},
                 "TARGET is not a setting the project model manages: edit it in p.pro by hand "
                 "(formproject check"},
        UsageRow{"setSourcesHasNoSetter",
                 {"set", "p.pro", "SOURCES", "x.cpp"},
                 "SOURCES is not a setting the project model manages"},
        UsageRow{
            "customKeyNotDeclared", {"set", "p.pro", "RUNTIME", "x"}, "unknown setting 'RUNTIME'"},
        UsageRow{"valueWithLineEnd",
                 {"set", "p.pro", "CONFIG", "qt\nsystem(touch pwned)"},
                 "must not contain a line end"},
        UsageRow{"valueWithCarriageReturn",
                 {"set", "p.pro", "DEFINES", "A\rB"},
                 "must not contain a line end"},
        UsageRow{"formNameWithLineEnd",
                 {"add-form", "p.pro", "a.ui\nTARGET = x"},
                 "must not contain a line end"},
        UsageRow{"languageWithLineEnd",
                 {"resave", "p.pro", "--language", "C++\nX = 1"},
                 "must not contain a line end"},
        UsageRow{"templateWithLineEnd",
                 {"new", "q.pro", "--template", "app\nX = 1"},
                 "must not contain a line end"},
        UsageRow{"addConnectionWithoutDriver",
                 {"add-connection", "p.pro", "db"},
                 "--driver is required"},
        UsageRow{"portNotANumber",
                 {"add-connection", "p.pro", "db", "--driver", "QSQLITE", "--port", "eighty"},
                 "--port needs a whole number"},
        UsageRow{"removeConnectionTwoNames",
                 {"remove-connection", "p.pro", "a", "b"},
                 "unexpected argument 'b'"},
        UsageRow{"catalogTwoNames", {"catalog", "p.pro", "a", "b"}, "unexpected argument 'b'"},
        // Near misses get the name meant; far ones the pointer to the help.
        UsageRow{
            "nearMissCommand", {"shwo", "p.pro"}, "unknown command 'shwo'; did you mean 'show'?"},
        UsageRow{"nearMissInHelp", {"help", "add-sorce"}, "did you mean 'add-source'?"},
        UsageRow{
            "farMissCommand", {"zz", "p.pro"}, "unknown command 'zz' (see formproject --help)"},
        UsageRow{"nearMissOption",
                 {"set", "p.pro", "LIBS", "-lm", "--dryrun"},
                 "set: unknown option --dryrun; did you mean --dry-run?"},
        UsageRow{"settingInLowerCase",
                 {"set", "p.pro", "libs", "-lm"},
                 "unknown setting 'libs'; did you mean 'LIBS'?"},
        // A file name is reported as it was typed.
        UsageRow{"notAProjectFile", {"show", "notes.txt"}, "show: notes.txt is not a .pro file"},
        UsageRow{"addAndRemoveTogether",
                 {"set", "p.pro", "--add", "--remove", "LIBS", "-lm"},
                 "--add and --remove do not go together"},
        UsageRow{"addToASingleValue",
                 {"set", "p.pro", "--add", "TEMPLATE", "lib"},
                 "--add changes a list setting: CONFIG, LIBS, DEFINES or INCLUDEPATH"},
        UsageRow{"replaceWithTwoValues",
                 {"set", "p.pro", "LIBS", "-lm", "-lz"},
                 "unexpected argument '-lz'"},
        UsageRow{"driverNotAvailable",
                 {"add-connection", "p.pro", "db", "--driver", "QNOSUCHDRIVER"},
                 "no SQL driver 'QNOSUCHDRIVER' here; the drivers are "}),
    [](const ::testing::TestParamInfo<UsageRow> &info) { return std::string(info.param.name); });

// After "--" a name that looks like an option is a name.
TEST_F(ToolTest, DoubleDashEndsTheOptions)
{
    // Only the project file is written, not the form: add-form is expected to accept a name with
    // no such file there.
    writeFile(QStringLiteral("p.pro"), projectText);
    // Without the "--" the last argument would be read as an option and refused as unknown, like
    // --verbose in the table above.
    const ToolRun r = runTool({QStringLiteral("add-form"), QStringLiteral("p.pro"),
                               QStringLiteral("--"), QStringLiteral("--odd.ui")});
    ASSERT_TRUE(r.finished && r.exitCode == 0) << r.describe();
    // projectText has no FORMS line, so this one comes from the command. The match runs from the
    // key to the line end, so the name must be stored as typed and stand alone, without the
    // separator in the value.
    EXPECT_TRUE(readFile(QStringLiteral("p.pro")).contains("FORMS\t= --odd.ui\n"))
        << readFile(QStringLiteral("p.pro")).toStdString();
}

} // namespace
