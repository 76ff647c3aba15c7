// The project file name, the conversion of paths against the project's
// directory, and the temporary projects of single-project mode.
#include "fixtures.h"
#include "languageinterface.h"
#include "mainwindow.h"
#include "messagecapture.h"
#include "project.h"
#include "projectaccess.h"
#include "scriptlanguage.h"
#include "sourcefile.h"
#include "stdstrings.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>

#include <iterator>
#include <memory>
#include <random>

#include <sys/stat.h>
#include <unistd.h>

using A = ProjectTestAccess;

namespace {

// The permission bits of path, a symbolic link not followed; -1 when absent.
int modeOf(const QString &path)
{
    struct stat st;
    // lstat rather than stat, so a link in place of a directory reports its own bits and not those
    // of its target. The path goes through encodeName because the call takes the file system's
    // byte encoding, not UTF-16.
    if (lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // The mask drops the file type bits and keeps the permission bits with setuid, setgid and
    // sticky. A private directory has st_mode 040700 and yields 0700, so a comparison with 0700
    // also fails if one of the special bits is set.
    return int(st.st_mode & 07777);
}

// --- Outside single-project mode ---

struct FileNameCase
{
    // Becomes the last part of the test's name through the lambda given to
    // INSTANTIATE_TEST_SUITE_P, so it must be unique within the suite and made of characters
    // googletest accepts there, which excludes spaces and hyphens.
    const char *label;
    QString name;
    QString expectFileName;
    QString expectProjectName; // with load false
};

// WithParamInterface is mixed in beside the fixture because TestWithParam would bring a second
// ::testing::Test base next to the one MainWindowTest already has.
class SetFileNameRules : public MainWindowTest, public ::testing::WithParamInterface<FileNameCase>
{
};

// Sets a name without loading and checks everything that follows from the name alone. Since load
// is false no file is read, so the names in the table need not exist on disk.
TEST_P(SetFileNameRules, AppendsProAndDerivesTheProjectName)
{
    const FileNameCase &c = GetParam();
    Project project(QString(), QStringLiteral("p"));
    // Connected before the call under test, so a signal sent from inside setFileName would be
    // counted.
    QSignalSpy spy(&project, &Project::projectModified);
    project.setFileName(c.name, false);
    EXPECT_EQ(project.fileName(false), c.expectFileName);
    EXPECT_EQ(projectFileNameFor(c.name), c.expectFileName)
        << "the file a caller locks is the file the project works on";
    EXPECT_EQ(project.projectName(), c.expectProjectName);
    EXPECT_TRUE(project.fileName(true).isNull()) << "no user file outside single-project mode";
    EXPECT_FALSE(A::modified(project));
    EXPECT_EQ(spy.count(), 0);
}

// The suffix test is exact, so "calc.PRO" gains a second suffix and becomes "calc.PRO.pro". The
// project name is cut at the first dot of the whole path, not of the last component:
// "/home/u.v/calc.pro" gives "/home/u", and "/home/user/calc.pro" keeps its directory as
// "/home/user/calc". An empty name still gets the suffix and becomes ".pro".
INSTANTIATE_TEST_SUITE_P(
    Cases, SetFileNameRules,
    ::testing::Values(
        FileNameCase{"NoSuffix", QStringLiteral("calc"), QStringLiteral("calc.pro"),
                     QStringLiteral("calc")},
        FileNameCase{"ProSuffix", QStringLiteral("calc.pro"), QStringLiteral("calc.pro"),
                     QStringLiteral("calc")},
        FileNameCase{"SuffixIsCaseSensitive", QStringLiteral("calc.PRO"),
                     QStringLiteral("calc.PRO.pro"), QStringLiteral("calc")},
        FileNameCase{"WholePathUpToFirstDot", QStringLiteral("/home/user/calc.pro"),
                     QStringLiteral("/home/user/calc.pro"), QStringLiteral("/home/user/calc")},
        FileNameCase{"DotInDirectory", QStringLiteral("/home/u.v/calc.pro"),
                     QStringLiteral("/home/u.v/calc.pro"), QStringLiteral("/home/u")},
        FileNameCase{"Empty", QLatin1String(""), QStringLiteral(".pro"), QLatin1String("")}),
    [](const auto &info) { return std::string(info.param.label); });

// Setting the stored name again must return early for both values of load. The description would
// be lost in a clear, and the project name would be lost in a clear or a fresh derivation, so
// between them they show either kind of work.
TEST_F(MainWindowTest, SetFileNameWithTheCurrentNameDoesNothing)
{
    Project project(path(QStringLiteral("calc.pro")), QStringLiteral("calc"));
    project.setDescription(QStringLiteral("kept"));
    // Written straight into the field, with a value that neither the constructor argument nor the
    // path would produce, so a name derived again cannot pass for the old one.
    A::projectName(project) = QStringLiteral("kept");
    for (bool load : {false, true}) {
        project.setFileName(path(QStringLiteral("calc.pro")), load);
        EXPECT_EQ(project.description(), QStringLiteral("kept")) << "cleared with load " << load;
        EXPECT_EQ(project.projectName(), QStringLiteral("kept"));
    }
}

// The given "calc" differs from the stored "calc.pro" although both mean one file, so this call
// does not count as setting the current name. What happens next depends on load: without it the
// contents stay, with it they are cleared.
TEST_F(MainWindowTest, SetFileNameWithoutSuffixSetsTheSameNameAgain)
{
    // The names here are relative, so the working directory is moved to the empty temporary one.
    // Otherwise a calc.pro lying in the directory the tests were started from could be parsed.
    ScopedCurrentDir cwd(tmp.path());
    Project project(QStringLiteral("calc.pro"), QStringLiteral("calc"));
    project.setDescription(QStringLiteral("kept"));

    project.setFileName(QStringLiteral("calc"), false);
    EXPECT_EQ(project.fileName(false), QStringLiteral("calc.pro"));
    EXPECT_EQ(project.description(), QStringLiteral("kept")) << "reloaded without load";

    // A name that differs from the stored one reloads: clear, then (with no
    // file on disk) nothing to parse.
    project.setFileName(QStringLiteral("calc"), true);
    EXPECT_EQ(project.fileName(false), QStringLiteral("calc.pro"));
    EXPECT_TRUE(project.description().isEmpty());
    // The value left by the clear. The name passed to the constructor is gone, and no file was
    // parsed that could supply another.
    EXPECT_EQ(project.projectName(), QStringLiteral("unnamed"));
}

TEST_F(MainWindowTest, SetFileNameWithLoadClearsAndParses)
{
    writeFile(QStringLiteral("other.pro"), "TEMPLATE\t= lib\n");
    Project project(path(QStringLiteral("calc.pro")), QStringLiteral("calc"));
    project.setDescription(QStringLiteral("dropped"));
    // Passed without the suffix, so the file is found only if ".pro" is appended before loading.
    project.setFileName(path(QStringLiteral("other")), true);
    EXPECT_EQ(project.fileName(false), path(QStringLiteral("other.pro")));
    // The bare "other" shows that the name was set by loading. The derivation used without load
    // keeps the directory in front, as the row WholePathUpToFirstDot shows.
    EXPECT_EQ(project.projectName(), QStringLiteral("other")) << "not parsed";
    EXPECT_EQ(project.templte(), QStringLiteral("lib"));
    EXPECT_TRUE(project.description().isEmpty()) << "not cleared";
}

// A caller that holds on to the result keeps the name it was given, whatever
// the project's field becomes; a result bound to the field would follow it.
TEST_F(MainWindowTest, FileNameReturnsCopies)
{
    Project project(path(QStringLiteral("a.pro")), QStringLiteral("a"));
    // Binding to a const reference extends the life of a returned temporary, so this is valid for
    // a copy. Had fileName returned a reference to the field, name would be an alias and would
    // read "b.pro" after the assignment below.
    const QString &name = project.fileName(false);
    const QString &userName = project.fileName(true);
    ProjectTestAccess::fileName(project) = path(QStringLiteral("b.pro"));
    // The field behind fileName(true) is set as well, so userName would also stop being null if it
    // were bound to that field.
    ProjectTestAccess::singleProjectFileName(project) = path(QStringLiteral("b.pro"));
    EXPECT_EQ(str(name), str(path(QStringLiteral("a.pro"))));
    EXPECT_EQ(strOrNull(userName), "<null>");
}

// --- Path conversion ---

struct PathCase
{
    // Used as the googletest name of the row, under the same limits as the label of FileNameCase.
    // MakeRelative and MakeAbsolute are separate suites, so "ProjectInRoot" may occur in both.
    const char *label;
    QString projectFile;
    // Passed as the constructor's fourth argument. With it set, both conversions hand the input
    // back untouched, neither stripped, joined nor cleaned.
    bool dummy;
    QString input;
    // A null string here differs from an empty one for MakeRelative, which checks the two apart.
    // MakeAbsolute compares the text only.
    QString expect;
};

class MakeRelative : public MainWindowTest, public ::testing::WithParamInterface<PathCase>
{
};

TEST_P(MakeRelative, StripsTheProjectDirectory)
{
    const PathCase &c = GetParam();
    Project project(c.projectFile, QStringLiteral("p"), nullptr, c.dummy);
    const QString result = project.makeRelative(c.input);
    EXPECT_EQ(result, c.expect);
    // QString compares null and empty as equal, so the check above cannot tell them apart. This
    // one holds makeRelative to returning null for null input, and empty but not null for the
    // project directory itself.
    EXPECT_EQ(result.isNull(), c.expect.isNull());
}

// Only the directory part, /home/user/proj, matters to the conversions. It is defined ahead of the
// suites that use it, so it is initialised before anything later in this file that needs it.
const QString proj = QStringLiteral("/home/user/proj/p.pro");

// The directory is stripped only at a separator: "/home/user/projX/a.ui" begins with
// "/home/user/proj", but the next character is X, so it stays whole. For "/p.pro" the directory is
// "/" and already ends in the separator, so "/a.ui" becomes "a.ui". The RelativeProject rows read
// QDir::currentPath() while the parameters are built, so the working directory must be the same
// again when those tests run.
INSTANTIATE_TEST_SUITE_P(
    Cases, MakeRelative,
    ::testing::Values(
        PathCase{"Below", proj, false, QStringLiteral("/home/user/proj/forms/main.ui"),
                 QStringLiteral("forms/main.ui")},
        PathCase{"Elsewhere", proj, false, QStringLiteral("/tmp/x.ui"),
                 QStringLiteral("/tmp/x.ui")},
        PathCase{"AlreadyRelative", proj, false, QStringLiteral("forms/main.ui"),
                 QStringLiteral("forms/main.ui")},
        PathCase{"TheDirectoryItself", proj, false, QStringLiteral("/home/user/proj"),
                 QLatin1String("")},
        PathCase{"TheDirectoryWithSlash", proj, false, QStringLiteral("/home/user/proj/"),
                 QLatin1String("")},
        PathCase{"SiblingWithSamePrefix", proj, false, QStringLiteral("/home/user/projX/a.ui"),
                 QStringLiteral("/home/user/projX/a.ui")},
        PathCase{"CaseSensitive", proj, false, QStringLiteral("/home/user/Proj/a.ui"),
                 QStringLiteral("/home/user/Proj/a.ui")},
        PathCase{"ProjectInRoot", QStringLiteral("/p.pro"), false, QStringLiteral("/a.ui"),
                 QStringLiteral("a.ui")},
        PathCase{"ProjectInRootRelativeInput", QStringLiteral("/p.pro"), false,
                 QStringLiteral("a.ui"), QStringLiteral("a.ui")},
        PathCase{"DummyBelow", proj, true, QStringLiteral("/home/user/proj/forms/main.ui"),
                 QStringLiteral("/home/user/proj/forms/main.ui")},
        PathCase{"DummyNull", proj, true, QString(), QString()},
        // A project file named relative to the working directory, as the
        // command-line tool is given one: its directory is absolute all the
        // same, so relative names stay and absolute ones below it lose it.
        PathCase{"RelativeProjectRelativeInput", QStringLiteral("sub/p.pro"), false,
                 QStringLiteral("forms/main.ui"), QStringLiteral("forms/main.ui")},
        PathCase{"RelativeProjectDotInput", QStringLiteral("sub/p.pro"), false,
                 QStringLiteral("./a.ui"), QStringLiteral("./a.ui")},
        PathCase{"RelativeProjectBelow", QStringLiteral("sub/p.pro"), false,
                 QDir::currentPath() + QStringLiteral("/sub/forms/main.ui"),
                 QStringLiteral("forms/main.ui")},
        PathCase{"RelativeProjectTheDirectoryItself", QStringLiteral("sub/p.pro"), false,
                 QDir::currentPath() + QStringLiteral("/sub"), QLatin1String("")},
        PathCase{"EmptyInput", proj, false, QLatin1String(""), QLatin1String("")},
        PathCase{"NullInput", proj, false, QString(), QString()}),
    [](const auto &info) { return std::string(info.param.label); });

class MakeAbsolute : public MainWindowTest, public ::testing::WithParamInterface<PathCase>
{
};

// The counterpart of MakeRelative: a relative name is joined to the project's directory and the
// result is cleaned. Absolute names are cleaned too, but not joined.
TEST_P(MakeAbsolute, ResolvesAgainstTheProjectDirectory)
{
    const PathCase &c = GetParam();
    Project project(c.projectFile, QStringLiteral("p"), nullptr, c.dummy);
    EXPECT_EQ(project.makeAbsolute(c.input), c.expect);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MakeAbsolute,
    ::testing::Values(
        PathCase{"Relative", proj, false, QStringLiteral("forms/main.ui"),
                 QStringLiteral("/home/user/proj/forms/main.ui")},
        PathCase{"Parent", proj, false, QStringLiteral("../lib/x.ui"),
                 QStringLiteral("/home/user/lib/x.ui")},
        PathCase{"Absolute", proj, false, QStringLiteral("/tmp/x.ui"), QStringLiteral("/tmp/x.ui")},
        PathCase{"AbsoluteIsCleaned", proj, false, QStringLiteral("/tmp//a/./b/../x.ui"),
                 QStringLiteral("/tmp/a/x.ui")},
        PathCase{"DoubledSeparators", proj, false, QStringLiteral("forms//main.ui"),
                 QStringLiteral("/home/user/proj/forms/main.ui")},
        PathCase{"PercentIsOrdinary", proj, false, QStringLiteral("50%20off/a%2Fb.ui"),
                 QStringLiteral("/home/user/proj/50%20off/a%2Fb.ui")},
        PathCase{"HashAndQuestionMarkAreOrdinary", proj, false, QStringLiteral("a#b/c?d.ui"),
                 QStringLiteral("/home/user/proj/a#b/c?d.ui")},
        PathCase{"ColonIsNoScheme", proj, false, QStringLiteral("http://x/y.ui"),
                 QStringLiteral("/home/user/proj/http:/x/y.ui")},
        PathCase{"NoHigherThanRoot", proj, false, QStringLiteral("../../../../../x.ui"),
                 QStringLiteral("/x.ui")},
        PathCase{"AtTheRootTwoDotsStartANameNotAClimb", proj, false,
                 QStringLiteral("../../../../../..x.ui"), QStringLiteral("/..x.ui")},
        PathCase{"AbsoluteNameStartingWithTwoDots", proj, false, QStringLiteral("/..x.ui"),
                 QStringLiteral("/..x.ui")},
        PathCase{"SpecialCharactersInProjectDirectory", QStringLiteral("/home/a b%#?/p.pro"), false,
                 QStringLiteral("f.ui"), QStringLiteral("/home/a b%#?/f.ui")},
        // Where a joined path is already clean it is kept as it is; each of
        // these is one step short of clean.
        PathCase{"TrailingSeparator", proj, false, QStringLiteral("forms/"),
                 QStringLiteral("/home/user/proj/forms")},
        PathCase{"TrailingDot", proj, false, QStringLiteral("forms/."),
                 QStringLiteral("/home/user/proj/forms")},
        PathCase{"TrailingTwoDots", proj, false, QStringLiteral("forms/.."),
                 QStringLiteral("/home/user/proj")},
        PathCase{"EmptyIsTheDirectory", proj, false, QLatin1String(""),
                 QStringLiteral("/home/user/proj")},
        PathCase{"DotIsTheDirectory", proj, false, QStringLiteral("."),
                 QStringLiteral("/home/user/proj")},
        PathCase{"DotsInsideNamesStay", proj, false, QStringLiteral("a..b/.x/..y.ui"),
                 QStringLiteral("/home/user/proj/a..b/.x/..y.ui")},
        PathCase{"ProjectInRoot", QStringLiteral("/p.pro"), false, QStringLiteral("a.ui"),
                 QStringLiteral("/a.ui")},
        PathCase{"AbsoluteRoot", proj, false, QStringLiteral("/"), QStringLiteral("/")},
        PathCase{"DummyRelative", proj, true, QStringLiteral("forms/main.ui"),
                 QStringLiteral("forms/main.ui")},
        PathCase{"DummyUnclean", proj, true, QStringLiteral("/tmp//x.ui"),
                 QStringLiteral("/tmp//x.ui")}),
    [](const auto &info) { return std::string(info.param.label); });

// The path a name resolves to, from the documented steps: joined to the
// project's directory unless absolute, cleaned, and ".." at the root kept
// at the root.
QString resolvedPath(const QString &directory, const QString &name)
{
    // For a project in "/" the join yields a doubled slash, such as "//a.ui", which cleanPath
    // reduces to one.
    QString path = QDir::cleanPath(
        name.startsWith(QLatin1Char('/')) ? name : directory + QLatin1Char('/') + name);
    // Drops one leading "/.." in each round: "/../../x.ui" becomes "/../x.ui" and then "/x.ui".
    // The prefix tested includes the following slash, so the file name "/..x.ui" is left alone. A
    // bare "/.." has size 3, and mid(3) would leave it empty, hence the separate case for "/".
    while (path == QLatin1String("/..") || path.startsWith(QLatin1String("/../")))
        path = path.size() == 3 ? QStringLiteral("/") : path.mid(3);
    return path;
}

// The writer compares member names by key: two spellings share one exactly
// when they resolve to one path, checked on random spellings made of the
// parts that cleaning and the project directory act on.
TEST_F(MainWindowTest, PathKeysMatchExactlyWhenPathsDo)
{
    // The empty head is listed three times so that three picks in seven, on average, start as
    // relative names. The absolute heads lead into or just above the project directory, which lets
    // relative and absolute spellings meet in one path.
    const char *const heads[] = {"", "", "", "/", "/home/user/proj/", "/home/user/", "./"};
    // The empty part produces doubled and trailing separators. The part with the backslash is a
    // single name, since a backslash does not separate directories here.
    const char *const parts[] = {"a", "b.ui", "proj", "user", ".", "..", "", "a\\b"};
    // The root is tried as well because it is the one directory whose path ends in a separator,
    // and ".." cannot climb out of it.
    for (const char *directory : {"/home/user/proj", "/"}) {
        SCOPED_TRACE(directory);
        Project project(QLatin1String(directory) + QStringLiteral("/p.pro"), QStringLiteral("p"));
        // A fixed seed makes a failure repeatable, and the standard fixes the sequence of mt19937.
        // Taking the remainder rather than a library distribution keeps the names the same on
        // every standard library. It is seeded anew for each directory, so both work on the same
        // 300 names.
        std::mt19937 random(7);
        QStringList names;
        for (int n = 0; n < 300; ++n) {
            QString name = QLatin1String(heads[random() % std::size(heads)]);
            const int count = 1 + int(random() % 4);
            // Joins one to four parts with slashes behind the head. The head "./" with the parts
            // "a", "" and "b.ui" gives "./a//b.ui", which for the first directory resolves to
            // "/home/user/proj/a/b.ui".
            for (int i = 0; i < count; ++i)
                name += (i > 0 ? QStringLiteral("/") : QString()) +
                        QLatin1String(parts[random() % std::size(parts)]);
            names.append(name);
        }
        QStringList keys, paths;
        for (const QString &name : names) {
            keys.append(A::pathKey(project, name));
            paths.append(resolvedPath(QLatin1String(directory), name));
        }
        // Compares every pair once, 300 * 299 / 2 = 44850 for each directory. The check runs both
        // ways: equal paths with different keys fail, and so do different paths with equal keys.
        // ASSERT ends the test at the first mismatch instead of reporting thousands.
        for (qsizetype i = 0; i < names.size(); ++i)
            for (qsizetype j = i + 1; j < names.size(); ++j)
                ASSERT_EQ(keys.at(i) == keys.at(j), paths.at(i) == paths.at(j))
                    << str(names.at(i)) << " and " << str(names.at(j)) << ": paths "
                    << str(paths.at(i)) << " and " << str(paths.at(j)) << ", keys "
                    << str(keys.at(i)) << " and " << str(keys.at(j));
    }
}

TEST_F(MainWindowTest, RelativeProjectFileResolvesAgainstTheWorkingDirectory)
{
    ScopedCurrentDir cwd(tmp.path());
    Project project(QStringLiteral("sub/p.pro"), QStringLiteral("p"));
    // Asked from QDir after the change rather than taken from tmp.path(), because the system
    // reports the working directory with links resolved, and the two spellings can differ.
    const QString base = QDir::currentPath();
    EXPECT_EQ(project.makeAbsolute(QStringLiteral("f.ui")), base + QStringLiteral("/sub/f.ui"));
    EXPECT_EQ(project.makeRelative(base + QStringLiteral("/sub/f.ui")), QStringLiteral("f.ui"));
}

TEST_F(MainWindowTest, RenamedProjectResolvesAgainstItsNewDirectory)
{
    Project project(QStringLiteral("/home/user/proj/p.pro"), QStringLiteral("p"));
    // Converting once before the rename matters: if the directory were remembered from this call
    // and not renewed by setFileName, the expectations below would still see the old one.
    EXPECT_EQ(project.makeAbsolute(QStringLiteral("f.ui")), QStringLiteral("/home/user/proj/f.ui"));
    project.setFileName(QStringLiteral("/srv/other/q.pro"), false);
    EXPECT_EQ(project.makeAbsolute(QStringLiteral("f.ui")), QStringLiteral("/srv/other/f.ui"));
    EXPECT_EQ(project.makeRelative(QStringLiteral("/srv/other/f.ui")), QStringLiteral("f.ui"));
    // The former directory has become a foreign one, so a path below it keeps its full form.
    EXPECT_EQ(project.makeRelative(QStringLiteral("/home/user/proj/f.ui")),
              QStringLiteral("/home/user/proj/f.ui"));
}

TEST_F(MainWindowTest, RemoveTempProjectOutsideSingleProjectModeDeletesNothing)
{
    writeFile(QStringLiteral("proj/p.pro"), "TEMPLATE\t= app\n");
    writeFile(QStringLiteral("proj/main.cpp"), "int main() {}\n");
    writeFile(QStringLiteral("proj/images/a.png"), "x");
    {
        // The inner scope makes the destructor run before the files are checked, so both the
        // explicit removal and the one at destruction are covered.
        Project project(path(QStringLiteral("proj/p.pro")), QStringLiteral("p"));
        project.removeTempProject();
    }
    EXPECT_TRUE(exists(QStringLiteral("proj/p.pro")));
    EXPECT_TRUE(exists(QStringLiteral("proj/main.cpp")));
    EXPECT_TRUE(exists(QStringLiteral("proj/images/a.png")));
}

// --- Single-project mode ---

// A language plug-in that records the single-project calls and returns a
// chosen project file path.
class RecordingLanguage : public LanguageInterface
{
public:
    // The tests pass this name as the constructor's last argument, which is how the project finds
    // the plug-in once ScopedLanguage has registered it.
    QString language() const override { return QStringLiteral("Recorder"); }
    bool supportsFeature(int feature) const override
    {
        // Claims the single-project feature and no other, and that one only while the test leaves
        // the switch on.
        return feature == SingleProjectFeature && singleProject;
    }
    QString loadSingleProject(const QString &userFile, const QString &tempDir) override
    {
        // Recorded before anything else, user file first and temporary directory second, the order
        // the tests index by.
        loads.append({userFile, tempDir});
        if (createTempDir)
            QDir().mkpath(tempDir);
        // A null returnPath selects a default below the directory handed in. The path is merely
        // returned: no project file is written, so a test that needs one has to create it.
        return returnPath.isNull() ? tempDir + QStringLiteral("/loaded.pro") : returnPath;
    }
    void saveSingleProject(const QString &, const QString &, bool) override {}
    void sourceKeys(QStringList &keys) const override { keys << QStringLiteral("SOURCES"); }
    QString sourceKeyOf(const QString &) const override { return QStringLiteral("SOURCES"); }
    void listFunctions(const QString &, QList<Function> *) const override {}
    QString functionHeader(const QString &, const QString &name, const QString &,
                           const QString &) const override
    {
        return name;
    }

    // Turned off to get a plug-in that is registered but does not offer single-project mode.
    bool singleProject = true;
    bool createTempDir = true;
    QString returnPath;
    // One entry for each call, so its size also tells whether the plug-in was asked at all.
    QList<QStringList> loads;
};

// Single-project mode (no main window) with HOME in a temporary directory.
class SingleProjectTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first. The home directory is checked before HOME points to it,
        // because with an invalid one the temporary projects could land somewhere else. A failed
        // ASSERT in SetUp keeps the test body from running.
        TempDirTest::SetUp();
        ASSERT_TRUE(home.isValid());
        homeEnv = std::make_unique<EnvRestorer>("HOME", QFile::encodeName(home.path()));
        // Without a main window a project is in single-project mode. A window left over from
        // another test could switch it off and make the tests below check the wrong mode.
        ASSERT_EQ(MainWindow::self, nullptr);
    }

    QString xsp() const { return home.path() + QStringLiteral("/.xsp"); }

    // The counter value in a temporary project path, or -1.
    static int counterOf(const QString &projectFile)
    {
        // Takes the digits between "/.xsp/" and "tmp_": "/h/.xsp/12tmp_calc/calc.pro" gives 12. An
        // empty name, as a refused project has, does not match and gives -1.
        static const QRegularExpression re(QStringLiteral("/\\.xsp/(\\d+)tmp_"));
        const QRegularExpressionMatch m = re.match(projectFile);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }

    // The counter value the next single-project file name will take.
    int nextCounter()
    {
        // The counter is read by using it up: the probe takes a number and the next project gets
        // the one after it. So call this directly before the project under test, with no other
        // project named in between. As a side effect the probe creates the root directory if it
        // was missing, which lets tests plant entries below it afterwards.
        Project probe(QStringLiteral("/nowhere/probe.x"), QStringLiteral("probe"));
        return counterOf(probe.fileName(false)) + 1;
    }

    QTemporaryDir home;
    // Declared after home and so destroyed before it, which puts HOME back while the temporary
    // directory still exists.
    std::unique_ptr<EnvRestorer> homeEnv;
};

TEST_F(SingleProjectTest, NamesTheTemporaryProjectWithoutAPlugin)
{
    // Has to be read before the project exists, since the project itself moves the counter on.
    const int n = nextCounter();
    Project project(QStringLiteral("/data/calc.script"), QStringLiteral("calc"));
    const QString dir = xsp() + QLatin1Char('/') + QString::number(n) + QStringLiteral("tmp_calc");
    // Directory and project file both take the base name of the user's file: for number 5,
    // "/data/calc.script" maps to ".xsp/5tmp_calc/calc.pro" below the home directory.
    EXPECT_EQ(project.fileName(false), dir + QStringLiteral("/calc.pro"));
    EXPECT_EQ(project.fileName(true), QStringLiteral("/data/calc.script"));
    EXPECT_EQ(project.projectName(), QStringLiteral("calc"));
    EXPECT_TRUE(QFileInfo(xsp()).isDir()) << "the root of temporary projects was not created";
    EXPECT_EQ(modeOf(xsp()), 0700);
    EXPECT_EQ(modeOf(dir), 0700) << "the project's own directory is made afresh";
}

TEST_F(SingleProjectTest, CountsUpAndIgnoresTheSameNameTwice)
{
    // Both projects stay alive together, so the consecutive numbers also keep their directories
    // apart.
    const int n = nextCounter();
    Project first(QStringLiteral("/data/one.script"), QString());
    Project second(QStringLiteral("/data/two.script"), QString());
    EXPECT_EQ(counterOf(first.fileName(false)), n);
    EXPECT_EQ(counterOf(second.fileName(false)), n + 1);

    const QString before = first.fileName(false);
    first.setDescription(QStringLiteral("kept"));
    // In this mode the given name is compared with the user's file, not with the temporary project
    // file, and load makes no difference when they are equal.
    first.setFileName(QStringLiteral("/data/one.script"), true);
    EXPECT_EQ(first.fileName(false), before);
    EXPECT_EQ(first.description(), QStringLiteral("kept")) << "the same user file was reloaded";

    // A new name takes the next number and leaves the user file name behind.
    first.setFileName(QStringLiteral("/data/three.script"), false);
    // The number is n + 2 and not n + 3 because the repeated call above returned before taking
    // one.
    EXPECT_EQ(counterOf(first.fileName(false)), n + 2);
    EXPECT_TRUE(first.fileName(false).endsWith(QStringLiteral("tmp_three/three.pro")));
    EXPECT_EQ(first.fileName(true), QStringLiteral("/data/three.script"));
}

TEST_F(SingleProjectTest, MainWindowFlagAlsoSelectsSingleProjectMode)
{
    // Must exist before nextCounter runs: the probe is then in the same mode as the project, and
    // only in this mode does its path hold a number.
    MainWindow window(true);
    const int n = nextCounter();
    Project project(QStringLiteral("/data/calc.script"), QString());
    EXPECT_EQ(counterOf(project.fileName(false)), n);
}

TEST_F(SingleProjectTest, PluginSetsUpTheTemporaryProject)
{
    // The plug-in is declared before its registration and the project last. Destruction runs in
    // reverse, so the project is gone before the plug-in is unregistered, and that happens before
    // it is destroyed.
    RecordingLanguage plugin;
    ScopedLanguage registration(&plugin);
    const int n = nextCounter();
    // Two dots in the name show that the directory uses the part before the first one:
    // "calc.v2.script" gives "tmp_calc".
    const QString user = path(QStringLiteral("work/calc.v2.script"));
    Project project(user, QString(), nullptr, false, plugin.language());

    const QString dir = xsp() + QLatin1Char('/') + QString::number(n) + QStringLiteral("tmp_calc");
    ASSERT_EQ(plugin.loads.size(), 1);
    EXPECT_EQ(plugin.loads[0], (QStringList{user, dir})) << "user file made absolute, temporary "
                                                            "directory without trailing '/'";
    // The path the plug-in returned is taken over as it is. The project does not put its own
    // "calc.pro" in its place.
    EXPECT_EQ(project.fileName(false), dir + QStringLiteral("/loaded.pro"));
    EXPECT_EQ(project.fileName(true), user);
}

TEST_F(SingleProjectTest, RelativeUserFileMeansTheWorkingDirectory)
{
    RecordingLanguage plugin;
    ScopedLanguage registration(&plugin);
    ScopedCurrentDir cwd(tmp.path());
    Project project(QStringLiteral("work/calc.script"), QString(), nullptr, false,
                    plugin.language());
    ASSERT_EQ(plugin.loads.size(), 1);
    // The plug-in receives an absolute path, so it need not know which working directory the
    // user's name was meant for.
    EXPECT_EQ(plugin.loads[0].at(0), QDir::currentPath() + QStringLiteral("/work/calc.script"));
    EXPECT_EQ(project.fileName(true), QStringLiteral("work/calc.script"))
        << "the name the user gave is kept as given";
}

TEST_F(SingleProjectTest, PluginWithoutTheFeatureIsNotAsked)
{
    RecordingLanguage plugin;
    plugin.singleProject = false;
    ScopedLanguage registration(&plugin);
    Project project(QStringLiteral("/data/calc.script"), QString(), nullptr, false,
                    plugin.language());
    EXPECT_TRUE(plugin.loads.isEmpty());
    // Falls back to the name the project builds by itself, just as when no plug-in is given.
    EXPECT_TRUE(project.fileName(false).endsWith(QStringLiteral("tmp_calc/calc.pro")));
}

TEST_F(SingleProjectTest, ProjectNameFollowsTheUserFileWithoutLoading)
{
    RecordingLanguage plugin;
    ScopedLanguage registration(&plugin);
    Project project(QString(), QString(), nullptr, false, plugin.language());
    project.setFileName(QStringLiteral("/data/calc.v2.script"), false);
    // Derived from the user's file by the rule used outside this mode, everything before the first
    // dot of the path. Had the temporary project file been used, the name would lie below the home
    // directory.
    EXPECT_EQ(project.projectName(), QStringLiteral("/data/calc"));
}

TEST_F(SingleProjectTest, ScriptPluginRoundTripsTheUserFile)
{
    ScriptLanguage plugin;
    ScopedLanguage registration(&plugin);
    writeFile(QStringLiteral("calc.script"), "function add(a, b) {\n    return a + b;\n}\n");
    // Declared outside the block so that the directory can still be looked up after the destructor
    // has run.
    QString dir;
    {
        Project project(path(QStringLiteral("calc.script")), QString(), nullptr, false,
                        plugin.language());
        dir = QFileInfo(project.fileName(false)).path();
        EXPECT_TRUE(QFileInfo(dir).isDir()) << "the plug-in did not create the directory";
        EXPECT_TRUE(QFileInfo::exists(dir + QStringLiteral("/calc.script")));
        EXPECT_TRUE(QFileInfo::exists(project.fileName(false)));
        // Images the project collected land in the temporary project too.
        ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/images")));
        // A file in a subdirectory, which the plug-in did not create, so removal has to deal with
        // more than the files the plug-in set up.
        QFile image(dir + QStringLiteral("/images/a.png"));
        ASSERT_TRUE(image.open(QIODevice::WriteOnly));
        image.close();
    }
    EXPECT_FALSE(QFileInfo::exists(dir)) << "the destructor left the temporary project";
    EXPECT_TRUE(exists(QStringLiteral("calc.script"))) << "the user's file was removed";
}

TEST_F(SingleProjectTest, EditsAndHandsBackTheUserFile)
{
    ScriptLanguage plugin;
    ScopedLanguage registration(&plugin);
    writeFile(QStringLiteral("calc.script"), "function add(a, b) { return a + b; }\n");
    {
        Project project(path(QStringLiteral("calc.script")), QString(), nullptr, false,
                        plugin.language());
        // ASSERT, because first() on an empty list is not allowed.
        ASSERT_EQ(A::sourceFiles(project).size(), 1) << "the temporary project was not loaded";
        SourceFile *script = A::sourceFiles(project).first();
        EXPECT_EQ(script->text(), QStringLiteral("function add(a, b) { return a + b; }\n"));
        // Only the text in memory changes here. The user's file follows when save has the plug-in
        // write it back, which the comparison below reads from disk.
        script->setText(QStringLiteral("function sub(a, b) { return a - b; }\n"));
        project.save(false);
        EXPECT_EQ(readFile(QStringLiteral("calc.script")),
                  QByteArray("function sub(a, b) { return a - b; }\n"));
    }
    EXPECT_TRUE(exists(QStringLiteral("calc.script")));
}

struct StaleCase
{
    const char *label;
    QStringList files; // relative to the stale directory
};

class StaleTemporaryProject : public SingleProjectTest,
                              public ::testing::WithParamInterface<StaleCase>
{
};

// A directory of the name that is there already may hold what someone else
// planted: it is neither emptied nor used, and the project gets no file.
TEST_P(StaleTemporaryProject, IsRefusedAndLeftAlone)
{
    const StaleCase &c = GetParam();
    // The number has to be known in advance so that the directory planted below gets exactly the
    // name the project will try to create. The probe has also made the root by now, so the refusal
    // is due to this directory and not to its parent.
    const int n = nextCounter();
    const QString dir = xsp() + QLatin1Char('/') + QString::number(n) + QStringLiteral("tmp_calc");
    for (const QString &f : c.files) {
        // Creates the directory of each entry, so "images/a.png" and "sub/x.txt" get their
        // subdirectories. The files stay empty and are closed when file goes out of scope.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(dir + QLatin1Char('/') + f).path()));
        QFile file(dir + QLatin1Char('/') + f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    {
        MessageCapture capture;
        Project project(QStringLiteral("/data/calc.script"), QString());
        EXPECT_TRUE(project.fileName(false).isEmpty());
        // Exactly one warning: the refusal must be reported, but not once per file found.
        EXPECT_EQ(capture.texts(QtWarningMsg).size(), 1) << capture.dump();
    }

    EXPECT_TRUE(QFileInfo::exists(dir));
    // Each file is looked up by name instead of listing the directory, because a plain listing
    // would leave out ".hidden".
    for (const QString &f : c.files)
        EXPECT_TRUE(QFileInfo::exists(dir + QLatin1Char('/') + f)) << f.toStdString();
}

// The first row has just the files a temporary project might hold itself. Even such a directory is
// not taken for a leftover and reused, any more than one with a hidden file or a subdirectory.
INSTANTIATE_TEST_SUITE_P(
    Cases, StaleTemporaryProject,
    ::testing::Values(
        StaleCase{"PlainFilesAndImages",
                  {QStringLiteral("calc.pro"), QStringLiteral("calc.script"),
                   QStringLiteral("images/a.png")}},
        StaleCase{"HiddenFile", {QStringLiteral("calc.pro"), QStringLiteral(".hidden")}},
        StaleCase{"Subdirectory", {QStringLiteral("calc.pro"), QStringLiteral("sub/x.txt")}}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(SingleProjectTest, NeverEmptiesADirectoryOutsideItsTemporaryProject)
{
    // The plug-in hands back a project file in the user's own directory.
    writeFile(QStringLiteral("mine/own.pro"), "TEMPLATE\t= app\n");
    writeFile(QStringLiteral("mine/notes.txt"), "keep me\n");
    RecordingLanguage plugin;
    // Outside the directory the project chose, so what may be removed cannot be judged from the
    // project file's location alone.
    plugin.returnPath = path(QStringLiteral("mine/own.pro"));
    ScopedLanguage registration(&plugin);
    {
        Project project(QStringLiteral("/data/calc.script"), QString(), nullptr, false,
                        plugin.language());
        EXPECT_EQ(project.fileName(false), plugin.returnPath);
        // Called by hand first and then again through the destructor at the end of the block. The
        // files are checked after each.
        project.removeTempProject();
        EXPECT_TRUE(exists(QStringLiteral("mine/notes.txt")));
    }
    EXPECT_TRUE(exists(QStringLiteral("mine/own.pro")));
    EXPECT_TRUE(exists(QStringLiteral("mine/notes.txt")));
}

TEST_F(SingleProjectTest, NeverFollowsALinkInPlaceOfTheTemporaryDirectory)
{
    writeFile(QStringLiteral("victim/calc.pro"), "TEMPLATE\t= app\n");
    writeFile(QStringLiteral("victim/notes.txt"), "keep me\n");
    const int n = nextCounter();
    const QString dir = xsp() + QLatin1Char('/') + QString::number(n) + QStringLiteral("tmp_calc");
    // The link can be made without creating its parent because the probe in nextCounter has
    // already made the root.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("victim")), dir));
    {
        Project project(QStringLiteral("/data/calc.script"), QString());
        EXPECT_TRUE(project.fileName(false).isEmpty()) << "a link is refused like a directory";
        // Marks the project as changed so that save has a reason to write. Without a file name,
        // nothing may reach the directory behind the link.
        project.setModified(true);
        project.save(false);
    }
    EXPECT_TRUE(exists(QStringLiteral("victim/calc.pro")));
    EXPECT_TRUE(exists(QStringLiteral("victim/notes.txt")));
}

TEST_F(SingleProjectTest, NeverEmptiesTheWorkingDirectory)
{
    // A project without a file name has no directory of its own; its
    // relative directory would be the working directory.
    writeFile(QStringLiteral("notes.txt"), "keep me\n");
    ScopedCurrentDir cwd(tmp.path());
    // With the null name there is no directory at all, and the directory part of "relative.pro" is
    // ".", which here is the one holding notes.txt.
    for (const QString &name : {QString(), QStringLiteral("relative.pro")}) {
        auto project = std::make_unique<Project>(QString(), QString());
        // Set through the field, because setFileName would turn either name into a path below the
        // temporary root.
        A::fileName(*project) = name;
        project->removeTempProject();
        // Destroys the project inside the loop, so the destructor's own removal is covered before
        // the file is checked.
        project.reset();
        EXPECT_TRUE(exists(QStringLiteral("notes.txt"))) << name.toStdString();
    }
}

TEST_F(SingleProjectTest, MissingHomePutsTheRootAtTheTop)
{
    // Read while HOME still points to the temporary home, so the probe works there and not at the
    // top of the file system.
    const int n = nextCounter();
    // Remembered so that the cleanup takes away only a directory this test made, not one that was
    // there before.
    const bool rootExisted = QFileInfo::exists(QStringLiteral("/.xsp"));
    {
        // Keeps the old value and puts it back at the end of the block. The variable is then
        // removed altogether, since an empty HOME and a missing one are different states. The
        // project is declared later and so destroyed before HOME returns.
        EnvRestorer noHome("HOME", QByteArray());
        qunsetenv("HOME");
        // The braces are needed: with parentheses, two QString() arguments would make this the
        // declaration of a function.
        Project project{QString(), QString()};
        project.setFileName(QStringLiteral("/data/calc.script"), false);
        EXPECT_EQ(project.fileName(false), QStringLiteral("/.xsp/%1tmp_calc/calc.pro").arg(n));
    }
    // Run as root the test may have made the directory; take it away again.
    if (!rootExisted)
        QDir().rmdir(QStringLiteral("/.xsp"));
}

// The root of the temporary projects is refused unless it is a directory of
// the user's that no one else may write: anyone who could write there could
// plant links for the project's writes.
TEST_F(SingleProjectTest, RootOfTheTemporaryProjectsMustBePrivate)
{
    const uid_t nobody = 65534;
    const struct
    {
        const char *row;
        int mode;       // for a directory
        bool link;      // a symbolic link to a private directory instead
        bool file;      // a plain file instead
        bool otherUser; // handed to nobody (needs root)
    } cases[] = {
        {"group-writable", 0770, false, false, false},
        {"writable by all", 0777, false, false, false},
        {"a symbolic link", 0700, true, false, false},
        {"a plain file", 0600, false, true, false},
        {"owned by another user", 0700, false, false, true},
    };
    ScriptLanguage plugin;
    ScopedLanguage registration(&plugin);
    writeFile(QStringLiteral("calc.script"), "x\n");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        // The order matters: remove takes away a link or a plain file, so removeRecursively then
        // meets only a real directory and cannot work on what a link points to. On the first row
        // there may be nothing to remove, so the results are ignored.
        QFile::remove(xsp());
        QDir(xsp()).removeRecursively();
        const QByteArray root = QFile::encodeName(xsp());
        if (c.link) {
            ASSERT_TRUE(QDir(tmp.path()).mkdir(QStringLiteral("elsewhere")));
            ASSERT_EQ(symlink(QFile::encodeName(path(QStringLiteral("elsewhere"))).constData(),
                              root.constData()),
                      0);
        } else if (c.file) {
            QFile f(xsp());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        } else {
            ASSERT_EQ(mkdir(root.constData(), 0700), 0);
            // The mode given to mkdir is reduced by the umask: with 022, 0777 would become 0755
            // and the row would no longer be writable by all. chmod sets the bits exactly.
            ASSERT_EQ(chmod(root.constData(), mode_t(c.mode)), 0);
        }
        if (c.otherUser) {
            // Only root can give a directory away, so for other users this row is skipped. The
            // directory is removed first because continue passes over the cleanup at the end of
            // the loop, and the last block needs the root to be missing.
            if (geteuid() != 0) {
                QDir(xsp()).removeRecursively();
                continue;
            }
            ASSERT_EQ(chown(root.constData(), nobody, nobody), 0);
        }
        {
            MessageCapture capture;
            Project project(path(QStringLiteral("calc.script")), QString(), nullptr, false,
                            plugin.language());
            EXPECT_TRUE(project.fileName(false).isEmpty()) << project.fileName(false).toStdString();
            EXPECT_EQ(capture.texts(QtWarningMsg).size(), 1) << capture.dump();
        }
        // For the link this lists the directory it points to, so files written through it would
        // show up. For the plain file the list is empty because it is no directory.
        EXPECT_TRUE(QDir(xsp()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
            << "nothing was written under a root that is refused";
        EXPECT_EQ(readFile(QStringLiteral("calc.script")), "x\n");
        // The link goes before its target "elsewhere", again so that each call works on the entry
        // itself.
        QFile::remove(xsp());
        QDir(xsp()).removeRecursively();
        QDir(path(QStringLiteral("elsewhere"))).removeRecursively();
    }
    // Missing, it is made private.
    {
        Project project(path(QStringLiteral("calc.script")), QString(), nullptr, false,
                        plugin.language());
        EXPECT_FALSE(project.fileName(false).isEmpty());
    }
    EXPECT_EQ(modeOf(xsp()), 0700);
}

// Links planted where the temporary project's files go must not be written
// through: the directory they are in is refused, so nothing is written.
TEST_F(SingleProjectTest, PlantedLinksAreNotWrittenThrough)
{
    ScriptLanguage plugin;
    ScopedLanguage registration(&plugin);
    writeFile(QStringLiteral("calc.script"), "mine\n");
    writeFile(QStringLiteral("victim"), "keep me\n");
    // Fixes the name to plant under and leaves a private root behind, so it is the existing
    // directory that gets refused.
    const int n = nextCounter();
    const QString dir = xsp() + QLatin1Char('/') + QString::number(n) + QStringLiteral("tmp_calc");
    ASSERT_TRUE(QDir().mkpath(dir));
    // The two names the script plug-in's temporary project for calc.script consists of. Opening
    // either for writing would follow the link and overwrite victim.
    for (const char *name : {"calc.pro", "calc.script"})
        ASSERT_TRUE(QFile::link(path(QStringLiteral("victim")),
                                dir + QLatin1Char('/') + QLatin1String(name)));
    {
        Project project(path(QStringLiteral("calc.script")), QString(), nullptr, false,
                        plugin.language());
        EXPECT_TRUE(project.fileName(false).isEmpty());
        // Makes save a second chance to write, after the one at construction. The checks below
        // cover both the link's target and the user's own file.
        project.setModified(true);
        project.save(false);
    }
    EXPECT_EQ(readFile(QStringLiteral("victim")), "keep me\n");
    EXPECT_EQ(readFile(QStringLiteral("calc.script")), "mine\n");
}

// Removing a temporary project unlinks a symbolic link in it, whatever it
// points to, and never touches a sibling whose name only extends its own.
TEST_F(SingleProjectTest, RemovalNeverFollowsALinkNorLeavesItsDirectory)
{
    writeFile(QStringLiteral("target/precious.png"), "png\n");
    writeFile(QStringLiteral("target/notes.txt"), "keep\n");
    QString dir;
    QString sibling;
    {
        Project project(QStringLiteral("/data/calc.script"), QString());
        dir = QFileInfo(project.fileName(false)).path();
        ASSERT_TRUE(QFileInfo(dir).isDir());
        // The name is the project's directory plus ".old", so a comparison of path prefixes
        // without a separator would count it as inside. It holds a calc.pro, the same file name
        // the project uses.
        sibling = dir + QStringLiteral(".old");
        ASSERT_TRUE(QDir().mkpath(sibling));
        QFile s(sibling + QStringLiteral("/calc.pro"));
        ASSERT_TRUE(s.open(QIODevice::WriteOnly));
        s.close();
        // Links of both kinds, to a directory and to a file, some under names a temporary project
        // uses itself and one, "sub", under a foreign name. QFile::link fails if the name is
        // taken, so the asserts also show that no calc.pro has been written at this point.
        ASSERT_TRUE(QFile::link(path(QStringLiteral("target")), dir + QStringLiteral("/images")));
        ASSERT_TRUE(QFile::link(path(QStringLiteral("target/notes.txt")),
                                dir + QStringLiteral("/calc.pro")));
        ASSERT_TRUE(QFile::link(path(QStringLiteral("target")), dir + QStringLiteral("/sub")));
    }
    // exists follows links and reports false for one whose target is missing, so the second test
    // is needed to rule out a dangling link left at this path.
    EXPECT_FALSE(QFileInfo::exists(dir) || QFileInfo(dir).isSymLink())
        << "the links went, and the directory with them";
    // Contents are compared, not just existence, because writing through a link could empty a file
    // and still leave it there.
    EXPECT_EQ(readFile(QStringLiteral("target/precious.png")), "png\n");
    EXPECT_EQ(readFile(QStringLiteral("target/notes.txt")), "keep\n");
    EXPECT_TRUE(QFileInfo::exists(sibling + QStringLiteral("/calc.pro")))
        << "a sibling directory is not the temporary project";
    QDir(sibling).removeRecursively();
}

} // namespace
