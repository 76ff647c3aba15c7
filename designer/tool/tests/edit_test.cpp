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

// The old file of the writer's description, and what every save of it
// gives: the generated part, then the old text without the statements the
// project owns.
const QByteArray oldFile = "# my project\nTEMPLATE = app\nLANGUAGE = C++\nCONFIG += qt\n"
                           "SOURCES += main.cpp\nFORMS = form1.ui\nwin32 {\n  LIBS += x.lib\n}\n"
                           "TARGET = demo\n";
const QByteArray oldFileSaved = "TEMPLATE\t= app\nLANGUAGE\t= C++\n\nCONFIG\t+= qt\n\n"
                                "SOURCES\t+= main.cpp\n\nFORMS\t= form1.ui\n\n"
                                "# my project\nwin32 {\n  LIBS += x.lib\n}\nTARGET = demo\n";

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
    EXPECT_EQ(readFile(QStringLiteral("p.pro")), oldFileSaved);
    // A second save finds nothing more to move.
    expectSuccess(runTool({QStringLiteral("resave"), QStringLiteral("p.pro")}));
    EXPECT_EQ(readFile(QStringLiteral("p.pro")), oldFileSaved);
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
    EXPECT_TRUE(text.contains("FORMS\t= form1.ui \\\n\ta.ui \\\n\tdialogs/b.ui\n\n"))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith("# my project\nwin32 {\n  LIBS += x.lib\n}\nTARGET = demo\n"))
        << text.toStdString();
    // The model records a form; it writes no form file that nobody edited.
    EXPECT_FALSE(exists(QStringLiteral("a.ui")));

    expectSuccess(runTool({QStringLiteral("remove-form"), QStringLiteral("p.pro"),
                           QStringLiteral("form1.ui"), QStringLiteral("a.ui")}));
    text = readFile(QStringLiteral("p.pro"));
    EXPECT_TRUE(text.contains("FORMS\t= dialogs/b.ui\n\n")) << text.toStdString();
    EXPECT_EQ(showJson(QStringLiteral("p.pro")).value(QStringLiteral("forms")).toArray(),
              QJsonArray{QStringLiteral("dialogs/b.ui")});
}

TEST_F(ToolTest, SourcesAreAddedUnderTheLanguagesKeywordsAndRemoved)
{
    writeFile(QStringLiteral("p.pro"), oldFile);
    expectSuccess(runTool({QStringLiteral("add-source"), QStringLiteral("p.pro"),
                           QStringLiteral("util.cpp"), QStringLiteral("util.h")}));
    QByteArray text = readFile(QStringLiteral("p.pro"));
    EXPECT_TRUE(text.contains("HEADERS\t+= util.h\n\nSOURCES\t+= main.cpp \\\n\tutil.cpp\n\n"))
        << text.toStdString();

    expectSuccess(runTool(
        {QStringLiteral("remove-source"), QStringLiteral("p.pro"), QStringLiteral("main.cpp")}));
    EXPECT_EQ(showJson(QStringLiteral("p.pro")).value(QStringLiteral("sources")).toArray(),
              (QJsonArray{QStringLiteral("util.h"), QStringLiteral("util.cpp")}));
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
    EXPECT_TRUE(text.endsWith("# my project\nwin32 {\n  LIBS += x.lib\n}\nTARGET = demo\n"))
        << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SetTest,
    ::testing::Values(
        SetRow{"configAll", {"CONFIG", "qt debug"}, "\nCONFIG\t+= qt debug\n\n"},
        SetRow{"configUnix",
               {"CONFIG", "x11", "--scope", "unix"},
               "\nCONFIG\t+= qt\n\nunix:CONFIG\t+= x11\n\n"},
        SetRow{"libsWithADash",
               {"LIBS", "-lsqlite3 -lm", "--scope=win32"},
               "\nwin32:LIBS\t+= -lsqlite3 -lm\n\n"},
        SetRow{"definesMac", {"DEFINES", "MAC=1", "--scope", "mac"}, "\nmac:DEFINES\t+= MAC=1\n\n"},
        SetRow{"includePath", {"INCLUDEPATH", "../include"}, "\nINCLUDEPATH\t+= ../include\n\n"},
        SetRow{"template", {"TEMPLATE", "lib"}, "TEMPLATE\t= lib\n"},
        SetRow{"language", {"LANGUAGE", "Script"}, "LANGUAGE\t= Script\n"},
        SetRow{"customKey",
               {"RUNTIME", "5.1", "--custom-keys", "EXTRA,RUNTIME"},
               "\nRUNTIME\t= 5.1\n"}),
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
