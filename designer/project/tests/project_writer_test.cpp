// Saving a project: the exact text of the project file it writes, what it
// keeps of the old file, which files it saves first, and what a failed
// write leaves behind.
#include "childtest.h"
#include "cpplanguage.h"
#include "fixtures.h"
#include "formfile.h"
#include "metadatabase.h"
#include "modalanswerer.h"
#include "permissionsbind.h"
#include "pixmapcollection.h"
#include "privatemount.h"
#include "project.h"
#include "projectaccess.h"
#include "projectfiles.h"
#include "projectfilestest.h"
#include "projectfiletext.h"
#include "projectsettingsinterface.h"
#include "scriptlanguage.h"
#include "sourcefile.h"
#include "stdstrings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>

#include <functional>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

const char buildDirectories[] =
    "unix {\n  UI_DIR = .ui\n  MOC_DIR = .moc\n  OBJECTS_DIR = .obj\n}\n\n";

// The save failure warning answered with its only button; what it showed
// stays in seen().
ModalAnswerer::Answer pressOnlyButton()
{
    return [](QWidget *dialog) {
        const SeenDialog seen = describeDialog(dialog);
        if (!seen.buttons.isEmpty())
            clickButton(dialog, seen.buttons.first());
    };
}

class ProjectWriterTest : public ProjectFilesTest
{
protected:
    std::unique_ptr<Project> openProject(const QString &relative,
                                         const QString &language = QStringLiteral("C++"),
                                         bool dummy = false)
    {
        return open(path(relative), language, dummy);
    }

    QString text(const QString &relative) const { return QString::fromUtf8(readFile(relative)); }
};

// ---------------------------------------------------------------------------
// A project whose file does not exist yet.

struct NewProjectCase
{
    const char *name;
    const char *language;
    std::function<void(Project &, const QString &dir)> setUp;
    bool onlyProjectFile;
    const char *expected;
};

void PrintTo(const NewProjectCase &c, std::ostream *os)
{
    *os << c.name << ": language " << quoted(c.language)
        << (c.onlyProjectFile ? ", only the project file" : ", everything");
}

class NewProjectFile : public ProjectWriterTest, public testing::WithParamInterface<NewProjectCase>
{
};

TEST_P(NewProjectFile, IsWrittenExactly)
{
    const NewProjectCase &c = GetParam();
    std::unique_ptr<Project> p = openProject(QStringLiteral("demo.pro"), QLatin1String(c.language));
    MemberReaper reaper(*p);
    c.setUp(*p, tmp.path());
    p->setModified(true);
    p->save(c.onlyProjectFile);
    EXPECT_EQ(str(text(QStringLiteral("demo.pro"))), std::string(c.expected));
    EXPECT_FALSE(ProjectTestAccess::modified(*p)) << "a successful save clears modified";
}

void addSource(Project &p, const char *name)
{
    new SourceFile(QString::fromUtf8(name), false, &p);
}

void addForm(Project &p, const char *name)
{
    new FormFile(QString::fromUtf8(name), false, &p);
}

const NewProjectCase newProjectCases[] = {
    {"CppProjectWithSourceAndForm", "C++",
     [](Project &p, const QString &) {
         addSource(p, "main.cpp");
         addForm(p, "form1.ui");
     },
     false,
     "TEMPLATE\t= app\nLANGUAGE\t= C++\n\nCONFIG\t+= qt warn_on release\n\n"
     "unix {\n  UI_DIR = .ui\n  MOC_DIR = .moc\n  OBJECTS_DIR = .obj\n}\n\n"
     "SOURCES\t+= main.cpp\n\nFORMS\t= form1.ui\n\n"},
    {"TwoFormsOnContinuedLines", "C++",
     [](Project &p, const QString &) {
         addForm(p, "a.ui");
         addForm(p, "b.ui");
     },
     false,
     "TEMPLATE\t= app\nLANGUAGE\t= C++\n\nCONFIG\t+= qt warn_on release\n\n"
     "unix {\n  UI_DIR = .ui\n  MOC_DIR = .moc\n  OBJECTS_DIR = .obj\n}\n\n"
     "FORMS\t= a.ui \\\n\tb.ui\n\n"},
    {"NoFormsNoFormsLine", "C++", [](Project &, const QString &) {}, false,
     "TEMPLATE\t= app\nLANGUAGE\t= C++\n\nCONFIG\t+= qt warn_on release\n\n"
     "unix {\n  UI_DIR = .ui\n  MOC_DIR = .moc\n  OBJECTS_DIR = .obj\n}\n\n"},
    {"EmptyTemplateAndLanguageLinesStay", "",
     [](Project &p, const QString &) {
         p.setTemplate(QLatin1String(""));
         p.setConfig(QStringLiteral("(all)"), QString());
     },
     false,
     "TEMPLATE\t= \nLANGUAGE\t= \n\nunix {\n  UI_DIR = .ui\n  MOC_DIR = .moc\n"
     "  OBJECTS_DIR = .obj\n}\n\n"},
    {"DatabaseFileWithoutEmptyLine", "C++",
     [](Project &p, const QString &) { p.setDatabaseDescription(QStringLiteral("x.db")); }, true,
     "TEMPLATE\t= app\nLANGUAGE\t= C++\n\nCONFIG\t+= qt warn_on release\n\n"
     "unix {\n  UI_DIR = .ui\n  MOC_DIR = .moc\n  OBJECTS_DIR = .obj\n}\n\nDBFILE\t= x.db\n"},
    {"ScopedSettingsInItemOrder", "C++",
     [](Project &p, const QString &) {
         p.setConfig(QStringLiteral("win32"), QStringLiteral("console"));
         p.setLibs(QStringLiteral("unix"), QStringLiteral("-lm -lz"));
         p.setDefines(QStringLiteral("(all)"), QStringLiteral("A=1"));
         p.setIncludePath(QStringLiteral("mac"), QStringLiteral("inc"));
         ProjectTestAccess::platformSources(p).insert(QStringLiteral("win32"),
                                                      QStringLiteral("w.cpp"));
         ProjectTestAccess::platformSources(p).insert(QStringLiteral("(all)"),
                                                      QStringLiteral("dropped.cpp"));
         ProjectTestAccess::platformHeaders(p).insert(QStringLiteral("unix"),
                                                      QStringLiteral("u.h"));
         // Not a scope of the file: never written.
         p.setLibs(QStringLiteral("solaris"), QStringLiteral("-lsun"));
     },
     false,
     "TEMPLATE\t= app\nLANGUAGE\t= C++\n\nCONFIG\t+= qt warn_on release\n\n"
     "win32:CONFIG\t+= console\n\nunix:LIBS\t+= -lm -lz\n\nDEFINES\t+= A=1\n\n"
     "mac:INCLUDEPATH\t+= inc\n\nwin32:SOURCES\t+= w.cpp\n\nunix:HEADERS\t+= u.h\n\n"
     "unix {\n  UI_DIR = .ui\n  MOC_DIR = .moc\n  OBJECTS_DIR = .obj\n}\n\n"},
    {"SourcesGroupedByKeywordInOrder", "C++",
     [](Project &p, const QString &dir) {
         addSource(p, "main.cpp");
         addSource(p, "a.h");
         new SourceFile(dir + QStringLiteral("/src/b.cpp"), false, &p);
         addSource(p, "c.test.hpp");
     },
     false,
     "TEMPLATE\t= app\nLANGUAGE\t= C++\n\nCONFIG\t+= qt warn_on release\n\n"
     "unix {\n  UI_DIR = .ui\n  MOC_DIR = .moc\n  OBJECTS_DIR = .obj\n}\n\n"
     "HEADERS\t+= a.h \\\n\tc.test.hpp\n\nSOURCES\t+= main.cpp \\\n\tsrc/b.cpp\n\n"},
    {"PluginKeywordsAscending", "Macro",
     [](Project &p, const QString &) {
         addSource(p, "z.c");
         addSource(p, "m.mac");
     },
     false,
     "TEMPLATE\t= app\nLANGUAGE\t= Macro\n\nCONFIG\t+= qt warn_on release\n\n"
     "unix {\n  UI_DIR = .ui\n  MOC_DIR = .moc\n  OBJECTS_DIR = .obj\n}\n\n"
     "MACROS\t+= m.mac\n\nSOURCES\t+= z.c\n\n"},
    {"WithoutPluginSourcesAreSettingsOnly", "Pascal",
     [](Project &p, const QString &) {
         ProjectTestAccess::platformSources(p).insert(QStringLiteral("(all)"),
                                                      QStringLiteral("a.pas"));
         ProjectTestAccess::platformHeaders(p).insert(QStringLiteral("(all)"),
                                                      QStringLiteral("a.inc"));
         addSource(p, "b.pas");
     },
     false,
     "TEMPLATE\t= app\nLANGUAGE\t= Pascal\n\nCONFIG\t+= qt warn_on release\n\n"
     "SOURCES\t+= a.pas\n\nHEADERS\t+= a.inc\n\n"
     "unix {\n  UI_DIR = .ui\n  MOC_DIR = .moc\n  OBJECTS_DIR = .obj\n}\n\n"},
    {"ImagesRelativeToTheProject", "C++",
     [](Project &p, const QString &dir) {
         ProjectTestAccess::pixmapCollection(p)->load(QStringLiteral("images/a.png"));
         ProjectTestAccess::pixmapCollection(p)->load(dir + QStringLiteral("/images/b.png"));
     },
     false,
     "TEMPLATE\t= app\nLANGUAGE\t= C++\n\nCONFIG\t+= qt warn_on release\n\n"
     "unix {\n  UI_DIR = .ui\n  MOC_DIR = .moc\n  OBJECTS_DIR = .obj\n}\n\n"
     "IMAGES\t= images/a.png \\\n\timages/b.png\n\n"},
    {"CustomSettingsInKeyOrderNonEmptyOnly", "C++",
     [](Project &p, const QString &) {
         p.updateCustomSettings();
         p.setCustomSetting(QStringLiteral("VERSION"), QStringLiteral("1.0"));
         p.setCustomSetting(QStringLiteral("RC_FILE"), QString());
         p.setCustomSetting(QStringLiteral("NOT_A_KEY"), QStringLiteral("x"));
         p.setDatabaseDescription(QStringLiteral("d.db"));
     },
     true,
     "TEMPLATE\t= app\nLANGUAGE\t= C++\n\nCONFIG\t+= qt warn_on release\n\n"
     "unix {\n  UI_DIR = .ui\n  MOC_DIR = .moc\n  OBJECTS_DIR = .obj\n}\n\n"
     "DBFILE\t= d.db\nVERSION\t= 1.0\n"},
};

INSTANTIATE_TEST_SUITE_P(Samples, NewProjectFile, testing::ValuesIn(newProjectCases),
                         [](const testing::TestParamInfo<NewProjectCase> &info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// Saving again over a file the writer wrote.

TEST_F(ProjectWriterTest, SavingAgainKeepsTheFileAsWritten)
{
    std::unique_ptr<Project> p = openProject(QStringLiteral("demo.pro"));
    MemberReaper reaper(*p);
    addSource(*p, "main.cpp");
    addForm(*p, "form1.ui");
    p->setModified(true);
    p->save(false);
    ASSERT_TRUE(exists(QStringLiteral("demo.pro")));
    const std::string first = str(text(QStringLiteral("demo.pro")));

    for (int save = 2; save <= 4; ++save) {
        p->setModified(true);
        p->save(false);
        EXPECT_EQ(str(text(QStringLiteral("demo.pro"))), first) << "save number " << save;
    }
}

// ---------------------------------------------------------------------------
// What the kept part keeps of an old file, after loading the project from it.

struct OldFileCase
{
    const char *name;
    const char *old;
    const char *expected;
};

void PrintTo(const OldFileCase &c, std::ostream *os)
{
    *os << c.name << ": old file " << quoted(c.old);
}

class OldProjectFile : public ProjectWriterTest, public testing::WithParamInterface<OldFileCase>
{
};

TEST_P(OldProjectFile, KeepsWhatTheProjectDoesNotOwn)
{
    const OldFileCase &c = GetParam();
    writeFile(QStringLiteral("demo.pro"), QByteArray(c.old));
    std::unique_ptr<Project> p = openProject(QStringLiteral("demo.pro"));
    MemberReaper reaper(*p);
    p->setModified(true);
    p->save(true);
    // As bytes: decoding would hide a byte-order mark.
    EXPECT_EQ(readFile(QStringLiteral("demo.pro")).toStdString(), std::string(c.expected))
        << "old file:\n"
        << c.old;
}

const OldFileCase oldFileCases[] = {
    {"HandWrittenFileStaysAsItWas",
     "# my project\nTEMPLATE = app\nLANGUAGE = C++\nCONFIG += qt\nSOURCES += main.cpp\n"
     "FORMS = form1.ui\nwin32 {\n  LIBS += x.lib\n}\nTARGET = demo\n",
     "# my project\nTEMPLATE = app\nLANGUAGE = C++\nCONFIG += qt\nSOURCES += main.cpp\n"
     "FORMS = form1.ui\nwin32 {\n  LIBS += x.lib\n}\nTARGET = demo\n"},
    {"ScopedAndUnscopedSettingsAreRegenerated",
     "CONFIG\t+= qt\n\nwin32:CONFIG\t+= console\n\nunix:LIBS\t+= -lm\n\nDEFINES\t+= A\n\n"
     "mac:INCLUDEPATH\t+= inc\n\nwin32:SOURCES\t+= w.cpp\n\nHEADERS\t+= h.h\n\nDESTDIR = d\n",
     "TEMPLATE\t= app\nLANGUAGE\t= C++\n\nCONFIG\t+= qt\n\nwin32:CONFIG\t+= console\n\n"
     "unix:LIBS\t+= -lm\n\nDEFINES\t+= A\n\nmac:INCLUDEPATH\t+= inc\n\nwin32:SOURCES\t+= w.cpp\n\n"
     "HEADERS\t+= h.h\n\nDESTDIR = d\n"},
    {"StatementsInBracesAndCommentsStay",
     "# CONFIG in a comment\nunix {\n  LIBS += -lx\n  FORMS = u.ui\n}\nDESTDIR = d\n",
     "TEMPLATE\t= app\nLANGUAGE\t= C++\n\n"
     "# CONFIG in a comment\nunix {\n  LIBS += -lx\n  FORMS = u.ui\n}\nDESTDIR = d\n"},
    {"MissingKeysGoOnTop",
     "FORMS\t= a.ui \\\n\tb.ui\n\nIMAGES\t= images/i.png \\\n\timages/j.png\nINTERFACES\t= c.ui\n"
     "DESTDIR = d\n",
     "TEMPLATE\t= app\nLANGUAGE\t= C++\n\nFORMS\t= a.ui \\\n\tb.ui\n\n"
     "IMAGES\t= images/i.png \\\n\timages/j.png\nINTERFACES\t= c.ui\nDESTDIR = d\n"},
    {"SingleValuedKeywordsStayWhereTheyStand",
     "# DBFILE moved\nDBFILE\t= x.db\nLANGUAGE = C++ # the language\nDESTDIR = d\n",
     "TEMPLATE\t= app\n# DBFILE moved\nDBFILE\t= x.db\nLANGUAGE = C++ # the language\n"
     "DESTDIR = d\n"},
    {"CustomSettingLinesStay", "RC_FILE\t= demo.rc\nVERSION = 1.0 beta\nTARGET = out\n",
     "TEMPLATE\t= app\nLANGUAGE\t= C++\n\nRC_FILE\t= demo.rc\nVERSION = 1.0 beta\nTARGET = out\n"},
    {"PluginSourceKeywordsAreNotKeptTwice",
     "LANGUAGE\t= Macro\n\nMACROS\t+= a.mac \\\n\tb.mac\n\nSOURCES\t+= b.c\n\nDESTDIR = d\n",
     "TEMPLATE\t= app\nLANGUAGE\t= Macro\n\nMACROS\t+= a.mac \\\n\tb.mac\n\nSOURCES\t+= b.c\n\n"
     "DESTDIR = d\n"},
    {"BraceSourcesLiteralCut", "unix {SOURCES+=u.cpp}\nDESTDIR = d\n",
     "TEMPLATE\t= app\nLANGUAGE\t= C++\n\nunix {SOURCES+=u.cpp}\nDESTDIR = d\n"},
    {"LeadingLineEndsLeave", "\n\n\nDESTDIR = d\n\n",
     "TEMPLATE\t= app\nLANGUAGE\t= C++\n\nDESTDIR = d\n\n"},
    {"EmptyOldFileGetsNoBuildBlock", "", "TEMPLATE\t= app\nLANGUAGE\t= C++\n\n"},
    // A byte-order mark counts only as the first bytes of the file.
    {"ByteOrderMarkStaysFirst",
     "\xef\xbb\xbf"
     "\n\nDESTDIR = d\n",
     "\xef\xbb\xbf"
     "TEMPLATE\t= app\nLANGUAGE\t= C++\n\nDESTDIR = d\n"},
    // New lines take the line end the file uses.
    {"CarriageReturnLineEndsAreKept", "DESTDIR = d\r\n",
     "TEMPLATE\t= app\r\nLANGUAGE\t= C++\r\n\r\nDESTDIR = d\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Samples, OldProjectFile, testing::ValuesIn(oldFileCases),
                         [](const testing::TestParamInfo<OldFileCase> &info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// A file that another program changed after the load: the save edits the
// text on disk, not the one loaded.

struct ChangedOnDiskCase
{
    const char *name;
    const char *loaded;
    const char *onDisk;   // written between the load and the save
    const char *expected; // once b.ui is added and the project saved
};

void PrintTo(const ChangedOnDiskCase &c, std::ostream *os)
{
    *os << c.name << ": loaded " << quoted(c.loaded) << ", then on disk " << quoted(c.onDisk);
}

class ChangedOnDisk : public ProjectWriterTest,
                      public testing::WithParamInterface<ChangedOnDiskCase>
{
};

TEST_P(ChangedOnDisk, SaveEditsTheFileAsItIsNow)
{
    const ChangedOnDiskCase &c = GetParam();
    writeFile(QStringLiteral("demo.pro"), QByteArray(c.loaded));
    std::unique_ptr<Project> p = openProject(QStringLiteral("demo.pro"));
    MemberReaper reaper(*p);
    writeFile(QStringLiteral("demo.pro"), QByteArray(c.onDisk));
    addForm(*p, "b.ui");
    p->setModified(true);
    p->save(true);
    EXPECT_FALSE(p->lastSave().failed()) << p->lastSave().message().toStdString();
    EXPECT_EQ(readFile(QStringLiteral("demo.pro")).toStdString(), std::string(c.expected));
}

const ChangedOnDiskCase changedOnDiskCases[] = {
    // The project's own value comes back, as it would over any other one;
    // the line it does not own keeps the new one.
    {"OtherValuesOfTheSameLength",
     "TEMPLATE\t= app\nLANGUAGE\t= C++\n\nSOURCES\t+= m.cpp\n\nFORMS\t= a.ui\n\nTARGET = aa\n",
     "TEMPLATE\t= app\nLANGUAGE\t= C++\n\nSOURCES\t+= n.cpp\n\nFORMS\t= a.ui\n\nTARGET = bb\n",
     "TEMPLATE\t= app\nLANGUAGE\t= C++\n\nSOURCES\t+= m.cpp\n\nFORMS\t= a.ui \\\n\tb.ui\n\n"
     "TARGET = bb\n"},
    {"CarriageReturnLineEnds",
     "TEMPLATE\t= app\nLANGUAGE\t= C++\n\nFORMS\t= a.ui\n\nTARGET = demo\n",
     "TEMPLATE\t= app\r\nLANGUAGE\t= C++\r\n\r\nFORMS\t= a.ui\r\n\r\nTARGET = demo\r\n",
     "TEMPLATE\t= app\r\nLANGUAGE\t= C++\r\n\r\nFORMS\t= a.ui \\\r\n\tb.ui\r\n\r\n"
     "TARGET = demo\r\n"},
    // A mark on the first line, which here is a comment.
    {"ByteOrderMarkAdded",
     "# demo\nTEMPLATE\t= app\nLANGUAGE\t= C++\n\nFORMS\t= a.ui\n\nTARGET = demo\n",
     "\xef\xbb\xbf# demo\nTEMPLATE\t= app\nLANGUAGE\t= C++\n\nFORMS\t= a.ui\n\nTARGET = demo\n",
     "\xef\xbb\xbf# demo\nTEMPLATE\t= app\nLANGUAGE\t= C++\n\nFORMS\t= a.ui \\\n\tb.ui\n\n"
     "TARGET = demo\n"},
};

INSTANTIATE_TEST_SUITE_P(Samples, ChangedOnDisk, testing::ValuesIn(changedOnDiskCases),
                         [](const testing::TestParamInfo<ChangedOnDiskCase> &info) {
                             return std::string(info.param.name);
                         });

// The keywords of another language are looked for in a file that the load
// read for those of its own.
TEST_F(ProjectWriterTest, LanguageChangedSinceTheLoadEditsItsOwnKeywords)
{
    writeFile(QStringLiteral("demo.pro"),
              "TEMPLATE\t= app\nLANGUAGE\t= C++\n\nMACROS\t+= m.mac\n\nTARGET = demo\n");
    std::unique_ptr<Project> p = openProject(QStringLiteral("demo.pro"));
    MemberReaper reaper(*p);
    p->setLanguage(QStringLiteral("Macro"));
    p->save(true);
    EXPECT_FALSE(p->lastSave().failed()) << p->lastSave().message().toStdString();
    EXPECT_EQ(readFile(QStringLiteral("demo.pro")).toStdString(),
              "TEMPLATE\t= app\nLANGUAGE\t= Macro\n\n\nTARGET = demo\n");
}

// The second save starts from the text the first one wrote.
TEST_F(ProjectWriterTest, SecondSaveEditsWhatTheFirstWrote)
{
    writeFile(QStringLiteral("demo.pro"),
              "TEMPLATE\t= app\nLANGUAGE\t= C++\n\nFORMS\t= a.ui\n\nTARGET = demo\n");
    std::unique_ptr<Project> p = openProject(QStringLiteral("demo.pro"));
    MemberReaper reaper(*p);
    addForm(*p, "b.ui");
    p->setModified(true);
    p->save(true);
    ASSERT_EQ(readFile(QStringLiteral("demo.pro")).toStdString(),
              "TEMPLATE\t= app\nLANGUAGE\t= C++\n\nFORMS\t= a.ui \\\n\tb.ui\n\nTARGET = demo\n");
    addForm(*p, "c.ui");
    p->setModified(true);
    p->save(true);
    EXPECT_EQ(readFile(QStringLiteral("demo.pro")).toStdString(),
              "TEMPLATE\t= app\nLANGUAGE\t= C++\n\nFORMS\t= a.ui \\\n\tb.ui \\\n\tc.ui\n\n"
              "TARGET = demo\n");
}

// ---------------------------------------------------------------------------
// One member under two spellings of its path: the file keeps the one it has.

// The project names a source file under an absolute path below its
// directory as a relative one: still the file's member as the file spells it.
TEST_F(ProjectWriterTest, MemberSpelledAnotherWayKeepsItsSpelling)
{
    const QByteArray sources =
        "SOURCES\t+= " + QFile::encodeName(path(QStringLiteral("src/a.cpp"))) +
        " \\\n\tsrc/../src/b.cpp\n\n";
    writeFile(QStringLiteral("demo.pro"),
              "TEMPLATE\t= app\nLANGUAGE\t= C++\n\n" + sources + "FORMS\t= a.ui\n\n");
    std::unique_ptr<Project> p = openProject(QStringLiteral("demo.pro"));
    MemberReaper reaper(*p);
    addForm(*p, "b.ui");
    p->setModified(true);
    p->save(true);
    EXPECT_EQ(readFile(QStringLiteral("demo.pro")).toStdString(),
              ("TEMPLATE\t= app\nLANGUAGE\t= C++\n\n" + sources + "FORMS\t= a.ui \\\n\tb.ui\n\n")
                  .toStdString());
}

// Listed twice, once under another spelling, a file that loses one of its
// two members is still listed: both spellings stay.
TEST_F(ProjectWriterTest, MemberListedTwiceStaysWhileOneEntryIsLeft)
{
    const QByteArray text = "TEMPLATE\t= app\nLANGUAGE\t= C++\n\nSOURCES\t+= src/a.cpp \\\n\t" +
                            QFile::encodeName(path(QStringLiteral("src/a.cpp"))) +
                            " \\\n\tm.cpp\n\n";
    writeFile(QStringLiteral("demo.pro"), text);
    std::unique_ptr<Project> p = openProject(QStringLiteral("demo.pro"));
    MemberReaper reaper(*p);
    ASSERT_EQ(ProjectTestAccess::sourceFiles(*p).size(), 3);
    ASSERT_TRUE(p->removeSourceFile(ProjectTestAccess::sourceFiles(*p).at(1)));
    p->save(true);
    EXPECT_FALSE(p->lastSave().failed()) << p->lastSave().message().toStdString();
    EXPECT_EQ(readFile(QStringLiteral("demo.pro")).toStdString(), text.toStdString());
}

// ---------------------------------------------------------------------------
// Which files a save touches.

TEST_F(ProjectWriterTest, UnmodifiedProjectFileSaveTouchesNothing)
{
    const QByteArray old = "TEMPLATE\t= app\nSOURCES\t+= main.cpp\n";
    writeFile(QStringLiteral("demo.pro"), old);
    std::unique_ptr<Project> p = openProject(QStringLiteral("demo.pro"));
    MemberReaper reaper(*p);
    ASSERT_EQ(ProjectTestAccess::sourceFiles(*p).size(), 1);
    SourceFile *sf = ProjectTestAccess::sourceFiles(*p).first();
    sf->setText(QStringLiteral("int main() {}\n"));
    QSignalSpy modifiedSignal(p.get(), &Project::projectModified);

    p->save(true);
    EXPECT_EQ(readFile(QStringLiteral("demo.pro")), old);
    EXPECT_EQ(sf->writeCount(), 0) << "save(true) saves no source file";
    EXPECT_FALSE(exists(QStringLiteral("main.cpp")));
    EXPECT_EQ(modifiedSignal.count(), 0);

    QFile::remove(path(QStringLiteral("demo.pro")));
    p->save(true);
    EXPECT_FALSE(exists(QStringLiteral("demo.pro"))) << "an unmodified project is not rewritten";
}

// Every byte of the hand-written part comes back as it was, whatever the
// encoding: UTF-8, Latin-1, a mix of both, bytes that no encoding explains.
TEST_F(ProjectWriterTest, KeptTextKeepsEveryByte)
{
    const struct
    {
        const char *name;
        QByteArray kept;
    } cases[] = {
        {"utf8", QByteArray("# caf\xc3\xa9 au lait\nTARGET = x\n")},
        {"latin1", QByteArray("# caf\xe9 au lait\nTARGET = x\n")},
        {"one stray byte among utf8", QByteArray("# caf\xc3\xa9\n# \xff\n")},
        {"truncated and overlong sequences",
         QByteArray("# \xe2\x82 \xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80\n")},
        {"nul and control bytes", QByteArray("# a\0b\x01\n", 8)},
        {"four-byte utf8", QByteArray("# \xf0\x9f\x99\x82\n")},
        // U+007F, U+0080, U+07FF, U+0800, U+FFFF, U+10000: each length's ends.
        {"first and last code points of each length",
         QByteArray("# \x7f \xc2\x80 \xdf\xbf \xe0\xa0\x80 \xef\xbf\xbf \xf0\x90\x80\x80\n")},
        // A surrogate encoded as if it were a character is no UTF-8.
        {"encoded surrogates", QByteArray("# \xed\xa0\x80 \xed\xbf\xbf\n")},
        // The file is written in slices of 64 Ki UTF-16 units. Two runs of
        // pairs, 3 units apart, each across a slice end: whatever the length of
        // the generated text before them, one slice ends inside a pair.
        {"pairs across the write slices",
         "# " + QByteArray("\xf0\x9f\x98\x80").repeated(40000) + "\n# " +
             QByteArray("\xf0\x9f\x98\x80").repeated(40000) + "\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(QStringLiteral("demo.pro"), QByteArray("TEMPLATE\t= app\n") + c.kept);
        {
            std::unique_ptr<Project> p = openProject(QStringLiteral("demo.pro"));
            MemberReaper reaper(*p);
            p->setModified(true);
            ModalAnswerer answer(pressOnlyButton());
            p->save(true);
            EXPECT_TRUE(answer.seen().isEmpty()) << "the save failed";
        }
        const QByteArray saved = readFile(QStringLiteral("demo.pro"));
        EXPECT_TRUE(saved.endsWith(c.kept)) << saved.left(200).toStdString();
        EXPECT_TRUE(saved.startsWith("TEMPLATE\t= app\n")) << saved.toStdString();
    }
}

// ASCII is read and written several units at a time: a character that is
// no ASCII, or a byte that is no UTF-8, comes back as it was at every place
// in such a run, and a file holds the text read exactly when it is unchanged.
TEST_F(ProjectWriterTest, TextComesBackWhereverItsOtherBytesStand)
{
    for (const QByteArray &other :
         {QByteArray("\xc3\xa9"), QByteArray("\xff"), QByteArray("\xf0\x9f\x99\x82")}) {
        // No two places alike, so that a run put together in another order shows.
        const QByteArray ascii("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
        for (int offset = 0; offset < 33; ++offset) {
            SCOPED_TRACE(testing::Message() << other.toHex().toStdString() << " after " << offset);
            const QByteArray before = ascii.left(offset), after = ascii.mid(offset, 33);
            const QByteArray bytes = before + other + after;
            writeFile(QStringLiteral("in.pro"), bytes);
            QString text;
            ASSERT_TRUE(readProjectFileText(path(QStringLiteral("in.pro")), &text));
            const QString expected = other == "\xff" ? QString::fromLatin1(before) + QChar(0xdcff) +
                                                           QString::fromLatin1(after)
                                                     : QString::fromUtf8(bytes);
            EXPECT_EQ(str(text), str(expected));
            ASSERT_TRUE(writeProjectFileText(path(QStringLiteral("out.pro")), text));
            EXPECT_EQ(readFile(QStringLiteral("out.pro")).toHex().toStdString(),
                      bytes.toHex().toStdString());
            EXPECT_TRUE(projectFileHolds(path(QStringLiteral("in.pro")), text));
            for (const QByteArray &changed :
                 {QByteArray(bytes).replace(offset, 1, "c"), bytes + 'b'}) {
                writeFile(QStringLiteral("in.pro"), changed);
                EXPECT_FALSE(projectFileHolds(path(QStringLiteral("in.pro")), text))
                    << changed.toHex().toStdString();
            }
        }
    }
}

// Names added through the model are written in UTF-8, byte for byte, with
// the first and last code point of each sequence length, and read back.
TEST_F(ProjectWriterTest, MemberNamesAreWrittenInUtf8)
{
    const struct
    {
        char32_t code;
        QByteArray bytes;
    } cases[] = {
        {0x7F, "\x7f"},          {0x80, "\xc2\x80"},       {0x7FF, "\xdf\xbf"},
        {0x800, "\xe0\xa0\x80"}, {0xFFFF, "\xef\xbf\xbf"}, {0x10000, "\xf0\x90\x80\x80"},
    };
    QStringList names;
    {
        std::unique_ptr<Project> p = openProject(QStringLiteral("demo.pro"));
        MemberReaper reaper(*p);
        for (const auto &c : cases) {
            names << QStringLiteral("f") + QString::fromUcs4(&c.code, 1) + QStringLiteral(".ui");
            new FormFile(names.last(), false, p.get());
        }
        p->setModified(true);
        p->save(true);
    }
    const QByteArray saved = readFile(QStringLiteral("demo.pro"));
    for (const auto &c : cases) {
        EXPECT_TRUE(saved.contains("f" + c.bytes + ".ui"))
            << "U+" << std::hex << unsigned(c.code) << " not written as "
            << c.bytes.toHex().toStdString() << " in:\n"
            << saved.toHex(' ').toStdString();
    }
    std::unique_ptr<Project> reopened = openProject(QStringLiteral("demo.pro"));
    MemberReaper reaper(*reopened);
    EXPECT_EQ(strs(formFileNames(*reopened)), strs(names));
}

TEST_F(ProjectWriterTest, SuccessfulWriteClearsModifiedWithTheSignal)
{
    std::unique_ptr<Project> p = openProject(QStringLiteral("demo.pro"));
    p->setModified(true);
    QSignalSpy modifiedSignal(p.get(), &Project::projectModified);
    p->save(true);
    EXPECT_TRUE(exists(QStringLiteral("demo.pro")));
    EXPECT_FALSE(ProjectTestAccess::modified(*p));
    EXPECT_EQ(modifiedSignal.count(), 1);
}

TEST_F(ProjectWriterTest, DummyProjectSavesItsFilesButNoProjectFile)
{
    std::unique_ptr<Project> p =
        openProject(QStringLiteral("demo.pro"), QStringLiteral("C++"), true);
    MemberReaper reaper(*p);
    auto *sf = new SourceFile(path(QStringLiteral("main.cpp")), false, p.get());
    sf->setText(QStringLiteral("int main() {}\n"));
    auto *ff = new FormFile(path(QStringLiteral("form1.ui")), false, p.get());
    ff->setModified(true);
    p->setModified(true);

    p->save(false);
    EXPECT_EQ(sf->writeCount(), 1);
    EXPECT_EQ(ff->writeCount(), 1);
    EXPECT_TRUE(exists(QStringLiteral("main.cpp")));
    EXPECT_TRUE(exists(QStringLiteral("form1.ui")));
    EXPECT_FALSE(exists(QStringLiteral("demo.pro")));
    EXPECT_TRUE(ProjectTestAccess::modified(*p)) << "nothing was written that clears it";
}

TEST_F(ProjectWriterTest, FailingSourceSaveStopsTheWholeSave)
{
    std::unique_ptr<Project> p = openProject(QStringLiteral("demo.pro"));
    MemberReaper reaper(*p);
    auto *first = new SourceFile(QStringLiteral("first.cpp"), false, p.get());
    first->setText(QStringLiteral("// first\n"));
    // Its directory does not exist, so it cannot be written.
    auto *failing = new SourceFile(QStringLiteral("missing/dir/x.cpp"), false, p.get());
    failing->setText(QStringLiteral("// x\n"));
    auto *later = new SourceFile(QStringLiteral("later.cpp"), false, p.get());
    later->setText(QStringLiteral("// later\n"));
    auto *ff = new FormFile(QStringLiteral("form1.ui"), false, p.get());
    ff->setModified(true);
    p->setModified(true);
    QSignalSpy modifiedSignal(p.get(), &Project::projectModified);

    p->save(false);
    EXPECT_EQ(first->writeCount(), 1);
    EXPECT_EQ(failing->writeCount(), 0);
    EXPECT_EQ(later->writeCount(), 0) << "no file after the failing one is saved";
    EXPECT_EQ(ff->writeCount(), 0) << "no form is saved";
    EXPECT_FALSE(exists(QStringLiteral("demo.pro")));
    EXPECT_TRUE(ProjectTestAccess::modified(*p));
    EXPECT_EQ(modifiedSignal.count(), 0);
}

TEST_F(ProjectWriterTest, FailingFormSaveStopsBeforeTheProjectFile)
{
    std::unique_ptr<Project> p = openProject(QStringLiteral("demo.pro"));
    MemberReaper reaper(*p);
    auto *failing = new FormFile(QStringLiteral("missing/a.ui"), false, p.get());
    failing->setModified(true);
    auto *later = new FormFile(QStringLiteral("b.ui"), false, p.get());
    later->setModified(true);
    p->setModified(true);

    p->save(false);
    EXPECT_EQ(later->writeCount(), 0);
    EXPECT_FALSE(exists(QStringLiteral("demo.pro")));
    EXPECT_TRUE(ProjectTestAccess::modified(*p));
}

// Writing beside the file and renaming must still write into the file the
// name stands for: through a symbolic link, with its permissions.
TEST_F(ProjectWriterTest, WritesThroughALinkAndKeepsPermissions)
{
    writeFile(QStringLiteral("real/demo.pro"), "TEMPLATE\t= app\n# mine\n");
    const QString target = path(QStringLiteral("real/demo.pro"));
    const QFileDevice::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(target, mode));
    ASSERT_TRUE(QFile::link(target, path(QStringLiteral("demo.pro"))));
    std::unique_ptr<Project> p = openProject(QStringLiteral("demo.pro"));
    MemberReaper reaper(*p);
    p->setModified(true);
    p->save(true);

    EXPECT_TRUE(QFileInfo(path(QStringLiteral("demo.pro"))).isSymLink());
    EXPECT_EQ(str(text(QStringLiteral("real/demo.pro"))),
              "TEMPLATE\t= app\nLANGUAGE\t= C++\n\n# mine\n");
    // Owner, group and others; the user bits say what this process may do.
    const int modeBits = 0x7077;
    EXPECT_EQ(QFile::permissions(target) & modeBits, mode & modeBits);
}

// ---------------------------------------------------------------------------
// A project file that cannot be written.

// Saves p, which must fail to write its file: the warning is shown and
// answered, modified stays set, and no signal is emitted.
void expectSaveFailureWarning(Project &p)
{
    p.setModified(true);
    QSignalSpy modifiedSignal(&p, &Project::projectModified);
    ModalAnswerer answer(pressOnlyButton());
    p.save(true);
    ASSERT_EQ(answer.seen().size(), 1) << "one warning";
    const SeenDialog &warning = answer.seen().first();
    EXPECT_EQ(str(warning.className), "QMessageBox");
    EXPECT_EQ(str(warning.title), "Save Project Failed");
    EXPECT_EQ(str(warning.text),
              "Couldn't write project file " + str(ProjectTestAccess::fileName(p)));
    EXPECT_EQ(warning.buttons.size(), 1) << "one OK button";
    EXPECT_EQ(str(warning.icon), "warning");
    EXPECT_TRUE(ProjectTestAccess::modified(p)) << "the project still needs saving";
    EXPECT_EQ(modifiedSignal.count(), 0);
}

const QByteArray oldProjectText = "TEMPLATE\t= app\nLANGUAGE\t= C++\n\nFORMS\t= old.ui\n\n# mine\n";

TEST_F(ProjectWriterTest, ProjectFilePathTakenByADirectoryWarns)
{
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("demo.pro"))));
    std::unique_ptr<Project> p = openProject(QStringLiteral("demo.pro"));
    MemberReaper reaper(*p);
    expectSaveFailureWarning(*p);
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("demo.pro"))).isDir());
}

// A name the file's encoding cannot hold would be written as something
// else; the save fails instead and the old file stays.
TEST_F(ProjectWriterTest, UnencodableNameWarnsAndLeavesTheFileUnchanged)
{
    writeFile(QStringLiteral("demo.pro"), oldProjectText);
    std::unique_ptr<Project> p = openProject(QStringLiteral("demo.pro"));
    MemberReaper reaper(*p);
    new FormFile(QStringLiteral("bad") + QChar(0xD800) + QStringLiteral(".ui"), false, p.get());
    expectSaveFailureWarning(*p);
    EXPECT_EQ(readFile(QStringLiteral("demo.pro")), oldProjectText);
}

// A long text is encoded and written in slices: a character whose two UTF-16
// halves fall on both sides of a slice's end is written whole, and a
// character the encoding cannot hold, however far in, fails the write and
// leaves the old file.
TEST_F(ProjectWriterTest, LongTextIsWrittenWholeOrNotAtAll)
{
    const QString smile = QString::fromUtf8("\xf0\x9f\x98\x80");
    struct Case
    {
        const char *label;
        QString text;
        bool written;
    };
    const Case cases[] = {
        {"pairAcrossTheFirstSliceEnd", QString(64 * 1024 - 1, QLatin1Char('a')) + smile, true},
        {"pairsEverywhere", smile.repeated(100 * 1024), true},
        {"loneHalfFarIn", QString(200 * 1024, QLatin1Char('b')) + QChar(0xD800), false},
        {"loneHalfAtASliceEnd", QString(64 * 1024 - 1, QLatin1Char('c')) + QChar(0xD800), false},
    };
    for (const Case &c : cases) {
        writeFile(QStringLiteral("long.pro"), oldProjectText);
        EXPECT_EQ(writeProjectFileText(path(QStringLiteral("long.pro")), c.text), c.written)
            << c.label;
        EXPECT_EQ(readFile(QStringLiteral("long.pro")),
                  c.written ? c.text.toUtf8() : QByteArray(oldProjectText))
            << c.label;
    }
}

// An edited text is written a piece at a time: the stretches of the old text
// between the edits, and the edits' texts. What is written is the edited text
// as built whole, byte for byte, wherever an edit stands and wherever a
// character's two halves fall; a half alone fails the write, however far in,
// and leaves the old file.
TEST_F(ProjectWriterTest, EditedTextIsWrittenAsItIsBuilt)
{
    const QString tail = QStringLiteral("abc\n");
    // The slices of a piece are 64 Ki units long, counted from its start.
    const QString longRun(64 * 1024 - 1, QLatin1Char('a'));
    const QString smile = QString::fromUtf8("\xf0\x9f\x98\x80");
    const QChar high = smile.at(0), low = smile.at(1);
    struct Case
    {
        const char *label;
        QString base;
        QList<TextEdit> edits;
        QByteArray written; // null when the write must fail
    };
    const Case cases[] = {
        {"insertionAtTheStart", tail, {{0, 0, QStringLiteral("x ")}}, "x abc\n"},
        {"changeOfTheLastUnit", tail, {{3, 4, QStringLiteral("!\r\n")}}, "abc!\r\n"},
        {"insertionPastTheEnd", tail, {{4, 4, QStringLiteral("d\n")}}, "abc\nd\n"},
        {"wholeTextReplaced", tail, {{0, 4, QStringLiteral("new\n")}}, "new\n"},
        {"everythingRemoved", tail, {{0, 4, QString()}}, ""},
        {"adjacentChanges",
         tail,
         {{1, 2, QStringLiteral("B")}, {2, 3, QStringLiteral("C")}},
         "aBC\n"},
        {"insertionBeforeAChangeAtItsPlace",
         tail,
         {{1, 2, QStringLiteral("B")}, {1, 1, QStringLiteral("+")}},
         "a+Bc\n"},
        {"editsOutOfOrder",
         tail,
         {{3, 4, QStringLiteral("!")}, {0, 1, QStringLiteral("A")}},
         "Abc!"},
        {"sameEditTwice",
         tail,
         {{1, 2, QStringLiteral("B")}, {1, 2, QStringLiteral("B")}},
         "aBc\n"},
        {"emptyEdits", tail, {{0, 0, QString()}, {2, 2, QString()}, {4, 4, QString()}}, "abc\n"},
        {"byteEscapeEditedIn",
         tail,
         {{1, 2, QString(QChar(0xDCFF))}},
         "a\xff"
         "c\n"},
        {"pairSplitByAnEditsStart",
         QStringLiteral("a") + high + QStringLiteral("b"),
         {{2, 3, low + QStringLiteral("c")}},
         "a\xf0\x9f\x98\x80"
         "c"},
        {"pairSplitByAnEditsEnd",
         QStringLiteral("aXb") + low,
         {{1, 3, QString(high)}},
         "a\xf0\x9f\x98\x80"},
        {"pairMadeOfTwoEdits",
         QStringLiteral("ab"),
         {{0, 1, QString(high)}, {1, 2, QString(low)}},
         "\xf0\x9f\x98\x80"},
        {"pairAcrossASliceEndAfterAnEdit",
         QStringLiteral("x") + longRun + smile + tail,
         {{0, 1, QStringLiteral("y")}},
         "y" + longRun.toLatin1() + "\xf0\x9f\x98\x80" + tail.toLatin1()},
        {"highHalfEndsTheText", tail, {{4, 4, QStringLiteral("x") + high}}, QByteArray()},
        {"highHalfBeforeAStretch", tail, {{0, 1, QString(high)}}, QByteArray()},
        {"lowHalfAfterAStretch", tail, {{2, 2, QString(QChar(0xDD00))}}, QByteArray()},
        {"highHalfAtASliceEndAfterAnEdit",
         QStringLiteral("x") + longRun + high + tail,
         {{0, 1, QStringLiteral("y")}},
         QByteArray()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const EditedText edited(c.base, c.edits);
        const bool written = !c.written.isNull();
        writeFile(QStringLiteral("edited.pro"), oldProjectText);
        EXPECT_EQ(writeProjectFileText(path(QStringLiteral("edited.pro")), edited), written);
        EXPECT_EQ(readFile(QStringLiteral("edited.pro")).toHex().toStdString(),
                  (written ? c.written : oldProjectText).toHex().toStdString());
        EXPECT_EQ(writeProjectFileText(path(QStringLiteral("built.pro")), edited.toString()),
                  written);
        if (written) {
            EXPECT_EQ(readFile(QStringLiteral("built.pro")).toHex().toStdString(),
                      c.written.toHex().toStdString())
                << "the text built whole";
        }
    }
}

// The writer asks whether the file is writable before it replaces it, and
// access() answers root by its permitted capabilities, which a thread cannot
// give up for good. So the case runs in a child of this program that has
// dropped the capabilities that pass over file permissions, as root or not.
class WriteProtectedChild : public ProjectWriterTest
{
};

TEST_F(ProjectWriterTest, WriteProtectedProjectFileWarnsAndStaysUnchanged)
{
    const char childTest[] = "WriteProtectedChild.DISABLED_SaveWarns";
    const bool asRoot = geteuid() == 0;
    if (asRoot && !PermissionsBind::whyNoDropForExec().empty())
        GTEST_SKIP() << PermissionsBind::whyNoDropForExec();
    QProcess child;
    if (asRoot) {
        child.setChildProcessModifier([] {
            if (!PermissionsBind::dropForExec())
                _exit(125);
        });
    }
    runChildTest(&child, childTest);
}

TEST_F(WriteProtectedChild, DISABLED_SaveWarns)
{
    writeFile(QStringLiteral("demo.pro"), oldProjectText);
    std::unique_ptr<Project> p = openProject(QStringLiteral("demo.pro"));
    MemberReaper reaper(*p);
    ASSERT_TRUE(QFile::setPermissions(path(QStringLiteral("demo.pro")),
                                      QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    ASSERT_FALSE(QFileInfo(path(QStringLiteral("demo.pro"))).isWritable())
        << "file permissions do not bind this process";
    expectSaveFailureWarning(*p);
    EXPECT_EQ(readFile(QStringLiteral("demo.pro")), oldProjectText);
}

TEST_F(ProjectWriterTest, WriteProtectedDirectoryWarnsAndLeavesTheFileUnchanged)
{
    PermissionsBind bind;
    if (!bind.binds())
        GTEST_SKIP() << bind.why();
    writeFile(QStringLiteral("p/demo.pro"), oldProjectText);
    std::unique_ptr<Project> p = openProject(QStringLiteral("p/demo.pro"));
    MemberReaper reaper(*p);
    const QString dir = path(QStringLiteral("p"));
    ASSERT_TRUE(QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner));
    expectSaveFailureWarning(*p);
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(readFile(QStringLiteral("p/demo.pro")), oldProjectText);
    EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("demo.pro")});
}

// ---------------------------------------------------------------------------
// The project file on a file system that refuses the write, full or
// read-only (see privatemount.h).

class PrivateMountTest : public ProjectWriterTest, public testing::WithParamInterface<const char *>
{
};

TEST_P(PrivateMountTest, SaveFailureLosesNothing)
{
    runInPrivateMount("PrivateMountChild.DISABLED_SaveFails", path(QStringLiteral("mnt")),
                      GetParam());
}

INSTANTIATE_TEST_SUITE_P(FileSystem, PrivateMountTest, testing::ValuesIn(refusingFileSystems),
                         refusingFileSystemName);

// The child's part; run only by PrivateMountTest.
class PrivateMountChild : public ProjectWriterTest
{
};

TEST_F(PrivateMountChild, DISABLED_SaveFails)
{
    PrivateMount mount;
    ASSERT_NO_FATAL_FAILURE(mount.mount());
    const QString dir = mount.dir();

    const QString proFile = dir + QStringLiteral("/demo.pro");
    {
        QFile f(proFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(oldProjectText), oldProjectText.size());
    }
    Project p(proFile, QString(), nullptr, false, QStringLiteral("C++"));
    MemberReaper reaper(p);
    // Enough names that the new text would not fit in what is left.
    for (int i = 0; i < 200; ++i)
        new FormFile(QStringLiteral("forms/form%1.ui").arg(i), false, &p);

    QStringList expectedEntries{QStringLiteral("demo.pro")};
    ASSERT_NO_FATAL_FAILURE(mount.refuseWrites(&expectedEntries));

    expectSaveFailureWarning(p);
    QFile f(proFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), oldProjectText) << "the old file must stay byte for byte";
    EXPECT_EQ(
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
        expectedEntries)
        << "no half-written copy is left beside it";
}

// ---------------------------------------------------------------------------
// Single-project mode: the saved temporary project goes back to the user.

class SingleProjectSave : public TempDirTest
{
protected:
    ScriptLanguage script;
    ScopedLanguage scriptRegistered{&script};
};

TEST_F(SingleProjectSave, HandsTheProjectBackAfterWriting)
{
    ASSERT_EQ(MainWindow::self, nullptr) << "single-project mode needs no main window";
    writeFile(QStringLiteral("calc.script"), "function f() {}\n");
    Project p(path(QStringLiteral("calc.script")), QString(), nullptr, false,
              QStringLiteral("Script"));
    MemberReaper reaper(p);
    ASSERT_TRUE(p.singleProjectMode());
    const QString proFile = ProjectTestAccess::fileName(p);
    ASSERT_TRUE(proFile.startsWith(QString::fromLocal8Bit(qgetenv("HOME")))) << str(proFile);
    const int savesBefore = script.saveCount();

    // Unmodified: the project file is left alone, the hand-over still runs.
    const QByteArray tempText = [&] {
        QFile f(proFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    p.save(true);
    EXPECT_EQ(script.saveCount(), savesBefore + 1);
    QFile f(proFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), tempText);
    f.close();

    // Modified: written, then handed over with the script copied back.
    ASSERT_FALSE(ProjectTestAccess::sourceFiles(p).isEmpty());
    ProjectTestAccess::sourceFiles(p).first()->setText(QStringLiteral("function g() {}\n"));
    p.setModified(true);
    p.save(false);
    EXPECT_FALSE(ProjectTestAccess::modified(p));
    EXPECT_EQ(script.saveCount(), savesBefore + 2);
    EXPECT_EQ(readFile(QStringLiteral("calc.script")), QByteArray("function g() {}\n"));
}

} // namespace
