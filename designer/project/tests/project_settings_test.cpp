// The platform-scoped settings of a project: the getters and setters with
// their modified rules, reading, writing and removing one setting in project
// text, and the custom setting keys that come from the settings plug-in.
#include "cpplanguage.h"
#include "fixtures.h"
#include "metadatabase.h"
#include "pluginmanager.h"
#include "project.h"
#include "projectaccess.h"
#include "projectsettingsinterface.h"
#include "stdstrings.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QSignalSpy>
#include <QString>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Map = QMap<QString, QString>;
using Entries = std::vector<std::pair<const char *, const char *>>;

// Names and values are read as UTF-8. The result is sorted by key, so the order of the entries is
// lost, and of two entries with the same key the later one wins.
Map toMap(const Entries &entries)
{
    Map map;
    for (const auto &[key, value] : entries)
        map.insert(QString::fromUtf8(key), QString::fromUtf8(value));
    return map;
}

// Lists the entries in key order. PrintToString puts each value in quotes and escapes tabs and
// line ends, so two values that differ in white space alone can be told apart in a failure
// message.
std::string describe(const Map &map)
{
    std::string out = "{";
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        out += " " + it.key().toStdString() + " -> " +
               testing::PrintToString(it.value().toStdString());
    return out + " }";
}

class SettingsTest : public MainWindowTest
{
protected:
    // The base class goes first, so the project is constructed with the main window fixture
    // already in place.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The project gets the address of the fixture's plug-in manager, still without any
        // interface. A test can therefore register one later, before it calls
        // updateCustomSettings().
        project = std::make_unique<Project>(QString(), QStringLiteral("demo"), &plugins, false,
                                            QStringLiteral("C++"));
    }
    void TearDown() override
    {
        // The reverse of SetUp(): the project goes while everything the base class set up is still
        // there.
        project.reset();
        MainWindowTest::TearDown();
    }

    // A reference to the project's own flag, so a test can preset it as well as read it, without
    // going through setModified().
    bool &modified() { return ProjectTestAccess::modified(*project); }

    // Declared before project, which keeps a pointer to it, so that it is also destroyed after it.
    QPluginManager<ProjectSettingsInterface> plugins;
    std::unique_ptr<Project> project;
};

TEST_F(SettingsTest, FreshProjectHasDefaultConfigOnly)
{
    EXPECT_EQ(project->config(QStringLiteral("(all)")), QStringLiteral("qt warn_on release"));
    EXPECT_TRUE(project->config(QStringLiteral("win32")).isEmpty());
    // Reading through QMap's non-const operator[] would add an entry for win32; contains() shows
    // that config() did not.
    EXPECT_FALSE(ProjectTestAccess::configs(*project).contains(QStringLiteral("win32")))
        << "the lookup must not insert the scope";
}

// --- getters and setters --------------------------------------------------

struct Accessor
{
    // Also the suffix of the generated test names, so it must be unique within the table and made
    // of letters, digits or underscores.
    const char *name;
    QString (Project::*get)(const QString &) const;
    void (Project::*set)(const QString &, const QString &);
    // Gives the map behind the getter and setter, so a test can plant or inspect entries without
    // calling either of them.
    Map &(*field)(Project &);
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name in place of the
// raw bytes of the member pointers.
void PrintTo(const Accessor &a, std::ostream *os)
{
    *os << a.name;
}

// The order matters: PlainSetter takes the first three rows by position. The setters of the last
// two can set the modified flag, so they must stay behind those three.
const Accessor accessors[] = {
    {"config", &Project::config, &Project::setConfig, &ProjectTestAccess::configs},
    {"libs", &Project::libs, &Project::setLibs, &ProjectTestAccess::libs},
    {"defines", &Project::defines, &Project::setDefines, &ProjectTestAccess::defines},
    {"includePath", &Project::includePath, &Project::setIncludePath,
     &ProjectTestAccess::includePaths},
    {"customSetting", &Project::customSetting, &Project::setCustomSetting,
     &ProjectTestAccess::customSettings},
};

class Getter : public SettingsTest, public testing::WithParamInterface<Accessor>
{
};

TEST_P(Getter, MissingKeyIsEmptyAndNotInserted)
{
    const Accessor &a = GetParam();
    // A copy, not a reference; a reference would follow the map and the comparison at the end
    // could not fail. For config it already holds the default entry.
    const Map before = (a.field)(*project);
    EXPECT_TRUE(((*project).*(a.get))(QStringLiteral("win32")).isEmpty());
    EXPECT_TRUE(((*project).*(a.get))(QStringLiteral("no such key")).isEmpty());
    EXPECT_EQ((a.field)(*project), before) << "a lookup changed the map";
}

// The value is put straight into the map, so the getter is tested independently of its setter.
TEST_P(Getter, ReturnsStoredValue)
{
    const Accessor &a = GetParam();
    (a.field)(*project).insert(QStringLiteral("unix"), QStringLiteral("-lx11"));
    EXPECT_EQ(((*project).*(a.get))(QStringLiteral("unix")), QStringLiteral("-lx11"));
}

// Getters behave alike for every row, so the whole table is used here.
INSTANTIATE_TEST_SUITE_P(All, Getter, testing::ValuesIn(accessors),
                         [](const auto &info) { return std::string(info.param.name); });

// setConfig, setLibs and setDefines: store, and leave the flag alone.
class PlainSetter : public SettingsTest, public testing::WithParamInterface<Accessor>
{
};

TEST_P(PlainSetter, StoresWithoutTouchingModified)
{
    const Accessor &a = GetParam();
    QSignalSpy spy(project.get(), &Project::projectModified);
    // Both starting values are needed: false shows that the setter does not set the flag, true
    // that it does not clear it.
    for (bool flag : {false, true}) {
        SCOPED_TRACE(flag ? "modified before" : "unmodified before");
        modified() = flag;
        ((*project).*(a.set))(QStringLiteral("win32"), QStringLiteral("first"));
        ((*project).*(a.set))(QStringLiteral("win32"), QStringLiteral("second"));
        ((*project).*(a.set))(QStringLiteral("other"), QStringLiteral("x"));
        // The second call for win32 replaced the first value instead of adding to it.
        EXPECT_EQ(((*project).*(a.get))(QStringLiteral("win32")), QStringLiteral("second"));
        EXPECT_EQ(((*project).*(a.get))(QStringLiteral("other")), QStringLiteral("x"))
            << "any key is accepted";
        EXPECT_EQ(modified(), flag);
    }
    // The spy lives across both rounds, so this covers all six setter calls.
    EXPECT_EQ(spy.count(), 0);
}

// The end pointer is exclusive: accessors + 3 stops after config, libs and defines.
INSTANTIATE_TEST_SUITE_P(ConfigLibsDefines, PlainSetter,
                         testing::ValuesIn(accessors, accessors + 3),
                         [](const auto &info) { return std::string(info.param.name); });

struct IncludePathCase
{
    const char *name;
    // Whether the unix scope has an entry before the call. If not, the setter meets a missing key.
    bool present;
    // Planted when present is true. A row that does not mark the project also expects this value
    // at the end, even when nothing was planted.
    const char *stored;
    const char *value;
    // Selects the expected flag and the expected final entry together: value if true, stored if
    // false.
    bool marksModified;
};

void PrintTo(const IncludePathCase &c, std::ostream *os)
{
    *os << c.name << (c.present ? ": stored " + quoted(c.stored) : std::string(": none stored"))
        << ", set to " << quoted(c.value);
}

class SetIncludePath : public SettingsTest, public testing::WithParamInterface<IncludePathCase>
{
};

TEST_P(SetIncludePath, MarksModifiedOnlyOnChange)
{
    const IncludePathCase &c = GetParam();
    // A reference to the live map, so the checks after the call see what the setter did to it.
    Map &paths = ProjectTestAccess::includePaths(*project);
    if (c.present)
        paths.insert(QStringLiteral("unix"), QString::fromUtf8(c.stored));
    QSignalSpy spy(project.get(), &Project::projectModified);
    // Cleared just before the call, so a true flag afterwards can come from setIncludePath()
    // alone.
    modified() = false;

    project->setIncludePath(QStringLiteral("unix"), QString::fromUtf8(c.value));

    EXPECT_EQ(modified(), c.marksModified);
    EXPECT_EQ(spy.count(), 0) << "the flag is set directly, without the signal";
    ASSERT_TRUE(paths.contains(QStringLiteral("unix"))) << "the lookup inserts the scope";
    EXPECT_EQ(paths.value(QStringLiteral("unix")),
              QString::fromUtf8(c.marksModified ? c.value : c.stored));
}

// The new value is compared with the stored one. Setting /opt/inc over /opt/inc leaves the flag
// alone, while /usr/inc over /opt/inc sets it and replaces the entry.
const IncludePathCase includePathCases[] = {
    {"MissingScopeEmptyValue", false, "", "", false},
    {"MissingScopeNewValue", false, "", "/opt/inc", true},
    {"SameValue", true, "/opt/inc", "/opt/inc", false},
    {"OtherValue", true, "/opt/inc", "/usr/inc", true},
    {"Cleared", true, "/opt/inc", "", true},
};

INSTANTIATE_TEST_SUITE_P(Cases, SetIncludePath, testing::ValuesIn(includePathCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A missing scope is inserted as a default-constructed QString, which is null. The null value
// passed in equals it, so nothing counts as changed although the map has gained a key.
TEST_F(SettingsTest, MissingIncludePathIsInsertedNull)
{
    project->setIncludePath(QStringLiteral("mac"), QString());
    const Map &paths = ProjectTestAccess::includePaths(*project);
    ASSERT_TRUE(paths.contains(QStringLiteral("mac")));
    EXPECT_TRUE(paths.value(QStringLiteral("mac")).isNull());
    EXPECT_FALSE(modified());
}

// Unlike setIncludePath(), this setter does not compare: the flag is cleared between two identical
// calls and must be set again by the second.
TEST_F(SettingsTest, SetCustomSettingAlwaysMarksModified)
{
    QSignalSpy spy(project.get(), &Project::projectModified);
    project->setCustomSetting(QStringLiteral("RUNTIME"), QStringLiteral("yes"));
    EXPECT_TRUE(modified());
    modified() = false;
    project->setCustomSetting(QStringLiteral("RUNTIME"), QStringLiteral("yes"));
    EXPECT_TRUE(modified()) << "also when the value is the same";
    EXPECT_EQ(project->customSetting(QStringLiteral("RUNTIME")), QStringLiteral("yes"));
    EXPECT_EQ(spy.count(), 0);
}

// --- reading --------------------------------------------------------------

struct ReadCase
{
    const char *name;
    const char *contents;
    // The bare keyword, without a scope prefix; the reader has to find the win32, unix and mac
    // statements from it as well.
    const char *setting;
    // Must name all four scopes, since the whole map is compared, including those for which the
    // text has no statement.
    Entries expected; // the four scopes
};

void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.name << ": " << c.setting << " in " << quoted(c.contents);
}

class ReadPlatformSettings : public SettingsTest, public testing::WithParamInterface<ReadCase>
{
};

// Each of the four scopes starts as "old", so one that the reader skipped would show up as a
// leftover. The linux entry shows that keys outside the four are neither cleared nor removed.
TEST_P(ReadPlatformSettings, OverwritesTheFourScopes)
{
    const ReadCase &c = GetParam();
    // Earlier values in every scope, and a key outside the four.
    Map map{{"(all)", "old"}, {"win32", "old"}, {"unix", "old"}, {"mac", "old"}, {"linux", "kept"}};
    project->readPlatformSettings(QString::fromUtf8(c.contents), QString::fromUtf8(c.setting), map);

    Map expected = toMap(c.expected);
    // Added here rather than in every row, because it is the same for all of them.
    expected.insert(QStringLiteral("linux"), QStringLiteral("kept"));
    EXPECT_EQ(map, expected) << "got " << describe(map) << "\nwanted " << describe(expected);
}

// Values are normalized while reading: "-la", a continued line and "-lb" become "-la -lb", and "U
// X" with two blanks becomes "U X". Both = and += supply a value, -= does not. Several statements
// of one scope are joined with a blank, and a trailing comment is dropped.
const ReadCase readCases[] = {
    {"ConfigSample",
     "CONFIG\t+= qt warn_on release\n\nwin32:CONFIG\t+= console\n\n",
     "CONFIG",
     {{"(all)", "qt warn_on release"}, {"win32", "console"}, {"unix", ""}, {"mac", ""}}},
    {"ContinuationLinesJoined",
     "LIBS\t+= -la \\\n\t-lb\n",
     "LIBS",
     {{"(all)", "-la -lb"}, {"win32", ""}, {"unix", ""}, {"mac", ""}}},
    {"AllScopes",
     "DEFINES += A\nwin32:DEFINES += W\nunix:DEFINES += U  X\nmac:DEFINES = M\n",
     "DEFINES",
     {{"(all)", "A"}, {"win32", "W"}, {"unix", "U X"}, {"mac", "M"}}},
    // With blanks around the ':' the scope no longer joins the keyword into
    // one word, so the bare keyword finds the statement too.
    {"BlanksInsideScope",
     "win32 : LIBS += a.lib\n",
     "LIBS",
     {{"(all)", ""}, {"win32", "a.lib"}, {"unix", ""}, {"mac", ""}}},
    {"BlankAfterScopeColon",
     "win32: DEFINES += /MTd\n",
     "DEFINES",
     {{"(all)", ""}, {"win32", "/MTd"}, {"unix", ""}, {"mac", ""}}},
    {"RemoveIsNoValue",
     "win32:DEFINES -= UNICODE\n",
     "DEFINES",
     {{"(all)", ""}, {"win32", ""}, {"unix", ""}, {"mac", ""}}},
    {"EveryStatementOfAScope",
     "LIBS += -la\nLIBS += -lb # note\n",
     "LIBS",
     {{"(all)", "-la -lb"}, {"win32", ""}, {"unix", ""}, {"mac", ""}}},
    {"BraceBlockIgnored",
     "unix {\n  INCLUDEPATH += /x\n}\n",
     "INCLUDEPATH",
     {{"(all)", ""}, {"win32", ""}, {"unix", ""}, {"mac", ""}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReadPlatformSettings, testing::ValuesIn(readCases),
                         [](const auto &info) { return std::string(info.param.name); });

// --- writing --------------------------------------------------------------

struct WriteCase
{
    const char *name;
    const char *setting;
    // The scopes to write, in any order: toMap() sorts them before the writer sees them.
    Entries map;
    // Whether a C++ language interface is registered during the call, which decides what happens
    // to the unscoped SOURCES and HEADERS.
    bool languagePlugin;
    // The text appended by the call, without the "BEFORE" line that the test puts in front.
    const char *written;
};

// Scope to value, as the row gives them.
std::string entriesText(const Entries &entries)
{
    std::string out = "{";
    // Beyond the opening brace alone, a length above 1 means that an entry is already there and a
    // comma is due.
    for (const auto &[scope, value] : entries)
        out += (out.size() > 1 ? ", " : "") + quoted(scope) + ": " + quoted(value);
    return out + '}';
}

void PrintTo(const WriteCase &c, std::ostream *os)
{
    *os << c.name << ": " << c.setting << " = " << entriesText(c.map)
        << (c.languagePlugin ? ", with the language plug-in" : "");
}

class WritePlatformSettings : public SettingsTest, public testing::WithParamInterface<WriteCase>
{
protected:
    // A member of the fixture, so it outlives the registration that the test body holds on it.
    CppLanguage cpp;
};

TEST_P(WritePlatformSettings, AppendsOneStatementPerScope)
{
    const WriteCase &c = GetParam();
    // Held by pointer because the registration is optional. It ends with the test body, so the
    // next case starts without it.
    std::unique_ptr<ScopedLanguage> plugin;
    if (c.languagePlugin)
        plugin = std::make_unique<ScopedLanguage>(&cpp);
    // Checks the precondition in both directions: an interface left registered by something else
    // would change the SOURCES and HEADERS rows just as a missing one would.
    ASSERT_EQ(MetaDataBase::languageInterface(project->language()) != nullptr, c.languagePlugin);

    // Text that is already there must survive, which shows that the writer appends and does not
    // replace.
    QString text = QStringLiteral("BEFORE\n");
    project->writePlatformSettings(text, QString::fromUtf8(c.setting), toMap(c.map));
    EXPECT_EQ(text.toStdString(), std::string("BEFORE\n") + c.written);
}

// Sorted by key these come as (all), mac, unix, win32, but the writer must emit (all), win32,
// unix, mac. Must stay above writeCases, whose rows copy it during initialization.
const Entries fourScopes = {{"(all)", "a"}, {"win32", "w"}, {"unix", "u"}, {"mac", "m"}};

// Every statement ends with an empty line. With the language plug-in the (all) value of SOURCES
// and HEADERS is left out, while their scoped values and other settings such as LIBS are written
// as usual. A line end inside a value becomes a blank, so "-la" and "-lb" on two lines still form
// one statement.
const WriteCase writeCases[] = {
    {"ConfigSample",
     "CONFIG",
     {{"(all)", "qt warn_on release"}, {"win32", "console"}},
     false,
     "CONFIG\t+= qt warn_on release\n\nwin32:CONFIG\t+= console\n\n"},
    {"ScopeOrderNotMapOrder", "LIBS", fourScopes, false,
     "LIBS\t+= a\n\nwin32:LIBS\t+= w\n\nunix:LIBS\t+= u\n\nmac:LIBS\t+= m\n\n"},
    {"EmptyValueNotWritten",
     "DEFINES",
     {{"(all)", ""}, {"unix", "U"}, {"mac", ""}},
     false,
     "unix:DEFINES\t+= U\n\n"},
    {"ScopeOutsideTheFour",
     "LIBS",
     {{"linux", "-lx"}, {"(all)", "-la"}},
     false,
     "LIBS\t+= -la\n\n"},
    {"NothingToWrite", "INCLUDEPATH", {}, false, ""},
    {"SourcesWithPlugin", "SOURCES", fourScopes, true,
     "win32:SOURCES\t+= w\n\nunix:SOURCES\t+= u\n\nmac:SOURCES\t+= m\n\n"},
    {"HeadersWithPlugin", "HEADERS", fourScopes, true,
     "win32:HEADERS\t+= w\n\nunix:HEADERS\t+= u\n\nmac:HEADERS\t+= m\n\n"},
    {"SourcesWithoutPlugin", "SOURCES", fourScopes, false,
     "SOURCES\t+= a\n\nwin32:SOURCES\t+= w\n\nunix:SOURCES\t+= u\n\nmac:SOURCES\t+= m\n\n"},
    {"HeadersWithoutPlugin", "HEADERS", {{"(all)", "a.h"}}, false, "HEADERS\t+= a.h\n\n"},
    {"OtherSettingWithPlugin", "LIBS", {{"(all)", "-la"}}, true, "LIBS\t+= -la\n\n"},
    {"LineEndInValueKeptOnOneLine", "LIBS", {{"(all)", "-la\n-lb"}}, false, "LIBS\t+= -la -lb\n\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, WritePlatformSettings, testing::ValuesIn(writeCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Reading loses the layout: the value is stored as "-la -lb", and the writer has nothing from
// which to restore the continuation.
TEST_F(SettingsTest, ContinuationLinesWrittenBackOnOneLine)
{
    Map map;
    project->readPlatformSettings(QStringLiteral("LIBS\t+= -la \\\n\t-lb\n"),
                                  QStringLiteral("LIBS"), map);
    QString text;
    project->writePlatformSettings(text, QStringLiteral("LIBS"), map);
    EXPECT_EQ(text, QStringLiteral("LIBS\t+= -la -lb\n\n"));
}

// --- removing -------------------------------------------------------------

struct RemoveCase
{
    const char *name;
    const char *contents;
    const char *setting;
    // All the text that must remain, including empty lines, not just the part near the removed
    // statement.
    const char *kept;
};

void PrintTo(const RemoveCase &c, std::ostream *os)
{
    *os << c.name << ": " << c.setting << " in " << quoted(c.contents);
}

class RemovePlatformSettings : public SettingsTest, public testing::WithParamInterface<RemoveCase>
{
};

// One call with the bare keyword removes the unscoped statement and the scoped ones, editing the
// string in place.
TEST_P(RemovePlatformSettings, RemovesEveryTopLevelStatement)
{
    const RemoveCase &c = GetParam();
    QString contents = QString::fromUtf8(c.contents);
    project->removePlatformSettings(contents, QString::fromUtf8(c.setting));
    EXPECT_EQ(contents.toStdString(), c.kept);
}

// A statement goes with its own line end, but the empty line after it stays. That is why two
// statements, each followed by an empty line, leave two line ends. A continued statement goes as a
// whole, so the "thread" line disappears with its CONFIG line.
const RemoveCase removeCases[] = {
    {"ScopedBeforeUnscoped", "win32:LIBS\t+= a.lib\n\nLIBS\t+= -lb\n\n", "LIBS", "\n\n"},
    {"UnscopedBeforeScoped", "LIBS\t+= -lb\n\nwin32:LIBS\t+= a.lib\n\n", "LIBS", "\n\n"},
    {"AllFourScopes",
     "CONFIG += qt \\\n\tthread\nwin32:CONFIG += console\nunix:CONFIG += x11\nmac:CONFIG += "
     "m\nFORMS = a.ui\n",
     "CONFIG", "FORMS = a.ui\n"},
    {"EveryStatement", "DEFINES += A\nDEFINES += B\n", "DEFINES", ""},
    // A block's statements are no top-level ones; the one after it is.
    {"BraceBlockKept", "unix {\n  LIBS += -lx\n}\nLIBS += -ly\n", "LIBS",
     "unix {\n  LIBS += -lx\n}\n"},
    {"Absent", "FORMS = a.ui\n", "HEADERS", "FORMS = a.ui\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RemovePlatformSettings, testing::ValuesIn(removeCases),
                         [](const auto &info) { return std::string(info.param.name); });

// --- custom setting keys --------------------------------------------------

struct UpdateCase
{
    const char *name;
    // If false, the project's pointer to the manager is set to null; the fixture's manager itself
    // stays, with any plug-in registered in it.
    bool withManager;
    const char *pluginLanguage; // null: no plug-in registered
    // True if the keys are expected to be replaced and the stored values dropped; otherwise both
    // must stay as they were.
    bool reloads;
};

void PrintTo(const UpdateCase &c, std::ostream *os)
{
    *os << c.name << (c.withManager ? ": with a plug-in manager" : ": without a plug-in manager")
        << ", plug-in language " << quoted(c.pluginLanguage);
}

class UpdateCustomSettings : public SettingsTest, public testing::WithParamInterface<UpdateCase>
{
};

TEST_P(UpdateCustomSettings, ReloadsKeysFromLanguagePlugin)
{
    const UpdateCase &c = GetParam();
    StaticProjectSettings settings({QStringLiteral("RUNTIME"), QStringLiteral("EXTRA")});
    if (c.pluginLanguage)
        plugins.addInterface(QString::fromUtf8(c.pluginLanguage), &settings);
    // Done after the registration, so in the NoManager row a matching plug-in exists and the null
    // pointer alone prevents the reload.
    if (!c.withManager)
        ProjectTestAccess::settingsPluginManager(*project) = nullptr;
    // OLD is a key that the plug-in does not offer, so it shows whether the list was replaced or
    // merely extended.
    ProjectTestAccess::customSettingKeys(*project) = QStringList{QStringLiteral("OLD")};
    project->setCustomSetting(QStringLiteral("OLD"), QStringLiteral("value"));
    // RUNTIME is offered by the plug-in too. Its value must go all the same: a reload clears every
    // value, not just those of keys that disappear.
    project->setCustomSetting(QStringLiteral("RUNTIME"), QStringLiteral("stale"));

    project->updateCustomSettings();

    const QStringList keys = ProjectTestAccess::customSettingKeys(*project);
    if (c.reloads) {
        // The order is compared as well: the keys stay in the order in which the plug-in lists
        // them.
        EXPECT_EQ(keys, (QStringList{QStringLiteral("RUNTIME"), QStringLiteral("EXTRA")}));
        EXPECT_TRUE(ProjectTestAccess::customSettings(*project).isEmpty());
        for (const QString &k :
             {QStringLiteral("OLD"), QStringLiteral("RUNTIME"), QStringLiteral("EXTRA")})
            EXPECT_TRUE(project->customSetting(k).isEmpty()) << k.toStdString();
        // The plug-in is asked for its keys once per reload; in the other rows it must not be
        // asked at all.
        EXPECT_EQ(settings.queries(), 1);
    } else {
        EXPECT_EQ(keys, QStringList{QStringLiteral("OLD")});
        EXPECT_EQ(project->customSetting(QStringLiteral("OLD")), QStringLiteral("value"));
        EXPECT_EQ(project->customSetting(QStringLiteral("RUNTIME")), QStringLiteral("stale"));
        EXPECT_EQ(settings.queries(), 0);
    }
    // Holds on both paths: whatever reference the project takes during the update must be given
    // back before it returns.
    EXPECT_EQ(settings.references(), 0u) << "the interface must be released";
}

// The plug-in is looked up by the project's language, C++, and case counts: one registered as
// "c++" is not found.
const UpdateCase updateCases[] = {
    {"PluginForLanguage", true, "C++", true},
    {"NoManager", false, "C++", false},
    {"NoPlugin", true, nullptr, false},
    {"PluginForOtherLanguage", true, "c++", false},
};

INSTANTIATE_TEST_SUITE_P(Cases, UpdateCustomSettings, testing::ValuesIn(updateCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A reload empties the values but does not block the key: "a" is gone afterwards, and "b" set
// under the same key is kept.
TEST_F(SettingsTest, CustomSettingAfterReloadIsStoredAgain)
{
    StaticProjectSettings settings({QStringLiteral("RUNTIME")});
    plugins.addInterface(QStringLiteral("C++"), &settings);
    project->setCustomSetting(QStringLiteral("RUNTIME"), QStringLiteral("a"));
    project->updateCustomSettings();
    // An assertion, since the last check says little about storing again unless the first value is
    // really gone.
    ASSERT_TRUE(project->customSetting(QStringLiteral("RUNTIME")).isEmpty());
    project->setCustomSetting(QStringLiteral("RUNTIME"), QStringLiteral("b"));
    EXPECT_EQ(project->customSetting(QStringLiteral("RUNTIME")), QStringLiteral("b"));
}

} // namespace
