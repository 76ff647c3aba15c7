// The commands that change a project: each one saves the file through the
// model's writer, keeps the hand-written rest, and fails without touching
// the file when the model cannot write it.
#include "toolfixture.h"

#include "stdstrings.h"

#include "permissionsbind.h"

#include <QFile>
#include <QJsonArray>

#include <unistd.h>

namespace {

// A hand-written file: every save edits its statements where they stand.
const QByteArray oldFile = "# my project\nTEMPLATE = app\nLANGUAGE = C++\nCONFIG += qt\n"
                           "SOURCES += main.cpp\nFORMS = form1.ui\nwin32 {\n  LIBS += x.lib\n}\n"
                           "TARGET = demo\n";
const QByteArray handWrittenEnd = "win32 {\n  LIBS += x.lib\n}\nTARGET = demo\n";

const QByteArray buildDirectories =
    "unix {\n  UI_DIR = .ui\n  MOC_DIR = .moc\n  OBJECTS_DIR = .obj\n}\n\n";

ToolRun expectSuccess(const ToolRun &r)
{
    EXPECT_TRUE(r.finished && r.exitCode == 0) << r.describe();
    return r;
}

TEST_F(ToolTest, NewWritesAFreshProject)
{
    const ToolRun r = runTool({QStringLiteral("new"), QStringLiteral("calc.pro")});
    ASSERT_TRUE(r.finished && r.exitCode == 0) << r.describe();
    EXPECT_TRUE(r.out.isEmpty()) << r.describe();
    EXPECT_EQ(readFile(QStringLiteral("calc.pro")),
              "TEMPLATE\t= app\nLANGUAGE\t= C++\n\nCONFIG\t+= qt warn_on release\n\n" +
                  buildDirectories);
}

TEST_F(ToolTest, NewWithTemplateAndLanguage)
{
    expectSuccess(
        runTool({QStringLiteral("new"), QStringLiteral("lib.pro"), QStringLiteral("--template"),
                 QStringLiteral("lib"), QStringLiteral("--language=Script")}));
    EXPECT_EQ(readFile(QStringLiteral("lib.pro")),
              "TEMPLATE\t= lib\nLANGUAGE\t= Script\n\nCONFIG\t+= qt warn_on release\n\n" +
                  buildDirectories);
}

// The model names the file: a name without ".pro" gets it.
TEST_F(ToolTest, NewAppendsTheProjectSuffix)
{
    expectSuccess(runTool({QStringLiteral("new"), QStringLiteral("calc")}));
    EXPECT_TRUE(exists(QStringLiteral("calc.pro")));
    EXPECT_FALSE(exists(QStringLiteral("calc")));
}

TEST_F(ToolTest, NewRefusesAnExistingFile)
{
    writeFile(QStringLiteral("p.pro"), oldFile);
    const ToolRun r = runTool({QStringLiteral("new"), QStringLiteral("p.pro")});
    ASSERT_NO_FATAL_FAILURE(expectFailure(r, QStringLiteral("p.pro: exists already")));
    EXPECT_EQ(readFile(QStringLiteral("p.pro")), oldFile);
}

// A project file that cannot be written: the system's reason, on one line,
// and no file.
TEST_F(ToolTest, NewInAMissingDirectoryFailsWithTheReason)
{
    const ToolRun r = runTool({QStringLiteral("new"), QStringLiteral("no/such/dir/p.pro")});
    ASSERT_NO_FATAL_FAILURE(expectFailure(
        r, QStringLiteral("no/such/dir/p.pro: cannot save: No such file or directory")));
    EXPECT_FALSE(exists(QStringLiteral("no")));
}

TEST_F(ToolTest, ResaveKeepsTheHandWrittenRest)
{
    writeFile(QStringLiteral("p.pro"), oldFile);
    expectSuccess(runTool({QStringLiteral("resave"), QStringLiteral("p.pro")}));
    EXPECT_EQ(readFile(QStringLiteral("p.pro")), oldFile);
}

TEST_F(ToolTest, ResaveOfTheShippedExampleKeepsItsScopeBlocks)
{
    QFile example(QStringLiteral(EXAMPLES_DIR "/shop/shop.pro"));
    ASSERT_TRUE(example.open(QIODevice::ReadOnly));
    const QByteArray text = example.readAll();
    writeFile(QStringLiteral("shop.pro"), text);
    expectSuccess(runTool({QStringLiteral("resave"), QStringLiteral("shop.pro")}));
    // The example is a file as the designer saves it, plus hand-written lines.
    EXPECT_EQ(readFile(QStringLiteral("shop.pro")), text);
}

TEST_F(ToolTest, FormsAreAddedAndRemoved)
{
    writeFile(QStringLiteral("p.pro"), oldFile);
    expectSuccess(runTool({QStringLiteral("add-form"), QStringLiteral("p.pro"),
                           QStringLiteral("a.ui"), QStringLiteral("dialogs/b.ui")}));
    QByteArray text = readFile(QStringLiteral("p.pro"));
    EXPECT_EQ(text, QByteArray(oldFile).replace("form1.ui", "form1.ui a.ui dialogs/b.ui"));
    // The model records a form; it writes no form file that nobody edited.
    EXPECT_FALSE(exists(QStringLiteral("a.ui")));

    expectSuccess(runTool({QStringLiteral("remove-form"), QStringLiteral("p.pro"),
                           QStringLiteral("form1.ui"), QStringLiteral("a.ui")}));
    text = readFile(QStringLiteral("p.pro"));
    EXPECT_EQ(text, QByteArray(oldFile).replace("form1.ui", "dialogs/b.ui"));
    EXPECT_EQ(showJson(QStringLiteral("p.pro")).value(QStringLiteral("forms")).toArray(),
              QJsonArray{QStringLiteral("dialogs/b.ui")});
}

// The images go through the project's image collection, as the designer's
// do; only a file that reads as an image is added.
TEST_F(ToolTest, ImagesAreAddedAndRemoved)
{
    writeFile(QStringLiteral("p.pro"), oldFile);
    // A 1x1 PNG.
    writeFile(QStringLiteral("art/logo.png"),
              QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk"
                                     "YPhfDwAChwGA60e6kgAAAABJRU5ErkJggg=="));
    writeFile(QStringLiteral("notes.png"), "not an image\n");

    expectSuccess(runTool(
        {QStringLiteral("add-image"), QStringLiteral("p.pro"), QStringLiteral("art/logo.png")}));
    EXPECT_TRUE(readFile(QStringLiteral("p.pro")).contains("IMAGES\t= art/logo.png\n"))
        << readFile(QStringLiteral("p.pro")).toStdString();
    EXPECT_EQ(showJson(QStringLiteral("p.pro")).value(QStringLiteral("images")),
              QJsonValue(QJsonArray{QStringLiteral("art/logo.png")}));

    const QByteArray saved = readFile(QStringLiteral("p.pro"));
    const struct
    {
        QStringList arguments;
        const char *message;
    } refusals[] = {
        {{QStringLiteral("add-image"), QStringLiteral("art/logo.png")},
         "art/logo.png: the project has this image already"},
        {{QStringLiteral("add-image"), QStringLiteral("notes.png")},
         "notes.png: cannot read the image: "},
        {{QStringLiteral("remove-image"), QStringLiteral("art/logo.png"),
          QStringLiteral("gone.png")},
         "gone.png: no such image in the project"},
    };
    for (const auto &refusal : refusals) {
        QStringList arguments = refusal.arguments;
        arguments.insert(1, QStringLiteral("p.pro"));
        const ToolRun r = runTool(arguments);
        ASSERT_TRUE(r.finished) << r.describe();
        EXPECT_EQ(r.exitCode, 1) << r.describe();
        EXPECT_TRUE(r.errorLines().value(0).startsWith(QStringLiteral("formproject: ") +
                                                       QLatin1String(refusal.message)))
            << r.describe();
        EXPECT_EQ(readFile(QStringLiteral("p.pro")), saved) << r.describe();
    }

    expectSuccess(runTool(
        {QStringLiteral("remove-image"), QStringLiteral("p.pro"), QStringLiteral("art/logo.png")}));
    EXPECT_FALSE(readFile(QStringLiteral("p.pro")).contains("IMAGES"))
        << readFile(QStringLiteral("p.pro")).toStdString();
    EXPECT_TRUE(exists(QStringLiteral("art/logo.png")));
}

TEST_F(ToolTest, SourcesAreAddedUnderTheLanguagesKeywordsAndRemoved)
{
    writeFile(QStringLiteral("p.pro"), oldFile);
    expectSuccess(runTool({QStringLiteral("add-source"), QStringLiteral("p.pro"),
                           QStringLiteral("util.cpp"), QStringLiteral("util.h")}));
    QByteArray text = readFile(QStringLiteral("p.pro"));
    // A keyword the file lacks goes on top; the file's own list grows in place.
    EXPECT_EQ(text, "HEADERS\t+= util.h\n\n" +
                        QByteArray(oldFile).replace("main.cpp", "main.cpp util.cpp"));

    expectSuccess(runTool(
        {QStringLiteral("remove-source"), QStringLiteral("p.pro"), QStringLiteral("main.cpp")}));
    EXPECT_EQ(showJson(QStringLiteral("p.pro")).value(QStringLiteral("sources")).toArray(),
              (QJsonArray{QStringLiteral("util.h"), QStringLiteral("util.cpp")}));
}

// A name given on the command line names the file's member however the
// file spells its path.
TEST_F(ToolTest, MembersAreFoundUnderAnotherSpellingOfTheirPath)
{
    writeFile(QStringLiteral("p.pro"), "FORMS = ./ui/a.ui b.ui\nSOURCES += ./src/m.cpp\n");
    expectSuccess(runTool(
        {QStringLiteral("remove-form"), QStringLiteral("p.pro"), QStringLiteral("ui/a.ui")}));
    expectSuccess(runTool(
        {QStringLiteral("remove-source"), QStringLiteral("p.pro"), QStringLiteral("src/m.cpp")}));
    const ToolRun again =
        runTool({QStringLiteral("add-form"), QStringLiteral("p.pro"), QStringLiteral("./b.ui")});
    ASSERT_NO_FATAL_FAILURE(
        expectFailure(again, QStringLiteral("./b.ui: the project has this form already")));
    EXPECT_EQ(readFile(QStringLiteral("p.pro")),
              "TEMPLATE\t= app\nLANGUAGE\t= C++\n\nFORMS = b.ui\n");
}

// A name the file lists more than once, in one list or in two, goes from
// every statement that lists it.
TEST_F(ToolTest, RemovedNameGoesFromEveryList)
{
    struct Row
    {
        const char *command;
        const char *text;
        const char *name;
        const char *saved;
    };
    const Row rows[] = {
        {"remove-form", "FORMS = a.ui\nFORMS += a.ui\n", "a.ui", ""},
        {"remove-form", "FORMS = ui/a.ui b.ui\nFORMS += ./ui/a.ui\n", "ui/a.ui", "FORMS = b.ui\n"},
        {"remove-source", "SOURCES = a.cpp m.cpp\nHEADERS = a.cpp\n", "a.cpp", "SOURCES = m.cpp\n"},
        {"remove-source", "SOURCES = a.cpp m.cpp\nHEADERS = a.cpp\n", "./a.cpp",
         "SOURCES = m.cpp\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        writeFile(QStringLiteral("p.pro"), row.text);
        expectSuccess(runTool(
            {QLatin1String(row.command), QStringLiteral("p.pro"), QLatin1String(row.name)}));
        EXPECT_EQ(readFile(QStringLiteral("p.pro")).toStdString(),
                  std::string("TEMPLATE\t= app\nLANGUAGE\t= C++\n\n") + row.saved);
    }
}

// An edit that qmake would not see as asked: exit 1, the one line of
// reason, and the file as it was.
TEST_F(ToolTest, EditTheBuildWouldNotSeeIsRefused)
{
    const QByteArray text = "FORMS = a.ui\nFORMS -= b.ui\n";
    writeFile(QStringLiteral("p.pro"), text);
    const ToolRun r =
        runTool({QStringLiteral("add-form"), QStringLiteral("p.pro"), QStringLiteral("b.ui")});
    ASSERT_TRUE(r.finished) << r.describe();
    EXPECT_EQ(r.exitCode, 1) << r.describe();
    EXPECT_TRUE(r.err.contains("p.pro:2: cannot add b.ui: FORMS is changed by -= on a later line"))
        << r.describe();
    EXPECT_EQ(readFile(QStringLiteral("p.pro")), text);
}

struct MemberErrorRow
{
    const char *name;
    QStringList arguments;
    const char *message;
};

// Names the row in test listings.
void PrintTo(const MemberErrorRow &row, std::ostream *os)
{
    *os << row.name << ": arguments " << quotedList(row.arguments);
}

class MemberErrorTest : public ToolTest, public ::testing::WithParamInterface<MemberErrorRow>
{
};

// A member that is there already, or not there: exit 1 and no change at
// all, also to the names given with it.
TEST_P(MemberErrorTest, ChangesNothing)
{
    writeFile(QStringLiteral("p.pro"), oldFile);
    const ToolRun r = runTool(GetParam().arguments);
    ASSERT_NO_FATAL_FAILURE(expectFailure(r, QLatin1String(GetParam().message)));
    EXPECT_EQ(readFile(QStringLiteral("p.pro")), oldFile);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, MemberErrorTest,
    ::testing::Values(MemberErrorRow{"formThereAlready",
                                     {"add-form", "p.pro", "new.ui", "form1.ui"},
                                     "form1.ui: the project has this form already"},
                      MemberErrorRow{"formNotThere",
                                     {"remove-form", "p.pro", "form1.ui", "other.ui"},
                                     "other.ui: no such form in the project"},
                      MemberErrorRow{"sourceThereAlready",
                                     {"add-source", "p.pro", "main.cpp"},
                                     "main.cpp: the project has this source file already"},
                      MemberErrorRow{"sourceNotThere",
                                     {"remove-source", "p.pro", "main.cpp", "gone.cpp"},
                                     "gone.cpp: no such source file in the project"},
                      MemberErrorRow{"connectionNotThere",
                                     {"remove-connection", "p.pro", "db"},
                                     "db: no such connection in the project"}),
    [](const ::testing::TestParamInfo<MemberErrorRow> &info) {
        return std::string(info.param.name);
    });

struct SetRow
{
    const char *name;
    QStringList arguments;    // after "set p.pro"
    const char *expectedLine; // a statement the saved file must hold
};

// Names the row in test listings.
void PrintTo(const SetRow &row, std::ostream *os)
{
    *os << row.name << ": set p.pro " << quotedList(row.arguments);
}

class SetTest : public ToolTest, public ::testing::WithParamInterface<SetRow>
{
};

TEST_P(SetTest, SavesTheSetting)
{
    writeFile(QStringLiteral("p.pro"), oldFile);
    expectSuccess(runTool(QStringList{QStringLiteral("set"), QStringLiteral("p.pro")} +
                          GetParam().arguments));
    const QByteArray text = readFile(QStringLiteral("p.pro"));
    EXPECT_TRUE(text.contains(GetParam().expectedLine))
        << "expected \"" << GetParam().expectedLine << "\" in\n"
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(handWrittenEnd)) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SetTest,
    ::testing::Values(
        SetRow{"configAll", {"CONFIG", "qt debug"}, "\nCONFIG += qt debug\n"},
        SetRow{"configUnix", {"CONFIG", "x11", "--scope", "unix"}, "unix:CONFIG\t+= x11\n\n#"},
        SetRow{"libsWithADash",
               {"LIBS", "-lsqlite3 -lm", "--scope=win32"},
               "win32:LIBS\t+= -lsqlite3 -lm\n\n#"},
        SetRow{"definesMac", {"DEFINES", "MAC=1", "--scope", "mac"}, "mac:DEFINES\t+= MAC=1\n\n#"},
        SetRow{"includePath", {"INCLUDEPATH", "../include"}, "INCLUDEPATH\t+= ../include\n\n#"},
        SetRow{"template", {"TEMPLATE", "lib"}, "\nTEMPLATE = lib\n"},
        SetRow{"language", {"LANGUAGE", "Script"}, "\nLANGUAGE = Script\n"},
        SetRow{"customKey",
               {"RUNTIME", "5.1", "--custom-keys", "EXTRA,RUNTIME"},
               "RUNTIME\t= 5.1\n#"}),
    [](const ::testing::TestParamInfo<SetRow> &info) { return std::string(info.param.name); });

// An empty value takes the scope's statement out of the file.
TEST_F(ToolTest, SetEmptyValueRemovesTheStatement)
{
    writeFile(QStringLiteral("p.pro"),
              "TEMPLATE\t= app\nLANGUAGE\t= C++\n\nCONFIG\t+= qt\n\nunix:LIBS\t+= -lm\n\n");
    expectSuccess(runTool({QStringLiteral("set"), QStringLiteral("p.pro"), QStringLiteral("LIBS"),
                           QString(), QStringLiteral("--scope"), QStringLiteral("unix")}));
    EXPECT_FALSE(readFile(QStringLiteral("p.pro")).contains("LIBS"))
        << readFile(QStringLiteral("p.pro")).toStdString();
}

// The custom value survives a later save when the keys are declared again.
TEST_F(ToolTest, CustomSettingIsReadBack)
{
    writeFile(QStringLiteral("p.pro"), oldFile);
    expectSuccess(runTool({QStringLiteral("set"), QStringLiteral("p.pro"),
                           QStringLiteral("RUNTIME"), QStringLiteral("5.1"),
                           QStringLiteral("--custom-keys"), QStringLiteral("RUNTIME")}));
    EXPECT_EQ(showJson(QStringLiteral("p.pro"),
                       {QStringLiteral("--custom-keys"), QStringLiteral("RUNTIME")})
                  .value(QStringLiteral("custom"))
                  .toObject(),
              (QJsonObject{{QStringLiteral("RUNTIME"), QStringLiteral("5.1")}}));
}

// The model's save failure warning goes to standard error instead of a
// message box, the command fails, and the file stays as it was.
TEST_F(ToolTest, WriteProtectedProjectFileFailsWithTheReason)
{
    if (geteuid() == 0) {
        const std::string why = PermissionsBind::whyNoDropForExec();
        if (!why.empty())
            GTEST_SKIP() << why;
    }
    writeFile(QStringLiteral("p.pro"), oldFile);
    // Neither the file nor its directory can be written (a save may write
    // beside the file and rename), not even by root without the
    // capabilities that pass over permissions.
    ASSERT_TRUE(QFile::setPermissions(path(QStringLiteral("p.pro")),
                                      QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QFile::Permissions dirMode = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                       QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(tmp.path(), dirMode));
    RunOptions options;
    options.unprivileged = true;
    const ToolRun r = runTool(
        {QStringLiteral("add-form"), QStringLiteral("p.pro"), QStringLiteral("a.ui")}, options);
    QFile::setPermissions(tmp.path(), dirMode | QFile::WriteOwner);
    QFile::setPermissions(path(QStringLiteral("p.pro")), QFile::ReadOwner | QFile::WriteOwner);

    ASSERT_NO_FATAL_FAILURE(
        expectFailure(r, QStringLiteral("p.pro: cannot save: Permission denied")));
    EXPECT_TRUE(r.out.isEmpty()) << r.describe();
    EXPECT_EQ(readFile(QStringLiteral("p.pro")), oldFile);
}

} // namespace
