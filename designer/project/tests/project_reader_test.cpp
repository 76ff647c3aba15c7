// Loading a project from its project file: which keywords are read and how,
// what each creates, the images directory fallback, and files that cannot
// be read.
#include "cpplanguage.h"
#include "databaseconnection.h"
#include "fixtures.h"
#include "permissionsbind.h"
#include "pixmapcollection.h"
#include "project.h"
#include "projectaccess.h"
#include "projectfiles.h"
#include "projectfilestest.h"
#include "projectfiletext.h"
#include "projectsettingsinterface.h"
#include "stdstrings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

const QStringList scopes = {QStringLiteral("(all)"), QStringLiteral("win32"),
                            QStringLiteral("unix"), QStringLiteral("mac")};

class ProjectReaderTest : public ProjectFilesTest
{
protected:
    // A project constructed on relative, which parses it when it exists.
    std::unique_ptr<Project> openProject(const QString &relative,
                                         const QString &language = QStringLiteral("C++"))
    {
        return open(path(relative), language);
    }

    std::unique_ptr<Project> load(const QByteArray &text,
                                  const QString &language = QStringLiteral("C++"))
    {
        writeFile(QStringLiteral("demo.pro"), text);
        return openProject(QStringLiteral("demo.pro"), language);
    }
};

// ---------------------------------------------------------------------------
// LANGUAGE, TEMPLATE and DBFILE: the first occurrence anywhere, the rest of
// its line untrimmed.

struct SingleValueCase
{
    const char *name;
    const char *text;
    const char *languageBefore;
    const char *language;
    bool isCpp;
    const char *templateName;
    const char *databaseDescription;
};

void PrintTo(const SingleValueCase &c, std::ostream *os)
{
    *os << c.name << ": language before " << quoted(c.languageBefore) << ", text "
        << quoted(c.text);
}

class SingleValuedKeywords : public ProjectReaderTest,
                             public testing::WithParamInterface<SingleValueCase>
{
};

TEST_P(SingleValuedKeywords, AreReadFromTheFirstOccurrence)
{
    const SingleValueCase &c = GetParam();
    std::unique_ptr<Project> p = load(c.text, QString::fromUtf8(c.languageBefore));
    MemberReaper reaper(*p);
    EXPECT_EQ(str(p->language()), c.language);
    EXPECT_EQ(ProjectTestAccess::isCpp(*p), c.isCpp);
    EXPECT_EQ(str(p->templte()), c.templateName);
    EXPECT_EQ(str(p->databaseDescription()), c.databaseDescription);
}

const SingleValueCase singleValueCases[] = {
    {"TemplateAfterTab", "TEMPLATE\t= app\n", "C++", "C++", true, "app", ""},
    {"CommentIsNoValue", "TEMPLATE = lib # note\n", "C++", "C++", true, "lib", ""},
    {"ContinuedOntoTheNextLine", "TEMPLATE\t= \\\n\tlib\n", "C++", "C++", true, "lib", ""},
    // The next line is no value of the keyword: an empty template is written
    // as "TEMPLATE\t= " and must read back empty.
    {"EmptyValueBeforeTheNextLine", "TEMPLATE\t= \nLANGUAGE\t= \n\nCONFIG\t+= qt\n", "C++", "",
     false, "", ""},
    {"BareLineEndEndsTheValue", "TEMPLATE\t=\nlib\n", "C++", "C++", true, "", ""},
    {"CrlfLineEnd", "TEMPLATE = app\r\n", "C++", "C++", true, "app", ""},
    {"LaterAssignmentWins", "TEMPLATE = app\nTEMPLATE = lib\n", "C++", "C++", true, "lib", ""},
    {"KeywordInsideAWord", "MYTEMPLATE = x\nTEMPLATE = y\n", "C++", "C++", true, "y", ""},
    {"CommentedKeyword", "#TEMPLATE = lib\nTEMPLATE = app\n", "C++", "C++", true, "app", ""},
    {"KeywordWithoutOperatorIsNoStatement", "TEMPLATE", "C++", "C++", true, "app", ""},
    {"MissingTemplateKeepsDefault", "SOURCES += a.cpp\n", "C++", "C++", true, "app", ""},
    {"CommentBeforeLanguage", "# LANGUAGE: see below\nLANGUAGE\t= C++\n", "Pascal", "C++", true,
     "app", ""},
    {"MissingLanguageKeepsCurrent", "TEMPLATE = app\n", "Pascal", "Pascal", false, "app", ""},
    {"MissingLanguageKeepsCpp", "TEMPLATE = app\n", "C++", "C++", true, "app", ""},
    {"CppExactly", "LANGUAGE = C++\n", "Pascal", "C++", true, "app", ""},
    {"CppInOtherCase", "LANGUAGE = c++\n", "C++", "c++", false, "app", ""},
    {"CppWithTrailingBlank", "LANGUAGE = C++ \n", "Pascal", "C++", true, "app", ""},
    {"DatabaseFile", "DBFILE\t= x.db\n", "C++", "C++", true, "app", "x.db"},
    {"DatabaseFileInAComment", "# no DBFILE yet\nDBFILE = x.db\n", "C++", "C++", true, "app",
     "x.db"},
};

INSTANTIATE_TEST_SUITE_P(Samples, SingleValuedKeywords, testing::ValuesIn(singleValueCases),
                         [](const testing::TestParamInfo<SingleValueCase> &info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// Forms: FORMS and INTERFACES as one list (qmake takes one for the other),
// application object forms skipped.

struct FormsCase
{
    const char *name;
    const char *text;
    std::vector<std::string> forms;
};

void PrintTo(const FormsCase &c, std::ostream *os)
{
    *os << c.name << ": " << quoted(c.text);
}

class FormStatements : public ProjectReaderTest, public testing::WithParamInterface<FormsCase>
{
};

TEST_P(FormStatements, CreateFormFiles)
{
    const FormsCase &c = GetParam();
    std::unique_ptr<Project> p = load(c.text);
    MemberReaper reaper(*p);
    EXPECT_EQ(strs(formFileNames(*p)), c.forms) << "text:\n" << c.text;
    EXPECT_FALSE(ProjectTestAccess::modified(*p)) << "a constructed project is not modified";
}

const FormsCase formsCases[] = {
    {"ApplicationObjectsSkipped",
     "FORMS\t= a.ui \\\n\t__APPOBJfoo.ui\n\nINTERFACES\t+= b.ui\n",
     {"a.ui", "b.ui"}},
    {"FormsAfterInterfacesOverride", "INTERFACES = i.ui\nFORMS = f.ui g.ui\n", {"f.ui", "g.ui"}},
    {"InterfacesAfterForms", "FORMS = f.ui g.ui\nINTERFACES += i.ui\n", {"f.ui", "g.ui", "i.ui"}},
    {"NamesAsTheyStand",
     "FORMS = ../shared/a.ui /abs/b.ui sub/c.ui\n",
     {"../shared/a.ui", "/abs/b.ui", "sub/c.ui"}},
    {"DuplicatesKept", "FORMS = a.ui a.ui\n", {"a.ui", "a.ui"}},
    {"EveryOwnedStatement", "FORMS = a.ui\nFORMS += b.ui\n", {"a.ui", "b.ui"}},
    {"InterfacesAddedLater", "INTERFACES = a.ui\nINTERFACES += b.ui\n", {"a.ui", "b.ui"}},
    {"CommentedEntrySkipped", "FORMS = a.ui \\\n#  b.ui \\\nc.ui\n", {"a.ui", "c.ui"}},
    {"LongerWordIsNoKeyword", "FORMS3 = a.ui\n", {}},
    {"InsideBracesIgnored", "unix {\n  FORMS = u.ui\n}\n", {}},
    {"ScopedIgnored", "win32:FORMS = w.ui\n", {}},
    {"NoForms", "TEMPLATE = app\n", {}},
    {"Utf8Names", "FORMS = \303\274ber.ui\n", {"\303\274ber.ui"}},
    // As qmake reads them: in order, after an include, quotes resolved.
    {"AfterAnInclude", "include(common.pri)\nFORMS = a.ui\n", {"a.ui"}},
    {"TakenAwayLater", "FORMS = a.ui b.ui\nFORMS -= a.ui\n", {"b.ui"}},
    {"QuotedAndEscaped", "FORMS = \"my form.ui\" a\\\"b.ui\n", {"my form.ui", "a\"b.ui"}},
};

INSTANTIATE_TEST_SUITE_P(Samples, FormStatements, testing::ValuesIn(formsCases),
                         [](const testing::TestParamInfo<FormsCase> &info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// Source files: the plug-in's keywords in its order; without a plug-in only
// the platform settings hold them.

struct SourcesCase
{
    const char *name;
    const char *language;
    const char *text;
    std::vector<std::string> sourceFiles;
    const char *allSources;
    const char *allHeaders;
};

void PrintTo(const SourcesCase &c, std::ostream *os)
{
    *os << c.name << ": language " << quoted(c.language) << ", text " << quoted(c.text);
}

class SourceStatements : public ProjectReaderTest, public testing::WithParamInterface<SourcesCase>
{
};

TEST_P(SourceStatements, CreateSourceFiles)
{
    const SourcesCase &c = GetParam();
    std::unique_ptr<Project> p = load(c.text, QString::fromUtf8(c.language));
    MemberReaper reaper(*p);
    EXPECT_EQ(strs(sourceFileNames(*p)), c.sourceFiles);
    EXPECT_EQ(str(ProjectTestAccess::platformSources(*p).value(QStringLiteral("(all)"))),
              c.allSources);
    EXPECT_EQ(str(ProjectTestAccess::platformHeaders(*p).value(QStringLiteral("(all)"))),
              c.allHeaders);
}

const SourcesCase sourcesCases[] = {
    {"CppHeadersThenSources",
     "C++",
     "SOURCES += a.cpp \\\n\tb.cpp\nHEADERS += a.h\n",
     {"a.h", "a.cpp", "b.cpp"},
     "a.cpp b.cpp",
     "a.h"},
    {"WithoutPluginSettingsOnly",
     "Pascal",
     "SOURCES += a.pas\nHEADERS += a.inc\n",
     {},
     "a.pas",
     "a.inc"},
    {"LanguageFromTheFileChoosesThePlugin",
     "Pascal",
     "LANGUAGE = C++\nSOURCES += a.cpp\n",
     {"a.cpp"},
     "a.cpp",
     ""},
    {"PluginKeywordsInPluginOrder",
     "Macro",
     "MACROS += m.mac\nSOURCES += s.c\n",
     {"s.c", "m.mac"},
     "s.c",
     ""},
    {"ScopedSourcesAreSettingsOnly",
     "C++",
     "win32:SOURCES += w.cpp\nunix:HEADERS += u.h\n",
     {},
     "",
     ""},
};

INSTANTIATE_TEST_SUITE_P(Samples, SourceStatements, testing::ValuesIn(sourcesCases),
                         [](const testing::TestParamInfo<SourcesCase> &info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// Platform settings: every read sets all four scopes of all six maps.

TEST_F(ProjectReaderTest, PlatformSettingsFillAllFourScopes)
{
    std::unique_ptr<Project> p = openProject(QStringLiteral("demo.pro"));
    MemberReaper reaper(*p);
    p->setLibs(QStringLiteral("solaris"), QStringLiteral("-lsun"));
    writeFile(QStringLiteral("demo.pro"),
              "CONFIG\t+= qt warn_on release\n\nwin32:CONFIG\t+= console\n\n"
              "LIBS\t+= -la \\\n\t-lb\n\nunix:INCLUDEPATH += /usr/x\n"
              "mac:DEFINES += M=1\nwin32:SOURCES += w.cpp\nHEADERS += h.h\n");
    p->parse();

    using Map = QMap<QString, QString>;
    const std::vector<std::pair<const char *, Map>> expected = {
        {"CONFIG",
         {{"(all)", "qt warn_on release"}, {"win32", "console"}, {"unix", ""}, {"mac", ""}}},
        {"LIBS",
         {{"(all)", "-la -lb"}, {"win32", ""}, {"unix", ""}, {"mac", ""}, {"solaris", "-lsun"}}},
        {"INCLUDEPATH", {{"(all)", ""}, {"win32", ""}, {"unix", "/usr/x"}, {"mac", ""}}},
        {"DEFINES", {{"(all)", ""}, {"win32", ""}, {"unix", ""}, {"mac", "M=1"}}},
        {"SOURCES", {{"(all)", ""}, {"win32", "w.cpp"}, {"unix", ""}, {"mac", ""}}},
        {"HEADERS", {{"(all)", "h.h"}, {"win32", ""}, {"unix", ""}, {"mac", ""}}},
    };
    const Map *maps[] = {
        &ProjectTestAccess::configs(*p),         &ProjectTestAccess::libs(*p),
        &ProjectTestAccess::includePaths(*p),    &ProjectTestAccess::defines(*p),
        &ProjectTestAccess::platformSources(*p), &ProjectTestAccess::platformHeaders(*p)};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(*maps[i], expected[i].second) << expected[i].first;
}

// ---------------------------------------------------------------------------
// The project name, and files that cannot be read.

TEST_F(ProjectReaderTest, ProjectNameIsTheBaseNameOnEveryOpen)
{
    writeFile(QStringLiteral("p/demo.app.pro"), "");
    Project p(path(QStringLiteral("p/demo.app.pro")), QString(), nullptr, false,
              QStringLiteral("C++"));
    EXPECT_EQ(str(p.projectName()), "demo") << "even for an empty file";

    ProjectTestAccess::projectName(p) = QStringLiteral("other");
    p.parse();
    EXPECT_EQ(str(p.projectName()), "demo");
}

TEST_F(ProjectReaderTest, UnreadableFileChangesNothing)
{
    std::unique_ptr<Project> p = openProject(QStringLiteral("demo.pro"));
    MemberReaper reaper(*p);
    ProjectTestAccess::projectName(*p) = QStringLiteral("kept");
    p->setTemplate(QStringLiteral("lib"));
    const QMap<QString, QString> configs = ProjectTestAccess::configs(*p);

    struct Way
    {
        const char *name;
        std::function<bool()> makeUnreadable;
    };
    const std::vector<Way> ways = {
        {"missing", [] { return true; }},
        {"a directory", [&] { return QDir().mkpath(path(QStringLiteral("demo.pro"))); }},
    };
    for (const Way &way : ways) {
        ASSERT_TRUE(way.makeUnreadable()) << way.name;
        p->parse();
        EXPECT_EQ(str(p->projectName()), "kept") << way.name;
        EXPECT_EQ(str(p->templte()), "lib") << way.name;
        EXPECT_EQ(ProjectTestAccess::configs(*p), configs) << way.name;
        EXPECT_FALSE(ProjectTestAccess::modified(*p)) << way.name;
    }
}

TEST_F(ProjectReaderTest, FileWithoutReadPermissionChangesNothing)
{
    PermissionsBind bind;
    if (!bind.binds())
        GTEST_SKIP() << bind.why();
    writeFile(QStringLiteral("demo.pro"), "TEMPLATE = lib\nFORMS = a.ui\n");
    ASSERT_TRUE(
        QFile::setPermissions(path(QStringLiteral("demo.pro")), QFileDevice::Permissions()));
    std::unique_ptr<Project> p = openProject(QStringLiteral("demo.pro"));
    MemberReaper reaper(*p);
    EXPECT_EQ(str(p->templte()), "app");
    EXPECT_TRUE(formFileNames(*p).isEmpty());
}

// Runs of ASCII bytes are read a block at a time: any other byte is read
// for what it is wherever it stands in a block, and so are the bytes after.
TEST_F(ProjectReaderTest, ReadingDecodesEveryByteWhereverItStands)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
        QString units;
    } kinds[] = {
        {"nothing but ASCII", QByteArray(), QString()},
        {"two-byte utf8", QByteArray("\xc3\xa9"), QString(QChar(0xE9))},
        {"stray byte", QByteArray("\xff"), QString(QChar(0xDCFF))},
        {"four-byte utf8", QByteArray("\xf0\x9f\x98\x80"), QString::fromUtf8("\xf0\x9f\x98\x80")},
    };
    const QByteArray ascii("abcdefghijklmnopqrstuvwxyz");
    for (const auto &kind : kinds)
        for (int before = 0; before <= 17; ++before)
            for (const int after : {0, 1, 9, 17}) {
                writeFile(QStringLiteral("read.pro"),
                          ascii.left(before) + kind.bytes + ascii.left(after));
                QString text;
                ASSERT_TRUE(readProjectFileText(path(QStringLiteral("read.pro")), &text));
                EXPECT_EQ(text, QString::fromLatin1(ascii.left(before)) + kind.units +
                                    QString::fromLatin1(ascii.left(after)))
                    << kind.name << " after " << before << " bytes, " << after << " after it";
            }
}

TEST_F(ProjectReaderTest, ParsingTwiceCreatesEverythingTwice)
{
    std::unique_ptr<Project> p = load("FORMS = a.ui\nSOURCES += main.cpp\n");
    MemberReaper reaper(*p);
    p->parse();
    EXPECT_EQ(strs(formFileNames(*p)), (std::vector<std::string>{"a.ui", "a.ui"}));
    EXPECT_EQ(strs(sourceFileNames(*p)), (std::vector<std::string>{"main.cpp", "main.cpp"}));
}

// ---------------------------------------------------------------------------
// The statements the model reads around: each with its line, its keys and why.

TEST_F(ProjectReaderTest, UnmanagedStatementsAreListedInOrder)
{
    std::unique_ptr<Project> p = load("FORMS = a.ui\n"
                                      "include(common.pri)\n"
                                      "unix {\n"
                                      "  LIBS += -lx\n"
                                      "}\n"
                                      "debug:DEFINES += D\n"
                                      "TARGET = t\n"
                                      "LIBS += -L$$PWD\n"
                                      "CONFIG ~= s/a/b/\n");
    MemberReaper reaper(*p);
    const QList<Project::UnmanagedStatement> found = p->unmanagedStatements();
    const struct
    {
        int line;
        const char *text;
        std::vector<std::string> keys;
    } expected[] = {
        {2, "include(common.pri)", {}},         {4, "  LIBS += -lx", {"LIBS"}},
        {6, "debug:DEFINES += D", {"DEFINES"}}, {8, "LIBS += -L$$PWD", {"LIBS"}},
        {9, "CONFIG ~= s/a/b/", {"CONFIG"}},
    };
    ASSERT_EQ(found.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found.at(i).line, expected[i].line) << i;
        EXPECT_EQ(str(found.at(i).text), expected[i].text) << i;
        EXPECT_EQ(strs(found.at(i).keys), expected[i].keys) << i;
        EXPECT_FALSE(found.at(i).reason.isEmpty()) << i;
    }
}

// ---------------------------------------------------------------------------
// Custom settings and the connections file.

TEST_F(ProjectReaderTest, CustomSettingsAreSingleValuedKeywords)
{
    std::unique_ptr<Project> p = load("RC_FILE\t= app.rc # icon\nTARGET = demo\n");
    MemberReaper reaper(*p);
    EXPECT_EQ(strs(ProjectTestAccess::customSettingKeys(*p)),
              (std::vector<std::string>{"VERSION", "RC_FILE"}));
    EXPECT_EQ(str(p->customSetting(QStringLiteral("RC_FILE"))), "app.rc");
    EXPECT_FALSE(ProjectTestAccess::customSettings(*p).contains(QStringLiteral("VERSION")))
        << "a key that does not occur gets no entry";
}

TEST_F(ProjectReaderTest, ConnectionsFileNamedByDbfileIsLoaded)
{
    writeFile(QStringLiteral("shop.db"),
              "<!DOCTYPE DB><DB version=\"1.0\">\n<connection>\n"
              "    <property name=\"name\">\n        <string>orders</string>\n    </property>\n"
              "    <property name=\"driver\">\n        <string>QSQLITE</string>\n    </property>\n"
              "    <property name=\"port\">\n        <string>5432</string>\n    </property>\n"
              "</connection>\n</DB>\n");
    std::unique_ptr<Project> p = load("DBFILE\t= shop.db\n");
    MemberReaper reaper(*p);
    const QList<DatabaseConnection *> &connections = ProjectTestAccess::databaseConnections(*p);
    ASSERT_EQ(connections.size(), 1);
    EXPECT_EQ(str(connections.first()->name), "orders");
    EXPECT_EQ(str(connections.first()->driver), "QSQLITE");
    EXPECT_EQ(connections.first()->port, 5432);
}

// ---------------------------------------------------------------------------
// Images: the IMAGES list, or else the images directory.

class ImagesTest : public ProjectReaderTest
{
protected:
    QStringList loadedImages(Project &p)
    {
        QStringList names;
        for (const PixmapCollection::Pixmap &pm : ProjectTestAccess::pixmapCollection(p)->pixmaps())
            names.append(p.makeRelative(pm.absname));
        return names;
    }
};

TEST_F(ImagesTest, DirectoryEntriesWithoutRegardToCaseMarkModified)
{
    std::unique_ptr<Project> p = openProject(QStringLiteral("demo.pro"));
    MemberReaper reaper(*p);
    writeFile(QStringLiteral("demo.pro"), "TEMPLATE = app\n");
    writeFile(QStringLiteral("images/b.png"), "");
    writeFile(QStringLiteral("images/A.png"), "");
    writeFile(QStringLiteral("images/.hidden.png"), "");
    writeFile(QStringLiteral("images/c/inner.png"), "");
    QSignalSpy modifiedSignal(p.get(), &Project::projectModified);

    p->parse();
    EXPECT_EQ(strs(loadedImages(*p)),
              (std::vector<std::string>{"images/A.png", "images/b.png", "images/c"}))
        << "no hidden entries, no \".\" or \"..\"";
    EXPECT_TRUE(ProjectTestAccess::modified(*p));
    EXPECT_EQ(modifiedSignal.count(), 0) << "the flag is set without the signal";
}

TEST_F(ImagesTest, EmptyImagesDirectoryStillMarksModified)
{
    std::unique_ptr<Project> p = openProject(QStringLiteral("demo.pro"));
    MemberReaper reaper(*p);
    writeFile(QStringLiteral("demo.pro"), "TEMPLATE = app\n");
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("images"))));
    p->parse();
    EXPECT_TRUE(loadedImages(*p).isEmpty());
    EXPECT_TRUE(ProjectTestAccess::modified(*p));
}

TEST_F(ImagesTest, ImagesListWinsOverTheDirectory)
{
    std::unique_ptr<Project> p = openProject(QStringLiteral("demo.pro"));
    MemberReaper reaper(*p);
    writeFile(QStringLiteral("demo.pro"), "IMAGES\t= pics/z.png \\\n\tpics/a.png\n");
    writeFile(QStringLiteral("images/b.png"), "");
    p->parse();
    EXPECT_EQ(strs(loadedImages(*p)), (std::vector<std::string>{"pics/z.png", "pics/a.png"}));
    EXPECT_FALSE(ProjectTestAccess::modified(*p));
}

TEST_F(ImagesTest, NoListAndNoDirectoryLoadsNothing)
{
    std::unique_ptr<Project> p = openProject(QStringLiteral("demo.pro"));
    MemberReaper reaper(*p);
    writeFile(QStringLiteral("demo.pro"), "TEMPLATE = app\n");
    writeFile(QStringLiteral("images"), "a plain file, not a directory");
    p->parse();
    EXPECT_TRUE(loadedImages(*p).isEmpty());
    EXPECT_FALSE(ProjectTestAccess::modified(*p));
}

} // namespace
