// `show`: what the model read from known project files, as JSON and as a
// summary.
#include "toolfixture.h"

#include "stdstrings.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

// One case for ShowJsonTest. The test writes the files, runs show on p.pro with the options and
// compares the whole JSON object, so a key too many fails the row just as a missing one does.
struct ShowRow
{
    // Becomes the last part of the test's name, so GoogleTest needs it unique among the rows and
    // made of letters, digits and underscores.
    const char *name;
    // Files written into the temporary directory before the run.
    QList<QPair<QString, QByteArray>> files;
    // Passed after "show p.pro --json"; an option and its value are two separate elements.
    QStringList options;
    const char *expected; // the whole JSON object
};

// Names the row in test listings.
// The files' names, each with its contents.
std::string showRowFiles(const ShowRow &row)
{
    // The opening bracket counts as one character, so a size above 1 means that an entry has
    // already been written and a comma is due.
    std::string out = "[";
    for (const auto &file : row.files)
        out += (out.size() > 1 ? ", " : "") + quoted(file.first) + ": " +
               quoted(file.second.constData());
    return out + ']';
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ShowRow; otherwise a failing row is printed as raw bytes.
void PrintTo(const ShowRow &row, std::ostream *os)
{
    *os << row.name << ": options " << quotedList(row.options) << ", files " << showRowFiles(row);
}

// WithParamInterface adds just the parameter. ToolTest already brings the GoogleTest base class,
// which TestWithParam would bring in a second time.
class ShowJsonTest : public ToolTest, public ::testing::WithParamInterface<ShowRow>
{
};

// The order of keys does not matter to the comparison, but the order within an array does, so the
// rows also pin the order of forms, sources and setting names.
TEST_P(ShowJsonTest, PrintsWhatTheModelRead)
{
    const ShowRow &row = GetParam();
    // What p.pro refers to has to be in place before the run: in one row, for instance, the
    // connections come from the p.db that its DBFILE names.
    for (const auto &file : row.files)
        writeFile(file.first, file.second);
    const QJsonObject actual = showJson(QStringLiteral("p.pro"), row.options);
    const QJsonObject expected = jsonObject(row.expected);
    EXPECT_EQ(actual, expected) << "expected:\n"
                                << jsonText(expected) << "actual:\n"
                                << jsonText(actual);
}

// The old file of the writer's description: hand-written statements, a
// comment and a scope block in braces, whose LIBS the reader does not see.
const QByteArray oldFile = "# my project\nTEMPLATE = app\nLANGUAGE = C++\nCONFIG += qt\n"
                           "SOURCES += main.cpp\nFORMS = form1.ui\nwin32 {\n  LIBS += x.lib\n}\n"
                           "TARGET = demo\n";

// The first connection has every property and two tables, one without fields. The second leaves
// out database, username and hostname, which must come out as null rather than as empty strings,
// and has port -1. The escaped names check that a&amp;b is read as a&b and x&lt;y as x<y.
const QByteArray connectionsFile =
    "<!DOCTYPE DB><DB version=\"1.0\">\n"
    "<connection>\n"
    "    <property name=\"name\">\n        <string>shop</string>\n    </property>\n"
    "    <property name=\"driver\">\n        <string>QPSQL</string>\n    </property>\n"
    "    <property name=\"database\">\n        <string>sales</string>\n    </property>\n"
    "    <property name=\"username\">\n        <string>clerk</string>\n    </property>\n"
    "    <property name=\"hostname\">\n        <string>db.example.org</string>\n    </property>\n"
    "    <property name=\"port\">\n        <string>5433</string>\n    </property>\n"
    "    <table>\n"
    "        <property name=\"name\">\n            <string>a&amp;b</string>\n        </property>\n"
    "        <field>\n"
    "            <property name=\"name\">\n                <string>x&lt;y</string>\n"
    "            </property>\n"
    "        </field>\n"
    "    </table>\n"
    "    <table>\n"
    "        <property name=\"name\">\n            <string>empty</string>\n        </property>\n"
    "    </table>\n"
    "</connection>\n"
    "<connection>\n"
    "    <property name=\"name\">\n        <string>(default)</string>\n    </property>\n"
    "    <property name=\"driver\">\n        <string>QSQLITE</string>\n    </property>\n"
    "    <property name=\"port\">\n        <string>-1</string>\n    </property>\n"
    "</connection>\n"
    "</DB>\n";

const char oldFileJson[] = R"json({
    "fileName": "p.pro", "format": 2, "projectName": "p", "language": "C++", "template": "app",
    "description": "", "databaseFile": "",
    "settings": {
        "CONFIG": {"(all)": ["qt"], "win32": [], "unix": [], "mac": []},
        "LIBS": {"(all)": [], "win32": [], "unix": [], "mac": []},
        "SOURCES": {"(all)": ["main.cpp"], "win32": [], "unix": [], "mac": []},
        "DEFINES": {"(all)": [], "win32": [], "unix": [], "mac": []},
        "HEADERS": {"(all)": [], "win32": [], "unix": [], "mac": []},
        "INCLUDEPATH": {"(all)": [], "win32": [], "unix": [], "mac": []}
    },
    "custom": {}, "forms": ["form1.ui"], "sources": ["main.cpp"], "images": [],
    "connections": [], "modified": false,
    "unmanaged": [{"line": 8, "text": "  LIBS += x.lib", "keys": ["LIBS"],
                   "reason": "inside a block"}]})json";

// Mixes what the reader has to tell apart: values with and without a scope, lists continued over
// lines, forms under both FORMS and INTERFACES, and a key of the project's own. DBFILE leads to
// the connections, so the row that uses this text also writes p.db.
const QByteArray everyPartFile = "TEMPLATE\t= lib\nLANGUAGE\t= C++\n\n"
                                 "CONFIG\t+= qt warn_on\n\nwin32:CONFIG\t+= console\n\n"
                                 "LIBS\t+= -la \\\n\t-lb\n\nunix:LIBS\t+= -lm\n\n"
                                 "DEFINES\t+= A=1\n\nmac:INCLUDEPATH\t+= /opt/inc\n\n"
                                 "win32:SOURCES\t+= win.cpp\n\nHEADERS\t+= a.h \\\n\tb.hpp\n\n"
                                 "SOURCES\t+= main.cpp \\\n\tlib/util.cpp\n\n"
                                 "FORMS\t= a.ui \\\n\t__APPOBJtimer.ui\n\nINTERFACES\t+= b.ui\n\n"
                                 "IMAGES\t= images/logo.png\n\n"
                                 "DBFILE\t= p.db\nRUNTIME\t= 5.1\n";

// The forms join FORMS and INTERFACES but leave out __APPOBJtimer.ui. The sources put the headers
// first and hold the names without a scope, so win.cpp appears in the settings alone. RUNTIME is
// in custom because the row asks for it; EXTRA is asked for too, but the file does not set it, so
// it is absent.
const char everyPartJson[] = R"json({
    "fileName": "p.pro", "format": 2, "projectName": "p", "language": "C++", "template": "lib",
    "description": "", "databaseFile": "p.db",
    "settings": {
        "CONFIG": {"(all)": ["qt", "warn_on"], "win32": ["console"], "unix": [], "mac": []},
        "LIBS": {"(all)": ["-la", "-lb"], "win32": [], "unix": ["-lm"], "mac": []},
        "DEFINES": {"(all)": ["A=1"], "win32": [], "unix": [], "mac": []},
        "INCLUDEPATH": {"(all)": [], "win32": [], "unix": [], "mac": ["/opt/inc"]},
        "SOURCES": {"(all)": ["main.cpp", "lib/util.cpp"], "win32": ["win.cpp"], "unix": [], "mac": []},
        "HEADERS": {"(all)": ["a.h", "b.hpp"], "win32": [], "unix": [], "mac": []}
    },
    "custom": {"RUNTIME": "5.1"},
    "forms": ["a.ui", "b.ui"],
    "sources": ["a.h", "b.hpp", "main.cpp", "lib/util.cpp"],
    "images": ["images/logo.png"],
    "connections": [
        {"name": "shop", "driver": "QPSQL", "database": "sales", "username": "clerk",
         "hostname": "db.example.org", "port": 5433,
         "tables": [{"name": "a&b", "fields": ["x<y"]}, {"name": "empty", "fields": []}]},
        {"name": "(default)", "driver": "QSQLITE", "database": null, "username": null,
         "hostname": null, "port": -1, "tables": []}
    ],
    "modified": false, "unmanaged": []})json";

// The file has no TEMPLATE statement, so "app" here is the default. The name a.pl shows up under
// the SOURCES setting while the sources array is empty.
const char noPluginJson[] = R"json({
    "fileName": "p.pro", "format": 2, "projectName": "p", "language": "Perl", "template": "app",
    "description": "", "databaseFile": "",
    "settings": {
        "CONFIG": {"(all)": [], "win32": [], "unix": [], "mac": []},
        "LIBS": {"(all)": [], "win32": [], "unix": [], "mac": []},
        "SOURCES": {"(all)": ["a.pl"], "win32": [], "unix": [], "mac": []},
        "DEFINES": {"(all)": [], "win32": [], "unix": [], "mac": []},
        "HEADERS": {"(all)": [], "win32": [], "unix": [], "mac": []},
        "INCLUDEPATH": {"(all)": [], "win32": [], "unix": [], "mac": []}
    },
    "custom": {}, "forms": [], "sources": [], "images": [], "connections": [],
    "modified": false, "unmanaged": []})json";

// The two images are listed by name, A.png before b.png, although the row writes them the other
// way round. Their paths keep the images/ directory in front.
const char scriptJson[] = R"json({
    "fileName": "p.pro", "format": 2, "projectName": "p", "language": "Script", "template": "app",
    "description": "", "databaseFile": "",
    "settings": {
        "CONFIG": {"(all)": [], "win32": [], "unix": [], "mac": []},
        "LIBS": {"(all)": [], "win32": [], "unix": [], "mac": []},
        "SOURCES": {"(all)": ["app.js"], "win32": [], "unix": [], "mac": []},
        "DEFINES": {"(all)": [], "win32": [], "unix": [], "mac": []},
        "HEADERS": {"(all)": [], "win32": [], "unix": [], "mac": []},
        "INCLUDEPATH": {"(all)": [], "win32": [], "unix": [], "mac": []}
    },
    "custom": {}, "forms": [], "sources": ["app.js"],
    "images": ["images/A.png", "images/b.png"], "connections": [],
    "modified": false, "unmanaged": []})json";

// The rows copy the byte arrays defined above. Those are built at start-up in the order they stand
// in, so they must stay ahead of whatever calls this during start-up.
std::vector<ShowRow> showRows()
{
    return {
        // The old file of the writer's description.
        {"oldFileWithHandWrittenStatements", {{"p.pro", oldFile}}, {}, oldFileJson},
        {"everyPartOfTheModel",
         {{"p.pro", everyPartFile}, {"p.db", connectionsFile}},
         {"--custom-keys", "RUNTIME,EXTRA"},
         everyPartJson},
        // Without a plug-in for the language the model creates no source
        // files; the SOURCES value stays in the settings only.
        {"languageWithoutPlugin",
         {{"p.pro", "LANGUAGE\t= Perl\n\nSOURCES\t+= a.pl\n\n"}},
         {},
         noPluginJson},
        // --language is the constructor's: it stands when the file names no
        // language. The images directory stands in for a missing IMAGES.
        {"languageFromTheCommandLineAndImagesDirectory",
         {{"p.pro", "SOURCES\t+= app.js\n\n"},
          {"images/b.png", "not really an image"},
          {"images/A.png", "nor this"}},
         {"--language", "Script"},
         scriptJson},
    };
}

// Each row becomes a test of its own, so one failing project does not hide the others.
INSTANTIATE_TEST_SUITE_P(KnownProjects, ShowJsonTest, ::testing::ValuesIn(showRows()),
                         [](const ::testing::TestParamInfo<ShowRow> &info) {
                             // Without this the tests would be numbered. With it a row can be
                             // picked by name, as in
                             // KnownProjects/ShowJsonTest.PrintsWhatTheModelRead/everyPartOfTheModel.
                             return std::string(info.param.name);
                         });

// Works on a copy in the temporary directory, so the run uses the example's contents without
// touching the example itself.
TEST_F(ToolTest, ShowOfTheShippedExample)
{
    // EXAMPLES_DIR has to be a string literal, because it is joined to the text beside it at
    // compile time.
    const QString dir = QStringLiteral(EXAMPLES_DIR "/shop/");
    for (const char *name : {"shop.pro", "main.cpp", "mainform.ui"}) {
        QFile file(dir + QLatin1String(name));
        // Stops here when a file cannot be opened; going on would copy it as empty and fail later
        // for a less obvious reason.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        writeFile(QLatin1String(name), file.readAll());
    }
    const QJsonObject json = showJson(QStringLiteral("shop.pro"));
    EXPECT_EQ(json.value(QStringLiteral("forms")).toArray(),
              QJsonArray{QStringLiteral("mainform.ui")});
    EXPECT_EQ(json.value(QStringLiteral("sources")).toArray(),
              QJsonArray{QStringLiteral("main.cpp")});
    // A key missing at some level gives an undefined value, which toObject() turns into an empty
    // object. A wrong shape therefore ends as a failed comparison, and an undefined result is not
    // equal to an empty array either.
    EXPECT_EQ(json.value(QStringLiteral("settings"))
                  .toObject()
                  .value(QStringLiteral("CONFIG"))
                  .toObject()
                  .value(QStringLiteral("(all)")),
              QJsonValue(QJsonArray{QStringLiteral("qt"), QStringLiteral("warn_on"),
                                    QStringLiteral("release")}));
    // LIBS stands only inside the win32 block, which the reader passes over.
    EXPECT_EQ(json.value(QStringLiteral("settings"))
                  .toObject()
                  .value(QStringLiteral("LIBS"))
                  .toObject()
                  .value(QStringLiteral("win32")),
              QJsonValue(QJsonArray()));
}

// The pieces are looked for one by one, so their order in the summary is not checked. The blanks
// that line up the columns are, and so is each heading together with the name that follows it. An
// empty section has its count and no colon.
TEST_F(ToolTest, ShowSummaryNamesEachPart)
{
    writeFile(QStringLiteral("p.pro"), oldFile);
    const ToolRun r = runTool({QStringLiteral("show"), QStringLiteral("p.pro")});
    ASSERT_TRUE(r.finished && r.exitCode == 0) << r.describe();
    const QString out = QString::fromLocal8Bit(r.out);
    for (const char *expected : {"Project:      p\n", "Language:     C++\n", "Template:     app\n",
                                 "  CONFIG             qt\n", "Forms (1):\n  form1.ui\n",
                                 "Source files (1):\n  main.cpp\n", "Connections (0)\n"})
        EXPECT_TRUE(out.contains(QLatin1String(expected))) << "missing \"" << expected << "\"\n"
                                                           << r.describe();
}

// The summary is written through a buffer: names of three bytes a unit
// that fill it many times over, and one too long for it, come out whole.
TEST_F(ToolTest, ShowSummaryWritesLongListsOfWideNamesWhole)
{
    const QString wide = QString::fromUtf8("\xe6\xbc\xa2\xe5\xad\x97"); // two 3-byte units
    QStringList names;
    // Together these names take up about 680,000 bytes in the summary, so the end of a buffer
    // falls inside a three-byte character many times.
    for (int i = 0; i < 30000; ++i)
        names.append(QStringLiteral("forms/") + wide + QString::number(i) + QStringLiteral(".ui"));
    // This name alone is 40,000 characters, or 120,000 bytes. Placing it in the middle means that
    // shorter names are already waiting when it arrives and that more follow it. The list now has
    // 30,001 names.
    names.insert(15000, QStringLiteral("forms/") + wide.repeated(20000) + QStringLiteral(".ui"));
    writeFile(QStringLiteral("p.pro"),
              "TEMPLATE\t= app\nFORMS\t= " + names.join(QLatin1Char(' ')).toUtf8() + "\n");
    const ToolRun r = runTool({QStringLiteral("show"), QStringLiteral("p.pro")});
    ASSERT_TRUE(r.finished && r.exitCode == 0) << r.describe();
    // The expected section is built as one block, so a single search shows that no name is lost,
    // repeated, split or out of order.
    QByteArray block = "\nForms (" + QByteArray::number(names.size()) + "):\n";
    for (const QString &name : std::as_const(names))
        block += "  " + name.toUtf8() + '\n';
    // The next heading closes the block; without it, extra names after the last one would go
    // unnoticed.
    block += "Source files (0)\n";
    // The message gives sizes instead of describe(), which would print some 800,000 bytes.
    EXPECT_TRUE(r.out.contains(block))
        << r.out.size() << " bytes, " << block.size() << " expected in the forms block";
}

// A setting's names in the JSON are its words as read: plain ones split at
// blanks, and quotes, comments and escapes read as the statement reads them.
TEST_F(ToolTest, ShowJsonReadsEachSettingsNames)
{
    // One statement and the names it should give. The keyword and the scope say where in the
    // settings to look for them.
    struct Row
    {
        const char *statement;
        const char *keyword;
        const char *scope;
        QStringList expected;
    };
    const Row rows[] = {
        {"DEFINES = -DA  -DB_1 ./x/y.h", "DEFINES", "(all)", {"-DA", "-DB_1", "./x/y.h"}},
        {"win32:DEFINES = \"a b\" c", "DEFINES", "win32", {"a b", "c"}},
        {"unix:DEFINES = 'x y' z", "DEFINES", "unix", {"x y", "z"}},
        {"mac:DEFINES = a#b", "DEFINES", "mac", {"a"}},
        {"LIBS = a\\ b", "LIBS", "(all)", {"a\\", "b"}},
        {"win32:LIBS = A=1 p,q", "LIBS", "win32", {"A=1", "p,q"}},
        {"INCLUDEPATH = x\\\"y w", "INCLUDEPATH", "(all)", {"x\"y", "w"}},
    };
    QByteArray text = "TEMPLATE = app\n";
    for (const Row &row : rows)
        text += QByteArray(row.statement) + '\n';
    writeFile(QStringLiteral("p.pro"), text);
    const ToolRun r =
        runTool({QStringLiteral("show"), QStringLiteral("p.pro"), QStringLiteral("--json")});
    ASSERT_TRUE(r.finished && r.exitCode == 0) << r.describe();
    // Output that is no JSON gives an empty object here, so each row then fails with an empty
    // list.
    const QJsonObject settings =
        QJsonDocument::fromJson(r.out).object().value(QStringLiteral("settings")).toObject();
    for (const Row &row : rows) {
        const QJsonArray names = settings.value(QLatin1String(row.keyword))
                                     .toObject()
                                     .value(QLatin1String(row.scope))
                                     .toArray();
        // Collected as strings, so that a failure shows both lists in the same form, next to the
        // statement that caused it.
        QStringList got;
        for (const QJsonValue &name : names)
            got.append(name.toString());
        EXPECT_EQ(str(got), str(row.expected)) << row.statement;
    }
}

// A name with a blank is one element of its setting's array, as qmake
// reads it.
TEST_F(ToolTest, ShowJsonKeepsANameWithABlankWhole)
{
    // The quotes only hold the name together in the file, so they must not be part of the array's
    // element.
    writeFile(QStringLiteral("p.pro"), "TEMPLATE = app\nLIBS += -lm \"-L/my dir\" -lz\n");
    const QJsonObject json = showJson(QStringLiteral("p.pro"));
    EXPECT_EQ(json.value(QStringLiteral("settings"))
                  .toObject()
                  .value(QStringLiteral("LIBS"))
                  .toObject()
                  .value(QStringLiteral("(all)")),
              QJsonValue(QJsonArray{QStringLiteral("-lm"), QStringLiteral("-L/my dir"),
                                    QStringLiteral("-lz")}))
        << jsonText(json);
}

// What qmake reads but the model does not manage is counted, with a
// pointer to check, and listed in the JSON document.
TEST_F(ToolTest, ShowCountsTheStatementsTheModelDoesNotManage)
{
    writeFile(QStringLiteral("p.pro"), "FORMS = a.ui\nSOURCES += m.cpp\nunix:SOURCES += u.cpp\n"
                                       "win32 {\n  SOURCES += w.cpp\n}\n"
                                       "linux:FORMS += l.ui\nload(extra)\n");
    const ToolRun r = runTool({QStringLiteral("show"), QStringLiteral("p.pro")});
    ASSERT_TRUE(r.finished && r.exitCode == 0) << r.describe();
    // The total is the sum of the parts in the brackets: one for FORMS, one for SOURCES, and the
    // load() that cannot be tied to a key.
    EXPECT_TRUE(r.out.contains("\nUnmanaged:    3 statements (FORMS 1, SOURCES 1, 1 that may "
                               "change any key); see formproject check\n"))
        << r.describe();

    const QJsonArray unmanaged =
        showJson(QStringLiteral("p.pro")).value(QStringLiteral("unmanaged")).toArray();
    // Stops on a wrong count, since the checks below go by position and would add nothing but
    // follow-on failures.
    ASSERT_EQ(unmanaged.size(), 3) << r.describe();
    const QJsonObject first = unmanaged.at(0).toObject();
    // Lines are counted from 1, and the block's opening line is number 4.
    EXPECT_EQ(first.value(QStringLiteral("line")), QJsonValue(5));
    EXPECT_EQ(first.value(QStringLiteral("text")),
              QJsonValue(QStringLiteral("  SOURCES += w.cpp")));
    EXPECT_EQ(first.value(QStringLiteral("keys")),
              QJsonValue(QJsonArray{QStringLiteral("SOURCES")}));
    EXPECT_EQ(unmanaged.at(1).toObject().value(QStringLiteral("keys")),
              QJsonValue(QJsonArray{QStringLiteral("FORMS")}));
    // An empty list of keys stands for "may change any key", not for "changes none".
    EXPECT_EQ(unmanaged.at(2).toObject().value(QStringLiteral("keys")), QJsonValue(QJsonArray()));
    EXPECT_EQ(unmanaged.at(2).toObject().value(QStringLiteral("line")), QJsonValue(8));

    // check reports the same statements.
    const ToolRun checked = runTool({QStringLiteral("check"), QStringLiteral("p.pro")});
    // Only the number of reports is compared; the exit status of check is not part of this test.
    EXPECT_EQ(checked.out.count("not managed by the model"), 3) << checked.describe();
}

// A subdirs project: show lists its SUBDIRS, and it takes no members.
TEST_F(ToolTest, SubdirsProject)
{
    // Kept in a variable so that the end of the test can compare the file byte for byte,
    // continuation line included.
    const QByteArray text = "TEMPLATE = subdirs\nSUBDIRS = lib \\\n    app\n";
    writeFile(QStringLiteral("all.pro"), text);
    // The file exists, so the commands below cannot be refused because it is missing.
    writeFile(QStringLiteral("main.cpp"), "int main() { return 0; }\n");
    const ToolRun r = runTool({QStringLiteral("show"), QStringLiteral("all.pro")});
    ASSERT_TRUE(r.finished && r.exitCode == 0) << r.describe();
    EXPECT_TRUE(r.out.contains("\nSubdirs (2):\n  lib\n  app\n")) << r.describe();
    EXPECT_EQ(showJson(QStringLiteral("all.pro")).value(QStringLiteral("subdirs")),
              QJsonValue(QJsonArray{QStringLiteral("lib"), QStringLiteral("app")}));

    // The noun is the one the message uses. In the pattern "%1s" the s is plain text after the
    // placeholder, so "form" gives "forms" and "source file" gives "source files".
    const std::pair<const char *, const char *> members[] = {{"add-form", "form"},
                                                             {"add-source", "source file"}};
    for (const auto &[command, noun] : members) {
        // add-form is given main.cpp as well, although it is no form: the refusal expected is the
        // one about the project's template.
        const ToolRun added = runTool(
            {QLatin1String(command), QStringLiteral("all.pro"), QStringLiteral("main.cpp")});
        ASSERT_NO_FATAL_FAILURE(expectFailure(
            added, QStringLiteral("all.pro: a subdirs project builds no %1s of its own; add them "
                                  "to one of its SUBDIRS")
                       .arg(QLatin1String(noun))));
    }
    // Neither refused command may have saved the project.
    EXPECT_EQ(readFile(QStringLiteral("all.pro")), text);
}

// One command to run on a project that does not exist, with the part of the error message that
// follows "nothere.pro: ".
struct MissingRow
{
    // Separate from the command because a test name cannot contain a hyphen, as add-form would.
    const char *name;
    const char *command;
    const char *message;
};

// Names the row in test listings.
void PrintTo(const MissingRow &row, std::ostream *os)
{
    *os << row.name << ": " << quoted(row.command);
}

// Takes its temporary directory from ToolTest, so nothere.pro is sure to be absent when the
// command starts.
class MissingProjectTest : public ToolTest, public ::testing::WithParamInterface<MissingRow>
{
};

// A command on a project file that is not there fails and creates nothing.
TEST_P(MissingProjectTest, FailsWithoutCreatingTheFile)
{
    const ToolRun r =
        runTool({QString::fromLatin1(GetParam().command), QStringLiteral("nothere.pro")});
    // A fatal failure inside expectFailure only leaves that function; the wrapper makes it end
    // this test too.
    ASSERT_NO_FATAL_FAILURE(
        expectFailure(r, QStringLiteral("nothere.pro: ") + QLatin1String(GetParam().message)));
    // The error belongs on standard error, so that a reader of standard output never takes it for
    // a result.
    EXPECT_TRUE(r.out.isEmpty()) << r.describe();
    EXPECT_FALSE(exists(QStringLiteral("nothere.pro")));
}

// A further command is covered by adding a row, as long as it needs no argument besides the
// project file.
INSTANTIATE_TEST_SUITE_P(
    Commands, MissingProjectTest,
    ::testing::Values(MissingRow{"show", "show", "no such project file"},
                      MissingRow{"resave", "resave", "no such project file"},
                      MissingRow{"catalog", "catalog", "no such project file"}),
    [](const ::testing::TestParamInfo<MissingRow> &info) { return std::string(info.param.name); });

// The path exists here, so the message has to say what is wrong with it instead of "no such
// project file".
TEST_F(ToolTest, ADirectoryIsNoProjectFile)
{
    ASSERT_TRUE(QDir(tmp.path()).mkdir(QStringLiteral("dir.pro")));
    const ToolRun r = runTool({QStringLiteral("show"), QStringLiteral("dir.pro")});
    ASSERT_NO_FATAL_FAILURE(
        expectFailure(r, QStringLiteral("dir.pro: cannot read the project file: a directory, not "
                                        "a regular file")));
}

} // namespace

// Output that never reached its reader is no success: a full disk behind
// standard output fails the command, with the reason.
TEST_F(ToolTest, OutputThatCannotBeWrittenFails)
{
    writeFile(QStringLiteral("p.pro"), "TEMPLATE\t= app\nFORMS\t= a.ui\n");
    // The paths are absolute because the processes below are started without the fixture and so do
    // not run in the temporary directory. --version and --help are included because their output
    // can be lost just as well.
    const QList<QStringList> commands = {
        {QStringLiteral("show"), path(QStringLiteral("p.pro"))},
        {QStringLiteral("show"), path(QStringLiteral("p.pro")), QStringLiteral("--json")},
        {QStringLiteral("--version")},
        {QStringLiteral("--help")},
    };
    for (const QStringList &args : commands) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        QProcess tool;
        // /dev/full is a Linux device that accepts being opened and fails writes with "no space
        // left". runTool cannot be used, as it collects the output through a pipe.
        tool.setStandardOutputFile(QStringLiteral("/dev/full"));
        tool.start(QStringLiteral(FORMPROJECT_TOOL), args);
        // Also false when the tool could not be started, so the exit code below is that of a
        // finished run.
        ASSERT_TRUE(tool.waitForFinished(30000));
        EXPECT_EQ(tool.exitCode(), 1);
        const QString errors = QString::fromLocal8Bit(tool.readAllStandardError());
        EXPECT_TRUE(
            errors.contains(QLatin1String("cannot write the output: No space left on device")))
            << errors.toStdString();
    }
}

// The process ends without its teardown: whatever the reader is, a file or
// a pipe, it still gets the whole of a long output.
TEST_F(ToolTest, LongOutputArrivesWhole)
{
    // The JSON branch compares with this number, and the summary branch looks for the last form,
    // forms/f3999.ui.
    const int forms = 4000;
    QByteArray text = "TEMPLATE\t= app\nFORMS\t=";
    for (int i = 0; i < forms; ++i)
        text += " forms/f" + QByteArray::number(i) + ".ui";
    writeFile(QStringLiteral("p.pro"), text + "\n");

    for (const bool json : {false, true}) {
        QStringList args = {QStringLiteral("show"), QStringLiteral("p.pro")};
        if (json)
            args.append(QStringLiteral("--json"));
        // First reader: a pipe, emptied by QProcess while the tool runs.
        const ToolRun piped = runTool(args);
        ASSERT_TRUE(piped.finished && piped.exitCode == 0) << piped.describe();

        QProcess tool;
        // Second reader: a file. This process is set up by hand, so it needs the working directory
        // for the relative p.pro to be found.
        tool.setWorkingDirectory(tmp.path());
        tool.setStandardOutputFile(path(QStringLiteral("out.txt")));
        tool.start(QStringLiteral(FORMPROJECT_TOOL), args);
        ASSERT_TRUE(tool.waitForFinished(30000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        const QByteArray filed = readFile(QStringLiteral("out.txt"));

        // Each output is checked for completeness by itself, because two outputs cut off at the
        // same place would still be equal.
        for (const QByteArray &out : {piped.out, filed}) {
            SCOPED_TRACE(json ? "show --json" : "show");
            if (json) {
                const QJsonDocument doc = QJsonDocument::fromJson(out);
                // Shows the last 80 bytes, where a truncated output gives itself away.
                ASSERT_TRUE(doc.isObject()) << out.size() << " bytes: " << out.right(80).data();
                EXPECT_EQ(doc.object().value(QStringLiteral("forms")).toArray().size(), forms);
            } else {
                EXPECT_TRUE(out.contains("\n  forms/f" + QByteArray::number(forms - 1) + ".ui\n"))
                    << out.size() << " bytes";
                // The connections come last in the summary, so this line proves that the end
                // arrived.
                EXPECT_TRUE(out.endsWith("Connections (0)\n")) << out.right(80).data();
            }
        }
        // The kind of reader must not change a single byte.
        EXPECT_EQ(piped.out, filed);
    }
}
