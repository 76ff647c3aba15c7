// The build tool as a peer: the project files the writer produces mean to
// qmake6 what they mean to the reader, for the "(all)", "unix" and "win32"
// scopes.
#include "cpplanguage.h"
#include "fixtures.h"
#include "formfile.h"
#include "languageinterface.h"
#include "metadatabase.h"
#include "modalanswerer.h"
#include "pixmapcollection.h"
#include "project.h"
#include "project_p.h"
#include "projectaccess.h"
#include "projectfiles.h"
#include "projectfilestest.h"
#include "projectsettingsinterface.h"
#include "qmakepeer.h"
#include "randomproject.h"
#include "stdstrings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Splits at single spaces only and drops the empty pieces, so "a  b" gives two entries and an
// empty value gives an empty list, which is also what an unset qmake variable compares as. Quotes
// mean nothing here: a name with a blank in it would come out as two words.
QStringList words(const QString &value)
{
    return value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Ties the platform qmake is asked to play to the scope name under which the reader stores the
// same settings. The two must match, or qmake's Unix answer would be compared with the win32
// settings.
struct Peer
{
    QmakePeer::Platform platform;
    const char *scope;
};

// The scope text is used twice: as the lookup key in the project's settings and as the trace shown
// when a comparison fails.
const Peer peers[] = {{QmakePeer::Platform::Unix, "unix"}, {QmakePeer::Platform::Win32, "win32"}};

// What qmake must find in each variable for one platform scope, from what
// the reader holds for p.
QMap<QString, QStringList> expectedValues(Project &p, const QString &scope)
{
    // The keys of this map are also the list of variables that expectQmakeAgrees asks qmake for,
    // so a variable without an entry here is not compared at all. An entry with an empty list
    // demands that qmake finds nothing.
    QMap<QString, QStringList> want;
    // qmake reads an empty template as its default one.
    want[QStringLiteral("TEMPLATE")] =
        p.templte().isEmpty() ? QStringList{QStringLiteral("app")} : words(p.templte());
    want[QStringLiteral("LANGUAGE")] = words(p.language());

    // May be null when no plug-in handles the project's language. The order of the file lists and
    // the extra source keys below both depend on it.
    LanguageInterface *iface = MetaDataBase::languageInterface(p.language());
    // Each entry pairs a keyword with a pointer to the Project member that maps scope names to
    // values, so one loop covers all the settings that can differ by platform.
    for (const ScopedSetting &setting : scopedSettings()) {
        const QString &keyword = setting.keyword;
        // Values under "(all)" hold on both platforms, so they go into the expectation whichever
        // scope was passed in. With "-lz" for all and "-lm" for unix, LIBS must read "-lz -lm" on
        // Unix and "-lz" on Win32.
        const QStringList all = words((p.*setting.values).value(QStringLiteral("(all)")));
        const QStringList scoped = words((p.*setting.values).value(scope));
        // Order matters because the lists are compared entry by entry. With a.cpp for all
        // platforms and u.cpp for unix, qmake must read "u.cpp a.cpp" when there is a plug-in and
        // "a.cpp u.cpp" when there is none.
        const bool fileList =
            keyword == QLatin1String("SOURCES") || keyword == QLatin1String("HEADERS");
        // With a plug-in the unscoped file list follows the scoped ones.
        want[keyword] = iface && fileList ? scoped + all : all + scoped;
    }
    if (iface) {
        QStringList keys;
        iface->sourceKeys(keys);
        // A keyword the loop above has filled keeps its scoped value; replacing it with the plain
        // source list would lose the split by platform. The remaining keys of the plug-in take the
        // names the project holds under them.
        for (const QString &key : keys)
            if (!want.contains(key))
                want[key] = sourceNamesUnder(p, key);
    }

    // qmake takes INTERFACES as another name for FORMS.
    want[QStringLiteral("FORMS")] = formFileNames(p);
    // Kept as an explicit empty entry so that the comparison also checks that qmake leaves nothing
    // behind under this second name.
    want[QStringLiteral("INTERFACES")] = QStringList();
    QStringList images;
    // The collection holds absolute names, while qmake hands back the text of the file, so each
    // name is made relative again before the two are compared.
    for (const PixmapCollection::Pixmap &pm : ProjectTestAccess::pixmapCollection(p)->pixmaps())
        images.append(p.makeRelative(pm.absname));
    want[QStringLiteral("IMAGES")] = images;
    want[QStringLiteral("DBFILE")] = words(p.databaseDescription());
    // Custom settings are entered last, so one with the same key as an earlier entry replaces that
    // entry's expectation.
    for (const QString &key : ProjectTestAccess::customSettingKeys(p))
        want[key] = words(p.customSetting(key));
    return want;
}

// Base of all the fixtures below that need a real qmake. Its central check takes the expectation
// from the reader and the answer from qmake for one and the same file, so a disagreement shows up
// whichever side caused it.
class ProjectQmakeTest : public ProjectFilesTest
{
protected:
    void SetUp() override
    {
        // An empty reason means qmake can be run. Otherwise the skip leaves SetUp at once: the
        // base SetUp and the test body do not run, and the test is reported as skipped instead of
        // failed. The check comes first so that nothing is prepared for a test that will not run.
        const QString why = QmakePeer::unavailableReason();
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        ProjectFilesTest::SetUp();
    }

    // Has qmake read file for each platform and compares every variable
    // with what the reader holds in p.
    void expectQmakeAgrees(Project &p, const QString &file)
    {
        for (const Peer &peer : peers) {
            SCOPED_TRACE(peer.scope);
            // Worked out again for each platform, since the scoped part differs between the two.
            const QMap<QString, QStringList> want = expectedValues(p, QLatin1String(peer.scope));
            const QmakePeer::Result r = QmakePeer::evaluate(file, want.keys(), peer.platform);
            // A fatal failure leaves only this helper, not the test that called it. A caller that
            // must not go on after a mismatch has to look at HasFailure itself, as the random test
            // does.
            ASSERT_TRUE(r.ok) << r.error.toStdString();
            // Warnings count as failures too: a file that qmake reads with complaints is not one
            // the writer should produce.
            EXPECT_TRUE(r.diagnostics.isEmpty()) << r.diagnostics.toStdString();
            // A variable missing from qmake's answer yields an empty list, so it agrees with an
            // empty expectation and fails against one that holds words.
            for (auto it = want.cbegin(); it != want.cend(); ++it)
                EXPECT_EQ(strs(r.values.value(it.key())), strs(it.value()))
                    << it.key().toStdString();
        }
    }
};

// Takes random projects through save and load and compares both readers after each save. The
// generator only supplies content: the expectation comes from the reloaded project, so a value
// lost by both writer and reader would not be noticed here.
TEST_F(ProjectQmakeTest, RandomProjectsMeanTheSameToQmake)
{
    // Fixed seeds, 100 to 114, make a failure repeatable; the trace names the seed to run again.
    for (unsigned seed = 100; seed < 115; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        // A directory of its own for each seed, so that the demo.pro of an earlier round is not
        // there to be opened by the next one.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.path() + QStringLiteral("/demo.pro");
        RandomProject gen(seed);
        std::unique_ptr<Project> saved = open(file, gen.language());
        // Declared after the project it is built from, so it is destroyed before it, while the
        // project still exists. The other tests keep the same order.
        MemberReaper savedReaper(*saved);
        saved->updateCustomSettings();
        gen.fill(*saved, dir.path());
        saved->save(false);
        // A second save puts the text into its settled layout, with the
        // build directories block behind the generated part.
        for (int save = 1; save <= 2; ++save) {
            // Round 1 reads the file written from the generated project, round 2 the file written
            // by the project that was loaded in round 1.
            SCOPED_TRACE(testing::Message() << "save " << save);
            std::unique_ptr<Project> loaded = open(file, QStringLiteral("C++"));
            MemberReaper loadedReaper(*loaded);
            expectQmakeAgrees(*loaded, file);
            // Catches both the plain mismatches and a fatal failure that only left the helper. The
            // test then ends at the first bad seed, after adding the text of the project file,
            // because the temporary directory is deleted on return and the file with it.
            if (testing::Test::HasFailure()) {
                QFile f(file);
                f.open(QIODevice::ReadOnly);
                ADD_FAILURE() << "project file:\n" << f.readAll().toStdString();
                return;
            }
            // Nothing was changed since loading, so the project is marked as modified to have the
            // file written again.
            loaded->setModified(true);
            loaded->save(false);
        }
    }
}

TEST_F(ProjectQmakeTest, BuildDirectoriesAreSetForUnixOnly)
{
    // This test writes no demo.pro of its own before opening it, so the project starts without
    // hand-written text and the block for the directories comes from the writer.
    const QString file = path(QStringLiteral("demo.pro"));
    std::unique_ptr<Project> p = open(file, QStringLiteral("C++"));
    p->setModified(true);
    p->save(false);
    const QStringList dirs = {QStringLiteral("UI_DIR"), QStringLiteral("MOC_DIR"),
                              QStringLiteral("OBJECTS_DIR")};
    // Runs parallel to dirs by index: UI_DIR is .ui, MOC_DIR is .moc and OBJECTS_DIR is .obj. A
    // new entry has to go into both lists at the same place.
    const std::vector<std::string> unixDirs = {".ui", ".moc", ".obj"};
    // The first round reads the first save and the second round the file saved over it, so a block
    // that were lost or written twice by the second save would show.
    for (int save = 1; save <= 2; ++save) {
        SCOPED_TRACE(testing::Message() << "save " << save);
        QmakePeer::Result r = QmakePeer::evaluate(file, dirs, QmakePeer::Platform::Unix);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        for (int i = 0; i < dirs.size(); ++i)
            EXPECT_EQ(strs(r.values.value(dirs[i])), std::vector<std::string>{unixDirs[i]});
        // On Win32 the three variables must be empty, which shows that the assignments stand
        // inside the unix scope and not at the top level.
        r = QmakePeer::evaluate(file, dirs, QmakePeer::Platform::Win32);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        for (const QString &d : dirs)
            EXPECT_TRUE(r.values.value(d).isEmpty()) << d.toStdString();
        p->setModified(true);
        p->save(false);
    }
}

// The file of the sample new C++ project, as qmake reads it.
TEST_F(ProjectQmakeTest, SampleProjectFile)
{
    const QString file = path(QStringLiteral("demo.pro"));
    writeFile(QStringLiteral("demo.pro"),
              "TEMPLATE\t= app\nLANGUAGE\t= C++\n\nCONFIG\t+= qt warn_on release\n\n"
              "unix {\n  UI_DIR = .ui\n  MOC_DIR = .moc\n  OBJECTS_DIR = .obj\n}\n\n"
              "SOURCES\t+= main.cpp\n\nFORMS\t= form1.ui\n\n");
    std::unique_ptr<Project> p = open(file, QStringLiteral("C++"));
    MemberReaper reaper(*p);
    // Checked against a literal first, because expectQmakeAgrees takes its expectation from the
    // reader and does not say what the reader should have found.
    ASSERT_EQ(strs(sourceFileNames(*p)), std::vector<std::string>{"main.cpp"});
    expectQmakeAgrees(*p, file);
}

// qmake takes INTERFACES for FORMS: the later "=" of either wins, and the
// reader lists what qmake reads.
TEST_F(ProjectQmakeTest, InterfacesAndFormsAreOneList)
{
    // Traced by hand, the texts leave b.ui, then b.ui, then "b.ui c.ui d.ui". In the second, a.ui
    // is set under one name, b.ui is added under the other, and the removal under the first name
    // takes a.ui away again. The third starts afresh at the "=" of FORMS, so a.ui is gone.
    const char *const texts[] = {
        "FORMS = a.ui\nINTERFACES = b.ui\n",
        "INTERFACES = a.ui\nFORMS += b.ui\nINTERFACES -= a.ui\n",
        "INTERFACES = a.ui\nFORMS = b.ui c.ui\nINTERFACES += d.ui\n",
    };
    const QString file = path(QStringLiteral("p.pro"));
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        writeFile(QStringLiteral("p.pro"), text);
        std::unique_ptr<Project> p = open(file, QStringLiteral("C++"));
        MemberReaper reaper(*p);
        // One platform is enough, since none of the texts has a scope. FORMS alone is asked for
        // because qmake gathers both names under it.
        const QmakePeer::Result r =
            QmakePeer::evaluate(file, {QStringLiteral("FORMS")}, QmakePeer::Platform::Unix);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(strs(formFileNames(*p)), strs(r.values.value(QStringLiteral("FORMS"))));
    }
}

// Hand-written files keep their meaning through a save: qmake reads the
// listed variables the same before and after, for every platform, and the
// second save writes the bytes of the first. The file sits in app/ of the
// test directory; `after` names a variable computed after the file is
// included (FORMS and INTERFACES together, a flag that tests CONFIG).
struct SurvivalCase
{
    const char *name;
    // Bytes and not a QString: some cases hold lone carriage returns or bytes that are not valid
    // UTF-8, and these must reach the file unchanged.
    QByteArray text;
    // Read in addition to ALLFORMS and DEBUGGED, which the test asks for in each case. The list
    // may therefore be empty when a case is only about forms or CONFIG.
    std::vector<const char *> variables;
};

// gtest finds this overload by the type of its argument and uses it to describe the parameter of a
// failing case; without it the struct would be printed as raw bytes.
void PrintTo(const SurvivalCase &c, std::ostream *os)
{
    *os << c.name << ": " << quoted(c.text.toStdString()) << ", read " << quotedList(c.variables);
}

class HandWrittenFile : public ProjectQmakeTest, public testing::WithParamInterface<SurvivalCase>
{
protected:
    // What qmake reads for each platform, through a wrapper that includes
    // the project file and adds the combined variables.
    std::vector<QMap<QString, QStringList>> readings(const QString &file,
                                                     const QStringList &variables)
    {
        // The wrapper sits in the test directory, outside app/, so the project file under test is
        // not touched. Joining both form variables makes it irrelevant which name a save uses, and
        // the debug test comes after the include so that it sees the CONFIG the file leaves.
        // AssignedConfig lists no variables and relies on this flag.
        const QString wrapper = path(QStringLiteral("wrapper.pro"));
        writeFile(QStringLiteral("wrapper.pro"),
                  QStringLiteral("include(%1)\nALLFORMS = $$FORMS $$INTERFACES\n"
                                 "debug: DEBUGGED = yes\n")
                      .arg(file)
                      .toUtf8());
        std::vector<QMap<QString, QStringList>> all;
        // The order fixes the index that the test prints as the platform: 0 is Unix, 1 is Win32
        // and 2 is Mac.
        for (QmakePeer::Platform platform :
             {QmakePeer::Platform::Unix, QmakePeer::Platform::Win32, QmakePeer::Platform::Mac}) {
            const QmakePeer::Result r = QmakePeer::evaluate(wrapper, variables, platform);
            // An ASSERT would not compile in a function that returns a value. A failed reading is
            // recorded and its values are still appended, so the result has three entries in any
            // case and the indexes before and after a save stay matched.
            EXPECT_TRUE(r.ok) << r.error.toStdString();
            EXPECT_TRUE(r.diagnostics.isEmpty()) << r.diagnostics.toStdString();
            all.push_back(r.values);
        }
        return all;
    }

    // Loads the file into a fresh project, saves it without any edit and returns the bytes now on
    // disk. The project is gone when this returns, so a second call starts from the saved file
    // alone and not from anything held in memory.
    QByteArray saveOnce(const QString &file)
    {
        std::unique_ptr<Project> p = open(file, QStringLiteral("C++"));
        MemberReaper reaper(*p);
        p->setModified(true);
        p->save(true);
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
};

TEST_P(HandWrittenFile, KeepsItsMeaningThroughASave)
{
    const SurvivalCase &c = GetParam();
    // Both directories must exist before the files are written into them. Every case gets the icon
    // and part.pri, though only ImageOutsideTheDirectory and IncludeBetween name them.
    ASSERT_TRUE(QDir(path(QString())).mkpath(QStringLiteral("app")));
    ASSERT_TRUE(QDir(path(QString())).mkpath(QStringLiteral("icons")));
    writeFile(QStringLiteral("icons/a.png"), QByteArray());
    writeFile(QStringLiteral("app/part.pri"), "LIBS += -lpart\n");
    writeFile(QStringLiteral("app/p.pro"), c.text);
    const QString file = path(QStringLiteral("app/p.pro"));
    QStringList variables{QStringLiteral("ALLFORMS"), QStringLiteral("DEBUGGED")};
    for (const char *v : c.variables)
        variables.append(QLatin1String(v));

    // Must run before saveOnce, which overwrites the hand-written file; afterwards there is
    // nothing left to compare with.
    const auto before = readings(file, variables);
    const QByteArray first = saveOnce(file);
    const auto after = readings(file, variables);
    for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
        for (const QString &v : variables) {
            EXPECT_EQ(strs(after[i].value(v)), strs(before[i].value(v)))
                << v.toStdString() << " on platform " << i << ", saved:\n"
                << first.toStdString();
        }
    }
    // The saved text must not name the test directory: an image given as ../icons/a.png has to
    // stay relative and not turn into an absolute path.
    EXPECT_FALSE(first.contains(path(QString()).toUtf8())) << first.toStdString();
    // Every comment of the hand-written text is still there, byte for byte.
    for (const QByteArray &line : c.text.split('\n')) {
        // Takes the text from the first hash to the end of the line. For the line that ends in a
        // carriage return and "# math", it is "# math" that must be found again; the value before
        // it is checked through qmake.
        const qsizetype hash = line.indexOf('#');
        if (hash >= 0) {
            EXPECT_TRUE(first.contains(line.mid(hash))) << line.toStdString();
        }
    }
    // Saving the saved file must change nothing. Otherwise a project would drift a little further
    // from the hand-written text each time it is saved.
    EXPECT_EQ(saveOnce(file).toStdString(), first.toStdString()) << "the second save differs";
}

// Many cases depend on the order of statements. In BlockBeforeUnscoped, Unix and Mac read "-lm
// -lz" and Win32 "-lz", so moving the unscoped line to the front would swap the libraries. In
// ScopedAssignBetweenUnscoped, Win32 reads "w b" and the others "a b". In UnixThenMac, Mac also
// matches unix, yet its last "=" leaves just n. Cases without FORMS in their list, such as
// CommentedListEntry, still have their forms compared through ALLFORMS.
const SurvivalCase survivalCases[] = {
    {"CrlfList", "FORMS\t= a.ui \\\r\n\tb.ui \\\r\n\tc.ui\r\nTEMPLATE = lib\r\n", {"TEMPLATE"}},
    // Written last on a line, a value's CR would read back as half a CRLF.
    {"ValueEndingInCarriageReturn", "LIBS += -lm\r # math\n", {"LIBS"}},
    {"ScopedValueEndingInCarriageReturn", "unix:DEFINES += A B\r # build\n", {"DEFINES"}},
    {"InterfacesAddedLater", "INTERFACES = a.ui\nINTERFACES += b.ui\n", {}},
    {"BlockBeforeUnscoped", "unix { LIBS += -lm }\nLIBS += -lz\n", {"LIBS"}},
    {"ImageOutsideTheDirectory", "IMAGES = ../icons/a.png\n", {"IMAGES"}},
    {"HeadersOfUnknownExtensions",
     "HEADERS += a.h b.xpm c.bits\nSOURCES += m.cpp\n",
     {"HEADERS", "SOURCES"}},
    {"CommentedKeyword",
     "#TEMPLATE = lib\nTEMPLATE = app\nTRANSLATIONS = a_de.ts \\\n  b_fr.ts\n",
     {"TEMPLATE", "TRANSLATIONS"}},
    {"CommentNamingTheLanguage", "# LANGUAGE: see below\nLANGUAGE = C++\n", {"LANGUAGE"}},
    {"RemoveOperator", "win32:DEFINES -= UNICODE\nDEFINES += UNICODE\n", {"DEFINES"}},
    {"AssignedConfig", "CONFIG = qt thread\n", {}},
    {"BlankAfterScopeColon", "win32: DEFINES += /MTd\nDEFINES += A\n", {"DEFINES"}},
    {"CommentedListEntry", "FORMS = a.ui \\\n#  b.ui \\\nc.ui\nLIBS += -lfoo # note\n", {"LIBS"}},
    {"LongerAndEmbeddedWords",
     "FORMS3 = a.ui\nLIBSX = 1\nDEFINES += LIBS X=1\nLIBS += -lm\n",
     {"FORMS3", "LIBSX", "LIBS", "DEFINES"}},
    {"StrayBytes", "# caf\xc3\xa9\n# \xff\nTARGET = x\n", {"TARGET"}},
    {"ReadsAnEarlierVariable", "D = /opt\nLIBS += -L$$D\n", {"LIBS", "D"}},
    {"ScopedAssignBetweenUnscoped", "LIBS = a\nwin32:LIBS = w\nLIBS += b\n", {"LIBS"}},
    {"UnixThenMac", "unix:LIBS += u\nmac:LIBS += m\nmac:LIBS = n\n", {"LIBS"}},
    {"ConditionBeforeConfig", "debug {\n  X = 1\n}\nCONFIG -= debug\nCONFIG += qt\n", {"X"}},
    {"IncludeBetween", "LIBS += -la\ninclude(part.pri)\nLIBS += -lb\n", {"LIBS"}},
    {"DollarBracesInABlock",
     "SOURCES = a.cpp\nunix {\n  LIBS += -Wl,-rpath=${prefix}/lib\n  INCLUDEPATH += ../common\n}\n",
     {"LIBS", "INCLUDEPATH", "SOURCES"}},
    {"ReferenceInsideQuotes", "V=1\nDEFINES += X=\\\\\\\"$${V}\\\\\\\"\n", {"DEFINES", "V"}},
    {"ScriptKeepsItsHeaders",
     "TEMPLATE = app\nLANGUAGE = Script\nSOURCES += a.js\nHEADERS += a.h\n",
     {"HEADERS", "SOURCES"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, HandWrittenFile, testing::ValuesIn(survivalCases),
                         [](const testing::TestParamInfo<SurvivalCase> &info) {
                             // The name becomes part of the test's name, so gtest requires it to
                             // be unique within the table and made of letters, digits and
                             // underscores only.
                             return std::string(info.param.name);
                         });

// The peer itself: it reports what it cannot vouch for instead of handing
// back values.
struct PeerCase
{
    const char *name;
    const char *text; // null: no file at all
    // Handed to the peer as its time limit for this one evaluation, in milliseconds.
    int timeoutMs;
    const char *error; // null: the evaluation succeeds
};

void PrintTo(const PeerCase &c, std::ostream *os)
{
    *os << c.name << ": text " << quoted(c.text) << ", expected error " << quoted(c.error);
}

// Derives from the qmake fixture for the skip when no qmake can be run; the cases here exercise
// the peer and open no project.
class QmakePeerHarness : public ProjectQmakeTest, public testing::WithParamInterface<PeerCase>
{
};

TEST_P(QmakePeerHarness, ReportsWhatItCannotRead)
{
    const PeerCase &c = GetParam();
    const QString file = path(QStringLiteral("peer.pro"));
    // A case with null text leaves the file out, so the peer is pointed at a name that this test
    // did not create.
    if (c.text)
        writeFile(QStringLiteral("peer.pro"), c.text);
    const QmakePeer::Result r =
        QmakePeer::evaluate(file, {QStringLiteral("CONFIG"), QStringLiteral("LIBS")},
                            QmakePeer::Platform::Unix, c.timeoutMs);
    // The values are spelled out here and not in the table, so a further case that succeeds must
    // also leave "a b" in CONFIG and "-lx" in LIBS.
    if (!c.error) {
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(strs(r.values.value(QStringLiteral("CONFIG"))),
                  (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(strs(r.values.value(QStringLiteral("LIBS"))), std::vector<std::string>{"-lx"});
        return;
    }
    EXPECT_FALSE(r.ok);
    // Only a part of the message has to match, so the rest of the wording can change without
    // touching the table.
    EXPECT_NE(r.error.toStdString().find(c.error), std::string::npos) << r.error.toStdString();
}

// OwnWordsOnly expects just "a b" for CONFIG: the words of the file itself, with the unix line
// applied and the win32 one left out. A plain "=" on CONFIG is reported as an error. A missing
// file and error() give the same message, since in both cases qmake stops before it reaches the
// end of the wrapper.
const PeerCase peerCases[] = {
    {"OwnWordsOnly", "CONFIG += a\nLIBS = -lx\nunix:CONFIG += b\nwin32:CONFIG += w\n", 60000,
     nullptr},
    {"ReplacedConfig", "CONFIG = a b\n", 60000, "replaced CONFIG"},
    {"MissingFile", nullptr, 60000, "before the end of the wrapper project"},
    {"ErrorInTheFile", "error(stop)\n", 60000, "before the end of the wrapper project"},
    // A loop of many seconds: a limit of a fixed few milliseconds would also
    // be beaten by a quick qmake on an idle machine.
    {"TimeLimit", "CONFIG += a\nfor(x, 1..100000000) {\n}\n", 500, "did not finish within 500 ms"},
};

INSTANTIATE_TEST_SUITE_P(Cases, QmakePeerHarness, testing::ValuesIn(peerCases),
                         [](const testing::TestParamInfo<PeerCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace

namespace {

// ---------------------------------------------------------------------------
// One edit of a hand-written file: either saved as exactly the expected
// text, which qmake then reads as asked on every platform, or refused with
// one line and the file as it was.

struct EditCase
{
    const char *name;
    QByteArray text;
    // Runs on the project after loading and before the one save. It changes the project in memory
    // only; the file changes, or is refused, during the save.
    std::function<void(Project &)> edit;
    // Being empty is what marks a case as refused, so refusal must be filled in then. Otherwise
    // this is the whole file, byte for byte.
    QByteArray expected; // empty when the edit is refused
    const char *refusal; // the warning's text, for a refused edit
    const char *variable;
    // One list for all three platforms, so a case has to choose a variable that reads the same on
    // each. Empty for a refused edit, but also for an accepted one that empties the list, as in
    // EmptiedLibsStillOverride.
    std::vector<const char *> read; // what qmake reads for variable after the edit
};

void PrintTo(const EditCase &c, std::ostream *os)
{
    *os << c.name << ": " << quoted(c.text.toStdString());
}

class HandWrittenEdit : public ProjectQmakeTest, public testing::WithParamInterface<EditCase>
{
};

TEST_P(HandWrittenEdit, ReachesQmakeAsAskedOrIsRefused)
{
    const EditCase &c = GetParam();
    writeFile(QStringLiteral("p.pro"), c.text);
    const QString file = path(QStringLiteral("p.pro"));
    std::unique_ptr<Project> p = open(file, QStringLiteral("C++"));
    MemberReaper reaper(*p);
    c.edit(*p);
    p->setModified(true);
    // Must be in place before save, since a refusal opens a modal dialog that would otherwise wait
    // for a user. It records what it sees and presses the first button, if there is one.
    ModalAnswerer answer([](QWidget *dialog) {
        const SeenDialog seen = describeDialog(dialog);
        if (!seen.buttons.isEmpty())
            clickButton(dialog, seen.buttons.first());
    });
    p->save(true);
    if (c.expected.isEmpty()) {
        // Fatal, because the next check takes the first dialog and there must be one.
        ASSERT_EQ(answer.seen().size(), 1) << "one warning";
        // The file as the project names it, then the line and the reason.
        EXPECT_EQ(str(answer.seen().first().text),
                  str(QFileInfo(file).absolutePath() + QLatin1Char('/')) + c.refusal);
        EXPECT_EQ(readFile(QStringLiteral("p.pro")), c.text) << "a refused edit writes nothing";
        EXPECT_TRUE(ProjectTestAccess::modified(*p)) << "the project still needs saving";
        return;
    }
    // An accepted edit must go through silently; a file that is right but came with a warning
    // still fails.
    EXPECT_TRUE(answer.seen().isEmpty());
    const QByteArray saved = readFile(QStringLiteral("p.pro"));
    EXPECT_EQ(saved.toStdString(), c.expected.toStdString());
    for (QmakePeer::Platform platform :
         {QmakePeer::Platform::Unix, QmakePeer::Platform::Win32, QmakePeer::Platform::Mac}) {
        const QmakePeer::Result r =
            QmakePeer::evaluate(file, {QLatin1String(c.variable)}, platform);
        // Only r.ok is checked here, not the diagnostics as in expectQmakeAgrees:
        // FormAfterAnInclude names a part.pri that this test does not write.
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        // Turned into strings so that the comparison is by content and not by pointer.
        std::vector<std::string> want(c.read.begin(), c.read.end());
        EXPECT_EQ(strs(r.values.value(QLatin1String(c.variable))), want)
            << "platform " << int(platform) << ", saved:\n"
            << saved.toStdString();
    }
}

void addForm(Project &p, const char *name)
{
    // The object is not kept here: constructing it with the project is what puts the form on the
    // project's list, where the save finds it.
    new FormFile(QString::fromUtf8(name), false, &p);
}

void removeForm(Project &p, const char *name)
{
    // Finds one entry for the name. A form listed twice in the file therefore takes two calls to
    // remove.
    FormFile *ff = p.findFormFile(QString::fromUtf8(name));
    ASSERT_TRUE(ff) << name;
    // A removed form is the host's to delete, as the designer does.
    if (p.removeFormFile(ff))
        delete ff;
}

void removeSource(Project &p, const char *name)
{
    SourceFile *sf = p.findSourceFile(QString::fromUtf8(name));
    // A name the project does not know is reported here, instead of a null pointer being passed on
    // to removeSourceFile.
    ASSERT_TRUE(sf) << name;
    p.removeSourceFile(sf);
}

const EditCase editCases[] = {
    {"FormAfterAnInclude",
     "include(part.pri)\nTEMPLATE = app\nFORMS = a.ui\n",
     [](Project &p) { addForm(p, "b.ui"); },
     "LANGUAGE\t= C++\n\ninclude(part.pri)\nTEMPLATE = app\nFORMS = a.ui b.ui\n",
     "",
     "FORMS",
     {"a.ui", "b.ui"}},
    {"FormGoesToTheLastStatement",
     "FORMS = a.ui\nTEMPLATE = app\nFORMS += \\\n    b.ui\n",
     [](Project &p) { addForm(p, "c.ui"); },
     "LANGUAGE\t= C++\n\nFORMS = a.ui\nTEMPLATE = app\nFORMS += \\\n    b.ui \\\n    c.ui\n",
     "",
     "FORMS",
     {"a.ui", "b.ui", "c.ui"}},
    {"RemovedFromEveryStatement",
     "FORMS = a.ui b.ui\nFORMS += a.ui\nLANGUAGE = C++\n",
     [](Project &p) {
         // The text lists a.ui in the "=" and again in the "+=", so the project holds two entries
         // and each call takes one. The "+=" then has nothing left to add and its line disappears,
         // while the "=" stays with b.ui.
         removeForm(p, "a.ui");
         removeForm(p, "a.ui");
     },
     "TEMPLATE\t= app\nFORMS = b.ui\nLANGUAGE = C++\n",
     "",
     "FORMS",
     {"b.ui"}},
    {"ApplicationObjectFormsStay",
     "FORMS = a.ui __APPOBJfoo.ui b.ui\nLANGUAGE = C++\n",
     [](Project &p) { removeForm(p, "a.ui"); },
     "TEMPLATE\t= app\nFORMS = __APPOBJfoo.ui b.ui\nLANGUAGE = C++\n",
     "",
     "FORMS",
     {"__APPOBJfoo.ui", "b.ui"}},
    // A name goes from every statement that lists it, and only that name.
    {"RemovedFromAnOverriddenStatementToo",
     "FORMS = a.ui x.ui\nFORMS = a.ui b.ui\nLANGUAGE = C++\n",
     [](Project &p) { removeForm(p, "a.ui"); },
     "TEMPLATE\t= app\nFORMS = x.ui\nFORMS = b.ui\nLANGUAGE = C++\n",
     "",
     "FORMS",
     {"b.ui"}},
    {"SpelledAsTheFileHasIt",
     "FORMS = ./ui/a.ui x.ui\nLANGUAGE = C++\n",
     [](Project &p) { removeForm(p, "ui/a.ui"); },
     "TEMPLATE\t= app\nFORMS = x.ui\nLANGUAGE = C++\n",
     "",
     "FORMS",
     {"x.ui"}},
    {"NameWithABlankIsQuoted",
     "FORMS = a.ui\nLANGUAGE = C++\n",
     [](Project &p) { addForm(p, "my form.ui"); },
     "TEMPLATE\t= app\nFORMS = a.ui \"my form.ui\"\nLANGUAGE = C++\n",
     "",
     "FORMS",
     {"a.ui", "my form.ui"}},
    {"BraceInANameIsQuoted",
     "FORMS = a.ui\nLANGUAGE = C++\nwin32 {\n  LIBS += x.lib\n}\n",
     [](Project &p) { addForm(p, "c}d.ui"); },
     "TEMPLATE\t= app\nFORMS = a.ui \"c}d.ui\"\nLANGUAGE = C++\nwin32 {\n  LIBS += x.lib\n}\n",
     "",
     "FORMS",
     {"a.ui", "c}d.ui"}},
    {"CrlfFileStaysCrlf",
     "FORMS = a.ui\r\nwin32 {\r\n  LIBS += x.lib\r\n}\r\n",
     [](Project &p) { addForm(p, "b.ui"); },
     "TEMPLATE\t= app\r\nLANGUAGE\t= C++\r\n\r\nFORMS = a.ui b.ui\r\nwin32 {\r\n  LIBS += "
     "x.lib\r\n}\r\n",
     "",
     "FORMS",
     {"a.ui", "b.ui"}},
    // The block is never taken, so that every platform reads the same.
    {"LibsAfterABlock",
     "isEmpty(PWD) {\n  LIBS += -lx\n}\nLIBS += -ly\nLANGUAGE = C++\n",
     [](Project &p) { p.setLibs(QStringLiteral("(all)"), QStringLiteral("-lq")); },
     "TEMPLATE\t= app\nisEmpty(PWD) {\n  LIBS += -lx\n}\nLIBS += -lq\nLANGUAGE = C++\n",
     "",
     "LIBS",
     {"-lq"}},
    {"TemplateWhereItStands",
     "# lib\nTEMPLATE = app # here\nLANGUAGE = C++\n",
     [](Project &p) { p.setTemplate(QStringLiteral("lib")); },
     "# lib\nTEMPLATE = lib # here\nLANGUAGE = C++\n",
     "",
     "TEMPLATE",
     {"lib"}},
    // Read as a setting under a language whose plug-in has no HEADERS.
    {"ScriptThenCppKeepsTheHeaders",
     "TEMPLATE = app\nLANGUAGE = Script\nSOURCES += a.js\nHEADERS += a.h\n",
     [](Project &p) { p.setLanguage(QStringLiteral("C++")); },
     "TEMPLATE = app\nLANGUAGE = C++\nSOURCES += a.js\nHEADERS += a.h\n",
     "",
     "HEADERS",
     {"a.h"}},
    // The last statement decides; one that appends is made to assign.
    {"TemplateAddedToLater",
     "TEMPLATE = app\nLANGUAGE = C++\nTEMPLATE += x # why\n",
     [](Project &p) { p.setTemplate(QStringLiteral("lib")); },
     "TEMPLATE = app\nLANGUAGE = C++\nTEMPLATE = lib # why\n",
     "",
     "TEMPLATE",
     {"lib"}},
    {"TemplateSetInALaterBlockIsRefused",
     "TEMPLATE = app\nLANGUAGE = C++\nwin32 {\n  TEMPLATE = vcapp\n}\n",
     [](Project &p) { p.setTemplate(QStringLiteral("lib")); },
     "",
     "p.pro:4: cannot set TEMPLATE: TEMPLATE is set inside a block on a later line",
     "",
     {}},
    // A later "-=" of other names leaves the added one alone.
    // A value built from the key itself keeps what it is built from.
    {"AddToAValueBuiltFromItself",
     "FORMS = a.ui b.ui\nFORMS = $$unique(FORMS)\nLANGUAGE = C++\n",
     [](Project &p) { addForm(p, "c.ui"); },
     "TEMPLATE\t= app\nFORMS = a.ui b.ui\nFORMS = $$unique(FORMS) c.ui\nLANGUAGE = C++\n",
     "",
     "FORMS",
     {"a.ui", "b.ui", "c.ui"}},
    {"RemoveABuiltValueIsRefused",
     "FORMS = a.ui b.ui\nFORMS = $$unique(FORMS)\nLANGUAGE = C++\n",
     [](Project &p) { removeForm(p, "$$unique(FORMS)"); },
     "",
     "p.pro:2: cannot remove $$unique(FORMS): it is built from other values",
     "",
     {}},
    // qmake reads INTERFACES as FORMS: the emptied "=" still overrides.
    {"EmptiedInterfacesStillOverrides",
     "SOURCES = a.cpp\nFORMS = a.ui\nINTERFACES = b.ui # old\nLANGUAGE = C++\n",
     [](Project &p) { removeForm(p, "b.ui"); },
     "TEMPLATE\t= app\nSOURCES = a.cpp\nFORMS = a.ui\nINTERFACES =\n# old\nLANGUAGE = C++\n",
     "",
     "FORMS",
     {}},
    {"EmptiedSourcesStillOverride",
     "SOURCES = a.cpp\nLANGUAGE = C++\nSOURCES = b.cpp",
     [](Project &p) { removeSource(p, "b.cpp"); },
     "TEMPLATE\t= app\nSOURCES = a.cpp\nLANGUAGE = C++\nSOURCES =",
     "",
     "SOURCES",
     {}},
    {"EmptiedLibsStillOverride",
     "LIBS = -la\nLIBS = -lb\nLANGUAGE = C++\n",
     [](Project &p) { p.setLibs(QStringLiteral("(all)"), QString()); },
     "TEMPLATE\t= app\nLIBS = -la\nLIBS =\nLANGUAGE = C++\n",
     "",
     "LIBS",
     {}},
    // A later line that reads the key would read the edit too.
    {"RemoveBeforeAConditionIsRefused",
     "FORMS = a.ui\nisEmpty(FORMS): FORMS = default.ui\nLANGUAGE = C++\n",
     [](Project &p) { removeForm(p, "a.ui"); },
     "",
     "p.pro:2: cannot remove a.ui: FORMS is read on a later line",
     "",
     {}},
    {"RemoveBeforeATestOfTheListIsRefused",
     "FORMS = a.ui b.ui\ncontains(FORMS, a.ui): DEFINES += HAS_A\nLANGUAGE = C++\n",
     [](Project &p) { removeForm(p, "a.ui"); },
     "",
     "p.pro:2: cannot remove a.ui: FORMS is read on a later line",
     "",
     {}},
    {"AddBeforeAReferenceIsRefused",
     "FORMS = a.ui\nLANGUAGE = C++\n# FORMS here\nDEFINES += $${FORMS} x.ui\n",
     [](Project &p) { addForm(p, "b.ui"); },
     "",
     "p.pro:4: cannot add b.ui: FORMS is read on a later line",
     "",
     {}},
    {"SetBeforeATestIsRefused",
     "TEMPLATE = app\nLANGUAGE = C++\ncontains(TEMPLATE, app): CONFIG += console\n",
     [](Project &p) { p.setTemplate(QStringLiteral("lib")); },
     "",
     "p.pro:3: cannot set TEMPLATE: TEMPLATE is read on a later line",
     "",
     {}},
    // A list handed on to a variable of the file's own follows the edit.
    {"AddBeforeACopyOfTheList",
     "FORMS = a.ui\nLANGUAGE = C++\nSHIPPED = *.pro \\\n  $$FORMS\n",
     [](Project &p) { addForm(p, "b.ui"); },
     "TEMPLATE\t= app\nFORMS = a.ui b.ui\nLANGUAGE = C++\nSHIPPED = *.pro \\\n  $$FORMS\n",
     "",
     "SHIPPED",
     {"*.pro", "a.ui", "b.ui"}},
    // An assignment reads nothing of the variable it sets; the block is
    // never taken.
    {"RemoveBeforeALaterAppend",
     "FORMS = a.ui b.ui\nLANGUAGE = C++\nisEmpty(PWD): FORMS += w.ui\n",
     [](Project &p) { removeForm(p, "a.ui"); },
     "TEMPLATE\t= app\nFORMS = b.ui\nLANGUAGE = C++\nisEmpty(PWD): FORMS += w.ui\n",
     "",
     "FORMS",
     {"b.ui"}},
    {"AddBeforeARemoveOfOthers",
     "FORMS = a.ui\nLANGUAGE = C++\nFORMS -= x.ui\n",
     [](Project &p) { addForm(p, "b.ui"); },
     "TEMPLATE\t= app\nFORMS = a.ui b.ui\nLANGUAGE = C++\nFORMS -= x.ui\n",
     "",
     "FORMS",
     {"a.ui", "b.ui"}},
    {"AddBeforeABlockRemovingOthers",
     "FORMS = a.ui\nLANGUAGE = C++\nwin32 {\n  FORMS -= x.ui\n}\n",
     [](Project &p) { addForm(p, "b.ui"); },
     "TEMPLATE\t= app\nFORMS = a.ui b.ui\nLANGUAGE = C++\nwin32 {\n  FORMS -= x.ui\n}\n",
     "",
     "FORMS",
     {"a.ui", "b.ui"}},
    {"AddBeforeARemoveIsRefused",
     "FORMS = a.ui\nLANGUAGE = C++\nFORMS -= b.ui\n",
     [](Project &p) { addForm(p, "b.ui"); },
     "",
     "p.pro:3: cannot add b.ui: FORMS is changed by -= on a later line",
     "",
     {}},
    {"AddBeforeABlockAssignmentIsRefused",
     "FORMS = a.ui\nLANGUAGE = C++\nunix {\n  FORMS = u.ui\n}\n",
     [](Project &p) { addForm(p, "b.ui"); },
     "",
     "p.pro:4: cannot add b.ui: FORMS is set inside a block on a later line",
     "",
     {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, HandWrittenEdit, testing::ValuesIn(editCases),
                         [](const testing::TestParamInfo<EditCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
